#include "file/file_object.h"

#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace nxio {

int32_t fileTypeId;
int64_t fileTypeConstant;

namespace {
const NxChar kFileConstantName[] = NX_TEXT("io::file");

// The open streams, most recently opened first: what the C library still
// holds in their buffers reaches the files at the shutdown, also when the
// host unloads the module without destroying its io::file objects.
FileObject* openFiles;

void UnlistOpenFile(FileObject* file) {
    if (!file->listed) return;
    if (file->previousOpen != nullptr) file->previousOpen->nextOpen = file->nextOpen;
    else openFiles = file->nextOpen;
    if (file->nextOpen != nullptr) file->nextOpen->previousOpen = file->previousOpen;
    file->previousOpen = nullptr;
    file->nextOpen = nullptr;
    file->listed = false;
}

// Flushes every open stream and empties the list; the streams stay open.
void FlushOpenFiles() {
    while (openFiles != nullptr) {
        FileObject* file = openFiles;
        std::fflush(file->stream);
        NoteStreamError(file);
        UnlistOpenFile(file);
    }
}
}  // namespace

// The payload comes from the C allocator: operator new, even its non-throwing
// form, would link the C++ exception run time into the module, whose
// emergency pool a statically linked run time never gives back when the
// module is unloaded.
void* NX_CDECL NewFileObject() {
    void* memory = std::malloc(sizeof(FileObject));
    if (memory == nullptr) return nullptr;
    auto* object = new (memory) FileObject;
    object->stream = nullptr;
    object->binaryMode = false;
    object->outputLost = false;
    object->streamFile = platform::StreamFile::kUnknown;
    object->previousOpen = nullptr;
    object->nextOpen = nullptr;
    object->listed = false;
    return object;
}

bool NoteStreamError(FileObject* file) {
    if (!platform::StreamHasError(file->stream)) return false;
    file->outputLost = true;
    return true;
}

void ListOpenFile(FileObject* file) {
    file->previousOpen = nullptr;
    file->nextOpen = openFiles;
    if (openFiles != nullptr) openFiles->previousOpen = file;
    openFiles = file;
    file->listed = true;
}

int CloseStream(FileObject* file) {
    UnlistOpenFile(file);
    const bool flushed = std::fflush(file->stream) == 0;
    NoteStreamError(file);
    const bool lost = file->outputLost || !flushed;
    const int result = std::fclose(file->stream);
    file->stream = nullptr;
    file->binaryMode = false;
    file->outputLost = false;
    file->streamFile = platform::StreamFile::kUnknown;
    return result == 0 && !lost ? 0 : -1;
}

void NX_CDECL DelFileObject(void* payload) {
    auto* object = static_cast<FileObject*>(payload);
    if (object == nullptr) return;
    // The result has nobody to go to: only io::fflush and io::fclose tell a
    // script that its output reached the file.
    if (object->stream != nullptr) CloseStream(object);
    object->~FileObject();
    std::free(object);
}

bool RegisterFileType() {
    fileTypeId = data.RegNxDataType(1, reinterpret_cast<void*>(&NewFileObject), &DelFileObject, 0);
    fileTypeConstant = fileTypeId;
    if (fileTypeId == 0) return false;
    if (host.SetConst(NX_KIND_INTEGER_CONSTANT, kFileConstantName, &fileTypeConstant) == 0) return true;
    data.RegNxDataType(0, &fileTypeId, &DelFileObject, 0);
    return false;
}

void UnregisterFileType() {
    FlushOpenFiles();
    if (host.DeleteConstOrFunction != nullptr) host.DeleteConstOrFunction(NX_KIND_INTEGER_CONSTANT, kFileConstantName);
    if (data.RegNxDataType != nullptr) data.RegNxDataType(0, &fileTypeId, &DelFileObject, 0);
}

FileObject* FileArgument(const Cell* cell) {
    if (static_cast<int64_t>(ObjectType(cell)) != fileTypeConstant) return nullptr;
    return ObjectRecord<FileObject>(cell);
}

}  // namespace nxio
