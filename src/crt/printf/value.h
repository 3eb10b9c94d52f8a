// The value of one conversion, as the engines hand it to a formatter.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio::crt {

// For "d i o u x X" the 64-bit integer (a spec without "I64" uses its low 32
// bits), for "C" the character zero-extended, for "p" the 32-bit value; for
// "s" the address of a NUL-terminated wide text in `text`.
struct FormatValue {
    uint64_t integer;
    const NxChar* text;
};

}  // namespace nxio::crt
