// Reading a conversion into its one record, with the rules of each formatter
// and the walk's grammar over the same characters.
#include <climits>

#include "crt/printf/printf.h"

namespace nxio::crt {

namespace {

bool IsDigit(NxChar c) { return static_cast<uint16_t>(c - u'0') <= 9; }

bool IsSize64(const NxChar* p) { return p[0] == u'I' && p[1] == u'6' && p[2] == u'4'; }

// Reads a run of digits; a value past INT32_MAX stays at INT32_MAX, a count
// past 255 at 255.
inline int32_t ReadNumber(const NxChar*& p, uint8_t* digits) {
    int32_t value = 0;
    const NxChar* start = p;
    for (; IsDigit(*p); ++p) {
        const int32_t digit = *p - u'0';
        if (value < 100000000) value = value * 10 + digit;  // far from the limit: no test needed
        else value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
    }
    const auto count = p - start;
    *digits = static_cast<uint8_t>(count < 255 ? count : 255);
    return value;
}

// The flag of each character below 64 ("-", "+", " ", "#", "0"), else 0.
struct FlagTable {
    uint8_t of[64];
    constexpr FlagTable() : of{} {
        of[u'-'] = kLeftAlign;
        of[u'+'] = kPlusSign;
        of[u' '] = kSpaceSign;
        of[u'#'] = kAlternate;
        of[u'0'] = kZeroPad;
    }
};
constexpr FlagTable kFlags{};

inline uint8_t FlagOf(NxChar c) { return c < 64 ? kFlags.of[c] : 0; }

inline void ReadWidthAndPrecision(const NxChar*& p, FormatSpec& spec) {
    spec.width = ReadNumber(p, &spec.widthDigits);
    if (*p == u'.') {
        ++p;
        spec.precision = ReadNumber(p, &spec.precisionDigits);
    }
}

// The letter at `p`, as the formatter of the rules and the walk take it;
// `walkShape` tells whether what came before it is of the walk's grammar.
inline void ReadLetter(FormatRules rules, const NxChar* p, bool walkShape, FormatSpec& spec) {
    const LetterEntry& entry = kLetters.Of(*p);
    const uint8_t known = rules == FormatRules::kMessage ? kKnownToMessage : kKnownToStream;
    spec.letterAt = p;
    if (spec.literal == nullptr && (entry.takers & known) == 0) spec.literal = p;
    if (spec.literal == nullptr) spec.letter = *p;
    spec.kind = walkShape ? entry.walkKind : LetterClass::kNone;
}

// The message rules. The formatter (wsprintfW) reads "-", "#" and "0" each at
// most once and only in this order, then width, precision and one size
// prefix out of "l", "h" and "I64"; a "+" or " " is no flag of its own but
// text from there on, and so is the "I" of "lI64" and "hI64". The walk reads
// one flag out of "-", "+", " ", "#", then a "0" and at most two width and
// precision digits, one of "l", "h", then "I64": its letter stands after the
// "+" and the "I64" that the formatter prints.
void ParseMessageSpec(const NxChar* p, FormatSpec& spec) {
    int flagCount = 0;
    if (*p == u'-') spec.flags |= kLeftAlign, ++p, ++flagCount;
    if (*p == u'#') spec.flags |= kAlternate, ++p, ++flagCount;
    bool textFromFlag = false;
    if (flagCount == 0 && (*p == u'+' || *p == u' ')) {
        spec.flags |= *p == u'+' ? kPlusSign : kSpaceSign;
        spec.literal = p;
        textFromFlag = true;
        ++p, ++flagCount;
    }
    if (*p == u'0') spec.flags |= kZeroPad, ++p;
    ReadWidthAndPrecision(p, spec);
    if (*p == u'l' || *p == u'h') {
        (*p == u'l' ? spec.longSize : spec.shortSize) = true;
        ++p;
        if (IsSize64(p)) {
            if (spec.literal == nullptr) spec.literal = p;
            p += 3;
        }
    } else if (IsSize64(p)) {
        spec.size64 = true, p += 3;
    }
    const bool walkShape = flagCount <= 1 && spec.widthDigits <= 2 && spec.precisionDigits <= 2;
    ReadLetter(FormatRules::kMessage, p, walkShape, spec);
    // The formatter pads its text by as much as the width exceeds the
    // precision, unless left-aligned; text from a "+" or " " comes before
    // any width it could have read, and gets none.
    spec.literalPadded = spec.literal != nullptr && !textFromFlag && (spec.flags & kLeftAlign) == 0;
}

// The stream rules. The formatter (fwprintf) reads any flags in any order,
// then width and precision, then any sequence of size prefixes ("lI64" and
// "hI64" are 64-bit integers). The walk reads one flag out of "-", "+", " ",
// "#" (a "0" after it is the width's first digit), any number of digits, one
// of "l", "h", then "I64"; a spec beyond that is no conversion to it.
void ParseStreamSpec(const NxChar* p, FormatSpec& spec) {
    bool walkShape = true;
    for (int index = 0;; ++p, ++index) {
        const uint8_t flag = FlagOf(*p);
        if (flag == 0) break;
        if (flag != kZeroPad && index > 0) walkShape = false;
        spec.flags |= flag;
    }
    ReadWidthAndPrecision(p, spec);
    int shortOrLong = 0;
    bool after64 = false;
    for (;;) {
        if (*p == u'h' || *p == u'l') {
            (*p == u'h' ? spec.shortSize : spec.longSize) = true;
            if (++shortOrLong > 1 || after64) walkShape = false;
            ++p;
        } else if (IsSize64(p)) {
            if (after64) walkShape = false;
            spec.size64 = true, after64 = true, p += 3;
        } else {
            break;
        }
    }
    ReadLetter(FormatRules::kStream, p, walkShape, spec);
}

}  // namespace

namespace {

// The record of the spec at `spec` ("%" included or not) by one of the
// grammars above.
template <void (*Grammar)(const NxChar*, FormatSpec&)>
FormatSpec ParseWith(const NxChar* spec) {
    FormatSpec parsed;
    parsed.percent = spec;
    Grammar(spec[0] == u'%' ? spec + 1 : spec, parsed);
    parsed.bare = parsed.letterAt == spec + 1 && spec[0] == u'%';
    return parsed;
}

}  // namespace

FormatSpec ParseMessageConversion(const NxChar* spec) { return ParseWith<&ParseMessageSpec>(spec); }

FormatSpec ParseStreamConversion(const NxChar* spec) { return ParseWith<&ParseStreamSpec>(spec); }

}  // namespace nxio::crt
