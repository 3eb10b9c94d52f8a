// Stand-ins for swscanf and fwscanf: the module's own scanner over 16-bit
// text, in the current locale's decimal point. The engines' scans run the
// whole format in one call of the scanner, over one reader.
#include <langinfo.h>

#include <cstdio>

#include "platform/platform.h"
#include "crt/scanf/scanf.h"
#include "platform/posix/encoding.h"
#include "platform/posix/scan.h"

namespace nxio::posix {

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
    const NxChar read = DecimalPoint(AsciiEncodesAsItself());
    knownCodeset = codeset;
    knownPoint = point;
    known = codeset != nullptr && point != nullptr ? read : 0;  // (no place: read again each time)
    return read;
}

NxChar StreamDecimalPoint(void* context) {
    return DecimalPoint(static_cast<const crt::StreamSource*>(context)->asciiAsItself);
}

}  // namespace nxio::posix

namespace nxio::platform {

using posix::DecimalPoint;

int ScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount) {
    crt::TextSource text{source, 0};
    return crt::ScanUnits(crt::TextReader(&text), format, targets, targetCount,
                          DecimalPoint(posix::AsciiEncodesAsItself()));
}

int ScanStream(FILE* stream, bool binaryMode, const NxChar* format, void* const* targets, int targetCount,
               ScanRoom* room) {
    const bool asciiAsItself = posix::AsciiEncodesAsItself();
    crt::StreamSource source;
    crt::OpenStreamSource(&source, stream, binaryMode, asciiAsItself);
    int result = crt::ScanUnits(crt::StreamReader(&source), format, targets, targetCount,
                                DecimalPoint(asciiAsItself), room);
    crt::CloseStreamSource(&source);
    return result;
}

}  // namespace nxio::platform
