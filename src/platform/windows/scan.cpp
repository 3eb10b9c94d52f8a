// What the scanner asks of Windows: a text stream's characters through the
// run time's own wide input (fgetwc, ungetwc: its conversion from the
// locale's multibyte encoding and of "\r\n" to "\n"), and the locale's
// decimal point.
#include <cstdio>
#include <cwchar>

#include "platform/platform.h"

namespace nxio::platform {

namespace {

int32_t NextWide(FILE* stream) {
    const wint_t unit = std::fgetwc(stream);
    return unit == WEOF ? -1 : static_cast<int32_t>(unit);
}

void BackWide(FILE* stream, int32_t unit) { std::ungetwc(static_cast<wint_t>(unit), stream); }

const crt::WideInput kRunTimeInput = {&NextWide, &BackWide};

}  // namespace

void OpenScanStream(crt::StreamSource* source, FILE* stream, bool binaryMode) {
    crt::OpenStreamSource(source, stream, binaryMode, false, &kRunTimeInput);
}

NxChar TextDecimalPoint(void* /*context*/) { return crt::LocaleDecimalPoint(); }
NxChar StreamDecimalPoint(void* /*context*/) { return crt::LocaleDecimalPoint(); }

}  // namespace nxio::platform
