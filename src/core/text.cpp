// FindNul compares eight characters at a time with SSE2 once the text is
// aligned, and looks at the characters before and after the aligned part one
// by one. A 32-bit build may not assume SSE2, so the processor is asked once,
// at load; without it every character is looked at one by one.
#include "core/text.h"

#include <emmintrin.h>

#include <cstddef>

namespace nxio {

namespace {

// The first index from `i` (16-byte aligned) on, in steps of eight characters,
// that holds a NUL; or the first index where fewer than eight are left.
__attribute__((target("sse2"))) size_t FindNulInBlocks(const NxChar* text, size_t i, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    // Long texts 32 characters per step; the step with a NUL is looked at again
    // eight characters at a time below.
    for (; count - i >= 32; i += 32) {
        const auto* blocks = reinterpret_cast<const __m128i*>(text + i);
        __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(blocks), zero), _mm_cmpeq_epi16(_mm_load_si128(blocks + 1), zero)),
            _mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(blocks + 2), zero), _mm_cmpeq_epi16(_mm_load_si128(blocks + 3), zero)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; count - i >= 8; i += 8) {
        __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
    return i;
}

const bool haveSse2 = __builtin_cpu_supports("sse2");

}  // namespace

int64_t FindNul(const NxChar* text, int64_t limit) {
    if (limit <= 0) return -1;
    const int64_t largest = static_cast<int64_t>(SIZE_MAX / sizeof(NxChar));
    const size_t count = static_cast<size_t>(limit > largest ? largest : limit);
    size_t i = 0;
    if (haveSse2) {
        for (; i < count && (reinterpret_cast<uintptr_t>(text + i) & 15) != 0; ++i) {
            if (text[i] == 0) return static_cast<int64_t>(i);
        }
        i = FindNulInBlocks(text, i, count);
    }
    for (; i < count; ++i) {
        if (text[i] == 0) return static_cast<int64_t>(i);
    }
    return -1;
}

}  // namespace nxio
