// Text on Windows streams: ASCII gathered as itself, any other unit through
// the run time's own wide output, whose text-mode conversion to the locale's
// multibyte encoding (and the run time's write, which makes "\n" "\r\n") is
// the one that fwprintf makes, so the files are the bytes that fwprintf
// writes. The digits of floating-point conversions come from the run time's
// bounded sprintf.
#include <cstdio>
#include <cwchar>

#include "platform/platform.h"

namespace nxio::platform {

namespace {

// fputwc returns WEOF at a character the locale cannot write.
bool PutWide(FILE* stream, NxChar unit) { return std::fputwc(unit, stream) != WEOF; }

const crt::WideOutput kRunTimeOutput = {&PutWide};

}  // namespace

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    crt::BeginStreamOutput(output, stream, binaryMode, true, &kRunTimeOutput);
}

int FormatNumber(char* buffer, size_t size, const crt::FormatSpec& spec, double value) {
    // The conversion's characters as the script wrote them, size prefixes
    // included (the run time ignores them for a floating-point letter); they
    // are ASCII, one byte each.
    char narrow[128];
    const int32_t length = spec.length();
    if (length < 0 || length >= static_cast<int32_t>(sizeof narrow)) return -1;
    for (int32_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(spec.percent[i] & 0xFF);
    narrow[length] = 0;
    // _TRUNCATE makes a text that does not fit a result of -1 instead of a call
    // of the invalid-parameter handler.
    return _snprintf_s(buffer, size, _TRUNCATE, narrow, value);
}

}  // namespace nxio::platform
