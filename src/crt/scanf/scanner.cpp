// The scanner's directive loop: white space, literal characters and one
// conversion at a time, each parsed into a ScanDirective and dispatched on its
// letter.
#include <cstring>

#include "crt/scanf/input.h"

namespace nxio::crt {

namespace {

enum class Size { kDefault, kShort, kLong, kInt64 };

struct ScanDirective {
    bool suppress = false;
    int32_t width = 0;  // 0: none
    Size size = Size::kDefault;
    bool longPrefix = false;   // "l" (wide characters), also "ll"
    bool shortPrefix = false;  // "h" (single-byte characters)
    bool doubleFloat = false;  // "l", "L" or "h": a floating letter stores a double
    NxChar letter = 0;
    const NxChar* setBegin = nullptr;  // "[": the members, after any "^"
    const NxChar* setEnd = nullptr;
    bool setNegated = false;
};

// Parses the directive after its "%"; returns the format position behind it.
inline const NxChar* ParseDirective(const NxChar* f, ScanDirective* d) {
    if (*f == '*') d->suppress = true, ++f;
    for (; *f >= '0' && *f <= '9'; ++f) {
        int32_t digit = *f - '0';
        d->width = d->width > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : d->width * 10 + digit;
    }
    for (;; ++f) {
        if (*f == 'h') {
            d->shortPrefix = true;
            d->doubleFloat = true;
            if (d->size == Size::kDefault) d->size = Size::kShort;
        } else if (*f == 'l') {
            d->size = d->longPrefix ? Size::kInt64 : Size::kLong;  // "ll" is 64 bits
            d->longPrefix = true;
            d->doubleFloat = true;
        } else if (*f == 'L') {
            d->size = Size::kLong;
            d->doubleFloat = true;
        } else if (*f == 'I') {
            if (f[1] == '6' && f[2] == '4') d->size = Size::kInt64, f += 2;
            else if (f[1] == '3' && f[2] == '2') d->size = Size::kLong, f += 2;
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
    if (*f == '^') d->setNegated = true, ++f;
    d->setBegin = f;
    if (*f == ']') ++f;
    while (*f != 0 && *f != ']') ++f;
    d->setEnd = f;
    return *f == ']' ? f + 1 : f;
}

// Members are single units and ranges "a-z" (either order); a "-" first or
// last is a member. A leading "]" begins no range: in "]-." the "-" is a
// member of its own, as the Windows scanner reads it.
bool InSet(const ScanDirective& d, int32_t unit) {
    bool found = false;
    for (const NxChar* p = d.setBegin; p < d.setEnd && !found; ++p) {
        bool leadingBracket = p == d.setBegin && *p == ']';
        if (p + 2 < d.setEnd && p[1] == '-' && !leadingBracket) {
            int32_t low = p[0], high = p[2];
            if (low > high) low = p[2], high = p[0];
            found = unit >= low && unit <= high;
            p += 2;
        } else {
            found = unit == *p;
        }
    }
    return found != d.setNegated;
}

void StoreBytes(void* target, const void* value, size_t size) {
    if (target != nullptr) std::memcpy(target, value, size);
}

void StoreInteger(void* target, uint64_t value, Size size) {
    if (size == Size::kInt64) {
        StoreBytes(target, &value, 8);
    } else if (size == Size::kShort) {
        uint16_t low = static_cast<uint16_t>(value);
        StoreBytes(target, &low, 2);
    } else {
        uint32_t low = static_cast<uint32_t>(value);
        StoreBytes(target, &low, 4);
    }
}

// Stores characters one after another, wide (two bytes each) or as single
// bytes: the low byte of the unit, which is what the Windows run time keeps
// of a wide character that it narrows. With a room, a character is stored
// only while it and the NUL after it fit (the target grown when it can).
// The room counts 16-bit characters, so single bytes take half as much of
// it; the NUL always fits a room of at least one character.
class TextStore {
public:
    TextStore(void* target, bool wide, ScanRoom* room)
        : target_(static_cast<unsigned char*>(target)), wide_(wide), room_(room) {}
    // False, with nothing stored, when the character finds no room.
    bool Put(int32_t unit) {
        if (target_ == nullptr) return true;
        if (room_ != nullptr && Bytes(count_ + 2) > room_->units * 2 && !Grow(count_ + 2)) return false;
        Write(unit);
        ++count_;
        return true;
    }
    void End() {
        if (target_ == nullptr || (room_ != nullptr && Bytes(count_ + 1) > room_->units * 2)) return;
        Write(0);
    }

private:
    // The bytes of `count` characters.
    int64_t Bytes(int64_t count) const { return wide_ ? count * 2 : count; }
    bool Grow(int64_t need) {
        while (room_->units * 2 < Bytes(need)) {
            void* grown = room_->grow != nullptr ? room_->grow(room_->context, &room_->units) : nullptr;
            if (grown == nullptr) return room_->cut = true, false;
            target_ = static_cast<unsigned char*>(grown);
        }
        return true;
    }
    void Write(int32_t unit) {
        if (wide_) {
            uint16_t wideUnit = static_cast<uint16_t>(unit);
            std::memcpy(target_ + count_ * 2, &wideUnit, 2);
        } else {
            target_[count_] = static_cast<unsigned char>(unit);
        }
    }

    unsigned char* target_;
    bool wide_;
    ScanRoom* room_;
    int64_t count_ = 0;
};

// kBrokenOff ends the scan as the end of the input does: -1 when nothing was
// assigned yet.
// kNoRoom: a string field found no room for all of it (ScanRoom::cut).
enum class Outcome { kStored, kFailed, kBrokenOff, kNoRoom };

// "c" and "s" store wide characters unless "h"; "C" and "S" single bytes
// unless "l"; "[" always wide.
bool StoresWide(const ScanDirective& d) {
    if (d.letter == '[') return true;
    if (d.longPrefix) return true;
    if (d.shortPrefix) return false;
    return d.letter == 'c' || d.letter == 's';
}

template <class Reader>
Outcome ScanCharacters(ScanInput<Reader>& input, const ScanDirective& d, void* target) {
    TextStore store(target, StoresWide(d), nullptr);  // a width of characters into a cell, never a string target
    ScanField<Reader> field(input, d.width > 0 ? d.width : 1);
    int32_t unit = field.Next();
    if (unit < 0) return Outcome::kFailed;
    for (; unit >= 0; unit = field.Next()) store.Put(unit);
    return Outcome::kStored;
}

template <class Reader>
Outcome ScanString(ScanInput<Reader>& input, const ScanDirective& d, void* target, ScanRoom* room) {
    TextStore store(target, StoresWide(d), room);
    ScanField<Reader> field(input, d.width);
    int32_t unit = input.NextAfterSpace();
    // A single-byte string ("hs", "S") that meets the end of the input ends
    // the scan as an empty input does; a wide one fails like any field.
    if (unit < 0) return StoresWide(d) ? Outcome::kFailed : Outcome::kBrokenOff;
    field.Take();
    if (room == nullptr && target != nullptr && StoresWide(d)) {
        // Unbounded wide text (a measured source): the units go straight in.
        auto* out = static_cast<unsigned char*>(target);
        for (; unit >= 0 && !IsScanSpace(unit); unit = field.Next()) {
            uint16_t wideUnit = static_cast<uint16_t>(unit);
            std::memcpy(out, &wideUnit, 2);
            out += 2;
        }
        input.Back(unit);
        std::memset(out, 0, 2);
        return Outcome::kStored;
    }
    for (; unit >= 0 && !IsScanSpace(unit); unit = field.Next()) {
        if (!store.Put(unit)) return input.Back(unit), store.End(), Outcome::kNoRoom;
    }
    input.Back(unit);
    store.End();
    return Outcome::kStored;
}

template <class Reader>
Outcome ScanSet(ScanInput<Reader>& input, const ScanDirective& d, void* target, ScanRoom* room) {
    TextStore store(target, StoresWide(d), room);
    ScanField<Reader> field(input, d.width);
    int32_t unit = field.Next();
    int32_t count = 0;
    for (; unit >= 0 && InSet(d, unit); unit = field.Next()) {
        if (!store.Put(unit)) return input.Back(unit), store.End(), Outcome::kNoRoom;
        ++count;
    }
    input.Back(unit);
    store.End();  // also when nothing matched: the Windows scanner leaves an empty text
    return count > 0 ? Outcome::kStored : Outcome::kFailed;
}

template <class Reader>
Outcome ScanFloat(ScanInput<Reader>& input, const ScanDirective& d, void* target, NxChar decimalPoint, int assigned) {
    double value = 0;
    FloatField read = ReadFloatField(input, d.width, decimalPoint, assigned > 0, &value);
    if (read == FloatField::kNoMatch) return Outcome::kFailed;
    if (read == FloatField::kBrokenOff) return Outcome::kBrokenOff;
    // The width follows "l", "L" and "h" (as the Windows run time reads it),
    // wherever they stand among the prefixes; "I64" and "I32" leave a float.
    if (d.doubleFloat) {
        StoreBytes(target, &value, 8);
    } else {
        float single = static_cast<float>(value);
        StoreBytes(target, &single, 4);
    }
    return Outcome::kStored;
}

template <class Reader>
Outcome ScanInteger(ScanInput<Reader>& input, const ScanDirective& d, void* target) {
    uint64_t value = 0;
    if (!ReadIntegerField(input, d.width, d.letter, &value)) return Outcome::kFailed;
    // "p" is 32 bits whatever its prefix, unless "I64".
    Size size = d.letter == 'p' && d.size != Size::kInt64 ? Size::kLong : d.size;
    StoreInteger(target, value, size);
    return Outcome::kStored;
}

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
const NxChar* ParsePieceConversion(const ScanPiece& piece, ScanDirective* d) {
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

// The directive loop over format[0 ..] up to its NUL, or over a plain piece
// up to its letter (then followed by "%n" when countAfter).
template <class Reader>
__attribute__((always_inline)) inline int ScanDirectives(Reader reader, const NxChar* format, const ScanPiece* piece, bool countAfter,
                   void* const* targets, int targetCount, NxChar decimalPoint, ScanRoom* room) {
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
                StoreInteger(targets[used], static_cast<uint64_t>(static_cast<int64_t>(input.consumed())),
                             Size::kDefault);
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
            if (unit != *f) return input.Back(unit), assigned;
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
            if (unit != d.letter) return input.Back(unit), assigned;
            continue;
        }
        void* target = nullptr;
        if (!d.suppress) {
            if (used == targetCount) break;
            target = targets[used++];
        }
        Outcome outcome = Outcome::kStored;
        switch (d.letter) {
            case 'n':
                StoreInteger(target, static_cast<uint64_t>(static_cast<int64_t>(input.consumed())), d.size);
                continue;  // not an assignment
            case 'c':
            case 'C':
                outcome = ScanCharacters(input, d, target);
                break;
            case 's':
            case 'S':
                outcome = ScanString(input, d, target, room);
                break;
            case '[':
                outcome = ScanSet(input, d, target, room);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                outcome = ScanFloat(input, d, target, decimalPoint, assigned);
                break;
            default:
                outcome = ScanInteger(input, d, target);
                break;
        }
        if (outcome == Outcome::kBrokenOff) return assigned > 0 ? assigned : -1;
        if (outcome == Outcome::kFailed || outcome == Outcome::kNoRoom) break;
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
