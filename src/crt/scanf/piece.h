// A piece of a format as the engines hand it to a scanner, and its text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace nxio::crt
