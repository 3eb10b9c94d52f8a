// A piece of a format as the walk over a whole format meets it, and its
// text; the walk piece by piece, with the hooks through which the caller
// prepares each conversion that stores and applies its result.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crt/scanf/room.h"
#include "nxio/abi.h"

namespace nxio::crt {

// The text from `start` through the letter of the one conversion in it that
// stores, with the literal text (and any conversion that stores nothing)
// before that one. The scanner reads "S" as "s" and the set form "<...>" as
// "[...]": `letterAs` is the letter it reads at `letter`, and a set form's
// opening character counts as "[". The format itself is never changed.
struct ScanPiece {
    const NxChar* format;  // the whole format
    int32_t start;         // the piece's first character
    int32_t conversion;    // the "%" of its storing conversion
    int32_t letter;        // that conversion's letter (the "]" or ">" that closes a set form)
    int32_t setStart;      // the "[" or "<" of a set form, else -1
    NxChar letterAs;
    // No "%" in the piece but its conversion's ("%%" and "%*" make a piece
    // that is not plain): the scanner then reads nothing past `letter`, and
    // the piece can be scanned where it lies.
    bool plain;
};

// The characters of the piece's own text (see WritePieceText), NUL included.
inline int32_t PieceTextLength(const ScanPiece& piece, bool countAfter) {
    return piece.letter - piece.start + 1 + (countAfter ? 2 : 0) + 1;
}

// Writes the piece as a NUL-terminated text of its own, with the letters the
// scanner reads and, when `countAfter`, "%n" after its conversion.
inline void WritePieceText(const ScanPiece& piece, bool countAfter, NxChar* out) {
    const int32_t length = piece.letter - piece.start + 1;
    std::memcpy(out, piece.format + piece.start, static_cast<size_t>(length) * sizeof(NxChar));
    out[piece.letter - piece.start] = piece.letterAs;
    if (piece.setStart >= 0) out[piece.setStart - piece.start] = '[';
    int32_t end = length;
    if (countAfter) out[end++] = '%', out[end++] = 'n';
    out[end] = 0;
}

// The piece's own text, on the stack when it is short; text() is null when
// there was no memory for a long one.
class PieceText {
public:
    PieceText(const ScanPiece& piece, bool countAfter) {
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

// A conversion that stores, as the walk over a whole format meets it
// (WalkPieces). The walk sets piece.format, start, conversion and plain, and
// where the scan stands; the caller's prepare sets the rest of the piece
// (letter, setStart, letterAs), the target and the room, and may point
// piece.format at a copy of the same text, in which the walk then goes on.
struct ScanConversion {
    ScanPiece piece;
    void* target;          // null: nothing to scan (the caller stored the conversion itself, as "%n")
    ScanRoom* room;        // the room of a string target, else null (see room.h)
    const NxChar* unread;  // a text scan: the text still to be read
    int32_t bytesAhead;    // a stream scan: bytes taken from the stream beyond the last character consumed
};

// The hooks a whole-format scan calls (see WalkPieces): an object of the
// caller's own type with `Prepare`, called at the "%" of each conversion that
// the walk finds (any but "%%" and "%*"), before anything of its piece is
// read, and `Finish`, after its piece was scanned, with the scanner's result
// (1 when the conversion was stored, kNoPieceMemory). Either returns false
// to end the scan there. The scanner is a template over the hooks, so that
// their calls are inlined in its loop.

// The index of the letter of a number conversion that begins at `at`, just
// after its "%": one of "d i o u x X e E f g G", alone or after one "l", with
// no width or other prefix; -1 for any other conversion.
inline int32_t QuickNumberLetter(const NxChar* format, int32_t at) {
    const int32_t letter = format[at] == 'l' ? at + 1 : at;
    switch (format[letter]) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        case 'e': case 'E': case 'f': case 'g': case 'G':
            return letter;
        default:
            return -1;
    }
}

// The walk over a whole format: a piece ends at each "%" that is not
// followed by "%" or "*" (those two stay in the piece, which is then not
// plain) and takes in the conversion that begins there. `scanner` is called
// with the conversion before prepare (`Stand`: where the scan stands) and to
// scan its piece (`Scan`). Hooks whose kQuickPieces is true take a plain
// piece whose conversion is a plain number (QuickNumberLetter) through the
// scanner's QuickNumber, which calls their QuickTarget and QuickFinish in
// place of Prepare and Finish, and one whose conversion is a plain "%s"
// through the scanner's QuickString, which calls their QuickString in place
// of Prepare (a text scan: their QuickTextString, and QuickFinish in place of
// Finish). Returns true when the format ended, false when a hook ended the
// scan.
template <class Scanner, class Hooks>
__attribute__((always_inline)) inline bool WalkPieces(const NxChar* format, Hooks& hooks, Scanner& scanner) {
    int32_t pieceStart = 0;
    bool plain = true;  // no "%%" or "%*" in the piece so far
    for (int32_t i = 0; format[i] != 0; ++i) {
        if (format[i] != '%') continue;
        const int32_t conversionStart = i++;
        if (format[i] == '%' || format[i] == '*') {  // stays in the piece for the scanner
            plain = false;
            continue;
        }
        if constexpr (Hooks::kQuickPieces) {
            const int32_t letter = plain ? QuickNumberLetter(format, i) : -1;
            if (letter >= 0) {
                if (!scanner.QuickNumber(format, pieceStart, conversionStart, letter, hooks)) return false;
                i = letter;
                pieceStart = i + 1;
                continue;
            }
            if (plain && format[i] == 's') {
                if (!scanner.QuickString(format, pieceStart, conversionStart, hooks)) return false;
                pieceStart = i + 1;
                continue;
            }
        }
        ScanConversion c{{format, pieceStart, conversionStart, conversionStart, -1, 0, plain}, nullptr, nullptr,
                         nullptr, 0};
        scanner.Stand(&c);
        if (!hooks.Prepare(&c)) return false;
        format = c.piece.format;
        i = c.piece.letter;
        if (c.target != nullptr && !hooks.Finish(c, scanner.Scan(c))) return false;
        pieceStart = i + 1;
        plain = true;
    }
    return true;
}

}  // namespace nxio::crt
