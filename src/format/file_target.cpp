// The file formatting engine FormatToFile and io::fprintf: the twin of the
// message engine that writes every piece at once to the stream of an io::file.
// Specs are handed to the stream formatter as the script wrote them, so width
// and precision may have any number of digits and no buffer limits "%s";
// every write that fails ends the call, and what was written before stays.
#include "core/script_functions.h"
#include "file/file_object.h"
#include "format/conversion.h"

namespace nxio {

namespace {

// Error offsets of the engine, reported on errorBase 1.
enum FileError : int32_t {
    kNotFile = 0,
    kFileClosed = 1,
    kBadFormatAddress = 2,
    kMissingArgument = 3,
    kNotStringObject = 4,
    kBadTextAddress = 5,
    kBadLetter = 6,
    kArgumentsLeft = 7,
    kWriteFailed = 8,
};

constexpr NxChar kTextSpec[] = NX_TEXT("%s");

class FileRun {
public:
    FileRun(Cell* cells, int32_t count, const FileObject* file, StringPool pool)
        : cells_(cells), count_(count), file_(file), pool_(pool) {}

    // Scans the format; returns an error offset, or -1 when all went well.
    int32_t Run(NxChar* format);
    // Writes a whole NUL-terminated text; false when the write failed.
    bool WriteText(const NxChar* text) { return Write(kTextSpec, TextValue(text)); }

    int64_t running() const { return running_; }

private:
    bool Write(const NxChar* spec, platform::FormatValue value) {
        int written = platform::StreamPrint(file_->stream, file_->binaryMode, spec, value);
        if (written < 0) return false;
        running_ += written;
        return true;
    }

    // Writes the text from `start` up to (not including) `end`.
    bool WriteRun(NxChar* start, NxChar* end) {
        return WithCharacter(end, 0, [&] { return WriteText(start); });
    }

    // Writes with the script's own spec from `spec` through `letter`.
    bool WriteWithSpec(NxChar* spec, NxChar* letter, platform::FormatValue value) {
        return WithCharacter(letter + 1, 0, [&] { return Write(spec, value); });
    }

    int32_t Convert(NxChar* spec, NxChar* letter, Cell* cell);

    Cell* cells_;
    int32_t count_;
    const FileObject* file_;
    StringPool pool_;
    int64_t running_ = 0;
};

int32_t FileRun::Run(NxChar* format) {
    int32_t next = 2;
    NxChar* runStart = format;
    NxChar* p = format;
    while (*p != 0) {
        if (*p != u'%') {
            ++p;
            continue;
        }
        if (p[1] == u'%') {  // the run and one "%"
            if (!WriteRun(runStart, p + 1)) return kWriteFailed;
            runStart = p = p + 2;
            continue;
        }
        if (p > runStart && !WriteRun(runStart, p)) return kWriteFailed;
        if (next >= count_) return kMissingArgument;
        NxChar* letter = FindConversionLetter(p + 1, SpecDigits::kAny);
        int32_t error = Convert(p, letter, &cells_[next]);
        if (error >= 0) return error;
        ++next;
        runStart = p = letter + 1;
    }
    if (p > runStart && !WriteText(runStart)) return kWriteFailed;
    if (next != count_) return kArgumentsLeft;
    return -1;
}

int32_t FileRun::Convert(NxChar* spec, NxChar* letter, Cell* cell) {
    const int32_t flavour = callContext.flavour;
    NxChar c = *letter;
    bool written = false;
    if (IsIntegerLetter(c)) {
        written = WriteWithSpec(spec, letter, IntegerValue(cell, flavour));
    } else if (IsFloatLetter(c)) {
        NxChar wide[kPieceCapacity];
        int32_t length = FormatFloatPiece(spec, static_cast<int32_t>(letter + 1 - spec), CellAsDouble(cell), wide);
        written = length >= 0 && WriteText(wide);
    } else {
        switch (c) {
            case u'C':
                written = WriteWithSpec(spec, letter, CharacterValue(cell, flavour));
                break;
            case u'p':
                written = WriteWithSpec(spec, letter, PointerValue(cell));
                break;
            case u's': {  // as written, whatever precedes the letter
                const NxChar* text = StringObjectText(cell);
                if (text == nullptr) return kNotStringObject;
                written = WriteWithSpec(spec, letter, TextValue(text));
                break;
            }
            case u'S': {
                int32_t address = ReadInt32(cell, flavour);
                if (!pool_.Contains(address)) return kBadTextAddress;
                const NxChar* text = pool_.text + address;
                written = WithCharacter(letter, u's', [&] { return WriteWithSpec(spec, letter, TextValue(text)); });
                break;
            }
            case u'n':
                StoreInteger(cell, running_, flavour);
                return -1;
            default:  // "c", a second flag, the end of the string
                return kBadLetter;
        }
    }
    return written ? -1 : kWriteFailed;
}

}  // namespace

namespace {

// The checks of the file and the format, then the run; returns an error
// offset, or -1 when everything was written.
int32_t WriteFormatted(Cell* cells, int32_t count, void* callHandle, int64_t* running) {
    FileObject* file = FileArgument(&cells[0]);
    if (file == nullptr) return kNotFile;
    if (file->stream == nullptr) return kFileClosed;
    StringPool pool = GetStringPool(callHandle);
    int32_t address = ReadInt32(&cells[1], callContext.flavour);
    if (!pool.Contains(address)) return kBadFormatAddress;
    NxChar* format = pool.text + address;
    FileRun run(cells, count, file, pool);
    // The format alone is written as it stands: its "%" signs have no meaning then.
    int32_t error = count == 2 ? (run.WriteText(format) ? -1 : kWriteFailed) : run.Run(format);
    *running = run.running();
    // A stream whose error indicator is set after the run has failed to write
    // or flush, even when every piece reported success: the pieces may have
    // gone into a buffer that a failed flush then dropped.
    if (NoteStreamError(file) && error < 0) error = kWriteFailed;
    return error;
}

}  // namespace

int64_t FormatToFile(Cell* cells, int32_t count, void* callHandle) {
    if (count < 2) return -1;
    int64_t running = 0;
    int32_t error = WriteFormatted(cells, count, callHandle, &running);
    if (error >= 0) {
        ReportEngineError(error);
        return -1;
    }
    return running;
}

namespace {

int64_t Fprintf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    BeginEngineCall(flavour, name, 1, callHandle);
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
