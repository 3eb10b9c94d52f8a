// A scan directive as the scanner reads it: ScanDirective, what one "%"
// conversion says (suppression, width, prefixes, letter, the members of a
// set), and its parsers, from the format text or from a piece handed over by
// the engines. Inline: the directive loop parses one per conversion.
#pragma once

#include <cstdint>

#include "crt/scanf/piece.h"
#include "nxio/abi.h"

namespace nxio::crt {

// The size of the integer a conversion stores.
enum class StoreSize : uint8_t { kDefault, kShort, kLong, kInt64 };

// (Laid out small: the directive loop makes one per conversion.)
struct ScanDirective {
    const NxChar* setBegin = nullptr;  // "[": the members, after any "^"
    const NxChar* setEnd = nullptr;
    int32_t width = 0;  // 0: none
    NxChar letter = 0;
    StoreSize size = StoreSize::kDefault;
    bool suppress = false;
    bool longPrefix = false;   // "l" (wide characters), also "ll"
    bool shortPrefix = false;  // "h" (single-byte characters)
    bool doubleFloat = false;  // "l", "L" or "h": a floating letter stores a double
    bool setNegated = false;
};

// Parses the directive after its "%"; returns the format position behind it.
inline const NxChar* ParseDirective(const NxChar* f, ScanDirective* d) {
    if (*f == '*') {
        d->suppress = true;
        ++f;
    }
    for (; *f >= '0' && *f <= '9'; ++f) {
        int32_t digit = *f - '0';
        d->width = d->width > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : d->width * 10 + digit;
    }
    for (;; ++f) {
        if (*f == 'h') {
            d->shortPrefix = true;
            d->doubleFloat = true;
            if (d->size == StoreSize::kDefault) d->size = StoreSize::kShort;
        } else if (*f == 'l') {
            d->size = d->longPrefix ? StoreSize::kInt64 : StoreSize::kLong;  // "ll" is 64 bits
            d->longPrefix = true;
            d->doubleFloat = true;
        } else if (*f == 'L') {
            d->size = StoreSize::kLong;
            d->doubleFloat = true;
        } else if (*f == 'I') {
            if (f[1] == '6' && f[2] == '4') {
                d->size = StoreSize::kInt64;
                f += 2;
            } else if (f[1] == '3' && f[2] == '2') {
                d->size = StoreSize::kLong;
                f += 2;
            }
        } else {
            break;
        }
    }
    d->letter = *f;
    if (*f == 0) return f;
    if (*f != '[') return f + 1;
    // A "]" right after "[" or "[^" is a member; a set with no closing "]"
    // runs to the end of the format.
    ++f;
    if (*f == '^') {
        d->setNegated = true;
        ++f;
    }
    d->setBegin = f;
    if (*f == ']') ++f;
    while (*f != 0 && *f != ']') ++f;
    d->setEnd = f;
    return *f == ']' ? f + 1 : f;
}

// The letters that read a field (or, "n", store the count); any other letter
// after a "%" matches itself.
inline bool IsConversionLetter(NxChar letter) {
    switch (letter) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'p':
        case 'e': case 'E': case 'f': case 'g': case 'G':
        case 'c': case 'C': case 's': case 'S': case '[': case 'n':
            return true;
        default:
            return false;
    }
}

// The directive of a plain piece's storing conversion, whose letter the
// piece names: "S" read as "s", a set form (also "<...>") as "[...]" from its
// opening character to its letter.
// (A set form has no width or prefix: it follows its "%" at once.)
inline const NxChar* ParsePieceConversion(const ScanPiece& piece, ScanDirective* d) {
    if (piece.setStart < 0 && piece.letter == piece.conversion + 1) {
        // The letter right after the "%": no width, no prefix (no letter the
        // engines hand over is a prefix's).
        d->letter = piece.letterAs;
        return piece.format + piece.letter + 1;
    }
    if (piece.setStart < 0 && piece.letter == piece.conversion + 2 && piece.format[piece.conversion + 1] == 'l') {
        // One "l" and the letter ("%lf", "%ld"): what ParseDirective makes of it.
        d->size = StoreSize::kLong;
        d->longPrefix = true;
        d->doubleFloat = true;
        d->letter = piece.letterAs;
        return piece.format + piece.letter + 1;
    }
    if (piece.setStart < 0) {
        const NxChar* after = ParseDirective(piece.format + piece.conversion + 1, d);
        d->letter = piece.letterAs;
        return after;
    }
    const NxChar* members = piece.format + piece.setStart + 1;
    d->letter = '[';
    d->setNegated = *members == '^';
    d->setBegin = d->setNegated ? members + 1 : members;
    d->setEnd = piece.format + piece.letter;
    return d->setEnd + 1;
}

}  // namespace nxio::crt
