// The message formatting engine FormatToMessage and io::printf. The engine
// walks the format string once, in place in the string pool, and hands every
// literal run, every "%%" and every converted piece to the output function
// kept under "NxMessage" as a call of its own. It allocates nothing: pieces
// are made in a 100-character buffer, and "%s" / "%S" texts are handed over
// by address.
#include "core/script_functions.h"
#include "format/conversion.h"

namespace nxio {

namespace {

// Error offsets of the engine, reported on the caller's errorBase.
enum MessageError : int32_t {
    kBadFormatAddress = 0,
    kMissingArgument = 1,
    kNotStringObject = 2,
    kBadTextAddress = 3,
    kBadLetter = 4,
    kArgumentsLeft = 5,
    kPieceFailed = 6,
};

bool IsWidthCharacter(NxChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

class MessageRun {
public:
    MessageRun(Cell* cells, int32_t count, NxOutputFunction output, StringPool pool)
        : cells_(cells), count_(count), output_(output), pool_(pool) {}

    int64_t Run(NxChar* format);

private:
    int64_t Fail(int32_t offset) {
        ReportEngineError(offset);
        return -1;
    }

    // Hands over the text from `start` up to (not including) `end`, ending it
    // there with a temporary NUL.
    void HandOverRun(NxChar* start, NxChar* end) {
        WithCharacter(end, 0, [&] { return output_(start); });
        running_ += end - start;
    }
    void HandOver(const NxChar* text, int64_t length) {
        output_(text);
        running_ += length;
    }

    // Makes a piece with the message formatter and the spec from `spec`
    // through `letter`, ended in place for the call.
    bool FormatWithSpec(NxChar* spec, NxChar* letter, platform::FormatValue value) {
        int length = WithCharacter(letter + 1, 0, [&] {
            return platform::FormatPiece(piece_, kPieceCapacity, spec, value);
        });
        if (length < 0 || length >= kPieceCapacity) return false;
        HandOver(piece_, length);
        return true;
    }

    // Handles the conversion from `spec` ("%") to `letter` with the cell of
    // the next argument; returns an error offset, or -1 when it went well.
    int32_t Convert(NxChar* spec, NxChar* letter, Cell* cell);
    int32_t ConvertObjectText(NxChar* spec, NxChar* letter, Cell* cell);
    int32_t ConvertPoolText(NxChar* spec, NxChar* letter, Cell* cell);

    Cell* cells_;
    int32_t count_;
    NxOutputFunction output_;
    StringPool pool_;
    int64_t running_ = 0;
    NxChar piece_[kPieceCapacity];
};

int64_t MessageRun::Run(NxChar* format) {
    int32_t next = 1;
    NxChar* runStart = format;
    NxChar* p = format;
    while (*p != 0) {
        if (*p != u'%') {
            ++p;
            continue;
        }
        if (p[1] == u'%') {  // the run and one "%", in one call
            HandOverRun(runStart, p + 1);
            runStart = p = p + 2;
            continue;
        }
        if (p > runStart) HandOverRun(runStart, p);
        if (next >= count_) return Fail(kMissingArgument);
        NxChar* letter = FindConversionLetter(p + 1, SpecDigits::kAtMostTwo);
        int32_t error = Convert(p, letter, &cells_[next]);
        if (error >= 0) return Fail(error);
        ++next;
        runStart = p = letter + 1;
    }
    if (p > runStart) HandOver(runStart, p - runStart);  // ends with the format's own NUL
    if (next != count_) return Fail(kArgumentsLeft);
    return running_;
}

int32_t MessageRun::Convert(NxChar* spec, NxChar* letter, Cell* cell) {
    const int32_t flavour = callContext.flavour;
    NxChar c = *letter;
    if (IsIntegerLetter(c)) return FormatWithSpec(spec, letter, IntegerValue(cell, flavour)) ? -1 : kPieceFailed;
    if (IsFloatLetter(c)) {
        int32_t length = FormatFloatPiece(spec, static_cast<int32_t>(letter + 1 - spec), CellAsDouble(cell), piece_);
        if (length < 0) return kPieceFailed;
        HandOver(piece_, length);
        return -1;
    }
    switch (c) {
        case u'C':
            return FormatWithSpec(spec, letter, CharacterValue(cell, flavour)) ? -1 : kPieceFailed;
        case u'p':
            return FormatWithSpec(spec, letter, PointerValue(cell)) ? -1 : kPieceFailed;
        case u's':
            return ConvertObjectText(spec, letter, cell);
        case u'S':
            return ConvertPoolText(spec, letter, cell);
        case u'n':
            StoreInteger(cell, running_, flavour);
            return -1;
        default:  // "c", a third digit, a second flag, the end of the string
            return kBadLetter;
    }
}

int32_t MessageRun::ConvertObjectText(NxChar* spec, NxChar* letter, Cell* cell) {
    const NxChar* text = StringObjectText(cell);
    if (text == nullptr) return kNotStringObject;
    NxChar before = letter[-1];
    if (before == u'%') {  // exactly "%s": the object's text itself, whatever its length
        HandOver(text, TextLength(text));
        return -1;
    }
    if (!IsWidthCharacter(before)) return kBadLetter;  // "%-s", "%ls", "%hs"
    return FormatWithSpec(spec, letter, TextValue(text)) ? -1 : kPieceFailed;
}

int32_t MessageRun::ConvertPoolText(NxChar* spec, NxChar* letter, Cell* cell) {
    int32_t address = ReadInt32(cell, callContext.flavour);
    if (!pool_.Contains(address)) return kBadTextAddress;
    const NxChar* text = pool_.text + address;
    NxChar before = letter[-1];
    if (before == u'%') {
        HandOver(text, TextLength(text));
        return -1;
    }
    if (!IsWidthCharacter(before)) return kBadLetter;
    // The formatter takes the pool text with "s"; the "S" goes back at once.
    bool made = WithCharacter(letter, u's', [&] { return FormatWithSpec(spec, letter, TextValue(text)); });
    return made ? -1 : kPieceFailed;
}

}  // namespace

int64_t FormatToMessage(Cell* cells, int32_t count, void* callHandle) {
    if (count < 1) return -1;
    auto output = reinterpret_cast<NxOutputFunction>(host.SearchKey("NxMessage", 9, NX_KEY_MESSAGE));
    if (output == nullptr) return -1;
    StringPool pool = GetStringPool(callHandle);
    int32_t address = ReadInt32(&cells[0], callContext.flavour);
    if (!pool.Contains(address)) {
        ReportEngineError(kBadFormatAddress);
        return -1;
    }
    NxChar* format = pool.text + address;
    if (count == 1) {  // the format alone is handed over as it stands, "%" signs and all
        output(format);
        return TextLength(format);
    }
    MessageRun run(cells, count, output, pool);
    return run.Run(format);
}

namespace {

int64_t Printf(int32_t flavour, NxChar* name, int32_t n, Cell* cells, void* callHandle) {
    BeginEngineCall(flavour, name, 4, callHandle);
    callContext.channelErrorBase = 1;
    return FormatToMessage(cells, n + 1, callHandle);
}

}  // namespace

int64_t NX_CDECL PrintfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return Printf(kInteger, names::printfInteger, n, cells, callHandle);
}

double NX_CDECL PrintfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(Printf(kReal, names::printfReal, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
