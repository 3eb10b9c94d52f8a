// The whole-format scans of the engines (platform::ScanTextFormat and
// ScanStreamFormat) with the hooks as an object of the engine's own type,
// whose Prepare and Finish the scan calls directly (see crt::WalkPieces).
// Where the scanner is the module's own, the engine's calls are inlined in
// the scanner's loop; the Windows build hands them to its per-piece scan
// through ScanHooks.
#pragma once

#include <cstdio>

#include "nxio/abi.h"
#include "platform/platform.h"

#if defined(_WIN32)

namespace nxio::platform {

namespace scan_hooks {
template <class Hooks>
bool Prepare(void* context, ScanConversion* c) {
    return static_cast<Hooks*>(context)->Prepare(c);
}
template <class Hooks>
bool Finish(void* context, const ScanConversion& c, int result) {
    return static_cast<Hooks*>(context)->Finish(c, result);
}
}  // namespace scan_hooks

template <class Hooks>
bool ScanTextFormatWith(const NxChar* source, const NxChar* format, Hooks& hooks) {
    const ScanHooks through{&hooks, &scan_hooks::Prepare<Hooks>, &scan_hooks::Finish<Hooks>};
    return ScanTextFormat(source, format, through);
}

template <class Hooks>
bool ScanStreamFormatWith(FILE* stream, bool binaryMode, const NxChar* format, Hooks& hooks) {
    const ScanHooks through{&hooks, &scan_hooks::Prepare<Hooks>, &scan_hooks::Finish<Hooks>};
    return ScanStreamFormat(stream, binaryMode, format, through);
}

}  // namespace nxio::platform

#else

#include "crt/scanf/whole_format.h"
#include "platform/posix/scan.h"

namespace nxio::platform {

template <class Hooks>
__attribute__((always_inline)) inline bool ScanTextFormatWith(const NxChar* source, const NxChar* format,
                                                              Hooks& hooks) {
    crt::TextSource text{source, 0};
    crt::ScanDecimalPoint point{0, &posix::TextDecimalPoint, nullptr};  // a text scan has not asked the encoding yet
    return crt::ScanTextFormatWith(&text, format, hooks, &point);
}

// Each byte is read without the stream's lock, and the call takes none: the
// engine runs on one thread and the module's streams are its own (the lock
// would cost two atomic operations per call).
template <class Hooks>
__attribute__((always_inline)) inline bool ScanStreamFormatWith(FILE* stream, bool binaryMode, const NxChar* format,
                                                                Hooks& hooks) {
    crt::StreamSource source;
    crt::OpenStreamSource(&source, stream, binaryMode, posix::AsciiEncodesAsItself());
    crt::ScanDecimalPoint point{0, &posix::StreamDecimalPoint, &source};
    bool ended = crt::ScanStreamFormatWith(&source, format, hooks, &point);
    crt::CloseStreamSource(&source);
    return ended;
}

}  // namespace nxio::platform

#endif
