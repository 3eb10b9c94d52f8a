// What the scanner asks of a POSIX system: the locale's decimal point, and
// how a stream's text is read (the scanner's reader decodes the locale's
// multibyte encoding itself, ASCII as itself where the encoding keeps it).
#include <langinfo.h>

#include <cstdio>

#include "platform/platform.h"
#include "crt/scanf/scanf.h"
#include "platform/posix/encoding.h"

namespace nxio::platform {

namespace {

// The locale's decimal point. A point of one ASCII byte is that character
// where the encoding keeps ASCII as itself, read with nl_langinfo, which does
// not fill localeconv's whole record; any other is decoded.
NxChar DecimalPoint(bool asciiAsItself) {
    const char* point = nl_langinfo(RADIXCHAR);
    if (asciiAsItself && point != nullptr && point[0] != 0 && static_cast<unsigned char>(point[0]) < 0x80 &&
        point[1] == 0) {
        return static_cast<NxChar>(point[0]);
    }
    return crt::LocaleDecimalPoint();
}

}  // namespace

// A text scan's decimal point, worked out again only when the locale's
// texts for it have moved: the point read last is kept with the places of
// the codeset and the point it was read from. setlocale keeps the data of
// every locale it loads for the life of the process (see
// AsciiEncodesAsItself), so the same texts at the same places give the same
// point; two calls of nl_langinfo cost less than the check of the encoding
// and the point's own reading.
NxChar TextDecimalPoint(void* /*context*/) {
    static const char* knownCodeset = nullptr;
    static const char* knownPoint = nullptr;
    static NxChar known = 0;
    const char* codeset = nl_langinfo(CODESET);
    const char* point = nl_langinfo(RADIXCHAR);
    if (known != 0 && codeset == knownCodeset && point == knownPoint) return known;
    const NxChar read = DecimalPoint(posix::AsciiEncodesAsItself());
    knownCodeset = codeset;
    knownPoint = point;
    known = codeset != nullptr && point != nullptr ? read : 0;  // (no place: read again each time)
    return read;
}

NxChar StreamDecimalPoint(void* context) {
    return DecimalPoint(static_cast<const crt::StreamSource*>(context)->asciiAsItself);
}


void OpenScanStream(crt::StreamSource* source, FILE* stream, bool binaryMode) {
    crt::OpenStreamSource(source, stream, binaryMode, posix::AsciiEncodesAsItself());
}

}  // namespace nxio::platform
