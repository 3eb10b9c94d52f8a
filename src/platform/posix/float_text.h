// The text of one floating-point conversion ("e E f g G") without the C
// library's printf: the digits come from double-conversion (exact, with the
// halfway cases put right), or for "f" of a magnitude below 2^31 with at most
// 9 digits after the point straight from the binary form; the layout is the
// C library's, byte for byte.
#pragma once

#include <cstddef>

namespace nxio::posix {

// FormatFloatText's answer for a conversion it leaves to snprintf.
constexpr int kFloatTextDeclined = -2;

// The largest precisions taken: beyond them the digit generator has no room,
// and the text of a precision that large does not fit a piece anyway (except
// "g" with few significant digits, which snprintf then writes).
constexpr int kMaxFixedPrecision = 100;        // "f"
constexpr int kMaxSignificantPrecision = 120;  // "e E" (after the point), "g G"

// Writes what snprintf(buffer, size, format, value) writes in the current
// locale, for a format "%[-+ #0]...[width][.precision]letter" with a letter
// of "e E f g G". Returns the length of the text, -1 when the text and its
// NUL do not fit `size` bytes (the buffer then holds nothing useful), or
// kFloatTextDeclined, writing nothing, for what it leaves to snprintf: a
// format of another form, NaN and the infinities, a precision past the
// limits above, "f" of a magnitude of 1e60 or more, "g" with '#' of a value
// that rounds to a power of ten in style "e" (the C library may write
// "1.e+02"), a decimal point that is not one byte, and a rounding mode other
// than to nearest.
int FormatFloatText(char* buffer, size_t size, const char* format, double value);

}  // namespace nxio::posix
