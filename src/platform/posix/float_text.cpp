// Floating-point text without the C library's printf.
//
// double-conversion gives the digits of a double rounded at one decimal
// place: after a count of digits past the point ("f") or of significant
// digits ("e", "g"). It rounds exactly, except that a value exactly halfway
// between two results goes away from zero where the C library goes to the
// even digit; such a value is recognised from its binary form and its last
// digit put back. "f" of a small magnitude with few digits after the point,
// the most common case, needs no generator: its digits are worked out from
// the binary form in integer arithmetic. The layout (sign, point, exponent,
// "g"'s choice of style and its trimmed zeros, field padding) follows the C
// library's printf.
#include "platform/posix/float_text.h"

#include <langinfo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <double-conversion/double-to-string.h>

namespace nxio::posix {

namespace {

using double_conversion::DoubleToStringConverter;

// Room for the digits of "f" at the largest magnitude and precision taken
// (60 + 100), or of 121 significant digits, and the generator's NUL.
constexpr int kDigitCapacity = 192;
// Room for the text without sign and padding: at most 60 + 1 + 100
// characters for "f", 1 + 1 + 120 + 5 for "e".
constexpr int kBodyCapacity = 256;
constexpr double kFirstUnfixed = 1e60;  // the generator's limit for "f"
constexpr int kMaxWidth = 999999;  // a wider field never fits a piece
constexpr int kMaxPrecision = 9999;
// 5^22 is the largest power of five below 2^53: a halfway value at a place
// of 10^23 or more would need a significand divisible by 5^23.
constexpr int kMaxPowerOfFive = 22;

// The C library's printf rounds in the current rounding mode; only rounding
// to nearest is taken here. On x86 the C library reads the mode from the x87
// control word (fegetround would bring in the maths library).
bool RoundsToNearest() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return (control & 0x0C00) == 0;
#else
    return false;
#endif
}

// The digits of a magnitude: it is 0.d0 d1 d2... times 10^point; the digits
// past `length` are zeros. The digit at index i stands for 10^(point-1-i).
struct Digits {
    char text[kDigitCapacity];
    int length = 0;
    int point = 0;

    char At(int index) const { return index >= 0 && index < length ? text[index] : '0'; }
};

// `count` digits after the point (FIXED) or significant digits (PRECISION,
// count >= 1), rounded exactly with halfway values away from zero.
void Generate(double magnitude, DoubleToStringConverter::DtoaMode mode, int count, Digits* digits) {
    bool negative = false;
    DoubleToStringConverter::DoubleToAscii(magnitude, mode, count, digits->text, kDigitCapacity, &negative,
                                           &digits->length, &digits->point);
}

// The positive double as significand * 2^exponent, the significand with its
// hidden bit (none for a subnormal).
struct BinaryForm {
    uint64_t significand;
    int exponent;
};

BinaryForm Decompose(double magnitude) {
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    BinaryForm form{bits & ((uint64_t{1} << 52) - 1), -1074};  // a subnormal's exponent
    if (biased != 0) {
        form.significand |= uint64_t{1} << 52;
        form.exponent = biased - 1075;
    }
    return form;
}

// True when the positive double lies exactly halfway between two multiples
// of 10^place. With the double as m * 2^e (m odd), that is when
// 2 * m * 2^e / 10^place = m * 2^(e + 1 - place) / 5^place is an odd
// integer: when e = place - 1 and, for a positive place, 5^place divides m.
bool IsHalfway(double magnitude, int place) {
    auto [significand, exponent] = Decompose(magnitude);
    if (significand == 0) return false;
    const auto low = static_cast<uint32_t>(significand);
    const int trailingZeros = low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(significand >> 32));
    significand >>= trailingZeros;
    exponent += trailingZeros;
    if (exponent != place - 1) return false;
    if (place <= 0) return true;
    if (place > kMaxPowerOfFive) return false;
    uint64_t power = 1;
    for (int i = 0; i < place; ++i) power *= 5;
    return significand % power == 0;
}

