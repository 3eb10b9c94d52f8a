// ScanFile: io::fscanf reads from the stream of an io::file. The format is
// walked where it lies in the string pool. "%n" stores the stream position,
// and a string target needs room for the rest of the file.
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

// io::fscanf has no check for a target that is its source.
const scan::WalkErrors kFileWalkErrors = {
    Code(FscanfError::kNoCell),       Code(FscanfError::kNotString),  0,
    Code(FscanfError::kGrowthFailed), Code(FscanfError::kPoolTarget), Code(FscanfError::kNoRoom),
    Code(FscanfError::kBadLetter),    Code(FscanfError::kCellsLeft)};

struct FileScan {
    FileObject* file;
    platform::ScanCall call;
};

int ScanFilePiece(void* context, const platform::ScanPiece& piece, void* target, platform::ScanRoom* room) {
    auto* scan = static_cast<FileScan*>(context);
    platform::ScanRoom pieceRoom;
    if (room != nullptr) pieceRoom = *room, pieceRoom.conversion -= piece.start;  // counted from the piece
    int result = platform::ScanStreamPiece(&scan->call, piece, target, room != nullptr ? &pieceRoom : nullptr);
    if (room != nullptr) room->cut = pieceRoom.cut, room->units = pieceRoom.units;
    return result;
}

int64_t FilePosition(void* context) { return std::ftell(static_cast<FileScan*>(context)->file->stream); }

// The rest of the file in stream positions (bytes), plus 1; the position is
// put back. A character takes at least one byte, so this bounds what a
// conversion can store while the file stays as measured. A regular file tells
// it from its size; other streams are measured by seeking to the end and
// back. -1 when neither works (a pipe, a terminal): then the fields are
// bounded by their targets alone. The file may change under the stream
// after the measuring; the targets' room bounds every store either way.
int64_t FileRoom(void* context) {
    FILE* stream = static_cast<FileScan*>(context)->file->stream;
    int64_t rest = 0;
    // A file cut below the position under the stream has no rest.
    if (platform::BytesToEnd(stream, &rest)) return (rest > 0 ? rest : 0) + 1;
    long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < 0) return -1;
    return (end > here ? static_cast<int64_t>(end) - here : 0) + 1;
}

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
    if (PoolTextLength(pool, format) < 0) return Fail(FscanfError::kBadFormatAddress);  // no NUL before the pool's end
    FileScan scan{file, {}};
    platform::BeginStreamScan(&scan.call, file->stream, file->binaryMode);
    scan::ScanEngine engine{pool.text + format, &kFileWalkErrors, nullptr, &scan, &ScanFilePiece, &FilePosition,
                            &FileRoom, nullptr, nullptr};
    int64_t result = scan::WalkFormat(engine, pool, n, cells, 2);
    platform::EndStreamScan(scan.call);
    return result;
}

}  // namespace

int64_t NX_CDECL FscanfInteger(int32_t n, int64_t* cells, void* callHandle) {
    BeginEngineCall(kInteger, names::fscanfInteger, 0, callHandle);  // the catalogue's codes, no base
    return ScanFile(n, cells, callHandle);
}

double NX_CDECL FscanfReal(int32_t n, double* cells, void* callHandle) {
    BeginEngineCall(kReal, names::fscanfReal, 0, callHandle);
    return static_cast<double>(ScanFile(n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
