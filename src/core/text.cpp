// FindNul compares eight characters at a time with SSE2 once the text is
// aligned (and 128 at a time with AVX2 through a long text), and looks at the
// characters before and after the aligned part one by one. A 32-bit build may
// not assume SSE2 or AVX2, so the processor is asked once, at load; without
// SSE2 every character is looked at one by one.
#include "core/text.h"

#include <immintrin.h>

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

// The steps of SkipNulFreeAvx2 from `i` (32-byte aligned, at least 128
// characters left) on. The loop comes first in a function that begins a
// cache line, so that it takes the same lines wherever the linker puts the
// code: placed where it straddled one line more, it measured long texts some
// 5 % slower after changes elsewhere in the module had moved it.
__attribute__((target("avx2"), aligned(64), noinline)) size_t SkipNulFreeAvx2Steps(const NxChar* text, size_t i,
                                                                                    size_t count) {
    // The smallest of the 128 characters is 0 exactly when one of them is a
    // NUL: seven minimums and one comparison per step.
    const __m256i zero = _mm256_setzero_si256();
    do {
        const auto* blocks = reinterpret_cast<const __m256i*>(text + i);
        const __m256i least = _mm256_min_epu16(
            _mm256_min_epu16(_mm256_min_epu16(_mm256_load_si256(blocks), _mm256_load_si256(blocks + 1)),
                             _mm256_min_epu16(_mm256_load_si256(blocks + 2), _mm256_load_si256(blocks + 3))),
            _mm256_min_epu16(_mm256_min_epu16(_mm256_load_si256(blocks + 4), _mm256_load_si256(blocks + 5)),
                             _mm256_min_epu16(_mm256_load_si256(blocks + 6), _mm256_load_si256(blocks + 7))));
        const __m256i nul = _mm256_cmpeq_epi16(least, zero);
        if (!_mm256_testz_si256(nul, nul)) break;
        i += 128;
    } while (count - i >= 128);
    _mm256_zeroupper();
    return i;
}

// From `i` (16-byte aligned) on, 128 characters per step of aligned 32-byte
// loads, all inside the limit; returns the index of the step that holds a
// NUL, or where fewer than 128 are left, for FindNulInBlocks to go on from.
__attribute__((target("avx2"))) size_t SkipNulFreeAvx2(const NxChar* text, size_t i, size_t count) {
    if (count - i < 128) return i;
    if ((reinterpret_cast<uintptr_t>(text + i) & 31) != 0) {
        __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_setzero_si128())) != 0) return i;
        i += 8;
        if (count - i < 128) return i;
    }
    return SkipNulFreeAvx2Steps(text, i, count);
}

// The processor's facts are read first: a constructor may run before the run
// time has read them.
const bool haveSse2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}();
const bool haveAvx2 = __builtin_cpu_supports("avx2") != 0;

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
        if (haveAvx2) i = SkipNulFreeAvx2(text, i, count);
        i = FindNulInBlocks(text, i, count);
    }
    for (; i < count; ++i) {
        if (text[i] == 0) return static_cast<int64_t>(i);
    }
    return -1;
}

}  // namespace nxio
