// What one "%" directive of a scan format says, as one record
// (ScanDirective), the one table of the letters (ScanLetterOf) and the one
// parser that makes the record (ReadDirective) in either of its two
// grammars: a conversion of the engines' walk, or a directive as the scanner
// reads a format of its own. Inline: the loops parse one per conversion.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxio::crt {

// The size of the integer a conversion stores.
enum class StoreSize : uint8_t { kDefault, kShort, kLong, kInt64 };

// What a letter reads: the field reader the scanner hands it to. kLiteral:
// no conversion, the character after the "%" matches itself.
enum class ScanClass : uint8_t { kLiteral, kInteger, kFloat, kCharacter, kString, kSet, kCount };

// What the engines' walk makes the target of a conversion: the cell as it
// stands, the cell set to zero first, a one-character local whose value the
// cell receives, a string object's data, a pool address with its maximum in
// the next cell, or nothing to scan (the count "n", which the walk stores
// itself). kRefused: no conversion of the walk (the bad-letter code).
enum class TargetKind : uint8_t { kRefused, kCell, kZeroedCell, kCharacterLocal, kStringObject, kPoolPair, kCount };

// What the walk does with a stored conversion's cell: nothing, widen the
// signed number of the conversion's size (16, 32 or 64 bits) with its sign,
// or store the local character.
enum class ResultRule : uint8_t { kNone, kSigned, kCharacter };

// How an integer letter reads its digits: decimal ("d", "u"), octal ("o"),
// hexadecimal with an optional "0x" ("x", "X"), decimal or by its prefix
// "0x" or "0" ("i"), or hexadecimal without the prefix, 32 bits whatever the
// size unless "I64" ("p").
enum class IntegerForm : uint8_t { kDecimal, kOctal, kHex, kByPrefix, kPointer };

// A row of the letter table (eight bytes: the record copies it whole).
struct alignas(8) ScanLetter {
    ScanClass kind;   // as the scanner reads the letter
    TargetKind target;  // as the walk prepares it
    ResultRule result;
    uint8_t cells;      // the cells the walk's conversion takes
    uint8_t readAs;     // the letter the scanner reads for the walk's ("S": "s"); 0 for none
    bool setForm;       // opens a set form ("[", "<"), a conversion only right after its "%"
    bool wide;          // characters and strings: stores wide characters unless "h" (else single bytes unless "l")
    IntegerForm form;   // integers
};

namespace letters {

constexpr ScanLetter kNoLetter = {ScanClass::kLiteral, TargetKind::kRefused, ResultRule::kNone, 0, 0, false, false,
                                  IntegerForm::kDecimal};

static_assert(sizeof(ScanLetter) == 8, "a row of the letter table is copied as one word pair");

// Each letter has two rows: as the scanner reads it in a format of its own
// (rows[letter]), and as the walk's conversion (rows[128 + letter]): the
// same, with the class, width and integer form of the letter the scanner
// reads in its place ("S" is read as "s", "<" as "[").
struct Table {
    ScanLetter rows[256];
};

constexpr Table MakeTable() {
    Table t{};
    for (ScanLetter& row : t.rows) row = kNoLetter;
    auto set = [&t](char letter, ScanClass kind, TargetKind target, ResultRule result, uint8_t cells,
                    char readAs) -> ScanLetter& {
        ScanLetter& row = t.rows[static_cast<unsigned char>(letter)];
        row = kNoLetter;
        row.kind = kind;
        row.target = target;
        row.result = result;
        row.cells = cells;
        row.readAs = static_cast<uint8_t>(readAs);
        return row;
    };
    set('d', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kSigned, 1, 'd');
    set('i', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kSigned, 1, 'i').form = IntegerForm::kByPrefix;
    set('o', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kNone, 1, 'o').form = IntegerForm::kOctal;
    set('u', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kNone, 1, 'u');
    set('x', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kNone, 1, 'x').form = IntegerForm::kHex;
    set('X', ScanClass::kInteger, TargetKind::kZeroedCell, ResultRule::kNone, 1, 'X').form = IntegerForm::kHex;
    set('p', ScanClass::kInteger, TargetKind::kCell, ResultRule::kNone, 1, 'p').form = IntegerForm::kPointer;
    for (char c : "eEfgG") {
        if (c != 0) set(c, ScanClass::kFloat, TargetKind::kCell, ResultRule::kNone, 1, c);
    }
    // "c" stores as many characters as its width into a cell: no conversion
    // of the walk, which has "C" for one character.
    set('c', ScanClass::kCharacter, TargetKind::kRefused, ResultRule::kNone, 0, 'c').wide = true;
    set('C', ScanClass::kCharacter, TargetKind::kCharacterLocal, ResultRule::kCharacter, 1, 'C');
    set('s', ScanClass::kString, TargetKind::kStringObject, ResultRule::kNone, 1, 's').wide = true;
    // The walk's "S" is a wide string into the pool, read as "s"; the
    // scanner's own "S" stores single bytes.
    set('S', ScanClass::kString, TargetKind::kPoolPair, ResultRule::kNone, 2, 's');
    // A set form's target comes from its opening character ("[" or "<"),
    // and the scanner reads both as "[" (always wide).
    ScanLetter& set1 = set('[', ScanClass::kSet, TargetKind::kStringObject, ResultRule::kNone, 1, '[');
    set1.setForm = true;
    set1.wide = true;
    set('<', ScanClass::kLiteral, TargetKind::kPoolPair, ResultRule::kNone, 2, '[').setForm = true;
    set('n', ScanClass::kCount, TargetKind::kCount, ResultRule::kNone, 1, 'n');
    for (int c = 0; c < 128; ++c) {
        ScanLetter walk = t.rows[c];
        if (walk.readAs != 0 && walk.readAs != c) {
            const ScanLetter& read = t.rows[walk.readAs];
            walk.kind = read.kind;
            walk.wide = read.wide;
            walk.form = read.form;
        }
        t.rows[128 + c] = walk;
    }
    return t;
}

inline constexpr Table kTable = MakeTable();

}  // namespace letters

