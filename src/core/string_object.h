// String objects ("wchar_s" arrays): the one routine that enlarges them.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio {

// Replaces the object's array with a new one of `capacity` characters (NUL
// included) made by the data-object library, keeping the first capacity - 1
// characters of the text and a NUL. The record keeps its address, so handles
// stay valid. Returns false, with the object untouched, when the library
// refuses to make the array.
bool GrowStringObject(NxArrayRecord* object, int32_t capacity);

}  // namespace nxio
