// Measuring wide texts. The engines measure the text of a string object or of
// the pool at every call (a target's length at each append, a source's end),
// so texts of many thousand characters are measured often.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio {

// The index of the first NUL among the first `limit` characters of `text`,
// or -1 when there is none. Reads no character at or beyond `limit`.
int64_t FindNul(const NxChar* text, int64_t limit);

}  // namespace nxio
