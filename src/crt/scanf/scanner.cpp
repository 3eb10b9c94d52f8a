// The scanner's directive loop and its entry points: white space, literal
// characters and one conversion at a time, each parsed into a ScanDirective
// (directive.h) and handed by its letter's class to its field reader (converters.h);
// and the scan of a whole format, piece after piece, over one input.
#include <type_traits>

#include "crt/scanf/converters.h"
#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"
#include "crt/scanf/whole_format.h"

namespace nxio::crt {

namespace {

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
    ScanDecimalPoint point{decimalPoint, nullptr, nullptr};  // read already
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
        f = format + ReadDirective<Grammar::kScanner>(format, static_cast<int32_t>(f - format), &d);
        if (d.read == 0) break;  // the format ended inside the directive
        if (d.kind == LetterClass::kLiteral) {
            // "%%", and any letter that is no conversion, match that character
            // after white space.
            int32_t unit = input.NextAfterSpace();
            if (unit != d.read) {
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
        if (d.kind == LetterClass::kCount) {
            const auto count = static_cast<int32_t>(input.consumed() - start);
            StoreIntegerBytes(target, static_cast<uint64_t>(static_cast<int64_t>(count)), d.size);
            continue;  // not an assignment
        }
        const FieldOutcome outcome = whole_format::ReadField(input, d, target, &point, assigned, room);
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
    ScanInput<TextReader> input(reader);
    return ScanDirectives(input, format, targets, targetCount, decimalPoint, room);
}

int ScanUnits(StreamReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room) {
    ScanInput<StreamReader> input(reader);
    return ScanDirectives(input, format, targets, targetCount, decimalPoint, room);
}

namespace {

template <class Reader>
int ScanOwnPieceText(ScanInput<Reader>& input, const ScanDirective& piece, void* target, NxChar decimalPoint,
                     ScanRoom* room) {
    constexpr bool kTextScan = std::is_same_v<Reader, TextReader>;
    PieceText own(piece, kTextScan);
    if (own.text() == nullptr) return kNoPieceMemory;
    int32_t count = 0;
    void* targets[2] = {target, &count};
    return ScanDirectives(input, own.text(), targets, kTextScan ? 2 : 1, decimalPoint, room);
}

}  // namespace

int ScanPieceText(ScanInput<TextReader>& input, const ScanDirective& piece, void* target, NxChar decimalPoint,
                  ScanRoom* room) {
    return ScanOwnPieceText(input, piece, target, decimalPoint, room);
}

int ScanPieceText(ScanInput<StreamReader>& input, const ScanDirective& piece, void* target, NxChar decimalPoint,
                  ScanRoom* room) {
    return ScanOwnPieceText(input, piece, target, decimalPoint, room);
}

}  // namespace nxio::crt
