// The POSIX scans' locale facts, for the whole-format scans that the engines
// run through platform/scan_format.h.
#pragma once

#include "nxio/abi.h"
#include "platform/posix/encoding.h"

namespace nxio::posix {

// The decimal point of a text scan (the context is unused), worked out again
// only when the locale's texts for it have moved.
NxChar TextDecimalPoint(void* context);

// The decimal point of a stream scan; the context is its crt::StreamSource.
NxChar StreamDecimalPoint(void* context);

}  // namespace nxio::posix
