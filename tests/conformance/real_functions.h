// The Windows functions that the module's own formatter and scanner are
// held against: wsprintfW for the message rules, msvcrt's fwprintf for the
// stream rules, its swscanf and fwscanf for the scanners. Only this program
// calls them; the module itself imports none of them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "conformance/msvcrt.h"
#include "crt/printf/value.h"
#include "nxio/abi.h"

namespace nxconformance {

using nxio::crt::FormatValue;

// The letter is the spec's last character. Strings travel as the address of
// their text; every other letter takes the 64-bit value as two 32-bit words,
// low word first, of which a spec without "I64" reads only the low word.
inline bool TakesText(const NxChar* spec) {
    size_t length = wcslen(spec);
    return length > 0 && (spec[length - 1] == L's' || spec[length - 1] == L'S');
}

// wsprintfW writes at most 1024 characters and its NUL and takes no size, so
// it always gets a buffer of that size. Returns its count (negative when it
// fails); the piece is in `buffer`.
constexpr int kWsprintfLimit = 1025;
inline int RealMessagePieceInto(NxChar (&buffer)[kWsprintfLimit], const NxChar* spec, FormatValue value) {
    return TakesText(spec) ? wsprintfW(buffer, spec, value.text) : wsprintfW(buffer, spec, value.integer);
}

// fwprintf(stream, spec, value).
inline int RealStreamPrint(FILE* stream, const NxChar* spec, FormatValue value) {
    if (TakesText(spec)) return MsvcrtFwprintf(stream, spec, value.text);
    return MsvcrtFwprintf(stream, spec, value.integer);
}

// swscanf and fwscanf with up to kRealTargets addresses; the ones past
// targetCount point to scratch storage (a scanf touches no argument beyond
// those its format uses).
constexpr int kRealTargets = 8;
struct RealTargetList {
    void* address[kRealTargets];
    int64_t scratch[2];
    RealTargetList(void* const* targets, int targetCount) : scratch{} {
        for (int i = 0; i < kRealTargets; ++i) address[i] = i < targetCount ? targets[i] : scratch;
    }
};

inline int RealScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount) {
    if (targetCount < 0 || targetCount > kRealTargets) return -1;
    RealTargetList t(targets, targetCount);
    return MsvcrtSwscanf(source, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                         t.address[5], t.address[6], t.address[7]);
}

inline int RealScanStream(FILE* stream, const NxChar* format, void* const* targets, int targetCount) {
    if (targetCount < 0 || targetCount > kRealTargets) return -1;
    RealTargetList t(targets, targetCount);
    return MsvcrtFwscanf(stream, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                         t.address[5], t.address[6], t.address[7]);
}

}  // namespace nxconformance
