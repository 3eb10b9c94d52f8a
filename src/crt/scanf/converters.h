// The scanner's field readers, one per letter family: characters ("c" "C"),
// strings ("s" "S"), sets ("["), floating numbers and integers, each reading
// its field from the input and storing it through its target; and TextStore,
// the store of a text bounded by the target's ScanRoom. Templates over the
// reader, defined here so that they are inlined in the directive loop.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "crt/scanf/directive.h"
#include "crt/scanf/input.h"

namespace nxio::crt {

// Members are single units and ranges "a-z" (either order); a "-" first or
// last is a member. A leading "]" begins no range: in "]-." the "-" is a
// member of its own, as the Windows scanner reads it.
inline bool InSet(const ScanDirective& d, int32_t unit) {
    bool found = false;
    for (const NxChar* p = d.setBegin; p < d.setEnd && !found; ++p) {
        bool leadingBracket = p == d.setBegin && *p == ']';
        if (p + 2 < d.setEnd && p[1] == '-' && !leadingBracket) {
            int32_t low = p[0], high = p[2];
            if (low > high) {
                low = p[2];
                high = p[0];
            }
            found = unit >= low && unit <= high;
            p += 2;
        } else {
            found = unit == *p;
        }
    }
    return found != d.setNegated;
}

inline void StoreBytes(void* target, const void* value, size_t size) {
    if (target != nullptr) std::memcpy(target, value, size);
}

inline void StoreIntegerBytes(void* target, uint64_t value, StoreSize size) {
    if (size == StoreSize::kInt64) {
        StoreBytes(target, &value, 8);
    } else if (size == StoreSize::kShort) {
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
        : target_(static_cast<unsigned char*>(target)), wide_(wide), room_(room), left_(Left()) {}
    // False, with nothing stored, when the character finds no room.
    bool Put(int32_t unit) {
        if (target_ == nullptr) return true;
        if (left_ <= 0) {
            if (room_ == nullptr || !Grow(count_ + 2)) return false;
            left_ = Left();
        }
        PutFitting(unit);
        return true;
    }
    // The end of a block of characters from `begin` to `end` cut at those
    // that fit in the room as it stands (PutFitting).
    const unsigned char* Cut(const unsigned char* begin, const unsigned char* end) const {
        return target_ != nullptr && end - begin > left_ ? begin + left_ : end;
    }
    // A character that fits (see Cut).
    void PutFitting(int32_t unit) {
        if (target_ == nullptr) return;
        Write(unit);
        ++count_;
        --left_;
    }
    void End() {
        if (target_ == nullptr || (room_ != nullptr && Bytes(count_ + 1) > room_->units * 2)) return;
        Write(0);
    }

private:
    // The bytes of `count` characters.
    int64_t Bytes(int64_t count) const { return wide_ ? count * 2 : count; }
    // The characters that fit before the NUL's place.
    int64_t Left() const {
        if (room_ == nullptr) return INT64_MAX;
        return (wide_ ? room_->units : room_->units * 2) - 1 - count_;
    }
    bool Grow(int64_t need) {
        while (room_->units * 2 < Bytes(need)) {
            void* grown = room_->grow != nullptr ? room_->grow(room_->context, &room_->units) : nullptr;
            if (grown == nullptr) {
                room_->cut = true;
                return false;
            }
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
    int64_t left_;  // Left(), kept as the characters are put
};

// kBrokenOff ends the scan as the end of the input does: -1 when nothing was
// assigned yet.
// kNoRoom: a string field found no room for all of it (ScanRoom::cut).
enum class FieldOutcome { kStored, kFailed, kBrokenOff, kNoRoom };

// The letter's own width (ScanLetter::wide) unless "h" or "l" says
// otherwise; a set always stores wide characters.
inline bool StoresWide(const ScanDirective& d) {
    if (d.row.kind == ScanClass::kSet) return true;
    if (d.longPrefix) return true;
    if (d.shortPrefix) return false;
    return d.row.wide;
}

template <class Reader>
FieldOutcome ReadCharacterField(ScanInput<Reader>& input, const ScanDirective& d, void* target) {
    TextStore store(target, StoresWide(d), nullptr);  // a width of characters into a cell, never a string target
    ScanField<Reader> field(input, d.width > 0 ? d.width : 1);
    int32_t unit = field.Next();
    if (unit < 0) return FieldOutcome::kFailed;
    for (; unit >= 0; unit = field.Next()) store.Put(unit);
    return FieldOutcome::kStored;
}

// The units of a wide "s" field with no width and no bound, from its first
// unit `unit` (consumed, no white space) to the white space or the end of the
// input, stored at `out` with a NUL after them; the unit that ends the field
// is given back.
template <class Reader>
__attribute__((always_inline)) inline void StoreWideWord(ScanInput<Reader>& input, int32_t unit,
                                                         unsigned char* out) {
    auto put = [&out](int32_t wide) {
        const auto wideUnit = static_cast<uint16_t>(wide);
        std::memcpy(out, &wideUnit, 2);
        out += 2;
    };
    if constexpr (std::is_same_v<Reader, TextReader>) {
        // A text: the units between 0x20 and 0xA0 (no white space among
        // them, and not the NUL) are copied where they lie.
        if (unit > 0x20 && unit < 0xA0) {
            const NxChar* p = input.reader().Cursor();
            put(unit);
            for (; *p > 0x20 && *p < 0xA0; ++p, out += 2) std::memcpy(out, p, 2);
            input.reader().MoveTo(p);
            unit = input.Next();
        }
    }
    for (; unit > 0x20 && unit < 0xA0; unit = input.Next()) put(unit);  // no white space among these
    for (; unit >= 0 && !IsScanSpace(unit); unit = input.Next()) put(unit);
    input.Back(unit);
    std::memset(out, 0, 2);
}

template <class Reader>
FieldOutcome ReadStringField(ScanInput<Reader>& input, const ScanDirective& d, void* target, ScanRoom* room) {
    const bool wide = StoresWide(d);
    TextStore store(target, wide, room);
    ScanField<Reader> field(input, d.width);
    int32_t unit = input.NextAfterSpace();
    // A single-byte string ("hs", "S") that meets the end of the input ends
    // the scan as an empty input does; a wide one fails like any field.
    if (unit < 0) return wide ? FieldOutcome::kFailed : FieldOutcome::kBrokenOff;
    field.Take();
    if (room == nullptr && target != nullptr && wide) {
        // Unbounded wide text (a measured source): the units go straight in.
        auto* out = static_cast<unsigned char*>(target);
        auto put = [&out](int32_t wide) {
            const auto wideUnit = static_cast<uint16_t>(wide);
            std::memcpy(out, &wideUnit, 2);
            out += 2;
        };
        if (d.width == 0) {  // no width: the field runs to the white space or the end
            StoreWideWord(input, unit, static_cast<unsigned char*>(target));
            return FieldOutcome::kStored;
        }
        for (; unit >= 0 && !IsScanSpace(unit); unit = field.Next()) put(unit);
        input.Back(unit);
        std::memset(out, 0, 2);
        return FieldOutcome::kStored;
    }
    for (; unit >= 0 && !IsScanSpace(unit); unit = field.Next()) {
        if (!store.Put(unit)) {
            input.Back(unit);
            store.End();
            return FieldOutcome::kNoRoom;
        }
        if constexpr (Reader::kReadsBlocks) {
            // The characters after it that are ASCII and no white space are
            // taken where they lie in the reader's block, as far as the
            // block, the width and the room as it stands go; the one after
            // them comes through Next (and Put, which may grow the room).
            const unsigned char* begin = input.reader().BlockBegin();
            const unsigned char* end = store.Cut(begin, field.Cut(begin, input.reader().BlockEnd()));
            const unsigned char* p = begin;
            for (; p != end && *p > 0x20 && *p < 0x80; ++p) store.PutFitting(*p);
            input.TookBlock(begin, p);
            field.TakeMany(static_cast<int32_t>(p - begin));
        }
    }
    input.Back(unit);
    store.End();
    return FieldOutcome::kStored;
}

template <class Reader>
FieldOutcome ReadSetField(ScanInput<Reader>& input, const ScanDirective& d, void* target, ScanRoom* room) {
    TextStore store(target, StoresWide(d), room);
    ScanField<Reader> field(input, d.width);
    int32_t unit = field.Next();
    int32_t count = 0;
    for (; unit >= 0 && InSet(d, unit); unit = field.Next()) {
        if (!store.Put(unit)) {
            input.Back(unit);
            store.End();
            return FieldOutcome::kNoRoom;
        }
        ++count;
    }
    input.Back(unit);
    store.End();  // also when nothing matched: the Windows scanner leaves an empty text
    return count > 0 ? FieldOutcome::kStored : FieldOutcome::kFailed;
}

// The number fields: read by ReadFloatField and ReadIntegerField, stored in
// the size the prefixes give.
template <class Reader>
FieldOutcome StoreFloatField(ScanInput<Reader>& input, const ScanDirective& d, void* target, NxChar decimalPoint,
                             int assigned) {
    double value = 0;
    FloatField read = ReadFloatField(input, d.width, decimalPoint, assigned > 0, &value);
    if (read == FloatField::kNoMatch) return FieldOutcome::kFailed;
    if (read == FloatField::kBrokenOff) return FieldOutcome::kBrokenOff;
    // The width follows "l", "L" and "h" (as the Windows run time reads it),
    // wherever they stand among the prefixes; "I64" and "I32" leave a float.
    if (d.doubleFloat) {
        StoreBytes(target, &value, 8);
    } else {
        float single = static_cast<float>(value);
        StoreBytes(target, &single, 4);
    }
    return FieldOutcome::kStored;
}

// (Inlined in the loops: the integer field is the most common one.)
template <class Reader>
__attribute__((always_inline)) inline FieldOutcome StoreIntegerField(ScanInput<Reader>& input,
                                                                     const ScanDirective& d, void* target) {
    uint64_t value = 0;
    if (!ReadIntegerField(input, d.width, d.row.form, &value)) return FieldOutcome::kFailed;
    // "p" is 32 bits whatever its prefix, unless "I64".
    StoreSize size = d.row.form == IntegerForm::kPointer && d.size != StoreSize::kInt64 ? StoreSize::kLong : d.size;
    StoreIntegerBytes(target, value, size);
    return FieldOutcome::kStored;
}

}  // namespace nxio::crt
