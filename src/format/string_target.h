// io::sprintf's output function, which it puts under "NxMessage" for its call.
#pragma once

#include <cstdint>

#include "format/walk.h"

namespace nxio {

// Appends `text` to the target of the io::sprintf in progress, growing the
// array when the text does not fit; reports its own errors on
// channelErrorBase. Outside an io::sprintf call it writes nothing, and
// reports the output failure (channelErrorBase + 2) to an io::printf in
// progress. Its result is not looked at.
int32_t NX_CDECL AppendToTarget(const NxChar* text);

}  // namespace nxio
