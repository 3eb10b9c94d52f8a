// io::fopen and io::fclose.
#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/text.h"
#include "file/file_object.h"
#include "platform/platform.h"

namespace nxio {

namespace {

// The 18 accepted modes: "r", "w" or "a", then nothing, or one of "+", "t",
// "b", or "t" or "b" followed by "+". `mode` holds `length` characters and a
// NUL, so every character looked at here lies within the mode.
bool IsAcceptedMode(const NxChar* mode, int64_t length) {
    if (length < 1 || length > 3) return false;
    if (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a') return false;
    if (length == 1) return true;
    if (length == 2) return mode[1] == u'+' || mode[1] == u't' || mode[1] == u'b';
    return (mode[1] == u't' || mode[1] == u'b') && mode[2] == u'+';
}

using errors::FopenError;

// Reports `code` and gives the failure value, 0.
int64_t FailFopen(FopenError code, void* callHandle) {
    ReportError(kInteger, names::fopenInteger, errors::Code(code), callHandle);
    return 0;
}

}  // namespace

int64_t NX_CDECL FopenInteger(int32_t, int64_t* cells, void* callHandle) {
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return FailFopen(FopenError::kNotFile, callHandle);
    if (file->stream != nullptr) return FailFopen(FopenError::kAlreadyOpen, callHandle);
    StringPool pool = GetStringPool(callHandle);
    int32_t name = ReadInt32(&cells[1], kInteger);
    int32_t mode = ReadInt32(&cells[2], kInteger);
    if (!pool.Contains(name) || !pool.Contains(mode)) return FailFopen(FopenError::kOutsidePool, callHandle);
    // A mode with no NUL before the pool's end is none of the 18 modes.
    const int64_t modeLength = PoolTextLength(pool, mode);
    const NxChar* modeText = pool.text + mode;
    if (modeLength < 0 || !IsAcceptedMode(modeText, modeLength)) return FailFopen(FopenError::kBadMode, callHandle);
    // A name that runs to the pool's end without a NUL cannot be read whole:
    // it fails the open as a name that names no file does.
    const int64_t nameLength = PoolTextLength(pool, name);
    if (nameLength < 0) return 0;
    file->stream = platform::OpenFile(pool.text + name, static_cast<int32_t>(nameLength), modeText);
    if (file->stream == nullptr) return 0;  // a failed open is no run-time error
    file->binaryMode = modeText[1] == u'b';  // "rb", "rb+" and the like
    file->outputLost = false;
    file->streamFile = platform::StreamFile::kUnknown;
    ListOpenFile(file);  // flushed at the shutdown if still open then
    return cells[0];
}

double NX_CDECL FopenReal(int32_t n, double* cells, void* callHandle) {
    Cell converted[3];
    converted[0] = static_cast<Cell>(CellBits(reinterpret_cast<const Cell*>(&cells[0])));
    converted[1] = TruncateToInt64(cells[1]);
    converted[2] = TruncateToInt64(cells[2]);
    Cell result = FopenInteger(n, converted, callHandle);
    return CellAsDouble(&result);  // the io::file cell bit for bit, or all zero bytes
}

namespace {

// -1 also for a cell that holds no io::file or a closed one: io::fclose
// reports no run-time error.
int64_t CloseFile(const Cell* cell) {
    FileObject* file = FileArgument(cell);
    if (file == nullptr || file->stream == nullptr) return -1;
    return CloseStream(file);
}

}  // namespace

int64_t NX_CDECL FcloseInteger(int32_t, int64_t* cells, void*) { return CloseFile(&cells[0]); }

double NX_CDECL FcloseReal(int32_t, double* cells, void*) {
    return static_cast<double>(CloseFile(reinterpret_cast<const Cell*>(&cells[0])));
}

}  // namespace nxio
