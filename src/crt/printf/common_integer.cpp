// The common integer specs converted straight to digits: the same characters
// as ParseFormatSpec, ConvertSpec and a FormatSink make for them, in one pass
// with no parsed spec, no sink and no copy of the digits. Anything else (other
// letters, widths or precisions of more than three digits, a text that does
// not fit) is left to the general path.
#include <cstdint>

#include "crt/printf/printf.h"

namespace nxio::crt {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

bool IsDigit(NxChar c) { return c >= u'0' && c <= u'9'; }

// A width or precision of at most three digits; false for a longer one.
bool ReadSmallNumber(const NxChar*& p, const NxChar* end, int32_t* value) {
    int32_t number = 0;
    for (int i = 0; p < end && IsDigit(*p); ++i, ++p) {
        if (i == 3) return false;
        number = number * 10 + (*p - u'0');
    }
    *value = number;
    return true;
}

// What the two grammars read from a common integer spec.
struct IntegerSpec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    bool shortSize = false, size64 = false;
    int32_t width = 0;
    int32_t precision = -1;
    NxChar letter = 0;
};

// "I64" at p, within the spec.
bool IsSize64(const NxChar* p, const NxChar* end) { return end - p >= 3 && p[0] == u'I' && p[1] == u'6' && p[2] == u'4'; }

