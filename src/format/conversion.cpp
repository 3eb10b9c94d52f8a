#include "format/conversion.h"

#include <emmintrin.h>

#include "core/text.h"
#include "format/walk.h"

namespace nxio {

namespace {

// Every processor the module runs on has SSE2; the test is made once.
const bool haveSse2 = __builtin_cpu_supports("sse2");

__attribute__((target("sse2"))) NxChar* FindInSse2Blocks(NxChar* p, const NxChar* limit) {
    const __m128i percent = _mm_set1_epi16(u'%');
    const __m128i zero = _mm_setzero_si128();
    // Only whole blocks of 8 characters before the limit are loaded; up to 7 are left to the
    // caller's loop.
    for (; limit - p >= 8; p += 8) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, percent), _mm_cmpeq_epi16(block, zero)));
        // The mask holds two bits per character: a match at character 3 sets bits 6 and 7, and 6 /
        // 2 gives 3.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    return p;
}

}  // namespace

NxChar* FindPercentOrNulInBlocks(NxChar* p, const NxChar* limit) {
    if (haveSse2) p = FindInSse2Blocks(p, limit);
    while (p < limit && *p != 0 && *p != u'%') ++p;  // fewer than eight with SSE2
    return p;
}

__attribute__((noinline, cold)) void ReportFormatError(const FormatCodes& codes, FormatError kind) {
    ReportContextError(codes.Of(kind));
}

const NxChar* StringObjectText(const Cell* cell, int64_t* length) {
    NxArrayRecord* object = StringObject(cell);
    if (object == nullptr || object->header == nullptr || object->data == nullptr) return nullptr;
    const auto* text = static_cast<const NxChar*>(object->data);
    const int32_t capacity = object->header[1];
    int32_t first = 0;
    for (; first < capacity && first < 8; ++first) {  // short texts without the block search
        if (text[first] == 0) {
            *length = first;
            return text;
        }
    }
    // With the NUL at index 12, first is 8 and rest 4. On a null return *length holds no usable
    // length.
    int64_t rest = FindNul(text + first, capacity - first);
    *length = first + rest;
    return rest >= 0 ? text : nullptr;
}

int32_t MakeMessagePiece(NxChar* piece, const crt::FormatSpec& spec, platform::FormatValue value) {
    const int length = crt::FormatToBuffer(crt::FormatRules::kMessage, piece, kPieceCapacity, spec, value);
    return length < 0 || length >= kPieceCapacity ? -1 : length;
}

namespace {

constexpr int32_t kStreamChunk = 128;  // characters formatted before they are handed to the stream

bool PassChunk(void* context, const NxChar* text, int32_t count) {
    return platform::StreamOutputUnits(*static_cast<platform::StreamOutput*>(context), text, count);
}

}  // namespace

int PrintToStream(platform::StreamOutput& output, const crt::FormatSpec& spec, platform::FormatValue value) {
    if (output.stream == nullptr) return -1;
    // "%s" of a text: the text as it stands.
    if (spec.bare && spec.letter == u's' && value.text != nullptr) {
        int64_t length = 0;
        while (value.text[length] != 0) ++length;
        return platform::StreamOutputText(output, value.text, length);
    }
    NxChar chunk[kStreamChunk];
    crt::FormatSink sink(chunk, kStreamChunk, &PassChunk, &output);
    crt::ConvertSpec(crt::FormatRules::kStream, spec, value, sink);
    const bool written = sink.Finish();
    return platform::EndStreamOutputPiece(output) && written ? static_cast<int>(sink.count()) : -1;
}

// Aligned to 256 bytes: its cost in bench/run moved with the size of the code
// before it in the module (io::printf "%s=%08.3f\n" 130 -> 141 ns when a
// change elsewhere moved it by 192 bytes, with the same instructions run);
// at a 256-byte start it takes the same place wherever the linker puts it.
__attribute__((aligned(256))) int32_t FormatFloatPiece(const crt::FormatSpec& spec, const Cell* cell, NxChar* wide) {
    if (spec.length() >= kPieceCapacity) return -1;
    const double value = CellAsDouble(cell);
    char number[kPieceCapacity];
    int result = platform::FormatNumber(number, sizeof number, spec, value);
    if (result < 0 || result >= kPieceCapacity) return -1;
    // One character per byte. A byte of 0x80 or more can only come from a
    // locale's decimal separator; it keeps its value.
    for (int i = 0; i <= result; ++i) wide[i] = static_cast<NxChar>(static_cast<unsigned char>(number[i]));
    return result;
}

}  // namespace nxio
