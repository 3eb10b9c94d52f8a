// The scanners of the Windows side: msvcrt's swscanf and fwscanf, with the
// Windows wide conventions ("s" and "[" store wide text, "C" one single-byte
// character, integer letters 32 bits unless "h" or "I64").
#include <cstdio>
#include <cwchar>

#include "platform/platform.h"
#include "platform/windows/msvcrt.h"

namespace nxio::platform {

namespace {

// The engines hand over one conversion at a time (its target and, for the
// string scanner, the count of "%n"). The scanners take a fixed list of this
// many addresses; the ones past targetCount point to scratch storage and, as
// with every scanf, arguments beyond those the format uses are not touched.
constexpr int kTargetLimit = 8;

struct TargetList {
    void* address[kTargetLimit];
    bool valid;
};

TargetList MakeTargetList(void* const* targets, int targetCount, void* scratch) {
    TargetList list{};
    list.valid = targetCount >= 0 && targetCount <= kTargetLimit;
    for (int i = 0; i < kTargetLimit; ++i) list.address[i] = (list.valid && i < targetCount) ? targets[i] : scratch;
    return list;
}

}  // namespace

int ScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount) {
    int64_t scratch[2] = {};
    TargetList t = MakeTargetList(targets, targetCount, scratch);
    if (!t.valid) return -1;
    return MsvcrtSwscanf(source, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                   t.address[5], t.address[6], t.address[7]);
}

int ScanStream(FILE* stream, bool /*binaryMode*/, const NxChar* format, void* const* targets, int targetCount) {
    int64_t scratch[2] = {};
    TargetList t = MakeTargetList(targets, targetCount, scratch);
    if (!t.valid) return -1;
    return MsvcrtFwscanf(stream, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                   t.address[5], t.address[6], t.address[7]);
}

}  // namespace nxio::platform
