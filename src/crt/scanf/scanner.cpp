// The scanner's directive loop and its entry points: white space, literal
// characters and one conversion at a time, each parsed into a ScanDirective
// (directive.h) and handed on its letter to its field reader (converters.h);
// and the scan of a whole format, piece after piece, over one input.
#include <type_traits>

#include "crt/scanf/converters.h"
#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"

namespace nxio::crt {

namespace {

// The field of a conversion that reads one (any letter but "n"), handed to
// its reader; `assigned` counts the conversions stored before it in the
// same scan, which the floating field's reader takes into account.
template <class Reader>
__attribute__((always_inline)) inline FieldOutcome ReadField(ScanInput<Reader>& input, const ScanDirective& d,
                                                             void* target, NxChar decimalPoint, int assigned,
                                                             ScanRoom* room) {
    switch (d.letter) {
        case 'c':
        case 'C':
            return ReadCharacterField(input, d, target);
        case 's':
        case 'S':
            return ReadStringField(input, d, target, room);
        case '[':
            return ReadSetField(input, d, target, room);
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            return StoreFloatField(input, d, target, decimalPoint, assigned);
        default:
            return StoreIntegerField(input, d, target);
    }
}

// The directive loop over format[0 ..] up to its NUL, from where the input
// stands; "%n" counts from there.
template <class Reader>
__attribute__((always_inline)) inline int ScanDirectives(ScanInput<Reader>& input, const NxChar* format,
                                                         void* const* targets, int targetCount, NxChar decimalPoint,
                                                         ScanRoom* room) {
    if (*format == 0) return 0;
    int32_t first = input.Next();
    if (first < 0) return -1;  // empty input: the end is reported before anything is matched
    input.Back(first);
    const uint32_t start = input.consumed();

    int assigned = 0;
    int used = 0;
    const NxChar* f = format;
    while (true) {
        if (*f == 0) break;
        if (IsScanSpace(*f)) {
            while (IsScanSpace(*f)) ++f;
            input.Back(input.NextAfterSpace());
            continue;
        }
        if (*f != '%') {
            int32_t unit = input.Next();
            if (unit != *f) {
                input.Back(unit);
                return assigned;
            }
            ++f;
            continue;
        }
        ScanDirective d;
        f = ParseDirective(f + 1, &d);
        if (d.letter == 0) break;  // the format ended inside the directive
        if (!IsConversionLetter(d.letter)) {
            // "%%", and any letter that is no conversion, match that character
            // after white space.
            int32_t unit = input.NextAfterSpace();
            if (unit != d.letter) {
                input.Back(unit);
                return assigned;
            }
            continue;
        }
        void* target = nullptr;
        if (!d.suppress) {
            if (used == targetCount) break;
            target = targets[used++];
        }
        if (d.letter == 'n') {
            const auto count = static_cast<int32_t>(input.consumed() - start);
            StoreIntegerBytes(target, static_cast<uint64_t>(static_cast<int64_t>(count)), d.size);
            continue;  // not an assignment
        }
        const FieldOutcome outcome = ReadField(input, d, target, decimalPoint, assigned, room);
        if (outcome == FieldOutcome::kBrokenOff) return assigned > 0 ? assigned : -1;
        if (outcome == FieldOutcome::kFailed || outcome == FieldOutcome::kNoRoom) break;
        if (!d.suppress) ++assigned;
    }
    return assigned;
}

// A plain piece, as the directive loop reads it, without what cannot occur
// in one: its literal text and white space up to the conversion, which is
// the only "%" in it, stores (no "*"), has a letter that reads a field and
// the one target. Returns 1 when the conversion was stored, 0 when the text
// or the field did not match, -1 at the end of the input (or a field that
// broke off).
template <class Reader>
__attribute__((always_inline)) inline int ScanPlainPiece(ScanInput<Reader>& input, const ScanPiece& piece,
                                                         void* target, NxChar decimalPoint, ScanRoom* room) {
    int32_t first = input.Next();
    if (first < 0) return -1;  // empty input: the end is reported before anything is matched
    input.Back(first);
    const NxChar* f = piece.format + piece.start;
    const NxChar* const conversion = piece.format + piece.conversion;
    while (f != conversion) {
        if (IsScanSpace(*f)) {
            while (f != conversion && IsScanSpace(*f)) ++f;
            input.Back(input.NextAfterSpace());
            continue;
        }
        int32_t unit = input.Next();
        if (unit != *f) {
            input.Back(unit);
            return 0;
        }
        ++f;
    }
    ScanDirective d;
    ParsePieceConversion(piece, &d);
    const FieldOutcome outcome = ReadField(input, d, target, decimalPoint, 0, room);
    if (outcome == FieldOutcome::kBrokenOff) return -1;
    return outcome == FieldOutcome::kStored ? 1 : 0;
}

// The piece scanner of a whole-format scan: one input for the whole call.
template <class Reader>
class WholeFormat {
public:
    WholeFormat(Reader reader, ScanDecimalPoint* point) : input_(reader), point_(point) {}

