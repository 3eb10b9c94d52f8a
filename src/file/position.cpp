// io::fseek, io::ftell, io::feof, io::fflush and io::rewind: each hands the
// stream of an io::file to the stream function of the same name and returns
// that function's result, a 32-bit value of the stream library widened with
// its sign. A failure of the stream function itself is no error of the module.
// The three that flush pending output (fseek, fflush, rewind) note a failed
// flush in the file object, so that the loss stays reported (file_object.h).
#include <cstdio>

#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "file/file_object.h"

namespace nxio {

namespace {

using errors::FseekError;
using errors::StreamStatusError;

// The script origins 0, 1, 2 (io::SEEK_SET, io::SEEK_CUR, io::SEEK_END).
constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};

int64_t FseekBody(const Cell* cells, void* callHandle) {
    // Offset and origin are the low 32 bits of their cells.
    const int32_t offset = ReadInt32(&cells[1], kInteger);
    const int32_t origin = ReadInt32(&cells[2], kInteger);
    auto fail = [callHandle](FseekError code) {
        ReportError(kInteger, names::fseekInteger, errors::Code(code), callHandle);
        return int64_t{0};
    };
    if (origin < 0 || origin > 2) return fail(FseekError::kBadOrigin);  // tested before the file argument
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return fail(FseekError::kNotFile);
    if (file->stream == nullptr) return fail(FseekError::kFileClosed);
    const int result = std::fseek(file->stream, offset, kOrigins[origin]);
    NoteStreamError(file);  // a seek writes pending output first
    return result;
}

// The four one-argument functions share their checks and codes.
using StreamOperation = int64_t (*)(FileObject* file);

int64_t StreamStatus(const Cell* cell, NxChar* name, void* callHandle, StreamOperation operation) {
    FileObject* file = FileArgument(cell);
    if (file == nullptr || file->stream == nullptr) {
        const StreamStatusError code = file == nullptr ? StreamStatusError::kNotFile : StreamStatusError::kFileClosed;
        ReportError(kInteger, name, errors::Code(code), callHandle);
        return 0;
    }
    return operation(file);
}

// A long is 32 bits here: beyond 2^31 - 1 ftell reports -1, as the library does.
int64_t Tell(FileObject* file) { return std::ftell(file->stream); }
int64_t AtEnd(FileObject* file) { return std::feof(file->stream); }

// -1 once output has been lost since the file was opened, even when this
// flush itself succeeds: the C library may have dropped the lost bytes, and
// a 0 would tell the script that everything it wrote reached the file.
int64_t Flush(FileObject* file) {
    const bool flushed = std::fflush(file->stream) == 0;
    NoteStreamError(file);
    if (!flushed) file->outputLost = true;
    return file->outputLost ? EOF : 0;
}

// The pending output is flushed first, since rewind would flush it and say
// nothing of a failure. When that flush fails, the stream still goes to the
// start, but its error indicator stays set and the result is -1.
int64_t Rewind(FileObject* file) {
    const bool flushed = std::fflush(file->stream) == 0;
    NoteStreamError(file);  // before rewind clears the indicator
    if (!flushed) {
        file->outputLost = true;
        std::fseek(file->stream, 0, SEEK_SET);  // clears the end-of-file indicator only
        return EOF;
    }
    std::rewind(file->stream);  // also clears the end-of-file and error indicators
    return 0;
}

// The real flavour of the one-argument functions hands its cell to the integer
// body unchanged: the file handle is a bit pattern in either flavour.
const Cell* RawCells(const double* cells) { return reinterpret_cast<const Cell*>(cells); }

}  // namespace

int64_t NX_CDECL FseekInteger(int32_t, int64_t* cells, void* callHandle) { return FseekBody(cells, callHandle); }

double NX_CDECL FseekReal(int32_t, double* cells, void* callHandle) {
    // The handle bit for bit; offset and origin truncated toward zero.
    Cell converted[3];
    converted[0] = static_cast<Cell>(CellBits(RawCells(cells)));
    converted[1] = TruncateToInt64(cells[1]);
    converted[2] = TruncateToInt64(cells[2]);
    return static_cast<double>(FseekBody(converted, callHandle));
}

int64_t NX_CDECL FtellInteger(int32_t, int64_t* cells, void* callHandle) {
    return StreamStatus(cells, names::ftellInteger, callHandle, &Tell);
}
double NX_CDECL FtellReal(int32_t, double* cells, void* callHandle) {
    return static_cast<double>(StreamStatus(RawCells(cells), names::ftellInteger, callHandle, &Tell));
}

int64_t NX_CDECL FeofInteger(int32_t, int64_t* cells, void* callHandle) {
    return StreamStatus(cells, names::feofInteger, callHandle, &AtEnd);
}
double NX_CDECL FeofReal(int32_t, double* cells, void* callHandle) {
    return static_cast<double>(StreamStatus(RawCells(cells), names::feofInteger, callHandle, &AtEnd));
}

int64_t NX_CDECL FflushInteger(int32_t, int64_t* cells, void* callHandle) {
    return StreamStatus(cells, names::fflushInteger, callHandle, &Flush);
}
double NX_CDECL FflushReal(int32_t, double* cells, void* callHandle) {
    return static_cast<double>(StreamStatus(RawCells(cells), names::fflushInteger, callHandle, &Flush));
}

int64_t NX_CDECL RewindInteger(int32_t, int64_t* cells, void* callHandle) {
    return StreamStatus(cells, names::rewindInteger, callHandle, &Rewind);
}
double NX_CDECL RewindReal(int32_t, double* cells, void* callHandle) {
    return static_cast<double>(StreamStatus(RawCells(cells), names::rewindInteger, callHandle, &Rewind));
}

}  // namespace nxio
