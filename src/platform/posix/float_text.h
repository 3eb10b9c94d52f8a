// The text of one floating-point conversion ("e E f g G") without the C
// library's printf: the digits come from double-conversion (exact, with the
// halfway cases put right), or for "f" of a magnitude below 2^31 with at most
// 9 digits after the point straight from the binary form; the layout is the
// C library's, byte for byte.
#pragma once

#include <cstddef>

#include "crt/printf/printf.h"

namespace nxio::posix {

// FormatFloatText's answer for a conversion it leaves to snprintf.
constexpr int kFloatTextDeclined = -2;

// The largest precisions taken: beyond them the digit generator has no room,
// and the text of a precision that large does not fit a piece anyway (except
// "g" with few significant digits, which snprintf then writes).
constexpr int kMaxFixedPrecision = 100;        // "f"
constexpr int kMaxSignificantPrecision = 120;  // "e E" (after the point), "g G"

// One floating-point conversion: the flags, width, precision and letter of
// its record (size prefixes have no meaning for a double).
struct FloatConversion {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    bool zero = false;       // '0'
    int width = 0;
    int precision = -1;  // none given
    char letter = 0;     // the conversion letter; 0 when it is not one byte
};

inline FloatConversion FloatConversionOf(const crt::FormatSpec& spec) {
    FloatConversion conversion;
    conversion.left = (spec.flags & crt::kLeftAlign) != 0;
    conversion.plus = (spec.flags & crt::kPlusSign) != 0;
    conversion.space = (spec.flags & crt::kSpaceSign) != 0;
    conversion.alternate = (spec.flags & crt::kAlternate) != 0;
    conversion.zero = (spec.flags & crt::kZeroPad) != 0;
    conversion.width = spec.width;
    conversion.precision = spec.precision;
    const NxChar letter = spec.letterAt != nullptr ? *spec.letterAt : 0;
    conversion.letter = letter < 0x80 ? static_cast<char>(letter) : 0;
    return conversion;
}

// The conversion as a format of snprintf ("%[-+ #0][width][.precision]letter")
// in `format` of `size` bytes; false when it does not fit.
bool WriteFloatFormat(const FloatConversion& conversion, char* format, size_t size);

// Writes what snprintf(buffer, size, format, value) writes in the current
// locale for the format of the conversion (WriteFloatFormat), whose letter
// is one of "e E f g G". Returns the length of the text, -1 when the text
// and its NUL do not fit `size` bytes (the buffer then holds nothing
// useful), or kFloatTextDeclined, writing nothing, for what it leaves to
// snprintf: another letter, a width of more than 999999 or a precision of
// more than 9999, NaN and the infinities, a precision past the limits above,
// "f" of a magnitude of 1e60 or more, "g" with '#' of a value that rounds to
// a power of ten in style "e" (the C library may write "1.e+02"), a decimal
// point that is not one byte, and a rounding mode other than to nearest.
int FormatFloatText(char* buffer, size_t size, const FloatConversion& conversion, double value);

}  // namespace nxio::posix
