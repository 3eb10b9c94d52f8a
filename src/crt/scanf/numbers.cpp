// The number fields of the scanner. Integers accumulate in 64 bits and wrap
// as the Windows scanner's do; floating numbers are collected as decimal
// digits and converted with correct rounding by an exact parser, with the C
// library's strtod behind it for any text that parser does not take.
#include <fast_float/fast_float.h>

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "crt/scanf/input.h"

namespace nxio::crt {

namespace {

bool IsDigit(int32_t unit) { return unit >= '0' && unit <= '9'; }

// A mantissa of at most 15 digits (below 2^53, so exactly a double) times or
// divided by a power of ten up to 10^22 (exact too) is the nearest double
// after one correctly rounded operation. It is made in the SSE2 unit, which
// rounds once to a double; the x87 unit would round twice. False when the
// processor has no SSE2 or the number is not of that kind.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value stays in the SSE2 unit from the mantissa to its store: a
// mantissa below 2^31 is converted there exactly (a larger one through the
// x87 unit, exactly too, below 2^53), and the sign is its bit.
__attribute__((target("sse2"))) void ScaleOnce(uint64_t mantissa, long exponent, bool negative, double* out) {
    __m128d value = mantissa <= 0x7FFFFFFF ? _mm_cvtsi32_sd(_mm_setzero_pd(), static_cast<int>(mantissa))
                                           : _mm_set_sd(static_cast<double>(static_cast<int64_t>(mantissa)));
    __m128d power = _mm_set_sd(kExactPowers[exponent < 0 ? -exponent : exponent]);
    value = exponent < 0 ? _mm_div_sd(value, power) : _mm_mul_sd(value, power);
    if (negative) value = _mm_xor_pd(value, _mm_set_sd(-0.0));
    _mm_store_sd(out, value);
}

// Asked once, at load (the processor's facts are read first, as a constructor
// may run before the run time has read them).
const bool haveSse2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}();

bool ShortDecimal(const char* digits, int count, long exponent, bool negative, double* value) {
    if (count > 15 || exponent < -22 || exponent > 22 || !haveSse2) return false;
    uint64_t mantissa = 0;
    for (int i = 0; i < count; ++i) mantissa = mantissa * 10 + static_cast<uint64_t>(digits[i] - '0');
    ScaleOnce(mantissa, exponent, negative, value);
    return true;
}

// The nearest double to the decimal text [first, last) ("-", digits, "e" and
// the exponent), false when the parser does not take all of it. This is the
// parser's exact path with integer arithmetic alone: its shortcut of one
// floating-point multiplication or division (for short mantissas and small
// exponents) is left out, because on 32-bit x86 the x87 unit rounds that
// product to extended precision first and then to a double, which is off in
// the last place for some inputs (923170834e20 among them).
bool ExactDecimal(const char* first, const char* last, double* value) {
    using Binary = fast_float::binary_format<double>;
    fast_float::parsed_number_string number = fast_float::parse_number_string(first, last, fast_float::parse_options{});
    if (!number.valid || number.lastmatch != last) return false;
    fast_float::adjusted_mantissa rounded = fast_float::compute_float<Binary>(number.exponent, number.mantissa);
    if (number.too_many_digits && rounded.power2 >= 0 &&
        rounded != fast_float::compute_float<Binary>(number.exponent, number.mantissa + 1)) {
        rounded = fast_float::compute_error<Binary>(number.exponent, number.mantissa);
    }
    if (rounded.power2 < 0) rounded = fast_float::digit_comp<double>(number, rounded);
    fast_float::to_float(number.negative, rounded, *value);
    return true;
}

// Decimal digits of a floating field. The first kMaxDigits significant digits
// are kept; a nonzero digit beyond them leaves a sticky 1 behind the last, which
// keeps the rounding of the conversion correct (no halfway case needs more
// than about 770 digits).
struct DecimalDigits {
    static constexpr int kMaxDigits = 800;
    char digits[kMaxDigits + 2];
    int count = 0;
    long exponent = 0;  // the value is digits x 10^exponent
    bool sticky = false;

