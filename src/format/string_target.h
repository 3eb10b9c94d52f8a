// io::sprintf's output function, which it puts under "NxMessage" for its call.
#pragma once

#include <cstdint>

#include "format/walk.h"

namespace nxio {

// Appends `text` to the target of the io::sprintf in progress, growing the
// array when the text does not fit; reports its own errors with io::sprintf's
// codes (kOwnText, kGrowthTooLarge, kOutputRefused). Outside an io::sprintf
// call it writes nothing, and reports kOutputRefused to an io::printf in
// progress (CallContext::channel). Its result is not looked at.
int32_t NX_CDECL AppendToTarget(const NxChar* text);

}  // namespace nxio
