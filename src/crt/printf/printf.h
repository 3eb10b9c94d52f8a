// The module's own formatter over 16-bit text, used where the platform has no
// wide formatter with the Windows conventions. It formats one conversion spec
// ("%" through its letter) with one value, in three steps that are each a pure
// function of their inputs: ParseFormatSpec reads the spec text once into a
// FormatSpec (the one record of a conversion, which the engines' walk reads
// too), ConvertSpec turns spec and value into characters and hands them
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

// What a conversion letter is: the class that tells how its value cell is
// read and which path makes its piece.
enum class LetterClass : uint8_t {
    kNone,        // no conversion letter (or one the walk of a format refuses)
    kInteger,     // "d i o u x X": the 64-bit integer
    kFloat,       // "e E f g G": the 8 bytes as a double, made by the platform's number text
    kCharacter,   // "C" ("c" for the formatters alone)
    kPointer,     // "p"
    kObjectText,  // "s": the text of a string object
    kPoolText,    // "S": a text of the string pool, handed to the formatters as "s"
    kCount,       // "n": the running count stored
};

// Who takes a letter: the walk of a format (the gate of what is a
// conversion at all) and the formatter of each rule set (a letter it does
// not know it prints as text).
enum LetterTaker : uint8_t {
    kTakenByWalk = 1,
    kKnownToMessage = 2,
    kKnownToStream = 4,
};

struct LetterEntry {
    LetterClass kind = LetterClass::kNone;
    uint8_t takers = 0;                         // LetterTaker bits
    LetterClass walkKind = LetterClass::kNone;  // the kind where the walk takes the letter, else kNone
    uint8_t base = 0;                           // the digits' base of an integer or pointer letter
    bool isSigned = false;                      // "d" and "i": the value read as signed
};

// The one table of the conversion letters, indexed by the character (the
// letters are ASCII; every other character is no letter).
struct LetterTable {
    LetterEntry entries[128];

    constexpr LetterTable() : entries{} {
        constexpr uint8_t kAll = kTakenByWalk | kKnownToMessage | kKnownToStream;
        Set(u"di", {LetterClass::kInteger, kAll, {}, 10, true});
        Set(u"u", {LetterClass::kInteger, kAll, {}, 10, false});
        Set(u"xX", {LetterClass::kInteger, kAll, {}, 16, false});
        Set(u"o", {LetterClass::kInteger, kTakenByWalk | kKnownToStream, {}, 8, false});  // no octal in messages
        Set(u"eEfgG", {LetterClass::kFloat, kTakenByWalk});
        Set(u"C", {LetterClass::kCharacter, kAll});
        Set(u"c", {LetterClass::kCharacter, kKnownToMessage | kKnownToStream});  // refused by the walk
        Set(u"p", {LetterClass::kPointer, kAll, {}, 16, false});
        Set(u"s", {LetterClass::kObjectText, kAll});
        Set(u"S", {LetterClass::kPoolText, kAll});
        Set(u"n", {LetterClass::kCount, kTakenByWalk});
    }
    constexpr void Set(const char16_t* letters, LetterEntry entry) {
        if ((entry.takers & kTakenByWalk) != 0) entry.walkKind = entry.kind;
        for (; *letters != 0; ++letters) entries[*letters] = entry;
    }
    // Every character from 128 on is no letter, as the NUL is not.
    constexpr const LetterEntry& Of(NxChar c) const { return entries[c < 128 ? c : 0]; }
};
inline constexpr LetterTable kLetters{};

