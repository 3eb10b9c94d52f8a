// ScanFile: io::fscanf reads from the stream of an io::file. The scanner runs
// the whole format over the stream; the format is walked where it lies in
// the string pool. "%n" stores the stream position, and a string target needs
// room for the rest of the file.
#include <cstdio>

#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/text.h"
#include "file/file_object.h"
#include "platform/platform.h"
#include "scan/walk.h"

namespace nxio {

namespace {

using errors::Code;
using errors::FscanfError;

// The stream's position less the bytes the scan holds beyond it.
int64_t FilePosition(void* context, const crt::ScanStep& at) {
    long here = std::ftell(static_cast<const FileObject*>(context)->stream);
    return here < 0 ? here : static_cast<int64_t>(here) - at.bytesAhead;
}

// The rest of the file in stream positions (bytes), plus 1; the position is
// put back. A character takes at least one byte, so this bounds what a
// conversion can store while the file stays as measured. A regular file tells
// it from its size; other streams are measured by seeking to the end and
// back. -1 when neither works (a pipe, a terminal): then the fields are
// bounded by their targets alone. The file may change under the stream
// after the measuring; the targets' room bounds every store either way. The
// bytes the scan holds beyond its position are part of the rest.
int64_t FileRoom(void* context, const crt::ScanStep& at, int64_t /*bound*/) {
    auto* file = static_cast<FileObject*>(context);
    FILE* stream = file->stream;
    int64_t rest = 0;
    // A file cut below the position under the stream has no rest.
    if (platform::BytesToEnd(stream, &rest, &file->streamFile, !file->binaryMode)) {
        return (rest + at.bytesAhead > 0 ? rest + at.bytesAhead : 0) + 1;
    }
    long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < 0) return -1;
    int64_t ahead = static_cast<int64_t>(end) - here + at.bytesAhead;
    return (ahead > 0 ? ahead : 0) + 1;
}

// Stores into a string target are bounded by its room, which the rest of the
// file bounds only while the file stays as measured; io::fscanf has no check
// for a target that is its source, and walks the format where it lies.
const scan::ScanEngineKind kFileScan = {scan::WalkErrorsOf<FscanfError>(), true, &FilePosition, &FileRoom, nullptr,
                                         nullptr};

int64_t Fail(FscanfError code) {
    ReportContextError(Code(code));
    return -1;
}

int64_t ScanFile(int32_t n, Cell* cells, void* callHandle) {
    if (n < 2) return -1;
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return Fail(FscanfError::kNotFile);
    if (file->stream == nullptr) return Fail(FscanfError::kFileClosed);
    StringPool pool = GetStringPool(callHandle);
    int32_t format = ReadInt32(&cells[1], callContext.flavour);
    if (!pool.Contains(format)) return Fail(FscanfError::kBadFormatAddress);
    // No NUL before the pool's end; a NUL at max ends every text in the pool.
    if (pool.text[pool.max] != 0 && PoolTextLength(pool, format) < 0) return Fail(FscanfError::kBadFormatAddress);
    const scan::ScanEngine engine{&kFileScan, pool.text + format, nullptr, nullptr, nullptr, file->stream, file->binaryMode,
                                  file};
    return scan::WalkFormat(engine, pool, n, cells, 2);
}

}  // namespace

int64_t NX_CDECL FscanfInteger(int32_t n, int64_t* cells, void* callHandle) {
    BeginEngineCall(kInteger, names::fscanfInteger, callHandle);
    return ScanFile(n, cells, callHandle);
}

double NX_CDECL FscanfReal(int32_t n, double* cells, void* callHandle) {
    BeginEngineCall(kReal, names::fscanfReal, callHandle);
    return static_cast<double>(ScanFile(n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
