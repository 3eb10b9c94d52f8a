// Cases of the own formatter: one conversion spec, one value and the text that
// the Windows formatter of each rule set produces for it. The Linux tests run
// them against the own formatter (src/crt/printf); the Windows build runs the same table
// against the real functions, so every expected text here was taken from
// them:
//   kMessageRules  wsprintfW(buffer, spec, value)
//   kStreamRules   fwprintf(stream, spec, value) of the run time, on a stream
//                  opened in binary mode (the text read back as UTF-16LE).
// An integer value is passed as two 32-bit words, low word first (a spec
// without "I64" uses the low one); a text value as the address of its wide
// text. expectedCount is the function's result; -1 stands for the length of
// `expected` (it differs only where the text holds a NUL character).
//
// The message cases with bytes of 0x80..0x9F ("C", "hs") assume the ANSI code
// page 1252. Left out on purpose: "#" with "d", "i" or "u" in the message
// rules, for which the formatter under Wine appends two NUL characters and
// counts them; the own formatter ignores "#" there.
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxconformance {

enum class FormatRuleSet { kMessageRules, kStreamRules };
enum class FormatValueKind { kInteger, kText };

struct FormatCase {
    FormatRuleSet rules;
    const NxChar* spec;
    FormatValueKind kind;
    uint64_t integer;
    const NxChar* text;
    const NxChar* expected;
    int32_t expectedCount;
};

#define NXC_M_INT(spec, value, expected) \
    {FormatRuleSet::kMessageRules, NX_TEXT(spec), FormatValueKind::kInteger, static_cast<uint64_t>(value), nullptr, NX_TEXT(expected), -1}
#define NXC_M_TEXT(spec, text, expected) \
    {FormatRuleSet::kMessageRules, NX_TEXT(spec), FormatValueKind::kText, 0, NX_TEXT(text), NX_TEXT(expected), -1}
#define NXC_S_INT(spec, value, expected) \
    {FormatRuleSet::kStreamRules, NX_TEXT(spec), FormatValueKind::kInteger, static_cast<uint64_t>(value), nullptr, NX_TEXT(expected), -1}
#define NXC_S_TEXT(spec, text, expected) \
    {FormatRuleSet::kStreamRules, NX_TEXT(spec), FormatValueKind::kText, 0, NX_TEXT(text), NX_TEXT(expected), -1}

static const FormatCase kFormatCases[] = {
    // ---- message rules (wsprintfW) ----------------------------------------
    // integers: 32 bits unless "I64"; "h" changes nothing
    NXC_M_INT("%d", 42, "42"),
    NXC_M_INT("%d", -42, "-42"),
    NXC_M_INT("%d", 4294967301LL, "5"),
    NXC_M_INT("%i", -7, "-7"),
    NXC_M_INT("%d", -2147483648LL, "-2147483648"),
    NXC_M_INT("%u", -1, "4294967295"),
    NXC_M_INT("%x", 255, "ff"),
    NXC_M_INT("%X", 255, "FF"),
    NXC_M_INT("%hd", 70000, "70000"),
    NXC_M_INT("%hd", 32768, "32768"),
    NXC_M_INT("%hu", -1, "4294967295"),
    NXC_M_INT("%hx", -1, "ffffffff"),
    NXC_M_INT("%ld", -5, "-5"),
    NXC_M_INT("%lx", -1, "ffffffff"),
    NXC_M_INT("%I64d", -5, "-5"),
    NXC_M_INT("%I64d", 9223372036854775807LL, "9223372036854775807"),
    NXC_M_INT("%I64d", INT64_MIN, "-9223372036854775808"),
    NXC_M_INT("%I64u", -1, "18446744073709551615"),
    NXC_M_INT("%I64x", -1, "ffffffffffffffff"),
    NXC_M_INT("%I64X", 0x123456789ABCDEF0LL, "123456789ABCDEF0"),
    // width, precision (which counts the sign), zero padding
    NXC_M_INT("%5d", 42, "   42"),
    NXC_M_INT("%-5d", 42, "42   "),
    NXC_M_INT("%05d", 42, "00042"),
    NXC_M_INT("%05d", -42, "-0042"),
    NXC_M_INT("%-05d", 42, "42   "),
    NXC_M_INT("%.3d", 7, "007"),
    NXC_M_INT("%.3d", -7, "-07"),
    NXC_M_INT("%.5d", -7, "-0007"),
    NXC_M_INT("%5.3d", 7, "  007"),
    NXC_M_INT("%5.3d", -7, "  -07"),
    NXC_M_INT("%05.3d", 7, "00007"),
    NXC_M_INT("%05.3d", -7, "-0007"),
    NXC_M_INT("%-05.3d", -7, "-07  "),
    NXC_M_INT("%-0.3d", 7, "007"),
    NXC_M_INT("%.3d", 12345, "12345"),
    NXC_M_INT("%.0d", 0, "0"),
    NXC_M_INT("%.0x", 0, "0"),
    NXC_M_INT("%5.0d", 0, "    0"),
    NXC_M_INT("%05.0d", 0, "00000"),
    // "#": a prefix outside the width, also for 0
    NXC_M_INT("%#x", 255, "0xff"),
    NXC_M_INT("%#X", 255, "0XFF"),
    NXC_M_INT("%#x", 0, "0x0"),
    NXC_M_INT("%#.0x", 0, "0x0"),
    NXC_M_INT("%#x", 4294967296LL, "0x0"),
    NXC_M_INT("%#I64x", 4294967296LL, "0x100000000"),
    NXC_M_INT("%#I64x", 255, "0xff"),
    NXC_M_INT("%#5x", 10, "    0xa"),
    NXC_M_INT("%#05x", 10, "0x0000a"),
    NXC_M_INT("%-#5x", 10, "0xa    "),
    NXC_M_INT("%.3x", 10, "00a"),
    NXC_M_INT("%#.3x", 10, "0x00a"),
    // no "+", " " or "o": an unknown letter is printed with the rest of the
    // spec, after the width less the precision in spaces
    NXC_M_INT("%+d", 5, "+d"),
    NXC_M_INT("% d", 5, " d"),
    NXC_M_INT("%+5d", 5, "+5d"),
    NXC_M_INT("%+C", 65, "+C"),
    NXC_M_TEXT("%+s", "abc", "+s"),
    NXC_M_INT("%#-6x", 10, "-6x"),
    NXC_M_INT("%o", 8, "o"),
    NXC_M_INT("%#o", 8, "o"),
    NXC_M_INT("%5o", 8, "     o"),
    NXC_M_INT("%05o", 8, "     o"),
    NXC_M_INT("%-5o", 8, "o"),
    NXC_M_INT("%.2o", 8, "o"),
    NXC_M_INT("%5.2o", 8, "   o"),
    NXC_M_INT("%lI64d", -5, "I64d"),
    NXC_M_INT("%hI64d", -5, "I64d"),
    NXC_M_INT("%5lI64d", -5, "     I64d"),
    NXC_M_INT("%-5lI64d", -5, "I64d"),
    NXC_M_INT("%5.3lI64d", -5, "  I64d"),
    NXC_M_TEXT("%lI64s", "abc", "I64s"),
    // "C": a single-byte character in code page 1252, "lC" a wide one;
    // precision and "0" have no effect
    NXC_M_INT("%C", 65, "A"),
    NXC_M_INT("%C", 321, "A"),
    NXC_M_INT("%hC", 321, "A"),
    NXC_M_INT("%lC", 321, "\u0141"),
    NXC_M_INT("%C", 233, "\u00E9"),
    NXC_M_INT("%C", 128, "\u20AC"),
    NXC_M_INT("%C", 159, "\u0178"),
    NXC_M_INT("%C", 255, "\u00FF"),
    NXC_M_INT("%lC", 128, "\u0080"),
    NXC_M_INT("%5C", 65, "    A"),
    NXC_M_INT("%-5C", 65, "A    "),
    NXC_M_INT("%05C", 65, "    A"),
    NXC_M_INT("%.0C", 65, "A"),
    NXC_M_INT("%#C", 65, "A"),
    {FormatRuleSet::kMessageRules, NX_TEXT("%C"), FormatValueKind::kInteger, 0, nullptr, NX_TEXT("\0"), 1},
    // "p": 8 upper-case digits, zero-padded, whatever the width
    NXC_M_INT("%p", 0x1234567A, "1234567A"),
    NXC_M_INT("%p", 0xFFFFFFFFu, "FFFFFFFF"),
    NXC_M_INT("%12p", 0x1234567A, "1234567A"),
    NXC_M_INT("%3p", 171, "000000AB"),
    NXC_M_INT("%05p", 10, "0000000A"),
    NXC_M_INT("%-p", 10, "A       "),
    NXC_M_INT("%#p", 0x1234567A, "0X1234567A"),
    NXC_M_INT("%-#p", 10, "0XA       "),
    NXC_M_INT("%#012p", 10, "0X0000000A"),
    NXC_M_INT("%.4p", 0x1234567A, "1234567A"),
    NXC_M_INT("%.3p", 10, "0000000A"),
    NXC_M_INT("%.10p", 10, "000000000A"),
    // "s": a wide string, "hs" the text's bytes; ".0" is no limit; no zero padding
    NXC_M_TEXT("%s", "abc", "abc"),
    NXC_M_TEXT("%s", "", ""),
    NXC_M_TEXT("%5s", "", "     "),
    NXC_M_TEXT("%10s", "abc", "       abc"),
    NXC_M_TEXT("%-10s", "abc", "abc       "),
    NXC_M_TEXT("%010s", "abc", "       abc"),
    NXC_M_TEXT("%.2s", "abc", "ab"),
    NXC_M_TEXT("%10.2s", "abc", "        ab"),
    NXC_M_TEXT("%.0s", "abc", "abc"),
    NXC_M_TEXT("%5.0s", "abc", "  abc"),
    NXC_M_TEXT("%ls", "abc", "abc"),
    NXC_M_TEXT("%I64s", "abc", "abc"),
    NXC_M_TEXT("%5I64s", "abc", "  abc"),
    NXC_M_TEXT("%s", "a\u00E9b", "a\u00E9b"),
    NXC_M_TEXT("%hs", "abc", "a"),
    NXC_M_TEXT("%hs", "\u4E2Dx", "-Nx"),
    NXC_M_TEXT("%.1hs", "\u4E2Dx", "-"),
    NXC_M_TEXT("%5hs", "\u4E2Dx", "  -Nx"),
    NXC_M_TEXT("%hs", "\u80E9", "\u00E9\u20AC"),
    NXC_M_TEXT("%hs", "\u9F81", "\u0081\u0178"),

    // ---- stream rules (fwprintf) --------------------------------------------
    // integers: "h" is 16 bits, "I64" 64 bits, also after "l" or "h"
    NXC_S_INT("%d", 42, "42"),
    NXC_S_INT("%d", -42, "-42"),
    NXC_S_INT("%d", 4294967301LL, "5"),
    NXC_S_INT("%u", -1, "4294967295"),
    NXC_S_INT("%hd", 70000, "4464"),
    NXC_S_INT("%hd", 32768, "-32768"),
    NXC_S_INT("%hu", -1, "65535"),
    NXC_S_INT("%hx", -1, "ffff"),
    NXC_S_INT("%hX", 65537, "1"),
    NXC_S_INT("%I64d", INT64_MIN, "-9223372036854775808"),
    NXC_S_INT("%I64u", -1, "18446744073709551615"),
    NXC_S_INT("%lI64d", -5, "-5"),
    NXC_S_INT("%hI64d", -5, "-5"),
    NXC_S_INT("%lI64x", -1, "ffffffffffffffff"),
    NXC_S_INT("%I64o", -1, "1777777777777777777777"),
    // signs, precision, zero padding (also with a precision)
    NXC_S_INT("%+d", 5, "+5"),
    NXC_S_INT("% d", 5, " 5"),
    NXC_S_INT("%+5d", 5, "   +5"),
    NXC_S_INT("% 5d", -5, "   -5"),
    NXC_S_INT("%+05d", -5, "-0005"),
    NXC_S_INT("% 05d", 5, " 0005"),
    NXC_S_INT("%+u", 5, "5"),
    NXC_S_INT("% u", 5, "5"),
    NXC_S_INT("%+x", 10, "a"),
    NXC_S_INT("%05d", -42, "-0042"),
    NXC_S_INT("%.3d", -7, "-007"),
    NXC_S_INT("%5.3d", -7, " -007"),
    NXC_S_INT("%-05.3d", -7, "-007 "),
    NXC_S_INT("%05.3d", 7, "00007"),
    NXC_S_INT("%.0d", 0, ""),
    NXC_S_INT("%.0x", 0, ""),
    NXC_S_INT("%5.0d", 0, "     "),
    NXC_S_INT("%05.0d", 0, "00000"),
    NXC_S_INT("%+.0d", 0, "+"),
    NXC_S_INT("% .0d", 0, " "),
    // "#": "0x" only before digits that are not 0, inside the width; octal
    NXC_S_INT("%#x", 0, "0"),
    NXC_S_INT("%#.0x", 0, ""),
    NXC_S_INT("%#x", 4294967296LL, "0"),
    NXC_S_INT("%#5x", 10, "  0xa"),
    NXC_S_INT("%#05x", 10, "0x00a"),
    NXC_S_INT("%#-6x", 10, "0xa   "),
    NXC_S_INT("%#hx", 255, "0xff"),
    NXC_S_INT("%#I64X", -1, "0XFFFFFFFFFFFFFFFF"),
    NXC_S_INT("%#d", 5, "5"),
    NXC_S_INT("%#5d", 5, "    5"),
    NXC_S_INT("%#.3d", 5, "005"),
    NXC_S_INT("%o", 8, "10"),
    NXC_S_INT("%+o", 8, "10"),
    NXC_S_INT("%#o", 8, "010"),
    NXC_S_INT("%#o", 0, "0"),
    NXC_S_INT("%.0o", 0, ""),
    NXC_S_INT("%#.0o", 0, ""),
    NXC_S_INT("%#.5o", 8, "00010"),
    NXC_S_INT("%#5o", 8, "  010"),
    NXC_S_INT("%-#5o", 8, "010  "),
    // "C": a one-character string: precision 0 prints nothing, "0" pads
    NXC_S_INT("%C", 65, "A"),
    NXC_S_INT("%C", 321, "A"),
    NXC_S_INT("%hC", 321, "A"),
    NXC_S_INT("%lC", 321, "\u0141"),
    NXC_S_INT("%I64C", 321, "A"),
    NXC_S_INT("%hI64C", 321, "A"),
    NXC_S_INT("%lI64C", 321, "\u0141"),
    NXC_S_INT("%C", 233, "\u00E9"),
    NXC_S_INT("%C", 128, "\u0080"),
    NXC_S_INT("%5C", 65, "    A"),
    NXC_S_INT("%05C", 65, "0000A"),
    NXC_S_INT("%-05C", 65, "A    "),
    NXC_S_INT("%.0C", 65, ""),
    NXC_S_INT("%.5C", 65, "A"),
    NXC_S_INT("%+C", 65, "A"),
    {FormatRuleSet::kStreamRules, NX_TEXT("%C"), FormatValueKind::kInteger, 0, nullptr, NX_TEXT("\0"), 1},
    // "p": a text of 8 upper-case digits that width and precision treat as a string
    NXC_S_INT("%p", 0x1234567A, "1234567A"),
    NXC_S_INT("%3p", 171, "000000AB"),
    NXC_S_INT("%12p", 0x1234567A, "    1234567A"),
    NXC_S_INT("%-12p", 0x1234567A, "1234567A    "),
    NXC_S_INT("%012p", 10, "    0000000A"),
    NXC_S_INT("%-012p", 10, "0000000A    "),
    NXC_S_INT("%+p", 10, "0000000A"),
    NXC_S_INT("%#p", 0x1234567A, "0X1234567A"),
    NXC_S_INT("%-#12p", 10, "0X0000000A  "),
    NXC_S_INT("%#012p", 10, "  0X0000000A"),
    NXC_S_INT("%.4p", 0x1234567A, "1234"),
    NXC_S_INT("%10.4p", 0x1234567A, "      1234"),
    // "s": a wide string ("hs" the text's bytes); ".0" is empty; "0" pads
    NXC_S_TEXT("%s", "abc", "abc"),
    NXC_S_TEXT("%10s", "abc", "       abc"),
    NXC_S_TEXT("%-10s", "abc", "abc       "),
    NXC_S_TEXT("%010s", "abc", "0000000abc"),
    NXC_S_TEXT("%#10s", "abc", "       abc"),
    NXC_S_TEXT("%+s", "abc", "abc"),
    NXC_S_TEXT("% s", "abc", "abc"),
    NXC_S_TEXT("%.2s", "abc", "ab"),
    NXC_S_TEXT("%.0s", "abc", ""),
    NXC_S_TEXT("%5.0s", "abc", "     "),
    NXC_S_TEXT("%ls", "abc", "abc"),
    NXC_S_TEXT("%I64s", "abc", "abc"),
    NXC_S_TEXT("%lI64s", "abc", "abc"),
    NXC_S_TEXT("%hI64s", "abc", "a"),
    NXC_S_TEXT("%s", "\u4E2Dx", "\u4E2Dx"),
    NXC_S_TEXT("%hs", "abc", "a"),
    NXC_S_TEXT("%hs", "\u80E9", "\u00E9\u0080"),
    NXC_S_TEXT("%5.2hs", "\u4E2Dx", "   -N"),
    NXC_S_TEXT("%-5hs", "\u4E2Dx", "-Nx  "),
    NXC_S_TEXT("%05hs", "\u4E2Dx", "00-Nx"),
    // line ends and characters beyond ASCII, which a text-mode stream
    // converts ("\n" to "\r\n", the rest to the locale's encoding)
    NXC_S_TEXT("%s", "a\nb\n", "a\nb\n"),
    NXC_S_TEXT("%-6s", "\u00E9\n\u00FC", "\u00E9\n\u00FC   "),
    NXC_S_TEXT("%5s", "\n", "    \n"),
    NXC_S_TEXT("%s", "x\u00FF\ny\u0100", "x\u00FF\ny\u0100"),
    NXC_S_INT("%lC", 10, "\n"),
    NXC_S_INT("%3lC", 0xE9, "  \u00E9"),
    NXC_S_INT("%-3C", 10, "\n  "),
    NXC_S_TEXT("%s", "\u20AC\n", "\u20AC\n"),
    NXC_S_INT("%lC", 0x20AC, "\u20AC"),
};

#undef NXC_M_INT
#undef NXC_M_TEXT
#undef NXC_S_INT
#undef NXC_S_TEXT

}  // namespace nxconformance
