// The whole-format scans of the engines, with the hooks as an object of the
// engine's own type, whose calls the module's own scanner makes directly
// inside its loop (see crt::WalkPieces). The platform gives only the reading
// of the stream and the locale's decimal point (platform.h).
#pragma once

#include <cstdio>

#include "crt/scanf/whole_format.h"
#include "nxio/abi.h"
#include "platform/platform.h"

namespace nxio::platform {

// io::sscanf and io::nsscanf: the whole format over `source`.
template <class Hooks>
__attribute__((always_inline)) inline bool ScanTextFormatWith(const NxChar* source, const NxChar* format,
                                                              Hooks& hooks) {
    crt::TextSource text{source, 0};
    crt::ScanDecimalPoint point{0, &TextDecimalPoint, nullptr};  // a text scan has not asked the locale yet
    return crt::ScanTextFormatWith(&text, format, hooks, &point);
}

// io::fscanf: the whole format over the stream, which is left right after
// the last character consumed, also when a hook ended the scan. The call
// takes no lock of the stream where the platform offers that: the engine
// runs on one thread and the module's streams are its own.
template <class Hooks>
__attribute__((always_inline)) inline bool ScanStreamFormatWith(FILE* stream, bool binaryMode, const NxChar* format,
                                                                Hooks& hooks) {
    crt::StreamSource source;
    OpenScanStream(&source, stream, binaryMode);
    crt::ScanDecimalPoint point{0, &StreamDecimalPoint, &source};
    bool ended = crt::ScanStreamFormatWith(&source, format, hooks, &point);
    crt::CloseStreamSource(&source);
    return ended;
}

}  // namespace nxio::platform
