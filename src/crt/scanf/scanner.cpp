// The scanner's directive loop and its entry points: white space, literal
// characters and one conversion at a time, each parsed into a ScanDirective
// (directive.h) and handed on its letter to its field reader (converters.h).
#include "crt/scanf/converters.h"
#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"

namespace nxio::crt {

namespace {

// The directive loop over format[0 ..] up to its NUL, or over a plain piece
// up to its letter (then followed by "%n" when countAfter).
template <class Reader>
__attribute__((always_inline)) inline int ScanDirectives(Reader reader, const NxChar* format, const ScanPiece* piece,
                                                         bool countAfter, void* const* targets, int targetCount,
                                                         NxChar decimalPoint, ScanRoom* room) {
    ScanInput<Reader> input(reader);
    const NxChar* end = piece != nullptr ? piece->format + piece->letter + 1 : nullptr;
    const NxChar* conversion = piece != nullptr ? piece->format + piece->conversion : nullptr;
    if (format == end || *format == 0) return 0;
    int32_t first = input.Next();
    if (first < 0) return -1;  // empty input: the end is reported before anything is matched
    input.Back(first);

    int assigned = 0;
    int used = 0;
    const NxChar* f = format;
    while (true) {
        if (f == end) {
            // the "%n" after a piece
            if (countAfter && used < targetCount) {
                StoreIntegerBytes(targets[used], static_cast<uint64_t>(static_cast<int64_t>(input.consumed())),
                                  StoreSize::kDefault);
            }
            break;
        }
        if (*f == 0) break;
        if (IsScanSpace(*f)) {
            while (f != end && IsScanSpace(*f)) ++f;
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
        f = f == conversion ? ParsePieceConversion(*piece, &d) : ParseDirective(f + 1, &d);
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
        FieldOutcome outcome = FieldOutcome::kStored;
        switch (d.letter) {
            case 'n':
                StoreIntegerBytes(target, static_cast<uint64_t>(static_cast<int64_t>(input.consumed())), d.size);
                continue;  // not an assignment
            case 'c':
            case 'C':
                outcome = ReadCharacterField(input, d, target);
                break;
            case 's':
            case 'S':
                outcome = ReadStringField(input, d, target, room);
                break;
            case '[':
                outcome = ReadSetField(input, d, target, room);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                outcome = StoreFloatField(input, d, target, decimalPoint, assigned);
                break;
            default:
                outcome = StoreIntegerField(input, d, target);
                break;
        }
        if (outcome == FieldOutcome::kBrokenOff) return assigned > 0 ? assigned : -1;
        if (outcome == FieldOutcome::kFailed || outcome == FieldOutcome::kNoRoom) break;
        if (!d.suppress) ++assigned;
    }
    return assigned;
}

}  // namespace

// (The wrappers below take the loop in whole, each for its reader.)
int ScanUnits(TextReader reader, const NxChar* format, void* const* targets, int targetCount, NxChar decimalPoint,
              ScanRoom* room) {
    return ScanDirectives(reader, format, nullptr, false, targets, targetCount, decimalPoint, room);
}

int ScanUnits(StreamReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room) {
    return ScanDirectives(reader, format, nullptr, false, targets, targetCount, decimalPoint, room);
}

int ScanPlainPiece(TextReader reader, const ScanPiece& piece, bool countAfter, void* const* targets,
                   int targetCount, NxChar decimalPoint, ScanRoom* room) {
    return ScanDirectives(reader, piece.format + piece.start, &piece, countAfter, targets, targetCount,
                          decimalPoint, room);
}

int ScanPlainPiece(StreamReader reader, const ScanPiece& piece, bool countAfter, void* const* targets,
                   int targetCount, NxChar decimalPoint, ScanRoom* room) {
    return ScanDirectives(reader, piece.format + piece.start, &piece, countAfter, targets, targetCount,
                          decimalPoint, room);
}

}  // namespace nxio::crt
