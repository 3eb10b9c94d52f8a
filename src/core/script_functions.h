// The 32 script functions: 16 names, each in the integer and the real flavour.
// Each is defined by the subsystem that owns it.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio {

#define NXIO_SCRIPT_FUNCTION(name)                                          \
    int64_t NX_CDECL name##Integer(int32_t n, int64_t* cells, void* callHandle); \
    double NX_CDECL name##Real(int32_t n, double* cells, void* callHandle);

NXIO_SCRIPT_FUNCTION(Printf)    // src/format/message.cpp
NXIO_SCRIPT_FUNCTION(Sprintf)   // src/format/string_target.cpp
NXIO_SCRIPT_FUNCTION(Fprintf)   // src/format/file_target.cpp
NXIO_SCRIPT_FUNCTION(Sscanf)    // src/scan/
NXIO_SCRIPT_FUNCTION(Nsscanf)   // src/scan/
NXIO_SCRIPT_FUNCTION(Fscanf)    // src/scan/
NXIO_SCRIPT_FUNCTION(Setlocale) // src/locale/
NXIO_SCRIPT_FUNCTION(Fopen)     // src/file/open_close.cpp
NXIO_SCRIPT_FUNCTION(Fclose)    // src/file/open_close.cpp
NXIO_SCRIPT_FUNCTION(Fwrite)    // src/file/binary.cpp
NXIO_SCRIPT_FUNCTION(Fread)     // src/file/binary.cpp
NXIO_SCRIPT_FUNCTION(Fseek)     // src/file/position.cpp
NXIO_SCRIPT_FUNCTION(Feof)      // src/file/position.cpp
NXIO_SCRIPT_FUNCTION(Fflush)    // src/file/position.cpp
NXIO_SCRIPT_FUNCTION(Ftell)     // src/file/position.cpp
NXIO_SCRIPT_FUNCTION(Rewind)    // src/file/position.cpp

#undef NXIO_SCRIPT_FUNCTION

}  // namespace nxio
