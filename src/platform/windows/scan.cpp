// What the scanner asks of Windows: a text stream's characters beyond ASCII
// through the run time's own wide input (fgetwc, ungetwc: its conversion
// from the locale's multibyte encoding), and the locale's decimal point.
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

// Every code page of the run time writes ASCII as itself, and its reading
// has made "\r\n" one "\n" in the stream's buffer already: ASCII bytes are
// taken as they lie there, every other character through the run time's
// wide input.
void OpenScanStream(crt::StreamSource* source, FILE* stream, bool binaryMode) {
    crt::OpenStreamSource(source, stream, binaryMode, true, &kRunTimeInput);
}

NxChar TextDecimalPoint(void* /*context*/) { return crt::LocaleDecimalPoint(); }
NxChar StreamDecimalPoint(void* /*context*/) { return crt::LocaleDecimalPoint(); }

}  // namespace nxio::platform
