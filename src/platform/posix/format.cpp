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

int FormatNumber(char* buffer, size_t size, const char* spec, double value) {
    // The Windows run time ignores the size prefixes "h", "l" and "I64" of a
    // floating-point spec; the C library would read "I" as a flag of its own,
    // so they are dropped before the spec is handed over.
    char plain[100];
    size_t length = 0;
    for (const char* p = spec; *p != 0; ++p) {
        if (*p == 'h' || *p == 'l') continue;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            p += 2;
            continue;
        }
        if (length + 1 >= sizeof plain) return -1;
        plain[length++] = *p;
    }
    plain[length] = 0;
    // The own text where it is sure to be the C library's; snprintf for the
    // rest (NaN and infinities, very long texts, other locales' points).
    int result = posix::FormatFloatText(buffer, size, plain, value);
    if (result != posix::kFloatTextDeclined) return result;
    result = std::snprintf(buffer, size, plain, value);
    if (result < 0 || static_cast<size_t>(result) >= size) return -1;
    return result;
}

}  // namespace nxio::platform
