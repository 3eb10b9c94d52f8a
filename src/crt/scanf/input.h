// Pieces shared by the scanner's directive loop and its number readers: the
// input with its consumed count, white space as the Windows scanner sees it,
// and a field that stops at its width.
#pragma once

#include <cstdint>

#include "crt/scanf/directive.h"
#include "crt/scanf/scanf.h"

namespace nxio::crt {

// The characters that white space in a format matches and that end an "s"
// field: what the Windows run time's iswspace accepts.
inline bool IsScanSpace(int32_t unit) {
    if (unit <= 0x20) return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
    if (unit < 0xA0) return false;
    return unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000;
}

// The input of one scan over a reader (TextReader or StreamReader).
template <class Reader>
class ScanInput {
public:
    explicit ScanInput(Reader reader) : reader_(reader) {}
    ~ScanInput() { reader_.Finish(); }
    Reader& reader() { return reader_; }
    // Begins the next piece of a whole-format scan.
    void Restart() { reader_.Restart(); }
    ScanInput(const ScanInput&) = delete;
    ScanInput& operator=(const ScanInput&) = delete;

    // Consumes the next unit; -1 at the end of the input. (Inlined in each
    // field reader's loop: a call per unit costs as much as the unit's work.)
    __attribute__((always_inline)) int32_t Next() {
        int32_t unit = reader_.Next();
        if constexpr (!Reader::kCountsItself) {
            if (unit >= 0) ++consumed_;
        }
        return unit;
    }
    // Gives back the unit the last Next returned (nothing for -1).
    __attribute__((always_inline)) void Back(int32_t unit) {
        if (unit >= 0) BackLast();
    }
    // Gives back the last unit consumed, also when the end of the input was
    // met after it.
    void BackLast() {
        reader_.PushBack();
        if constexpr (!Reader::kCountsItself) --consumed_;
    }
    // Consumes white space and the unit after it, which it returns.
    __attribute__((always_inline)) int32_t NextAfterSpace() {
        int32_t unit = Next();
        while (IsScanSpace(unit)) unit = Next();
        return unit;
    }
    // The units from `from` up to `to` of the reader's block (see
    // StreamReader::BlockBegin) were consumed where they lie.
    void TookBlock(const unsigned char* from, const unsigned char* to) {
        if (to == from) return;
        reader_.TakeBlock(to);
        consumed_ += static_cast<uint32_t>(to - from);
    }
    // Units consumed so far (modulo 2^32): the difference of two counts is
    // what "%n" stores.
    uint32_t consumed() const {
        if constexpr (Reader::kCountsItself) return reader_.Consumed();
        return consumed_;
    }

private:
    Reader reader_;
    uint32_t consumed_ = 0;
};

// The units of one field: at most `width` of them (no limit for width 0).
// The first unit of the field, when the caller has already taken it, is
// counted with Take.
template <class Reader>
class ScanField {
public:
    ScanField(ScanInput<Reader>& input, int32_t width) : input_(input), left_(width > 0 ? width : -1) {}

