// The module's own formatter over 16-bit text, used where the platform has no
// wide formatter with the Windows conventions. It formats one conversion spec
// ("%" through its letter) with one value, in three steps that are each a pure
// function of their inputs: ParseFormatSpec reads the spec text into a
// FormatSpec, ConvertSpec turns spec and value into characters and hands them
// to a FormatSink, which either fills a bounded buffer or passes chunks on to
// a flush function (a stream).
//
// Two rule sets are kept, because the two Windows formatters that the engines
// were written against differ in many details:
//   kMessage  the message formatter wsprintfW: flags "-", "#", "0" only and in
//             that order, "h" ignored for integers, "0x" prefixes kept outside
//             the width, "p" always 8 digits, unknown letters printed as text;
//   kStream   the run time's fwprintf: all five flags in any order, "h" makes
//             integers 16 bits, "+" and " " signs, "o", precision 0 prints no
//             digit for 0, zero padding also for strings and characters.
// Common to both: "s" takes a wide string ("hs" a single-byte one), "C" a
// single-byte character ("lC" a wide one), integer letters 32 bits unless "I64".
#pragma once

#include <cstdint>

#include "nxio/abi.h"
#include "crt/printf/value.h"

namespace nxio::crt {

enum class FormatRules : uint8_t { kMessage, kStream };

enum FormatFlag : uint8_t {
    kLeftAlign = 1,   // "-"
    kPlusSign = 2,    // "+"
    kSpaceSign = 4,   // " "
    kAlternate = 8,   // "#"
    kZeroPad = 16,    // "0"
};

// One parsed conversion spec.
struct FormatSpec {
    uint8_t flags = 0;
    int32_t width = 0;        // 0 when none was given
    int32_t precision = -1;   // -1 when none was given; "." alone gives 0
    bool shortSize = false;   // "h"
    bool longSize = false;    // "l"
    bool size64 = false;      // "I64"
    NxChar letter = 0;        // the conversion letter; 0 when it is not one the rules know
    // For an unknown letter: the text from that character to the end of the
    // spec, which the formatter prints as it stands.
    const NxChar* literal = nullptr;
};

// Parses a NUL-terminated spec that starts with "%". Reading stops at the
// conversion letter (or at the first character that cannot be one), so nothing
// past the spec's NUL is looked at.
FormatSpec ParseFormatSpec(FormatRules rules, const NxChar* spec);

// Receives the characters of a conversion. With a flush function the
// characters are collected in `buffer` and handed on whenever it is full and
// at Finish; without one the buffer is the destination and must keep room for
// the NUL, so a piece longer than capacity - 1 characters fails. A failure is
// sticky: later characters are dropped.
class FormatSink {
public:
    using Flush = bool (*)(void* context, const NxChar* text, int32_t count);

    FormatSink(NxChar* buffer, int32_t capacity, Flush flush = nullptr, void* context = nullptr)
        : buffer_(buffer), capacity_(capacity), flush_(flush), context_(context) {}

    void Put(NxChar c);
    void Put(const NxChar* text, int32_t count);
    void Repeat(NxChar c, int32_t count);
    // Ends the piece: NUL-terminates the buffer or flushes what is left.
    // Returns false when anything failed or the count left the 32-bit range.
    bool Finish();

    bool failed() const { return failed_; }
    // Characters received so far (16-bit units).
    int64_t count() const { return count_; }

private:
    bool Drain();

    NxChar* buffer_;
    int32_t capacity_;
    Flush flush_;
    void* context_;
    int32_t used_ = 0;
    int64_t count_ = 0;
    bool failed_ = false;
};

// Writes the characters of one conversion into the sink.
void ConvertSpec(FormatRules rules, const FormatSpec& spec, const FormatValue& value, FormatSink& sink);

// Formats one conversion into `buffer` of `capacity` characters (NUL
// included). Returns the number of characters stored without the NUL, or -1
// when the piece does not fit.
int FormatToBuffer(FormatRules rules, NxChar* buffer, int capacity, const NxChar* spec, const FormatValue& value);

// The direct path of the common integer specs: "d", "i", "u", "x", "X" (and
// "o" under the stream rules) with the rules' flags and size prefixes and a
// width and precision of at most three digits each, the spec ending at its
// letter. Writes the same characters as ConvertSpec to `out` (no NUL) and
// returns their count; returns -1, having written nothing useful, for any
// other spec or a text of more than `capacity` characters, which the general
// path then makes.
int FormatCommonInteger(FormatRules rules, const NxChar* spec, uint64_t integer, NxChar* out, int capacity);
// The same for the spec of `specLength` characters at `spec` ("%" through its
// letter, in place in a longer text: nothing from spec[specLength] on is read).
int FormatCommonInteger(FormatRules rules, const NxChar* spec, int32_t specLength, uint64_t integer, NxChar* out,
                        int capacity);

// The digit pairs "00" to "99".
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of a 32-bit value, written backwards so that they end at
// `end`; returns where they start. A 32-bit machine divides a 32-bit value by
// a constant without a call. `Char` is NxChar, or a byte for ASCII output.
template <typename Char>
inline Char* WriteDecimalBackwards(uint32_t rest, Char* end) {
    Char* p = end;
    while (rest >= 100) {
        const char* pair = kDigitPairs + 2 * (rest % 100);
        rest /= 100;
        *--p = static_cast<Char>(pair[1]);
        *--p = static_cast<Char>(pair[0]);
    }
    if (rest >= 10) {
        const char* pair = kDigitPairs + 2 * rest;
        *--p = static_cast<Char>(pair[1]);
        *--p = static_cast<Char>(pair[0]);
    } else {
        *--p = static_cast<Char>('0' + rest);
    }
    return p;
}

// The number of decimal digits of a 32-bit value: from the count of its
// bits, log10(2) being about 1233 / 4096, then one comparison.
inline int32_t DecimalDigitCount(uint32_t value) {
    static constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    const int32_t bits = 32 - __builtin_clz(value | 1);
    const int32_t low = (bits * 1233) >> 12;  // the count is this or one more
    return low + ((value | 1) >= kPowersOfTen[low] ? 1 : 0);
}

// "%d" with nothing between "%" and "d", the same under both rules and the
// most common spec of all: the low 32 bits of `integer`, signed, in decimal.
// Writes the characters to `out` (no NUL) and returns their count, or returns
// -1 having written nothing when there are more than `capacity`. At most
// kPlainDecimalLength characters.
constexpr int kPlainDecimalLength = 11;  // "-2147483648"
template <typename Char>
inline int FormatPlainDecimal(uint64_t integer, Char* out, int capacity) {
    const auto value = static_cast<int32_t>(integer);
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const int32_t length = DecimalDigitCount(magnitude) + (value < 0 ? 1 : 0);
    if (length > capacity) return -1;
    if (value < 0) out[0] = static_cast<Char>('-');
    WriteDecimalBackwards(magnitude, out + length);
    return length;
}

// How the rules widen a single-byte character ("C", "hs"): the message rules
// read it in the Windows ANSI code page 1252, the stream rules in the current
// locale (in the "C" locale of the Windows run time every byte keeps its
// value, and so does a byte that is no character of one byte in the locale).
NxChar WidenByte(FormatRules rules, unsigned char byte);

}  // namespace nxio::crt
