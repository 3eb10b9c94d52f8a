// Turning a conversion's record and its value into characters: integers, the pointer,
// characters and strings, each with the padding rules of its formatter.
#include <cstdint>

#include <cwchar>

#include "crt/printf/printf.h"

namespace nxio::crt {

namespace {

constexpr NxChar kLowerDigits[] = NX_TEXT("0123456789abcdef");
constexpr NxChar kUpperDigits[] = NX_TEXT("0123456789ABCDEF");
constexpr NxChar kNullText[] = NX_TEXT("(null)");

bool Has(const FormatSpec& spec, FormatFlag flag) { return (spec.flags & flag) != 0; }

// The digits of a magnitude; 22 octal digits hold 64 bits.
struct Digits {
    NxChar text[24];
    int32_t length = 0;

    Digits(uint64_t magnitude, unsigned base, bool upper) {
        const NxChar* set = upper ? kUpperDigits : kLowerDigits;
        NxChar reversed[24];
        // Most values fit 32 bits, where a 32-bit machine divides by a
        // constant without a call; the 64-bit division is the general case.
        if (magnitude <= UINT32_MAX && base == 10) {
            uint32_t rest = static_cast<uint32_t>(magnitude);
            do {
                reversed[length++] = set[rest % 10];
                rest /= 10;
            } while (rest != 0);
        } else if (base == 16 || base == 8) {
            const unsigned shift = base == 16 ? 4 : 3;
            do {
                reversed[length++] = set[magnitude & (base - 1)];
                magnitude >>= shift;
            } while (magnitude != 0);
        } else {
            do {
                reversed[length++] = set[magnitude % base];
                magnitude /= base;
            } while (magnitude != 0);
        }
        for (int32_t i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
    }
};

int32_t Excess(int32_t width, int32_t length) { return width > length ? width - length : 0; }

// ---- text: strings, characters, the stream formatter's pointer ---------------

// A run of text to be padded: wide units or single bytes, widened on output.
struct Text {
    const NxChar* wide = nullptr;
    const unsigned char* narrow = nullptr;
    int32_t length = 0;
};

// Measures a NUL-terminated text, stopping at `limit` characters (-1: none).
Text MeasureWide(const NxChar* text, int32_t limit) {
    Text result;
    result.wide = text;
    while ((limit < 0 || result.length < limit) && text[result.length] != 0) ++result.length;
    return result;
}
Text MeasureNarrow(const unsigned char* text, int32_t limit) {
    Text result;
    result.narrow = text;
    while ((limit < 0 || result.length < limit) && text[result.length] != 0) ++result.length;
    return result;
}

void PutText(FormatRules rules, const FormatSpec& spec, const Text& text, bool zeroPadAllowed, FormatSink& sink) {
    int32_t padding = Excess(spec.width, text.length);
    bool left = Has(spec, kLeftAlign);
    if (!left) sink.Repeat(zeroPadAllowed && Has(spec, kZeroPad) ? u'0' : u' ', padding);
    if (text.wide != nullptr) {
        sink.Put(text.wide, text.length);
    } else {
        for (int32_t i = 0; i < text.length && !sink.failed(); ++i) sink.Put(WidenByte(rules, text.narrow[i]));
    }
    if (left) sink.Repeat(u' ', padding);
}

// The precision that limits a string: the message formatter takes ".0" as no
// limit at all, the stream formatter as an empty string.
int32_t StringLimit(FormatRules rules, const FormatSpec& spec) {
    if (rules == FormatRules::kMessage && spec.precision == 0) return -1;
    return spec.precision;
}

void ConvertString(FormatRules rules, const FormatSpec& spec, const FormatValue& value, FormatSink& sink) {
    // "s" is wide unless "h"; "S" is single-byte unless "l".
    bool narrow = spec.letter == u's' ? spec.shortSize : !spec.longSize;
    const NxChar* text = value.text != nullptr ? value.text : kNullText;
    int32_t limit = StringLimit(rules, spec);
    // A single-byte string is the wide text's memory read byte by byte, as the
    // Windows formatters read it; it ends at the first zero byte, at the
    // latest in the wide NUL.
    Text measured = narrow && value.text != nullptr
                        ? MeasureNarrow(reinterpret_cast<const unsigned char*>(text), limit)
                        : MeasureWide(text, limit);
    PutText(rules, spec, measured, rules == FormatRules::kStream, sink);
}

void ConvertCharacter(FormatRules rules, const FormatSpec& spec, const FormatValue& value, FormatSink& sink) {
    // "C" is single-byte unless "l"; "c" is wide unless "h".
    bool wide = spec.letter == u'C' ? spec.longSize : !spec.shortSize;
    NxChar c = wide ? static_cast<NxChar>(value.integer & 0xFFFF)
                    : WidenByte(rules, static_cast<unsigned char>(value.integer & 0xFF));
    Text text;
    text.wide = &c;
    text.length = 1;
    // The stream formatter treats the character as a one-character string, so
    // a precision of 0 prints nothing; the message formatter ignores it.
    if (rules == FormatRules::kStream && spec.precision == 0) text.length = 0;
    PutText(rules, spec, text, rules == FormatRules::kStream, sink);
}

// fwprintf prints "p" as a text of 8 upper-case digits ("0X" before them with
// "#", as for "X" only when the value is not 0), which the precision cuts and
// the width pads with spaces.
void ConvertStreamPointer(const FormatSpec& spec, const FormatValue& value, FormatSink& sink) {
    NxChar text[10];
    int32_t length = 0;
    uint32_t bits = static_cast<uint32_t>(value.integer);
    if (Has(spec, kAlternate) && bits != 0) text[length++] = u'0', text[length++] = u'X';
    for (int shift = 28; shift >= 0; shift -= 4) text[length++] = kUpperDigits[(bits >> shift) & 0xF];
    Text measured;
    measured.wide = text;
    measured.length = spec.precision >= 0 && spec.precision < length ? spec.precision : length;
    PutText(FormatRules::kStream, spec, measured, false, sink);
}

// ---- integers -------------------------------------------------------------------

struct Number {
    uint64_t magnitude = 0;
    bool negative = false;
};

Number ReadNumber(FormatRules rules, const FormatSpec& spec, uint64_t integer) {
    const bool isSigned = kLetters.Of(spec.letter).isSigned;
    Number number;
    if (spec.size64) {
        number.negative = isSigned && static_cast<int64_t>(integer) < 0;
        number.magnitude = number.negative ? 0 - integer : integer;
        return number;
    }
    // Only the stream formatter narrows to 16 bits for "h".
    bool bits16 = rules == FormatRules::kStream && spec.shortSize;
    int64_t value;
    if (bits16) value = isSigned ? int64_t{static_cast<int16_t>(integer)} : int64_t{static_cast<uint16_t>(integer)};
    else value = isSigned ? int64_t{static_cast<int32_t>(integer)} : int64_t{static_cast<uint32_t>(integer)};
    number.negative = value < 0;
    number.magnitude = number.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return number;
}

unsigned BaseOf(NxChar letter) { return kLetters.Of(letter).base; }

// wsprintfW: the precision counts the sign; "0" pads up to the width even with
// a precision; a "0x" prefix stands outside the width; "p" is 8 zero-padded
// upper-case digits whatever width was given. "#" has no effect on decimal
// letters.
void ConvertMessageInteger(FormatSpec spec, const FormatValue& value, FormatSink& sink) {
    if (spec.letter == u'p') {
        spec.width = 8;
        spec.flags |= kZeroPad;
    }
    Number number = ReadNumber(FormatRules::kMessage, spec, value.integer);
    bool upper = spec.letter != u'x';
    Digits digits(number.magnitude, BaseOf(spec.letter), upper);
    bool prefix = Has(spec, kAlternate) && BaseOf(spec.letter) == 16;
    int32_t body = (number.negative ? 1 : 0) + digits.length;
    int32_t precisionZeros = Excess(spec.precision, body);
    int32_t padding = Excess(spec.width, body + precisionZeros);
    bool left = Has(spec, kLeftAlign);
    bool zeroPad = !left && Has(spec, kZeroPad);
    if (!left && !zeroPad) sink.Repeat(u' ', padding);
    if (prefix) sink.Put(u'0'), sink.Put(upper ? u'X' : u'x');
    if (number.negative) sink.Put(u'-');
    if (zeroPad) sink.Repeat(u'0', padding);
    sink.Repeat(u'0', precisionZeros);
    sink.Put(digits.text, digits.length);
    if (left) sink.Repeat(u' ', padding);
}

// fwprintf: C rules with the run time's own details: "0" pads up to the width
// even with a precision, "#" with octal adds a leading zero only to digits
// that have none ("%#.0o" of 0 prints nothing).
void ConvertStreamInteger(const FormatSpec& spec, const FormatValue& value, FormatSink& sink) {
    Number number = ReadNumber(FormatRules::kStream, spec, value.integer);
    const bool isSigned = kLetters.Of(spec.letter).isSigned;
    NxChar sign = 0;
    if (number.negative) sign = u'-';
    else if (isSigned && Has(spec, kPlusSign)) sign = u'+';
    else if (isSigned && Has(spec, kSpaceSign)) sign = u' ';

    Digits digits(number.magnitude, BaseOf(spec.letter), spec.letter == u'X');
    if (spec.precision == 0 && number.magnitude == 0) digits.length = 0;
    int32_t precisionZeros = Excess(spec.precision < 0 ? 1 : spec.precision, digits.length);
    const NxChar* prefix = nullptr;
    if (Has(spec, kAlternate) && number.magnitude != 0) {
        if (spec.letter == u'x') prefix = NX_TEXT("0x");
        if (spec.letter == u'X') prefix = NX_TEXT("0X");
    }
    if (Has(spec, kAlternate) && BaseOf(spec.letter) == 8 && precisionZeros == 0 && digits.length > 0 &&
        digits.text[0] != u'0') {
        precisionZeros = 1;
    }
    int32_t total = (sign != 0 ? 1 : 0) + (prefix != nullptr ? 2 : 0) + precisionZeros + digits.length;
    int32_t padding = Excess(spec.width, total);
    bool left = Has(spec, kLeftAlign);
    bool zeroPad = !left && Has(spec, kZeroPad);
    if (!left && !zeroPad) sink.Repeat(u' ', padding);
    if (sign != 0) sink.Put(sign);
    if (prefix != nullptr) sink.Put(prefix, 2);
    if (zeroPad) sink.Repeat(u'0', padding);
    sink.Repeat(u'0', precisionZeros);
    sink.Put(digits.text, digits.length);
    if (left) sink.Repeat(u' ', padding);
}

// A letter the rules do not know. wsprintfW prints the text from that
// character on as it stands, after (when not left-aligned) as many spaces as
// the width exceeds the precision (where the parser says so); fwprintf
// prints the text alone.
void ConvertUnknown(const FormatSpec& spec, FormatSink& sink) {
    if (spec.literalPadded) sink.Repeat(u' ', Excess(spec.width, spec.precision < 0 ? 0 : spec.precision));
    if (spec.literal == nullptr) return;
    const NxChar* end = spec.letterAt[0] == 0 ? spec.letterAt : spec.letterAt + 1;
    if (spec.literalToNul) {
        while (*end != 0) ++end;
    }
    sink.Put(spec.literal, static_cast<int32_t>(end - spec.literal));
}

// Windows-1252 in its range 0x80..0x9F; the bytes it leaves undefined keep
// their values, as the Windows conversion keeps them.
constexpr uint16_t kCodePage1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

NxChar WidenByte(FormatRules rules, unsigned char byte) {
    if (byte < 0x80) return static_cast<NxChar>(byte);
    if (rules == FormatRules::kMessage) {
        return static_cast<NxChar>(byte <= 0x9F ? kCodePage1252High[byte - 0x80] : byte);
    }
    // The stream rules: the byte as a character of the current locale, or
    // of its own value where the locale has no character of one byte for it.
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    std::mbstate_t state{};
    const size_t length = std::mbrtowc(&wide, &narrow, 1, &state);
    if (length != 1 || static_cast<unsigned long>(wide) > 0xFFFF) return static_cast<NxChar>(byte);
    return static_cast<NxChar>(wide);
}

void ConvertSpec(FormatRules rules, const FormatSpec& spec, const FormatValue& value, FormatSink& sink) {
    if (spec.letter == 0) {
        ConvertUnknown(spec, sink);
        return;
    }
    const bool message = rules == FormatRules::kMessage;
    switch (kLetters.Of(spec.letter).kind) {
        case LetterClass::kInteger:
            if (message) ConvertMessageInteger(spec, value, sink);
            else ConvertStreamInteger(spec, value, sink);
            break;
        case LetterClass::kPointer:
            if (message) ConvertMessageInteger(spec, value, sink);
            else ConvertStreamPointer(spec, value, sink);
            break;
        case LetterClass::kCharacter:
            ConvertCharacter(rules, spec, value, sink);
            break;
        default:  // "s", "S": the letters the formatters know are these
            ConvertString(rules, spec, value, sink);
            break;
    }
}

int FormatToBuffer(FormatRules rules, NxChar* buffer, int capacity, const FormatSpec& spec, const FormatValue& value) {
    if (buffer == nullptr || capacity <= 0) return -1;
    FormatSink sink(buffer, capacity);
    ConvertSpec(rules, spec, value, sink);
    if (!sink.Finish()) {
        buffer[0] = 0;
        return -1;
    }
    return static_cast<int>(sink.count());
}

int FormatToBuffer(FormatRules rules, NxChar* buffer, int capacity, const NxChar* spec, const FormatValue& value) {
    FormatSpec parsed = ParseFormatSpec(rules, spec);
    parsed.literalToNul = true;
    return FormatToBuffer(rules, buffer, capacity, parsed, value);
}

}  // namespace nxio::crt
