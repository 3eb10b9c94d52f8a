// The room of a string target, which bounds the scanner's stores.
#pragma once

#include <cstdint>

namespace nxio::crt {

// The room of the string target of a stream scan ("s", "[" and their
// single-byte forms): the characters it holds, NUL included. A field that
// needs more asks `grow` (when there is one) for a larger target that keeps
// the text stored so far; it returns the target's new start and sets `units`,
// or returns null when the target cannot grow. A field that still finds no
// room stops there: the target holds what fitted and a NUL, the character
// that did not fit is not consumed, the conversion is not counted and `cut`
// is set. Nothing is ever stored past `units` characters.
struct ScanRoom {
    int32_t conversion;  // the index in the format of the "%" that begins the conversion
    int64_t units;
    void* (*grow)(void* context, int64_t* units);
    void* context;
    bool cut;
};

}  // namespace nxio::crt
