// Reading a conversion spec into a FormatSpec, with the rules of each formatter.
#include <climits>

#include "crt/printf/printf.h"

namespace nxio::crt {

namespace {

bool IsDigit(NxChar c) { return c >= u'0' && c <= u'9'; }

// Reads a run of digits; a value past INT32_MAX stays at INT32_MAX.
int32_t ReadNumber(const NxChar*& p) {
    int32_t value = 0;
    while (IsDigit(*p)) {
        int32_t digit = *p - u'0';
        value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
        ++p;
    }
    return value;
}

void ReadWidthAndPrecision(const NxChar*& p, FormatSpec& spec) {
    spec.width = ReadNumber(p);
    if (*p == u'.') {
        ++p;
        spec.precision = ReadNumber(p);
    }
}

bool IsLetterOf(FormatRules rules, NxChar c) {
    switch (c) {
        case u'c': case u'C': case u'd': case u'i': case u'u': case u'x': case u'X':
        case u'p': case u's': case u'S':
            return true;
        case u'o':  // the message formatter has no octal
            return rules == FormatRules::kStream;
        default:
            return false;
    }
}

void ReadLetter(FormatRules rules, const NxChar* p, FormatSpec& spec) {
    if (IsLetterOf(rules, *p)) {
        spec.letter = *p;
    } else {
        spec.letter = 0;
        spec.literal = p;
    }
}

// wsprintfW: "-", "#" and "0" each at most once and only in this order; then
// width, precision and one size prefix out of "l", "h" and "I64". A "+" or " "
// is therefore no flag but an unknown letter, and so is the "I" of "lI64".
FormatSpec ParseMessageSpec(const NxChar* p) {
    FormatSpec spec;
    if (*p == u'-') spec.flags |= kLeftAlign, ++p;
    if (*p == u'#') spec.flags |= kAlternate, ++p;
    if (*p == u'0') spec.flags |= kZeroPad, ++p;
    ReadWidthAndPrecision(p, spec);
    if (*p == u'l') {
        spec.longSize = true, ++p;
    } else if (*p == u'h') {
        spec.shortSize = true, ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        spec.size64 = true, p += 3;
    }
    ReadLetter(FormatRules::kMessage, p, spec);
    return spec;
}

// fwprintf: any flags in any order, then width and precision, then any
// sequence of size prefixes ("lI64" and "hI64" are 64-bit integers).
FormatSpec ParseStreamSpec(const NxChar* p) {
    FormatSpec spec;
    for (;; ++p) {
        if (*p == u'-') spec.flags |= kLeftAlign;
        else if (*p == u'+') spec.flags |= kPlusSign;
        else if (*p == u' ') spec.flags |= kSpaceSign;
        else if (*p == u'#') spec.flags |= kAlternate;
        else if (*p == u'0') spec.flags |= kZeroPad;
        else break;
    }
    ReadWidthAndPrecision(p, spec);
    for (;;) {
        if (*p == u'h') {
            spec.shortSize = true, ++p;
        } else if (*p == u'l') {
            spec.longSize = true, ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            spec.size64 = true, p += 3;
        } else {
            break;
        }
    }
    ReadLetter(FormatRules::kStream, p, spec);
    return spec;
}

}  // namespace

FormatSpec ParseFormatSpec(FormatRules rules, const NxChar* spec) {
    const NxChar* p = spec[0] == u'%' ? spec + 1 : spec;
    return rules == FormatRules::kMessage ? ParseMessageSpec(p) : ParseStreamSpec(p);
}

}  // namespace nxio::crt
