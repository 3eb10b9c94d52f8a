// The scan of a whole format over one input, as a template over the
// caller's hooks (see WalkPieces, piece.h), so that the caller's preparation
// of each conversion and its result rules are inlined in the loop with the
// field readers: one piece after another, the plain ones read where they lie
// in the format, any other one by the records of its own text (PieceRecords).
#pragma once

#include <type_traits>

#include "crt/scanf/converters.h"
#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"
#include "crt/scanf/piece.h"
#include "crt/scanf/scanf.h"

namespace nxio::crt {

// A piece that is not plain, as the directive loop reads its own text (with
// the "%n" after it that a text scan's piece has, into a count that nothing
// reads), following the piece's records, from where the input stands.
// Returns what WholeFormat::Scan returns.
int ScanRecordedPiece(ScanInput<TextReader>& input, const PieceRecords& piece, void* target, NxChar decimalPoint,
                      ScanRoom* room);
int ScanRecordedPiece(ScanInput<StreamReader>& input, const PieceRecords& piece, void* target,
                      NxChar decimalPoint, ScanRoom* room);

namespace whole_format {

// The field of a directive that reads one (any class but kLiteral and
// kCount), handed to its reader by the letter's class; `assigned` counts the
// conversions stored before it in the same scan, which the floating field's
// reader takes into account. The decimal point is asked for only by a
// floating field.
template <class Reader>
__attribute__((always_inline)) inline FieldOutcome ReadField(ScanInput<Reader>& input, const ScanDirective& d,
                                                             void* target, ScanDecimalPoint* decimalPoint,
                                                             int assigned, ScanRoom* room) {
    // (Tests in the order of how common the classes are, which keeps the
    // branches of a run of numbers predictable.)
    if (d.row.kind == ScanClass::kInteger) return StoreIntegerField(input, d, target);
    if (d.row.kind == ScanClass::kFloat) return StoreFloatField(input, d, target, decimalPoint->Get(), assigned);
    if (d.row.kind == ScanClass::kString) return ReadStringField(input, d, target, room);
    if (d.row.kind == ScanClass::kSet) return ReadSetField(input, d, target, room);
    return ReadCharacterField(input, d, target);
}

// The literal text and white space of a plain piece up to its conversion,
// as the directive loop matches them. Returns 1 when they matched, 0 when the
// text did not, -1 when the input is empty at the piece's start (the end is
// reported before anything is matched).
template <class Reader>
__attribute__((always_inline)) inline int MatchPieceText(ScanInput<Reader>& input, const ScanDirective& piece) {
    if (!input.reader().UnitAhead()) {
        int32_t first = input.Next();
        if (first < 0) return -1;
        input.Back(first);
    }
    const NxChar* f = piece.format + piece.start;
    const NxChar* const conversion = piece.format + piece.percent;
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
    return 1;
}

// A plain piece, as the directive loop reads it, without what cannot occur
// in one: its literal text and white space up to the conversion, which is
// the only "%" in it, stores (no "*"), has a letter that reads a field and
// the one target. Returns 1 when the conversion was stored, 0 when the text
// or the field did not match, -1 at the end of the input (or a field that
// broke off).
template <class Reader>
__attribute__((always_inline)) inline int ScanPlainPiece(ScanInput<Reader>& input, const ScanDirective& d,
                                                         void* target, ScanDecimalPoint* decimalPoint,
                                                         ScanRoom* room) {
    if (target == nullptr) __builtin_unreachable();  // a plain piece's target is the walk's, never none
    const int matched = MatchPieceText(input, d);
    if (matched != 1) return matched;
    if (d.row.kind == ScanClass::kString && room == nullptr && d.width == 0 && StoresWide(d)) {
        // A wide word into an unbounded target (a text scan): no field
        // reader of its own.
        const int32_t unit = input.NextAfterSpace();
        if (unit < 0) return 0;  // a wide field fails at the end of the input
        StoreWideWord(input, unit, static_cast<unsigned char*>(target));
        return 1;
    }
    const FieldOutcome outcome = ReadField(input, d, target, decimalPoint, 0, room);
    if (outcome == FieldOutcome::kBrokenOff) return -1;
    return outcome == FieldOutcome::kStored ? 1 : 0;
}

// The piece scanner of a whole-format scan: one input for the whole call.
template <class Reader>
class WholeFormat {
public:
    WholeFormat(Reader reader, ScanDecimalPoint* point) : input_(reader), point_(point) {}

    // A text scan's piece that is not plain ends with "%n", as the piece
    // handed to a scanner of its own would (see PieceRecords).
    static constexpr bool kCountsAfterPiece = std::is_same_v<Reader, TextReader>;

    void Stand(ScanStep* step) {
        if constexpr (kTextScan) {
            step->unread = input_.reader().Cursor();
        } else {
            step->bytesAhead = input_.reader().BytesAhead();
        }
    }

    // A text scan's stores are unbounded (see ScanTextFormatWith); a piece
    // that is not plain is scanned by its records, with the "%n" after it
    // that a text scan's piece has, into a count that nothing reads: the
    // next piece goes on from where the input stands.
    __attribute__((always_inline)) int Scan(const ScanStep& step) {
        const ScanDirective& d = step.directive;
        ScanRoom* room = kTextScan ? nullptr : step.room;
        input_.Restart();
        if (d.plain) return ScanPlainPiece(input_, d, step.target, point_, room);
        return ScanRecordedPiece(input_, *step.records, step.target, point_->Get(), room);
    }

private:
    static constexpr bool kTextScan = std::is_same_v<Reader, TextReader>;

    ScanInput<Reader> input_;
    ScanDecimalPoint* point_;
};

}  // namespace whole_format

// Scans a whole format (WalkPieces) from the text's position, which is
// written back when the scan ends; each piece is scanned as ScanUnits scans
// the piece's own text followed by "%n" from where the one before it ended.
// The stores of a text scan are not bounded: the caller measures the rest of
// the text for a string target. Returns true when the format ended, false
// when a hook ended the scan.
template <class Hooks>
__attribute__((always_inline)) inline bool ScanTextFormatWith(TextSource* source, const NxChar* format, Hooks& hooks,
                                                              ScanDecimalPoint* point) {
    whole_format::WholeFormat<TextReader> scanner(TextReader(source), point);
    return WalkPieces(format, hooks, scanner);
}

// The same over a stream, each piece as a call of fwscanf of its own with
// the piece's text would read it (see RestartStreamSource), the stores of a
// string conversion bounded by the conversion's room. The source stays open:
// the caller closes it, which leaves the stream right after the last
// character consumed, also when a hook ended the scan.
template <class Hooks>
__attribute__((always_inline)) inline bool ScanStreamFormatWith(StreamSource* source, const NxChar* format,
                                                                Hooks& hooks, ScanDecimalPoint* point) {
    whole_format::WholeFormat<StreamReader> scanner(StreamReader(source), point);
    return WalkPieces(format, hooks, scanner);
}

}  // namespace nxio::crt
