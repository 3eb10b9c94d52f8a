// Text on POSIX streams, which the run time's writer encodes
// (crt/printf/stream_output.h): ASCII as itself where the locale's encoding
// keeps it. The digits of floating-point conversions.
#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/encoding.h"
#include "platform/posix/float_text.h"

namespace nxio::platform {

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    crt::BeginStreamOutput(output, stream, binaryMode, !binaryMode && posix::AsciiEncodesAsItself());
}

int FormatNumber(char* buffer, size_t size, const crt::FormatSpec& spec, double value) {
    // The own text where it is sure to be the C library's; snprintf for the
    // rest (NaN and infinities, very long texts, other locales' points).
    const posix::FloatConversion conversion = posix::FloatConversionOf(spec);
    int result = posix::FormatFloatText(buffer, size, conversion, value);
    if (result != posix::kFloatTextDeclined) return result;
    // The Windows run time ignores the size prefixes "h", "l" and "I64" of a
    // floating-point spec; the C library would read "I" as a flag of its
    // own, so the spec handed over is made of flags, width, precision and
    // letter alone.
    char plain[64];
    if (!posix::WriteFloatFormat(conversion, plain, sizeof plain)) return -1;
    result = std::snprintf(buffer, size, plain, value);
    if (result < 0 || static_cast<size_t>(result) >= size) return -1;
    return result;
}

}  // namespace nxio::platform