// Where the generator took a halfway value up to an odd last digit, that
// digit was an even one rounded up, which the C library keeps: it is put
// back. (An even last digit came from an odd one, or from a 9 that carried,
// which the C library rounds up too; a carry never leaves a halfway value
// behind at the place it moved to, since such a value needs no rounding.)
void RoundHalfwayToEven(double magnitude, int lastIndex, Digits* digits) {
    if (lastIndex < 0 || lastIndex >= digits->length) return;  // a zero there
    char& last = digits->text[lastIndex];
    if ((last - '0') % 2 == 0) return;
    if (IsHalfway(magnitude, digits->point - 1 - lastIndex)) --last;
}

bool IsOneAndZeros(const Digits& digits) {
    if (digits.At(0) != '1') return false;
    for (int i = 1; i < digits.length; ++i) {
        if (digits.text[i] != '0') return false;
    }
    return true;
}

// Drops the zeros at the end of the fraction, then the point if nothing
// follows it ("g" without '#'). `pointAt` is the point's index, or -1.
int TrimFraction(const char* text, int length, int pointAt) {
    if (pointAt < 0) return length;
    while (length > pointAt + 1 && text[length - 1] == '0') --length;
    return length == pointAt + 1 ? pointAt : length;
}

// "ddd.ddd": the integer digits (at least one), then `precision` digits
// after the point.
int WriteFixed(const Digits& digits, int precision, bool pointAlways, bool trim, char point, char* out) {
    int length = 0;
    if (digits.point <= 0) out[length++] = '0';
    for (int i = 0; i < digits.point; ++i) out[length++] = digits.At(i);
    int pointAt = -1;
    if (precision > 0 || pointAlways) {
        pointAt = length;
        out[length++] = point;
    }
    for (int i = 0; i < precision; ++i) out[length++] = digits.At(digits.point + i);
    return trim ? TrimFraction(out, length, pointAt) : length;
}

// "d.ddde+xx": one digit, `precision` digits after the point, and an
// exponent of at least two digits.
int WriteExponent(const Digits& digits, int precision, bool pointAlways, bool trim, char point, char letter,
                  char* out) {
    int length = 0;
    out[length++] = digits.At(0);
    int pointAt = -1;
    if (precision > 0 || pointAlways) {
        pointAt = length;
        out[length++] = point;
    }
    for (int i = 1; i <= precision; ++i) out[length++] = digits.At(i);
    if (trim) length = TrimFraction(out, length, pointAt);
    const int exponent = digits.point - 1;  // zero comes as "0" with point 1
    const int magnitude = exponent < 0 ? -exponent : exponent;
    out[length++] = letter;
    out[length++] = exponent < 0 ? '-' : '+';
    if (magnitude >= 100) out[length++] = static_cast<char>('0' + magnitude / 100);
    out[length++] = static_cast<char>('0' + magnitude / 10 % 10);
    out[length++] = static_cast<char>('0' + magnitude % 10);
    return length;
}

// "f" of a magnitude below 2^31 with at most 9 digits after the point, from
// the binary form at once: with the magnitude as m * 2^e, the integer part
// and the fraction numerator f over 2^-e are exact, and the digits after the
// point are f * 10^precision / 2^-e rounded to nearest with halfway values
// to the even digit, worked out in 96 bits. The same text as WriteFixed
// after Generate and RoundHalfwayToEven.
constexpr double kSmallFixedLimit = 2147483648.0;  // 2^31
constexpr int kSmallFixedPrecision = 9;            // 10^9 < 2^30