inline const ScanLetter& ScanLetterOf(NxChar letter) {
    return letter < 128 ? letters::kTable.rows[letter] : letters::kNoLetter;
}

// The row of a letter as the walk's conversion.
inline const ScanLetter& WalkLetterOf(NxChar letter) {
    return letter < 128 ? letters::kTable.rows[128 + letter] : letters::kNoLetter;
}

// One directive: where it lies in its format (for a conversion of the walk,
// also the piece it ends: the literal text before it), what it says and,
// from the letter table, how it is read and stored.
// (Laid out small: the loops make one per conversion.)
struct ScanDirective {
    const NxChar* format;  // the whole format (the walk may move it to a copy of the same text)
    int32_t start;         // the walk: the piece's first character
    int32_t percent;       // the "%"
    int32_t letter;        // the letter (a set form's closing character)
    int32_t setStart = -1; // the "[" or "<" of a set form, else -1
    const NxChar* setBegin;  // a set: the members, after any "^"
    const NxChar* setEnd;
    // The letter table's row (for the walk's conversion, its row of the walk).
    ScanLetter row;
    NxChar read;           // the letter as the scanner reads it (0: the format ended inside the directive)
    int32_t width = 0;     // 0: none
    StoreSize size = StoreSize::kDefault;
    bool suppress = false;
    bool longPrefix = false;   // "l" (wide characters), also "ll"
    bool shortPrefix = false;  // "h" (single-byte characters)
    bool doubleFloat = false;  // "l", "L" or "h": a floating letter stores a double
    bool setNegated = false;
    // The walk: no "%" in the piece but its conversion's ("%%" and "%*" make
    // a piece that is not plain, which the scanner reads as a format of its
    // own, see PieceRecords).
    bool plain;
};

// The two grammars of ReadDirective.
enum class Grammar : uint8_t {
    // A directive as the scanner reads a format: an optional "*", a width,
    // any prefixes "h", "l", "ll", "L", "I64", "I32", the letter; a set runs
    // to the first "]" that is not its first member.
    kScanner,
    // A conversion of the engines' walk: a set form "[...]" or "<...>" right
    // after the "%", closed by its first "]" or ">"; or a width, at most one
    // of "l", "h", "L", an optional "I64" and the letter.
    kWalk,
};

namespace directive_detail {

// The row of a letter of the walk, kept in the record.
__attribute__((always_inline)) inline void WalkRow(NxChar unit, ScanDirective* d) {
    d->row = WalkLetterOf(unit);
    d->read = d->row.readAs;
}

inline void Prefix(NxChar unit, ScanDirective* d) {
    if (unit == 'h') {
        d->shortPrefix = true;
        d->doubleFloat = true;
        if (d->size == StoreSize::kDefault) d->size = StoreSize::kShort;
    } else if (unit == 'l') {
        d->size = d->longPrefix ? StoreSize::kInt64 : StoreSize::kLong;  // "ll" is 64 bits
        d->longPrefix = true;
        d->doubleFloat = true;
    } else {  // "L"
        d->size = StoreSize::kLong;
        d->doubleFloat = true;
    }
}

inline bool IsPrefix(NxChar unit) { return unit == 'h' || unit == 'l' || unit == 'L'; }

// The walk's set form, whose opening character is at `open`: the members up
// to the first closing character, even right after the opening one. A set
// that the scanner of the Windows run time would end elsewhere when handed
// the piece as "[...]" is refused, so that a conversion stores what that
// scanner stores: one with no member (the run time takes a "]" right after
// "[" or "[^" as a member and runs on), and "<...>" with a "]" after its
// first member (the run time ends the set there).
inline void WalkSet(const NxChar* format, int32_t open, ScanDirective* d) {
    const NxChar close = format[open] == '[' ? ']' : '>';
    int32_t i = open + 1;
    d->setStart = open;
    d->setNegated = format[i] == '^';
    if (d->setNegated) ++i;
    const int32_t first = i;
    bool innerBracket = false;
    for (; format[i] != 0 && format[i] != close; ++i) innerBracket |= format[i] == ']' && i != first;
    d->letter = i;
    d->setBegin = format + first;
    d->setEnd = format + i;
    // A set form that the format ends inside has no letter.
    if (format[i] == 0 || i == first || (close == '>' && innerBracket)) d->row.target = TargetKind::kRefused;
}

}  // namespace directive_detail