    void Stand(ScanConversion* c) {
        if constexpr (kTextScan) {
            c->unread = input_.reader().Cursor();
        } else {
            c->bytesAhead = input_.reader().BytesAhead();
        }
    }

    // A text scan's stores are unbounded (see ScanTextFormat); a piece that
    // is not plain is scanned in its own text, with the "%n" after it that a
    // text scan's piece has, into a count that nothing reads: the next piece
    // goes on from where the input stands.
    __attribute__((always_inline)) int Scan(const ScanConversion& c) {
        const ScanPiece& piece = c.piece;
        ScanRoom* room = kTextScan ? nullptr : c.room;
        const NxChar point = DecimalPoint(piece);
        input_.Restart();
        if (piece.plain) return ScanPlainPiece(input_, piece, c.target, point, room);
        PieceText own(piece, kTextScan);
        if (own.text() == nullptr) return kNoPieceMemory;
        int32_t count = 0;
        void* targets[2] = {c.target, &count};
        return ScanDirectives(input_, own.text(), targets, kTextScan ? 2 : 1, point, room);
    }

private:
    NxChar DecimalPoint(const ScanPiece& piece) {
        if (point_->point != 0) return point_->point;
        switch (piece.letterAs) {
            case 'e': case 'E': case 'f': case 'g': case 'G':
                break;
            default:
                if (piece.plain) return '.';  // not used
        }
        point_->point = point_->read(point_->context);
        return point_->point;
    }

    static constexpr bool kTextScan = std::is_same_v<Reader, TextReader>;

    ScanInput<Reader> input_;
    ScanDecimalPoint* point_;
};

}  // namespace

// (The wrappers below take the loop in whole, each for its reader.)
int ScanUnits(TextReader reader, const NxChar* format, void* const* targets, int targetCount, NxChar decimalPoint,
              ScanRoom* room) {
    ScanInput<TextReader> input(reader);
    return ScanDirectives(input, format, targets, targetCount, decimalPoint, room);
}

int ScanUnits(StreamReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room) {
    ScanInput<StreamReader> input(reader);
    return ScanDirectives(input, format, targets, targetCount, decimalPoint, room);
}

bool ScanTextFormat(TextSource* source, const NxChar* format, const ScanHooks& hooks, ScanDecimalPoint* point) {
    WholeFormat<TextReader> scanner(TextReader(source), point);
    return WalkPieces(format, hooks, scanner);
}

bool ScanStreamFormat(StreamSource* source, const NxChar* format, const ScanHooks& hooks, ScanDecimalPoint* point) {
    WholeFormat<StreamReader> scanner(StreamReader(source), point);
    return WalkPieces(format, hooks, scanner);
}

}  // namespace nxio::crt
