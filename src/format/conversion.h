// What the writers of formatted output share: the readings of a value cell
// per letter class and flavour, the pieces of the message formatter, the
// narrow floating-point path, temporary terminators in the pool and the
// texts of string objects.
#pragma once

#include <cstdint>

#include "core/call.h"
#include "core/text.h"
#include "crt/printf/printf.h"
#include "platform/platform.h"

namespace nxio {

// Size of the piece buffer and of the narrow buffers, in characters or bytes.
constexpr int32_t kPieceCapacity = 100;

// The engine entry points (cell 0 of FormatToMessage is the format string;
// cell 0 of FormatToFile the file, cell 1 the format string).
int64_t FormatToMessage(Cell* cells, int32_t count, void* callHandle);
int64_t FormatToFile(Cell* cells, int32_t count, void* callHandle);

// Puts `value` at `at` for the length of call() and the old character back
// right after it, before the caller looks at the result, so the pool text is
// the same on every path.
template <typename Call>
auto WithCharacter(NxChar* at, NxChar value, Call&& call) {
    NxChar saved = *at;
    *at = value;
    auto result = call();
    *at = saved;
    return result;
}

// The first "%" or NUL from `p` on, in a text known to end with a NUL
// before `limit` (the end of the pool; the walk's formats are checked so by
// FormatInPool). The first few characters are looked at one by one, up to
// the NUL at the latest; the rest in blocks compared at once, and no block
// or character at or beyond `limit` is read: the scan gives `limit` itself
// when neither lies before it.
NxChar* FindPercentOrNulInBlocks(NxChar* p, const NxChar* limit);
inline NxChar* FindPercentOrNul(NxChar* p, const NxChar* limit) {
    // Most runs between two conversions are short.
    for (int i = 0; i < 8; ++i, ++p) {
        if (*p == 0 || *p == u'%') return p;
    }
    return FindPercentOrNulInBlocks(p, limit);
}

// A digit or ".": what may stand before a formatted "s" or "S" under the
// message rules.
inline bool IsWidthCharacter(NxChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// The readings of a value cell (integer flavour / real flavour):
// "d i o u x X": the 64-bit integer / the 64-bit reading of the double;
// "C": the low 16 bits of the integer / of the 32-bit reading;
// "p": the low 32 bits of the 8 bytes in both;
// "e E f g G": the 8 bytes as a double in both.
inline platform::FormatValue IntegerValue(const Cell* cell, int32_t flavour) {
    return {static_cast<uint64_t>(ReadInt64(cell, flavour)), nullptr};
}
inline platform::FormatValue CharacterValue(const Cell* cell, int32_t flavour) {
    uint32_t bits = flavour == kReal ? static_cast<uint32_t>(ReadInt32(cell, flavour)) : LowHalf(cell);
    return {bits & 0xFFFFu, nullptr};
}
inline platform::FormatValue PointerValue(const Cell* cell) { return {LowHalf(cell), nullptr}; }
inline platform::FormatValue TextValue(const NxChar* text) { return {0, text}; }

// The text of a "wchar_s" string object and its length, or null when the
// cell holds another object or the array has no NUL within its capacity
// (reading it would leave the array).
const NxChar* StringObjectText(const Cell* cell, int64_t* length);


// The piece of a conversion made by the message formatter into `piece`
// (kPieceCapacity characters, NUL included). Returns the formatter's count,
// or -1 when it failed or the piece needs more than kPieceCapacity - 1
// characters.
int32_t MakeMessagePiece(NxChar* piece, const crt::FormatSpec& spec, platform::FormatValue value);

// The piece of an integer conversion made straight into `out`, which has
// room for `capacity` characters (no NUL is written), when the spec is one
// of the formatter's common integer specs: the characters MakeMessagePiece
// would make. Returns their count, or -1 having written nothing; the piece
// is then MakeMessagePiece's to make (or to fail).
inline int32_t FormatCommonIntegerPiece(const crt::FormatSpec& spec, uint64_t integer, NxChar* out,
                                        int32_t capacity) {
    if (spec.bare && spec.letter == u'd') return crt::FormatPlainDecimal(integer, out, capacity);
    return crt::FormatCommonInteger(crt::FormatRules::kMessage, spec, integer, out, capacity);
}

// One conversion made by the stream formatter and handed to the stream's
// output. Returns the number of characters, or -1 when the piece cannot be
// encoded or a write failed (the characters before the failing one stay
// written or gathered).
int PrintToStream(platform::StreamOutput& output, const crt::FormatSpec& spec, platform::FormatValue value);

// The floating-point piece of a conversion of the double in `cell`:
// formatted by the platform's bounded formatter from the record, and widened
// into `wide` (kPieceCapacity characters). Returns the number of characters,
// or -1 when the spec is too long, the formatter fails or the text does not
// fit. (The cell is read here: a double handed over as two 32-bit halves
// would be read back whole only after a stall.)
int32_t FormatFloatPiece(const crt::FormatSpec& spec, const Cell* cell, NxChar* wide);

}  // namespace nxio