// The one parser: reads the directive whose "%" is format[percent] into *d
// (whose piece fields the walk has set) by `grammar`, with the letter
// table's row for it. Returns the index behind the directive.
template <Grammar grammar>
int32_t ReadDirectiveAfter(const NxChar* format, int32_t i, ScanDirective* d);

template <Grammar grammar>
__attribute__((always_inline)) inline int32_t ReadDirective(const NxChar* format, int32_t percent,
                                                            ScanDirective* d) {
    using namespace directive_detail;
    d->format = format;
    d->percent = percent;
    const int32_t i = percent + 1;
    const NxChar unit = format[i];
    // The common cases, read here: a small letter right after the "%" that
    // is no prefix ("[", "<", "*", the digits, "I" and "L" all lie below
    // "a"), and such a letter after one "l" ("%lf"). The others are read out
    // of line.
    if (unit >= 'a' && unit != 'h') {
        if (unit != 'l') {
            d->letter = i;
            if (grammar == Grammar::kScanner) {
                d->row = ScanLetterOf(unit);
                d->read = unit;
            } else {
                WalkRow(unit, d);
            }
            return i + 1;
        }
        const NxChar next = format[i + 1];
        if (next >= 'a' && next != 'l' && next != 'h') {
            Prefix('l', d);
            d->letter = i + 1;
            if (grammar == Grammar::kScanner) {
                d->row = ScanLetterOf(next);
                d->read = next;
            } else {
                WalkRow(next, d);
            }
            return i + 2;
        }
    }
    return ReadDirectiveAfter<grammar>(format, i, d);
}

// The rest of ReadDirective: format[i] is the character after the "%".
template <Grammar grammar>
__attribute__((noinline)) int32_t ReadDirectiveAfter(const NxChar* format, int32_t i, ScanDirective* d) {
    using namespace directive_detail;
    NxChar unit = format[i];
    if (grammar == Grammar::kWalk && WalkLetterOf(unit).setForm) {
        WalkRow(unit, d);
        WalkSet(format, i, d);
        return d->letter + 1;
    }
    if (grammar == Grammar::kScanner && unit == '*') {
        d->suppress = true;
        unit = format[++i];
    }
    for (; unit >= '0' && unit <= '9'; unit = format[++i]) {
        int32_t digit = unit - '0';
        d->width = d->width > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : d->width * 10 + digit;
    }
    if (grammar == Grammar::kWalk) {
        if (IsPrefix(unit)) {
            Prefix(unit, d);
            unit = format[++i];
        }
        if (unit == 'I' && format[i + 1] == '6' && format[i + 2] == '4') {
            d->size = StoreSize::kInt64;
            i += 3;
            unit = format[i];
        }
        d->letter = i;
        WalkRow(unit, d);
        // A set form follows its "%" at once; "C" reads one character.
        if (d->row.setForm || (unit == 'C' && d->width > 1)) d->row.target = TargetKind::kRefused;
        return unit == 0 ? i : i + 1;
    }
    for (;; unit = format[++i]) {
        if (IsPrefix(unit)) {
            Prefix(unit, d);
        } else if (unit == 'I') {  // also alone, as a prefix that says nothing
            if (format[i + 1] == '6' && format[i + 2] == '4') {
                d->size = StoreSize::kInt64;
                i += 2;
            } else if (format[i + 1] == '3' && format[i + 2] == '2') {
                d->size = StoreSize::kLong;
                i += 2;
            }
        } else {
            break;
        }
    }
    d->letter = i;
    d->row = ScanLetterOf(unit);
    d->read = unit;
    if (unit == 0) return i;
    if (unit != '[') return i + 1;
    // A "]" right after "[" or "[^" is a member; a set with no closing "]"
    // runs to the end of the format.
    ++i;
    if (format[i] == '^') {
        d->setNegated = true;
        ++i;
    }
    d->setBegin = format + i;
    if (format[i] == ']') ++i;
    while (format[i] != 0 && format[i] != ']') ++i;
    d->setEnd = format + i;
    return format[i] == ']' ? i + 1 : i;
}

}  // namespace nxio::crt
