// The io::file data type: its payload, its callbacks, its registration and the
// check that a cell holds one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/call.h"

namespace nxio {

// Payload of an io::file object. The object owns its stream: whoever sets
// `stream` to null has closed it first. binaryMode records whether the stream
// was opened with "b", which decides how formatted text travels on it.
struct FileObject {
    FILE* stream;
    bool binaryMode;
};

extern int32_t fileTypeId;
extern int64_t fileTypeConstant;  // fileTypeId widened with sign: the value of "io::file"

void* NX_CDECL NewFileObject();
void NX_CDECL DelFileObject(void* payload);

// Registers the type and the integer constant "io::file"; undoes its own steps
// and returns false when either is refused.
bool RegisterFileType();
// Deletes the constant and gives the type back (shutdown).
void UnregisterFileType();

// The FileObject a cell refers to, or null when the cell holds no io::file.
FileObject* FileArgument(const Cell* cell);

}  // namespace nxio