// The message formatter's grammar (see ParseMessageSpec), over the spec's
// characters from after its "%" up to `end`, which is one past its letter.
bool ReadMessageSpec(const NxChar* p, const NxChar* end, IntegerSpec& spec) {
    if (*p == u'-') spec.left = true, ++p;
    if (p < end && *p == u'#') spec.alternate = true, ++p;
    if (p < end && *p == u'0') spec.zero = true, ++p;
    if (!ReadSmallNumber(p, end, &spec.width)) return false;
    if (p < end && *p == u'.' && !ReadSmallNumber(++p, end, &spec.precision)) return false;
    if (p < end && *p == u'l') {
        ++p;
    } else if (p < end && *p == u'h') {
        ++p;  // no 16-bit reading under these rules
    } else if (IsSize64(p, end)) {
        spec.size64 = true, p += 3;
    }
    if (end - p != 1) return false;
    NxChar c = p[0];
    if (!(c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X')) return false;
    spec.letter = c;
    return true;
}

// The stream formatter's grammar (see ParseStreamSpec), over the same range.
bool ReadStreamSpec(const NxChar* p, const NxChar* end, IntegerSpec& spec) {
    for (; p < end; ++p) {
        if (*p == u'-') spec.left = true;
        else if (*p == u'+') spec.plus = true;
        else if (*p == u' ') spec.space = true;
        else if (*p == u'#') spec.alternate = true;
        else if (*p == u'0') spec.zero = true;
        else break;
    }
    if (!ReadSmallNumber(p, end, &spec.width)) return false;
    if (p < end && *p == u'.' && !ReadSmallNumber(++p, end, &spec.precision)) return false;
    while (p < end) {
        if (*p == u'h') {
            spec.shortSize = true, ++p;
        } else if (*p == u'l') {
            ++p;
        } else if (IsSize64(p, end)) {
            spec.size64 = true, p += 3;
        } else {
            break;
        }
    }
    if (end - p != 1) return false;
    NxChar c = p[0];
    if (!(c == u'd' || c == u'i' || c == u'o' || c == u'u' || c == u'x' || c == u'X')) return false;
    spec.letter = c;
    return true;
}

// The digits of `magnitude` in the letter's base, written backwards as above.
// 22 octal digits hold 64 bits.
NxChar* WriteDigits(uint64_t magnitude, NxChar letter, bool upper, NxChar* end) {
    NxChar* p = end;
    if (letter == u'x' || letter == u'X' || letter == u'o') {
        const char* set = upper ? kUpperDigits : kLowerDigits;
        const unsigned shift = letter == u'o' ? 3 : 4;
        const unsigned mask = (1u << shift) - 1;
        do {
            *--p = static_cast<NxChar>(set[magnitude & mask]);
            magnitude >>= shift;
        } while (magnitude != 0);
        return p;
    }
    while (magnitude > UINT32_MAX) {
        *--p = static_cast<NxChar>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    return WriteDecimalBackwards(static_cast<uint32_t>(magnitude), p);
}

NxChar* Fill(NxChar* out, NxChar c, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = c;
    return out + count;
}

NxChar* Copy(NxChar* out, const NxChar* from, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = from[i];
    return out + count;
}

int32_t Excess(int32_t width, int32_t length) { return width > length ? width - length : 0; }

}  // namespace

int FormatCommonInteger(FormatRules rules, const NxChar* spec, uint64_t integer, NxChar* out, int capacity) {
    int32_t length = 0;
    while (spec[length] != 0) ++length;
    return FormatCommonInteger(rules, spec, length, integer, out, capacity);
}

int FormatCommonInteger(FormatRules rules, const NxChar* spec, int32_t specLength, uint64_t integer, NxChar* out,
                        int capacity) {
    if (specLength < 2 || spec[0] != u'%') return -1;
    if (specLength == 2 && spec[1] == u'd') return FormatPlainDecimal(integer, out, capacity);
    IntegerSpec s;
    const bool message = rules == FormatRules::kMessage;
    const NxChar* end = spec + specLength;
    if (!(message ? ReadMessageSpec(spec + 1, end, s) : ReadStreamSpec(spec + 1, end, s))) return -1;

    // The reading of the value: 64 bits with "I64", else 32 (16 for "h" under
    // the stream rules), signed for "d" and "i".
    const bool isSigned = s.letter == u'd' || s.letter == u'i';
    bool negative;
    uint64_t magnitude;
    if (s.size64) {
        negative = isSigned && static_cast<int64_t>(integer) < 0;
        magnitude = negative ? 0 - integer : integer;
    } else {
        int64_t value;
        if (!message && s.shortSize) {
            value = isSigned ? int64_t{static_cast<int16_t>(integer)} : int64_t{static_cast<uint16_t>(integer)};
        } else {
            value = isSigned ? int64_t{static_cast<int32_t>(integer)} : int64_t{static_cast<uint32_t>(integer)};
        }
        negative = value < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    }

    NxChar digitBuffer[24];
    NxChar* const digitsEnd = digitBuffer + 24;
    const bool upper = message ? s.letter != u'x' : s.letter == u'X';
    const NxChar* digits = WriteDigits(magnitude, s.letter, upper, digitsEnd);
    int32_t digitCount = static_cast<int32_t>(digitsEnd - digits);
    const bool base16 = s.letter == u'x' || s.letter == u'X';

    NxChar sign = 0;
    int32_t prefix = 0;  // "0x" / "0X" characters
    int32_t precisionZeros;
    int32_t padding;
    if (message) {
        // The precision counts the sign; the prefix stands outside the width.
        if (negative) sign = u'-';
        if (s.alternate && base16) prefix = 2;
        int32_t body = (negative ? 1 : 0) + digitCount;
        precisionZeros = Excess(s.precision, body);
        padding = Excess(s.width, body + precisionZeros);
    } else {
        if (negative) sign = u'-';
        else if (isSigned && s.plus) sign = u'+';
        else if (isSigned && s.space) sign = u' ';
        if (s.precision == 0 && magnitude == 0) digitCount = 0;
        precisionZeros = Excess(s.precision < 0 ? 1 : s.precision, digitCount);
        if (s.alternate && magnitude != 0 && base16) prefix = 2;
        // "#" with octal: a leading zero only for digits that have none.
        if (s.alternate && s.letter == u'o' && precisionZeros == 0 && digitCount > 0 && digits[0] != u'0') {
            precisionZeros = 1;
        }
        padding = Excess(s.width, (sign != 0 ? 1 : 0) + prefix + precisionZeros + digitCount);
    }
    const int32_t total = padding + prefix + (sign != 0 ? 1 : 0) + precisionZeros + digitCount;
    if (total > capacity) return -1;

    const bool zeroPad = !s.left && s.zero;
    NxChar* p = out;
    if (!s.left && !zeroPad) p = Fill(p, u' ', padding);
    if (message) {  // the prefix before the sign
        if (prefix != 0) *p++ = u'0', *p++ = upper ? u'X' : u'x';
        if (sign != 0) *p++ = sign;
    } else {
        if (sign != 0) *p++ = sign;
        if (prefix != 0) *p++ = u'0', *p++ = s.letter == u'X' ? u'X' : u'x';
    }
    if (zeroPad) p = Fill(p, u'0', padding);
    p = Fill(p, u'0', precisionZeros);
    p = Copy(p, digits, digitCount);
    if (s.left) p = Fill(p, u' ', padding);
    return total;
}

}  // namespace nxio::crt
