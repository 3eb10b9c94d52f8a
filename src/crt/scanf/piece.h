// The walk over a whole format: the pieces it is read in, each parsed once
// into the record of its conversion (ScanDirective), and the two hooks
// through which the caller prepares each conversion's target from that
// record and applies its result.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crt/scanf/directive.h"
#include "crt/scanf/room.h"
#include "nxio/abi.h"

namespace nxio::crt {

// The characters of the piece's own text (see WritePieceText), NUL included.
inline int32_t PieceTextLength(const ScanDirective& piece, bool countAfter) {
    return piece.letter - piece.start + 1 + (countAfter ? 2 : 0) + 1;
}

// The letter that the scanner reads at the conversion's letter: "]" for a
// set form, else the letter it reads ("s" for "S").
inline NxChar PieceLetter(const ScanDirective& piece) { return piece.setStart >= 0 ? NxChar{']'} : piece.read; }

// Writes a piece that is not plain as a NUL-terminated text of its own,
// with the letters the scanner reads ("[" opens a set form) and, when
// `countAfter`, "%n" after its conversion.
inline void WritePieceText(const ScanDirective& piece, bool countAfter, NxChar* out) {
    const int32_t length = piece.letter - piece.start + 1;
    std::memcpy(out, piece.format + piece.start, static_cast<size_t>(length) * sizeof(NxChar));
    out[piece.letter - piece.start] = PieceLetter(piece);
    if (piece.setStart >= 0) out[piece.setStart - piece.start] = '[';
    int32_t end = length;
    if (countAfter) out[end++] = '%', out[end++] = 'n';
    out[end] = 0;
}

// The piece's own text, on the stack when it is short; text() is null when
// there was no memory for a long one.
class PieceText {
public:
    PieceText(const ScanDirective& piece, bool countAfter) {
        int32_t length = PieceTextLength(piece, countAfter);
        text_ = length <= kLocal ? local_ : static_cast<NxChar*>(std::malloc(sizeof(NxChar) * length));
        if (text_ != nullptr) WritePieceText(piece, countAfter, text_);
    }
    ~PieceText() {
        if (text_ != local_) std::free(text_);
    }
    PieceText(const PieceText&) = delete;
    PieceText& operator=(const PieceText&) = delete;
    const NxChar* text() const { return text_; }

private:
    static constexpr int32_t kLocal = 128;
    NxChar local_[kLocal];
    NxChar* text_;
};

// What a piece's scan returns when the piece had to be written out as a text
// of its own and there was no memory for it (nothing was read).
constexpr int kNoPieceMemory = -2;

class PieceRecords;

// A conversion as the walk over a whole format hands it to the caller: its
// record, parsed once, and what the caller's Prepare sets from it: the target
// and the room. Prepare may point directive.format at a copy of the same
// text, in which the walk then goes on.
struct ScanStep {
    ScanDirective directive;
    void* target;          // null: nothing to scan (the caller stored the conversion itself, as "%n")
    ScanRoom* room;        // the room of a string target, else null (see room.h)
    const NxChar* unread;  // a text scan: the text still to be read
    int32_t bytesAhead;    // a stream scan: bytes taken from the stream beyond the last character consumed
    const PieceRecords* records;  // a piece that is not plain, else null
};

// A piece that is not plain ("%%" and "%*" stay in it) as the scanner reads
// it: its own text (WritePieceText, with the "%n" after it that a text
// scan's piece has), parsed once by the scanner's grammar into the records
// of its directives, which the scanner then follows (ScanRecordedPiece).
// In that grammar "%*%" takes the "%" after it as its letter, and a "%s"
// right behind it is a conversion of its own: a piece whose text holds a
// directive that stores before the piece's own conversion is refused
// (`stores`), since that directive has no target.
class PieceRecords {
public:
    PieceRecords(const ScanDirective& conversion, bool countAfter);
    ~PieceRecords();
    PieceRecords(const PieceRecords&) = delete;
    PieceRecords& operator=(const PieceRecords&) = delete;

    // Null when there was no memory for the text or the records.
    const NxChar* text() const { return complete_ ? text_.text() : nullptr; }
    const ScanDirective* records() const { return records_; }
    int32_t count() const { return count_; }
    bool stores() const { return stores_; }

private:
    void Add(const ScanDirective& d);

    static constexpr int32_t kLocal = 8;
    PieceText text_;
    ScanDirective local_[kLocal];
    ScanDirective* records_ = local_;
    int32_t count_ = 0;
    int32_t capacity_ = kLocal;
    bool complete_ = true;
    bool stores_ = false;
};

// The hooks a whole-format scan calls (see WalkPieces): an object of the
// caller's own type with `Prepare`, called with the step of each conversion
// that the walk finds (any but "%%" and "%*") before anything of its piece
// is read, and `Apply`, after its piece was scanned, with the scanner's
// result (1 when the conversion was stored, kNoPieceMemory). Either returns
// false to end the scan there. The scanner is a template over the hooks, so
// that their calls are inlined in its loop.

// A conversion in a piece that is not plain: its piece's records made
// before the conversion is prepared. ("%n" hands no piece to the scanner.)
template <class Scanner, class Hooks>
__attribute__((noinline)) bool WalkOtherPiece(ScanStep* step, Hooks& hooks, Scanner& scanner) {
    PieceRecords records(step->directive, Scanner::kCountsAfterPiece);
    if (records.stores()) step->directive.row.target = TargetKind::kRefused;
    step->records = &records;
    scanner.Stand(step);
    if (!hooks.Prepare(step)) return false;
    return step->target == nullptr || hooks.Apply(*step, scanner.Scan(*step));
}

// The walk over a whole format: a piece ends at each "%" that is not
// followed by "%" or "*" (those two stay in the piece, which is then not
// plain) and takes in the conversion that begins there, parsed once into its
// record by the walk's grammar. `scanner` is called with the step before
// prepare (`Stand`: where the scan stands) and to scan its piece (`Scan`).
// Returns true when the format ended, false when a hook ended the scan.
template <class Scanner, class Hooks>
__attribute__((always_inline)) inline bool WalkPieces(const NxChar* format, Hooks& hooks, Scanner& scanner) {
    int32_t pieceStart = 0;
    bool plain = true;  // no "%%" or "%*" in the piece so far
    for (int32_t i = 0; format[i] != 0; ++i) {
        if (format[i] != '%') continue;
        if (format[i + 1] == '%' || format[i + 1] == '*') {  // stays in the piece for the scanner
            plain = false;
            ++i;
            continue;
        }
        ScanStep step;
        step.directive.start = pieceStart;
        step.directive.plain = plain;
        ReadDirective<Grammar::kWalk>(format, i, &step.directive);
        // (Prepare sets the target, and the room with it; a plain piece has no records.)
        if (plain || step.directive.row.target == TargetKind::kCount) {
            // Where the scan stands matters to the targets after the
            // character local in TargetKind: the rooms and the count.
            if (step.directive.row.target > TargetKind::kCharacterLocal) scanner.Stand(&step);
            if (!hooks.Prepare(&step)) return false;
            if (step.target != nullptr && !hooks.Apply(step, scanner.Scan(step))) return false;
        } else if (!WalkOtherPiece(&step, hooks, scanner)) {
            return false;
        }
        format = step.directive.format;
        i = step.directive.letter;
        pieceStart = i + 1;
        plain = true;
    }
    return true;
}

}  // namespace nxio::crt
