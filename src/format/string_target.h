// io::sprintf's side of the message engine: the output function that it puts
// under "NxMessage" for its call, and the writer that appends the engine's
// pieces to its target string object.
#pragma once

#include <cstdint>

#include "format/walk.h"

namespace nxio {

// Appends `text` to the target of the io::sprintf in progress, growing the
// array when the text does not fit; reports its own errors on
// channelErrorBase. Its result is not looked at.
int32_t NX_CDECL AppendToTarget(const NxChar* text);

// The walk of `format` into the target of the io::sprintf in progress: each
// piece appended as AppendToTarget appends it. Returns the walk's error and
// stores the characters handed over in *running.
FormatError FormatIntoTarget(NxChar* format, const FormatArguments& arguments, int64_t* running);

}  // namespace nxio
