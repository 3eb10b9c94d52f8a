// Stand-ins for swscanf and fwscanf: the module's own scanner over 16-bit
// text, in the current locale's decimal point. A plain piece is scanned where
// it lies in the format; any other is written out as a text of its own.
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

// The decimal point for a piece: read at the first piece that may read a
// floating field (its conversion has a floating letter, or the piece holds
// other conversions), then kept for the call.
inline NxChar PieceDecimalPoint(ScanCall* call, const ScanPiece& piece) {
    if (call->decimalPoint != 0) return call->decimalPoint;
    switch (piece.letterAs) {
        case 'e': case 'E': case 'f': case 'g': case 'G':
            break;
        default:
            if (piece.plain) return '.';  // not used
    }
    // A text scan has not asked the encoding yet.
    call->decimalPoint = DecimalPoint(call->stream != nullptr ? call->asciiAsItself : posix::AsciiEncodesAsItself());
    return call->decimalPoint;
}

}  // namespace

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

void BeginTextScan(ScanCall* call) { *call = ScanCall{nullptr, false, false, 0}; }

int ScanTextPiece(ScanCall* call, const NxChar* source, const ScanPiece& piece, void* target, int32_t* consumed) {
    const NxChar point = PieceDecimalPoint(call, piece);
    void* targets[2] = {target, consumed};
    crt::TextSource text{source, 0};
    if (piece.plain) return crt::ScanPlainPiece(crt::TextReader(&text), piece, true, targets, 2, point);
    crt::PieceText own(piece, true);
    if (own.text() == nullptr) return kNoPieceMemory;
    return crt::ScanUnits(crt::TextReader(&text), own.text(), targets, 2, point);
}

// The call holds the stream's lock, so that each byte is read without it.
void BeginStreamScan(ScanCall* call, FILE* stream, bool binaryMode) {
    *call = ScanCall{stream, binaryMode, posix::AsciiEncodesAsItself(), 0};
    flockfile(stream);
}

// Each piece reads the stream afresh (in the initial shift state) and puts
// back what it read ahead, as a call of fwscanf does.
int ScanStreamPiece(ScanCall* call, const ScanPiece& piece, void* target, ScanRoom* room) {
    const NxChar point = PieceDecimalPoint(call, piece);
    void* targets[1] = {target};
    crt::StreamSource source;
    crt::OpenStreamSource(&source, call->stream, call->binaryMode, call->asciiAsItself);
    int result = kNoPieceMemory;
    if (piece.plain) {
        result = crt::ScanPlainPiece(crt::StreamReader(&source), piece, false, targets, 1, point, room);
    } else {
        crt::PieceText own(piece, false);
        if (own.text() != nullptr) {
            result = crt::ScanUnits(crt::StreamReader(&source), own.text(), targets, 1, point, room);
        }
    }
    crt::CloseStreamSource(&source);
    return result;
}

void EndStreamScan(const ScanCall& call) { funlockfile(call.stream); }

}  // namespace nxio::platform
