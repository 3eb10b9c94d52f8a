// The io::file data type: its payload, its callbacks, its registration and the
// check that a cell holds one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/call.h"
#include "platform/platform.h"

namespace nxio {

// Payload of an io::file object. The object owns its stream: whoever sets
// `stream` to null has closed it first. binaryMode records whether the stream
// was opened with "b", which decides how formatted text travels on it.
//
// outputLost is sticky from the failure to the close: it is set when a write
// or a flush of the stream fails, or a call that writes, flushes or closes
// finds the stream's error indicator set. The C library may drop buffered
// output when a flush fails (glibc and msvcrt both do) and rewind clears the
// indicator, so without the flag a later io::fflush or io::fclose could
// report success for a file with a hole in it.
struct FileObject {
    FILE* stream;
    bool binaryMode;
    bool outputLost;
    // What the measures of the rest of the file learnt of the open stream's
    // file (platform::BytesToEnd); kUnknown after each open.
    platform::StreamFile streamFile;
    // Links of the module's list of open streams (ListOpenFile), which the
    // shutdown flushes; listed from the open to the close.
    FileObject* previousOpen;
    FileObject* nextOpen;
    bool listed;
};

// Records a failure that the stream's error indicator shows after a call that
// wrote or flushed; true when the indicator is set.
bool NoteStreamError(FileObject* file);

// Closes the open stream of `file` and leaves the object closed (whatever the
// close reported): the one close of io::fclose and of the object's
// destruction. The pending output is flushed first and its result taken,
// since fclose reports only its own final flush and the Windows run time's
// does not always report that one. 0 when the close succeeded and no output
// was lost since the open (outputLost), else -1.
int CloseStream(FileObject* file);

// Puts a file whose stream has just been opened into the list of open
// streams; CloseStream takes it out.
void ListOpenFile(FileObject* file);

extern int32_t fileTypeId;
extern int64_t fileTypeConstant;  // fileTypeId widened with sign: the value of "io::file"

void* NX_CDECL NewFileObject();
void NX_CDECL DelFileObject(void* payload);

// Registers the type and the integer constant "io::file"; undoes its own steps
// and returns false when either is refused.
bool RegisterFileType();
// Deletes the constant and gives the type back (shutdown). The streams still
// open are flushed first and the list of them is emptied: the objects are the
// host's, which may destroy them later (their streams are closed then) or
// never, and the module keeps no pointer to them past its shutdown.
void UnregisterFileType();

// The FileObject a cell refers to, or null when the cell holds no io::file.
FileObject* FileArgument(const Cell* cell);

}  // namespace nxio
