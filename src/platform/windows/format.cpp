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

int FormatNumber(char* buffer, size_t size, const char* spec, double value) {
    // _TRUNCATE makes a text that does not fit a result of -1 instead of a call
    // of the invalid-parameter handler.
    return _snprintf_s(buffer, size, _TRUNCATE, spec, value);
}

}  // namespace nxio::platform
