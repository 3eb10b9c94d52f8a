// The common integer specs converted straight to digits: the same characters
// as ConvertSpec and a FormatSink make for them, in one pass with no sink and
// no copy of the digits. Anything else (other letters, widths or precisions
// of more than three digits, a text that does not fit) is left to the
// general path.
#include <cstdint>

#include "crt/printf/printf.h"

namespace nxio::crt {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The digits of `magnitude` in `base` (8, 10 or 16), written backwards as
// above. 22 octal digits hold 64 bits.
NxChar* WriteDigits(uint64_t magnitude, unsigned base, bool upper, NxChar* end) {
    NxChar* p = end;
    if (base != 10) {
        const char* set = upper ? kUpperDigits : kLowerDigits;
        const unsigned shift = base == 8 ? 3 : 4;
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
    if (spec[0] != u'%') return -1;
    const FormatSpec parsed = ParseFormatSpec(rules, spec);
    if (parsed.letterAt[0] == 0 || parsed.letterAt[1] != 0) return -1;  // the spec ends at its letter
    return FormatCommonInteger(rules, parsed, integer, out, capacity);
}

int FormatCommonInteger(FormatRules rules, const FormatSpec& s, uint64_t integer, NxChar* out, int capacity) {
    if (s.bare && s.letter == u'd') return FormatPlainDecimal(integer, out, capacity);
    // An integer letter the formatter knows, with at most three digits each.
    const LetterEntry& entry = kLetters.Of(s.letter);
    if (s.letter == 0 || entry.kind != LetterClass::kInteger || s.widthDigits > 3 || s.precisionDigits > 3) {
        return -1;
    }
    const bool message = rules == FormatRules::kMessage;
    const bool left = (s.flags & kLeftAlign) != 0;
    const bool plus = (s.flags & kPlusSign) != 0;
    const bool space = (s.flags & kSpaceSign) != 0;
    const bool alternate = (s.flags & kAlternate) != 0;
    const bool zero = (s.flags & kZeroPad) != 0;

    // The reading of the value: 64 bits with "I64", else 32 (16 for "h" under
    // the stream rules), signed for "d" and "i".
    const bool isSigned = entry.isSigned;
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
    const NxChar* digits = WriteDigits(magnitude, entry.base, upper, digitsEnd);
    int32_t digitCount = static_cast<int32_t>(digitsEnd - digits);
    const bool base16 = entry.base == 16;

    NxChar sign = 0;
    int32_t prefix = 0;  // "0x" / "0X" characters
    int32_t precisionZeros;
    int32_t padding;
    if (message) {
        // The precision counts the sign; the prefix stands outside the width.
        if (negative) sign = u'-';
        if (alternate && base16) prefix = 2;
        int32_t body = (negative ? 1 : 0) + digitCount;
        precisionZeros = Excess(s.precision, body);
        padding = Excess(s.width, body + precisionZeros);
    } else {
        if (negative) sign = u'-';
        else if (isSigned && plus) sign = u'+';
        else if (isSigned && space) sign = u' ';
        if (s.precision == 0 && magnitude == 0) digitCount = 0;
        precisionZeros = Excess(s.precision < 0 ? 1 : s.precision, digitCount);
        if (alternate && magnitude != 0 && base16) prefix = 2;
        // "#" with octal: a leading zero only for digits that have none.
        if (alternate && entry.base == 8 && precisionZeros == 0 && digitCount > 0 && digits[0] != u'0') {
            precisionZeros = 1;
        }
        padding = Excess(s.width, (sign != 0 ? 1 : 0) + prefix + precisionZeros + digitCount);
    }
    const int32_t total = padding + prefix + (sign != 0 ? 1 : 0) + precisionZeros + digitCount;
    if (total > capacity) return -1;

    const bool zeroPad = !left && zero;
    NxChar* p = out;
    if (!left && !zeroPad) p = Fill(p, u' ', padding);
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
    if (left) p = Fill(p, u' ', padding);
    return total;
}

}  // namespace nxio::crt
