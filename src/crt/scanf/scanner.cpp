// The scanner's directive loop and its entry points: white space, literal
// characters and one conversion at a time, each parsed into a ScanDirective
// (directive.h) and handed by its letter's class to its field reader (converters.h);
// and the scan of a whole format, piece after piece, over one input.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "crt/scanf/converters.h"
#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"
#include "crt/scanf/whole_format.h"

namespace nxio::crt {

namespace {

// The index behind a directive of the scanner's grammar.
int32_t DirectiveEnd(const ScanDirective& d) {
    if (d.read == 0) return d.letter;
    if (d.row.kind != ScanClass::kSet) return d.letter + 1;
    return *d.setEnd == ']' ? static_cast<int32_t>(d.setEnd - d.format) + 1 : static_cast<int32_t>(d.setEnd - d.format);
}

// The directives of a format that the loop parses as it meets them.
struct ParsedDirectives {
    ScanDirective d;
    const ScanDirective& At(const NxChar* format, int32_t percent, int32_t* after) {
        d = ScanDirective{};
        *after = ReadDirective<Grammar::kScanner>(format, percent, &d);
        return d;
    }
};

// The directives of a piece, parsed before (PieceRecords), in their order.
struct RecordedDirectives {
    const ScanDirective* next;
    const ScanDirective& At(const NxChar* /*format*/, int32_t /*percent*/, int32_t* after) {
        *after = DirectiveEnd(*next);
        return *next++;
    }
};

// The directive loop over format[0 ..] up to its NUL, from where the input
// stands; "%n" counts from there.
template <class Reader, class Directives>
__attribute__((always_inline)) inline int ScanDirectives(ScanInput<Reader>& input, const NxChar* format,
                                                         Directives directives, void* const* targets,
                                                         int targetCount, NxChar decimalPoint, ScanRoom* room) {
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
        int32_t after = 0;
        const ScanDirective& d = directives.At(format, static_cast<int32_t>(f - format), &after);
        f = format + after;
        if (d.read == 0) break;  // the format ended inside the directive
        if (d.row.kind == ScanClass::kLiteral) {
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
        if (d.row.kind == ScanClass::kCount) {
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
    return ScanDirectives(input, format, ParsedDirectives{}, targets, targetCount, decimalPoint, room);
}

int ScanUnits(StreamReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room) {
    ScanInput<StreamReader> input(reader);
    return ScanDirectives(input, format, ParsedDirectives{}, targets, targetCount, decimalPoint, room);
}

PieceRecords::PieceRecords(const ScanDirective& conversion, bool countAfter) : text_(conversion, countAfter) {
    const NxChar* text = text_.text();
    if (text == nullptr) {
        complete_ = false;
        return;
    }
    // Where the piece's own conversion and its letter lie in the text.
    const int32_t percent = conversion.percent - conversion.start;
    const int32_t letter = conversion.letter - conversion.start;
    bool checked = false;  // the directives before the conversion were looked at
    for (int32_t i = 0; text[i] != 0;) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        ScanDirective d;
        i = ReadDirective<Grammar::kScanner>(text, i, &d);
        if (!checked) {
            // A directive that runs past the piece's letter (or the text's
            // end) is cut off there: the scanner stores nothing for it.
            if (d.percent == percent || d.read == 0 || d.letter > letter) {
                checked = true;
            } else if (!d.suppress && d.row.kind != ScanClass::kLiteral) {
                stores_ = true;
                return;  // refused: nothing is scanned
            }
        }
        Add(d);
        if (d.read == 0) break;  // the loop ends inside it
    }
}

PieceRecords::~PieceRecords() {
    if (records_ != local_) std::free(records_);
}

void PieceRecords::Add(const ScanDirective& d) {
    if (!complete_) return;
    if (count_ == capacity_) {
        const size_t bytes = sizeof(ScanDirective) * static_cast<size_t>(capacity_) * 2;
        auto* grown = static_cast<ScanDirective*>(std::malloc(bytes));
        if (grown == nullptr) {
            complete_ = false;
            return;
        }
        std::memcpy(static_cast<void*>(grown), records_, sizeof(ScanDirective) * static_cast<size_t>(count_));
        if (records_ != local_) std::free(records_);
        records_ = grown;
        capacity_ *= 2;
    }
    records_[count_++] = d;
}

namespace {

template <class Reader>
int ScanPieceRecords(ScanInput<Reader>& input, const PieceRecords& piece, void* target, NxChar decimalPoint,
                     ScanRoom* room) {
    constexpr bool kTextScan = std::is_same_v<Reader, TextReader>;
    if (piece.text() == nullptr) return kNoPieceMemory;
    int32_t count = 0;
    void* targets[2] = {target, &count};
    return ScanDirectives(input, piece.text(), RecordedDirectives{piece.records()}, targets, kTextScan ? 2 : 1,
                          decimalPoint, room);
}

}  // namespace

int ScanRecordedPiece(ScanInput<TextReader>& input, const PieceRecords& piece, void* target, NxChar decimalPoint,
                      ScanRoom* room) {
    return ScanPieceRecords(input, piece, target, decimalPoint, room);
}

int ScanRecordedPiece(ScanInput<StreamReader>& input, const PieceRecords& piece, void* target,
                      NxChar decimalPoint, ScanRoom* room) {
    return ScanPieceRecords(input, piece, target, decimalPoint, room);
}

}  // namespace nxio::crt