__attribute__((noinline)) int WriteSmallFixed(double magnitude, int precision, bool pointAlways, char point, char* out) {
    static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const uint32_t scale = kPowers[precision];
    auto [significand, exponent] = Decompose(magnitude);
    uint32_t integer = 0;
    uint32_t fraction = 0;  // the digits after the point, below `scale`
    if (exponent >= 0) {
        integer = static_cast<uint32_t>(significand << exponent);  // below 2^31
    } else {
        const int shift = -exponent;
        uint64_t numerator = significand;  // the fraction: numerator / 2^shift
        if (shift < 64) {
            integer = static_cast<uint32_t>(significand >> shift);
            numerator = significand & ((uint64_t{1} << shift) - 1);
        }
        // product = numerator * scale < 2^83, as high * 2^32 + low.
        const uint64_t lowProduct = uint64_t{static_cast<uint32_t>(numerator)} * scale;
        const uint64_t high = (lowProduct >> 32) + uint64_t{static_cast<uint32_t>(numerator >> 32)} * scale;
        const auto low = static_cast<uint32_t>(lowProduct);
        // Below half of 2^shift when shift > 83: the digits are zeros.
        if (shift <= 83) {
            uint64_t quotient;
            int order;  // the remainder against half of 2^shift: -1, 0, 1
            if (shift <= 32) {
                quotient = (high << (32 - shift)) | (shift == 32 ? 0 : low >> shift);
                const uint32_t remainder = shift == 32 ? low : low & ((uint32_t{1} << shift) - 1);
                const uint32_t half = uint32_t{1} << (shift - 1);
                order = remainder < half ? -1 : (remainder > half ? 1 : 0);
            } else {
                const int highShift = shift - 32;  // 1 to 51
                quotient = high >> highShift;
                const uint64_t remainder = high & ((uint64_t{1} << highShift) - 1);
                const uint64_t half = uint64_t{1} << (highShift - 1);
                order = remainder < half ? -1 : (remainder > half || low != 0 ? 1 : 0);
            }
            // The last digit written is the quotient's, or the integer's
            // when there are no digits after the point (10^0 is odd).
            const uint64_t last = precision == 0 ? integer : quotient;
            if (order > 0 || (order == 0 && (last & 1) != 0)) ++quotient;
            if (quotient == scale) {  // the fraction carried into the integer part
                ++integer;
                quotient = 0;
            }
            fraction = static_cast<uint32_t>(quotient);
        }
    }
    int length = 0;
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    while (count > 0) out[length++] = digits[--count];
    if (precision > 0 || pointAlways) out[length++] = point;
    for (int i = precision - 1; i >= 0; --i) {
        out[length + i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return length + precision;
}

// The text of the magnitude without sign and padding, or -1 when declined.
int WriteBody(const FloatConversion& conversion, double magnitude, char point, char* out) {
    const bool upper = conversion.letter == 'E' || conversion.letter == 'G';
    const char exponentLetter = upper ? 'E' : 'e';
    int precision = conversion.precision < 0 ? 6 : conversion.precision;
    Digits digits;
    switch (conversion.letter) {
        case 'f':
            if (precision <= kSmallFixedPrecision && magnitude < kSmallFixedLimit) {
                return WriteSmallFixed(magnitude, precision, conversion.alternate, point, out);
            }
            if (precision > kMaxFixedPrecision || magnitude >= kFirstUnfixed) return -1;
            Generate(magnitude, DoubleToStringConverter::FIXED, precision, &digits);
            RoundHalfwayToEven(magnitude, digits.point - 1 + precision, &digits);
            return WriteFixed(digits, precision, conversion.alternate, false, point, out);
        case 'e':
        case 'E':
            if (precision > kMaxSignificantPrecision) return -1;
            Generate(magnitude, DoubleToStringConverter::PRECISION, precision + 1, &digits);
            RoundHalfwayToEven(magnitude, precision, &digits);
            return WriteExponent(digits, precision, conversion.alternate, false, point, exponentLetter, out);
        default: {
            // "g": P significant digits (0 counts as 1); with X the exponent
            // of the rounded value, style "f" with P - 1 - X digits after the
            // point when P > X >= -4 (the same digits), otherwise style "e".
            if (precision == 0) precision = 1;
            if (precision > kMaxSignificantPrecision) return -1;
            Generate(magnitude, DoubleToStringConverter::PRECISION, precision, &digits);
            RoundHalfwayToEven(magnitude, precision - 1, &digits);
            const int exponent = digits.point - 1;
            const bool trim = !conversion.alternate;
            // A value that rounding carries from style "f" into style "e"
            // (99.8 to two digits: X = P) the C library writes with '#' as
            // "1.e+02", without the zeros after the point; such a text, a 1
            // and zeros at X = P, is left to it.
            if (conversion.alternate && exponent == precision && IsOneAndZeros(digits)) return -1;
            if (exponent < precision && exponent >= -4) {
                return WriteFixed(digits, precision - 1 - exponent, conversion.alternate, trim, point, out);
            }
            return WriteExponent(digits, precision - 1, conversion.alternate, trim, point, exponentLetter, out);
        }
    }
}

// Writes the decimal digits of a non-negative value at p; returns the end.
char* AppendNumber(char* p, int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *p++ = digits[--count];
    return p;
}

}  // namespace

bool WriteFloatFormat(const FloatConversion& conversion, char* format, size_t size) {
    // "%", five flags, two numbers of at most ten digits, ".", the letter, NUL.
    if (size < 32) return false;
    char* p = format;
    *p++ = '%';
    if (conversion.left) *p++ = '-';
    if (conversion.plus) *p++ = '+';
    if (conversion.space) *p++ = ' ';
    if (conversion.alternate) *p++ = '#';
    if (conversion.zero) *p++ = '0';
    if (conversion.width > 0) p = AppendNumber(p, conversion.width);
    if (conversion.precision >= 0) {
        *p++ = '.';
        p = AppendNumber(p, conversion.precision);
    }
    *p++ = conversion.letter;
    *p = 0;
    return true;
}

int FormatFloatText(char* buffer, size_t size, const FloatConversion& conversion, double value) {
    const bool floatLetter =
        crt::kLetters.Of(static_cast<unsigned char>(conversion.letter)).kind == crt::LetterClass::kFloat;
    if (!floatLetter || conversion.width > kMaxWidth || conversion.precision > kMaxPrecision ||
        !std::isfinite(value) || !RoundsToNearest()) {
        return kFloatTextDeclined;
    }
    // The point of LC_NUMERIC, as printf writes it; one byte only.
    const char* radix = nl_langinfo(RADIXCHAR);
    if (radix == nullptr || radix[0] == 0 || radix[1] != 0) return kFloatTextDeclined;
    char body[kBodyCapacity];
    const int length = WriteBody(conversion, std::fabs(value), radix[0], body);
    if (length < 0) return kFloatTextDeclined;

    char sign = 0;
    if (std::signbit(value)) sign = '-';
    else if (conversion.plus) sign = '+';
    else if (conversion.space) sign = ' ';
    const int textLength = length + (sign != 0 ? 1 : 0);
    const int total = conversion.width > textLength ? conversion.width : textLength;
    if (static_cast<size_t>(total) >= size) return -1;
    // '-' pads with spaces after the text; otherwise '0' pads with zeros
    // between the sign and the digits, and no flag with spaces before.
    const int padding = total - textLength;
    char* out = buffer;
    if (!conversion.left && !conversion.zero) out = static_cast<char*>(std::memset(out, ' ', padding)) + padding;
    if (sign != 0) *out++ = sign;
    if (!conversion.left && conversion.zero) out = static_cast<char*>(std::memset(out, '0', padding)) + padding;
    std::memcpy(out, body, static_cast<size_t>(length));
    out += length;
    if (conversion.left) out = static_cast<char*>(std::memset(out, ' ', padding)) + padding;
    *out = 0;
    return total;
}

}  // namespace nxio::posix