// One conversion, read once from its "%" (ParseFormatSpec): what the walk of
// a format needs (where the letter stands and its class, under the walk's
// own grammar) and what the formatter of the rules reads from the same
// characters. The two grammars differ under the message rules: the walk
// admits one flag out of "-", "+", " ", "#" and at most two width and
// precision digits, the formatter its flags "-", "#", "0" in that order and
// one size prefix; where the formatter meets a character it does not know
// ("+", " ", the "I" of "lI64", the letter "o") it prints the text from
// there on as it stands (`literal`).
struct FormatSpec {
    uint8_t flags = 0;           // FormatFlag bits as written ("+" and " " also where the formatter prints them)
    bool shortSize = false;      // "h"
    bool longSize = false;       // "l"
    bool size64 = false;         // "I64", as the formatter reads it
    bool bare = false;           // nothing between "%" and the letter
    LetterClass kind = LetterClass::kNone;  // the walk's class of the letter; kNone: not a conversion
    uint8_t widthDigits = 0;     // the digits the formatter read for the width (up to 255)
    uint8_t precisionDigits = 0; // and for the precision
    NxChar letter = 0;           // the formatter's conversion letter; 0 when it prints `literal`
    // For a character the formatter does not know: whether it pads the text
    // by as much as the width exceeds the precision (it read them before the
    // text), and whether the text runs to the spec's NUL (a spec formatted on
    // its own) instead of through the letter (a conversion in place).
    bool literalPadded = false;
    bool literalToNul = false;
    int32_t width = 0;           // 0 when none was given; at most INT32_MAX
    int32_t precision = -1;      // -1 when none was given; "." alone gives 0
    const NxChar* percent = nullptr;   // the "%"
    const NxChar* letterAt = nullptr;  // the character in the place of the letter; the piece ends after it
    // The text the formatter prints as it stands, from here; null when it
    // knows every character of the spec.
    const NxChar* literal = nullptr;

    // Characters from the "%" through the letter.
    int32_t length() const { return static_cast<int32_t>(letterAt + 1 - percent); }
};
// Small enough to be cleared by plain stores (a larger block is cleared by a
// slow string store on this target), since one is made for most conversions.
static_assert(sizeof(FormatSpec) <= 32, "the conversion record grew");

// Reads the conversion at `spec` (its "%"; a spec without one is read from
// its first character). Reading stops at the letter, or at the first
// character that cannot be one, so nothing past a NUL is looked at.
FormatSpec ParseMessageConversion(const NxChar* spec);  // the two halves, one per rule set
FormatSpec ParseStreamConversion(const NxChar* spec);
inline FormatSpec ParseFormatSpec(FormatRules rules, const NxChar* spec) {
    return rules == FormatRules::kMessage ? ParseMessageConversion(spec) : ParseStreamConversion(spec);
}

// The record of "%d" or "%s" with nothing between "%" and the letter, the
// most common specs, the same under both rules; the walk of a format takes
// it for them without reading further (the pointers are left null: the
// piece is the two characters at the "%").
constexpr FormatSpec PlainSpec(NxChar letter, LetterClass kind) {
    FormatSpec spec;
    spec.bare = true;
    spec.letter = letter;
    spec.kind = kind;
    return spec;
}
inline constexpr FormatSpec kPlainDecimalSpec = PlainSpec(u'd', LetterClass::kInteger);
inline constexpr FormatSpec kPlainTextSpec = PlainSpec(u's', LetterClass::kObjectText);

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
int FormatToBuffer(FormatRules rules, NxChar* buffer, int capacity, const FormatSpec& spec, const FormatValue& value);
// The same for a NUL-terminated spec text; a literal the formatter prints
// runs to its NUL.
int FormatToBuffer(FormatRules rules, NxChar* buffer, int capacity, const NxChar* spec, const FormatValue& value);

// The direct path of the common integer specs: "d", "i", "u", "x", "X" (and
// "o" under the stream rules) with the rules' flags and size prefixes and a
// width and precision of at most three digits each. Writes the same
// characters as ConvertSpec to `out` (no NUL) and returns their count;
// returns -1, having written nothing useful, for any other spec or a text of
// more than `capacity` characters, which the general path then makes.
int FormatCommonInteger(FormatRules rules, const FormatSpec& spec, uint64_t integer, NxChar* out, int capacity);
// The same for a NUL-terminated spec text, which must end at its letter.
int FormatCommonInteger(FormatRules rules, const NxChar* spec, uint64_t integer, NxChar* out, int capacity);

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