    // The next unit of the field, or -1 at the end of the input or when the
    // width is used up (then nothing was read).
    __attribute__((always_inline)) int32_t Next() {
        if (left_ == 0) return -1;
        Take();
        return input_.Next();
    }
    void Take() {
        if (left_ > 0) --left_;
    }
    // The end of a block from `begin` to `end` cut at what is left of the
    // width, and the count of units taken from it.
    const unsigned char* Cut(const unsigned char* begin, const unsigned char* end) const {
        return left_ >= 0 && end - begin > left_ ? begin + left_ : end;
    }
    void TakeMany(int32_t count) {
        if (left_ > 0) left_ -= count;
    }

private:
    ScanInput<Reader>& input_;
    int32_t left_;
};

// The value of a digit in `base`, or -1.
inline int DigitValue(int32_t unit, int base) {
    int value = 99;
    if (unit >= '0' && unit <= '9') value = unit - '0';
    else if (unit >= 'a' && unit <= 'f') value = unit - 'a' + 10;
    else if (unit >= 'A' && unit <= 'F') value = unit - 'A' + 10;
    return value < base ? value : -1;
}

// Integer fields ("d i o u x X p"): skips white space, reads an optional sign,
// the prefix "0x" where the letter allows it and the digits, and gives back
// the unit that ended the field. Returns false when no digit was read.
// (Defined here, so that it is inlined in the scanner's loop.)
template <class Reader>
__attribute__((always_inline)) inline bool ReadIntegerField(ScanInput<Reader>& input, int32_t width, IntegerForm form,
                                                            uint64_t* value) {
    ScanField<Reader> field(input, width);
    int32_t unit = input.NextAfterSpace();
    if (unit < 0) return false;
    field.Take();
    bool negative = false;
    if (unit == '+' || unit == '-') {
        negative = unit == '-';
        unit = field.Next();
    }
    int base = 10;
    if (form == IntegerForm::kOctal) base = 8;
    else if (form == IntegerForm::kHex || form == IntegerForm::kPointer) base = 16;
    int digits = 0;
    // kHex and kByPrefix take a "0x" prefix (kPointer does not); kByPrefix
    // reads a leading 0 as the mark of an octal number. The 0 of a bare "0x"
    // is no digit.
    if ((form == IntegerForm::kHex || form == IntegerForm::kByPrefix) && unit == '0') {
        unit = field.Next();
        if (unit == 'x' || unit == 'X') {
            base = 16;
            unit = field.Next();
        } else {
            digits = 1;
            if (form == IntegerForm::kByPrefix) base = 8;
        }
    }
    uint64_t number = 0;
    if (base == 10) {  // the common case, without the letters
        // Nine digits fit 32 bits, which a 32-bit processor multiplies at
        // once; the digits after them go on in 64 bits.
        uint32_t low = 0;
        int lowDigits = 0;
        if constexpr (Reader::kReadsBlocks) {
            // The digits after each one are read where they lie in the
            // reader's block, as far as the block, the width and the nine
            // digits go; the unit after them comes through Next, which also
            // refills the block at its end.
            while (unit >= '0' && unit <= '9' && lowDigits < 9) {
                low = low * 10 + static_cast<uint32_t>(unit - '0');
                ++lowDigits;
                const unsigned char* begin = input.reader().BlockBegin();
                const unsigned char* end = field.Cut(begin, input.reader().BlockEnd());
                const unsigned char* p = begin;
                for (; p != end && *p >= '0' && *p <= '9' && lowDigits < 9; ++p) {
                    low = low * 10 + static_cast<uint32_t>(*p - '0');
                    ++lowDigits;
                }
                input.TookBlock(begin, p);
                field.TakeMany(static_cast<int32_t>(p - begin));
                unit = field.Next();
            }
        }
        if (width == 0) {  // no width: the field runs on as long as the digits
            for (; unit >= '0' && unit <= '9' && lowDigits < 9; unit = input.Next()) {
                low = low * 10 + static_cast<uint32_t>(unit - '0');
                ++lowDigits;
            }
        }
        for (; unit >= '0' && unit <= '9' && lowDigits < 9; unit = field.Next()) {
            low = low * 10 + static_cast<uint32_t>(unit - '0');
            ++lowDigits;
        }
        number = low;
        digits += lowDigits;
        for (; unit >= '0' && unit <= '9'; unit = field.Next()) {
            number = number * 10 + static_cast<uint64_t>(unit - '0');
            ++digits;
        }
    } else {
        for (int digit = DigitValue(unit, base); digit >= 0; digit = DigitValue(unit, base)) {
            number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            ++digits;
            unit = field.Next();
        }
    }
    input.Back(unit);
    if (digits == 0) return false;
    *value = negative ? 0 - number : number;
    return true;
}

enum class FloatField { kRead, kNoMatch, kBrokenOff };
// Floating fields ("e E f g G"): skips white space; kNoMatch when the first
// unit cannot begin a number (it is given back), kBrokenOff when the number
// ends without digits in its mantissa or its exponent. What a broken-off
// field leaves consumed follows the Windows scanner: everything it read when
// `giveBackOnBreak` is false (nothing was assigned yet), all but the last unit
// it read when it is true.
template <class Reader>
FloatField ReadFloatField(ScanInput<Reader>& input, int32_t width, NxChar decimalPoint, bool giveBackOnBreak,
                          double* value);

}  // namespace nxio::crt