    void AddInteger(int32_t unit) {
        if (count == 0 && unit == '0') return;
        if (count < kMaxDigits) digits[count++] = static_cast<char>(unit);
        else ++exponent, sticky |= unit != '0';
    }
    void AddFraction(int32_t unit) {
        if (count == 0 && unit == '0') {
            --exponent;
            return;
        }
        if (count < kMaxDigits) digits[count++] = static_cast<char>(unit), --exponent;
        else sticky |= unit != '0';
    }
    double Value(bool negative, long written) {
        if (count == 0) return negative ? -0.0 : 0.0;
        if (sticky) digits[count++] = '1', --exponent;
        digits[count] = 0;
        // The exponents stay far inside the range of long: the written one is
        // capped while it is read, the digit count is bounded by the input.
        long total = exponent + written;
        if (total > 100000) total = 100000;
        if (total < -100000) total = -100000;
        double value = 0;
        if (ShortDecimal(digits, count, total, negative, &value)) return value;
        // "-digits" "e" exponent, in the C locale's form: no decimal point,
        // so the locale plays no part.
        char text[kMaxDigits + 32];
        char* end = text;
        if (negative) *end++ = '-';
        std::memcpy(end, digits, static_cast<size_t>(count));
        end += count;
        *end++ = 'e';
        unsigned long magnitude = total < 0 ? static_cast<unsigned long>(-total) : static_cast<unsigned long>(total);
        if (total < 0) *end++ = '-';
        char reversed[8];
        int length = 0;
        do reversed[length++] = static_cast<char>('0' + magnitude % 10), magnitude /= 10;
        while (magnitude != 0);
        while (length > 0) *end++ = reversed[--length];
        if (ExactDecimal(text, end, &value)) return value;
        *end = 0;
        return std::strtod(text, nullptr);
    }
};

template <class Reader>
FloatField BreakOff(ScanInput<Reader>& input, bool giveBack) {
    if (giveBack) input.BackLast();  // a field that broke off has consumed at least one unit
    return FloatField::kBrokenOff;
}

}  // namespace

template <class Reader>
FloatField ReadFloatField(ScanInput<Reader>& input, int32_t width, NxChar decimalPoint, bool giveBackOnBreak,
                          double* value) {
    ScanField<Reader> field(input, width);
    int32_t unit = input.NextAfterSpace();
    if (unit != '+' && unit != '-' && unit != decimalPoint && !IsDigit(unit)) {
        input.Back(unit);
        return FloatField::kNoMatch;
    }
    field.Take();
    bool negative = false;
    if (unit == '+' || unit == '-') {
        negative = unit == '-';
        unit = field.Next();
    }
    DecimalDigits mantissa;
    bool anyDigit = false;
    for (; IsDigit(unit); unit = field.Next()) mantissa.AddInteger(unit), anyDigit = true;
    if (unit == decimalPoint) {
        for (unit = field.Next(); IsDigit(unit); unit = field.Next()) mantissa.AddFraction(unit), anyDigit = true;
    }
    if (!anyDigit) return BreakOff(input, giveBackOnBreak);
    long written = 0;
    // The Windows scanner takes "d" and "D" as exponent marks too: "1d5" is 1e5.
    if (unit == 'e' || unit == 'E' || unit == 'd' || unit == 'D') {
        unit = field.Next();
        bool negativeExponent = false;
        if (unit == '+' || unit == '-') {
            negativeExponent = unit == '-';
            unit = field.Next();
        }
        if (!IsDigit(unit)) return BreakOff(input, giveBackOnBreak);
        for (; IsDigit(unit); unit = field.Next()) {
            if (written < 1000000) written = written * 10 + (unit - '0');
        }
        if (negativeExponent) written = -written;
    }
    input.Back(unit);
    *value = mantissa.Value(negative, written);
    return FloatField::kRead;
}

template FloatField ReadFloatField(ScanInput<TextReader>&, int32_t, NxChar, bool, double*);
template FloatField ReadFloatField(ScanInput<StreamReader>&, int32_t, NxChar, bool, double*);

}  // namespace nxio::crt
