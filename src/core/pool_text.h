// Bounded reading of texts in the string pool of a call: a text runs to its
// NUL, but never past the pool's last element, whatever the host put there.
#pragma once

#include <cstdint>

#include "core/call.h"

namespace nxio {

// The number of characters from `address` (which lies within min..max) up to
// the first NUL, or up to the pool's end when there is none; *terminated
// tells which.
inline int32_t PoolTextLength(const StringPool& pool, int32_t address, bool* terminated) {
    const int64_t room = static_cast<int64_t>(pool.max) - address + 1;  // elements from address to max
    int32_t length = 0;
    while (length < room && pool.text[address + length] != 0) ++length;
    *terminated = length < room;
    return length;
}

}  // namespace nxio
