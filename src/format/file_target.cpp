// The file formatting engine FormatToFile and io::fprintf: the walk of
// format/walk.h with the stream rules and a writer that writes the pieces to
// the stream of an io::file. Conversions are made by the stream formatter
// from their records as the script wrote them, so width and precision may have any number of
// digits and no buffer limits "%s"; every write that fails ends the call, and
// what was written before stays.
#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "file/file_object.h"
#include "format/walk.h"

namespace nxio {

namespace {

constexpr FormatCodes kFprintfCodes = FormatCodesOf<errors::FprintfError>();

// The stream of an io::file. One call's output is gathered by the platform
// (platform::StreamOutput) and written before the call returns; texts and
// runs are written as they stand, conversions from their records.
struct StreamWriter {
    static constexpr WalkRules kRules = WalkRules::kStream;

    explicit StreamWriter(const FileObject* file) { platform::BeginStreamOutput(output, file->stream, file->binaryMode); }

    int64_t Run(NxChar* start, NxChar* end) {
        if (platform::StreamOutputAscii(output, start, end - start)) return end - start;
        return WithCharacter(end, 0, [&] { return Counted(platform::StreamOutputText(output, start, end - start)); });
    }
    int64_t Text(const NxChar* text, int64_t length) {
        if (platform::StreamOutputAscii(output, text, length)) return length;
        return Counted(platform::StreamOutputText(output, text, length));
    }
    int64_t Piece(const crt::FormatSpec& spec, platform::FormatValue value) {
        return Counted(PrintToStream(output, spec, value));
    }
    // Inlined in both places the walk calls it: "%d" is then the check of a
    // constant.
    __attribute__((always_inline)) int64_t Integer(const crt::FormatSpec& spec, uint64_t integer) {
        // "%d", whose characters are ASCII, straight into the gathered
        // bytes where they are the characters themselves.
        if (spec.bare && spec.letter == u'd' && output.stream != nullptr) {
            if (unsigned char* bytes = platform::StreamOutputAsciiRoom(output, crt::kPlainDecimalLength)) {
                const int length = crt::FormatPlainDecimal(integer, bytes, crt::kPlainDecimalLength);
                output.used += static_cast<size_t>(length);
                return length;
            }
        }
        // A common spec's digits, made without the sink.
        NxChar digits[kPieceCapacity];
        int length = crt::FormatCommonInteger(crt::FormatRules::kStream, spec, integer, digits, kPieceCapacity - 1);
        if (length >= 0 && output.stream != nullptr) {
            digits[length] = 0;
            return Counted(platform::StreamOutputText(output, digits, length));
        }
        return Piece(spec, {integer, nullptr});
    }
    bool Settle() { return platform::FlushStreamOutput(output); }

    static int64_t Counted(int written) { return written < 0 ? -1 : written; }

    platform::StreamOutput output;
};

// The checks of the file and the format, then the walk.
FormatError WriteFormatted(Cell* cells, int32_t count, void* callHandle, int64_t* running) {
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return FormatError::kNotFile;
    if (file->stream == nullptr) return FormatError::kFileClosed;
    FormatArguments arguments{cells, 2, count, GetStringPool(callHandle)};
    NxChar* format = FormatInPool(arguments.pool, ReadInt32(&cells[1], callContext.flavour));
    if (format == nullptr) return FormatError::kBadFormatAddress;
    StreamWriter writer(file);
    FormatWalk<StreamWriter> walk(writer, arguments);
    FormatError error = walk.Run(format);
    *running = walk.running();
    // What was gathered is written before any error is reported; a write
    // that fails then is the first failure of the call.
    const bool settled = writer.Settle();
    // A stream whose error indicator is set after the run has failed to write
    // or flush, even when every piece reported success: the pieces may have
    // gone into a buffer that a failed flush then dropped.
    const bool streamFailed = NoteStreamError(file);
    if (!settled || (streamFailed && error == FormatError::kNone)) return FormatError::kPieceFailed;
    return error;
}

}  // namespace

int64_t FormatToFile(Cell* cells, int32_t count, void* callHandle) {
    if (count < 2) return -1;
    int64_t running = 0;
    FormatError error = WriteFormatted(cells, count, callHandle, &running);
    if (error != FormatError::kNone) {
        ReportFormatError(kFprintfCodes, error);
        return -1;
    }
    return running;
}

namespace {

int64_t Fprintf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    BeginEngineCall(flavour, name, callHandle);
    return FormatToFile(cells, n + 1, callHandle);
}

}  // namespace

int64_t NX_CDECL FprintfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Fprintf(kInteger, names::fprintfInteger, n, cells, callHandle);
}

double NX_CDECL FprintfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(Fprintf(kReal, names::fprintfReal, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
