// Measuring wide texts. The engines measure the text of a string object or of
// the pool at every call (a target's length once per call, a source's end),
// so texts of many thousand characters are measured often.
#pragma once

#include <cstdint>

#include "core/call.h"
#include "nxio/abi.h"

namespace nxio {

// The index of the first NUL among the first `limit` characters of `text`,
// or -1 when there is none. Reads no character at or beyond `limit`, but may
// read any before it, past the NUL too: `limit` is the room the text lies
// in (a capacity, the pool's end), never a guess.
int64_t FindNul(const NxChar* text, int64_t limit);

// The length of a NUL-terminated text whose room is not known (a piece made
// by the module, a text the host handed over): read up to its NUL.
inline int64_t TextLength(const NxChar* text) {
    int64_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The length of the pool text at `address` (within min..max) up to its NUL,
// or -1 when no NUL lies between it and the pool's last element: a text runs
// to its NUL, but is never read past the pool's end, whatever the host put
// there.
inline int64_t PoolTextLength(const StringPool& pool, int32_t address) {
    return FindNul(pool.text + address, static_cast<int64_t>(pool.max) - address + 1);
}

// Whether the pool text at `address` (within min..max) ends with a NUL at
// max at the latest: at once when the pool's last element is a NUL, which
// ends every text in the pool, else measured.
inline bool PoolTextEnds(const StringPool& pool, int32_t address) {
    return pool.EndsWithNul() || PoolTextLength(pool, address) >= 0;
}

}  // namespace nxio
