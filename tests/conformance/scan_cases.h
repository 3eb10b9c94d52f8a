// Cases of the wide scanner, each with what the Windows run time's swscanf and
// fwscanf produce: the result, the characters consumed and what was stored
// through each target, with its width. The module's own scanner runs them on
// Linux (tests/crt_scanf_test.cpp); the Windows build runs the same table
// against the real functions.
//
// A run passes kScanTargets targets, each a buffer filled with kScanFill;
// every byte behind what a target expects must still hold kScanFill.
// `consumed` is where a stream is left, in characters (UTF-16 units of a
// binary stream; bytes of a text-mode stream in the "C" locale, where every
// unit of these sources up to 0xFF is one byte).
#pragma once

#include <cstdint>

#include "nxio/abi.h"

namespace nxconformance {

constexpr int kScanTargets = 3;
constexpr unsigned char kScanFill = 0xA5;
constexpr int kScanTargetBytes = 256;

enum class Stored : uint8_t {
    kUntouched,
    kInt16,       // the low 2 bytes of `bits`
    kInt32,       // the low 4 bytes
    kInt64,       // all 8
    kFloat,       // `bits` is the pattern of a 4-byte float
    kDouble,      // `bits` is the pattern of an 8-byte double
    kWideText,    // the units of `text`, then a NUL unit
    kWideChars,   // the units of `text`, no NUL
    kNarrowText,  // the low byte of each unit of `text`, then a NUL byte
    kNarrowChars, // the low byte of each unit of `text`, no NUL
};

struct ScanTarget {
    Stored kind;
    uint64_t bits;
    const NxChar* text;
};

struct ScanCase {
    const NxChar* format;
    const NxChar* source;
    int result;
    int consumed;
    ScanTarget targets[kScanTargets];
    // The width stored follows the module's table of widths, which the
    // Windows run time keeps and Wine's does not (Wine stores a float for
    // "%hf" and 16 bits for "%hp"); under Wine compare the result only.
    bool tableWidth;
};

constexpr ScanTarget I16(uint64_t v) { return {Stored::kInt16, v, nullptr}; }
constexpr ScanTarget I32(uint64_t v) { return {Stored::kInt32, v, nullptr}; }
constexpr ScanTarget I64(uint64_t v) { return {Stored::kInt64, v, nullptr}; }
constexpr ScanTarget F32(uint64_t bits) { return {Stored::kFloat, bits, nullptr}; }
constexpr ScanTarget F64(uint64_t bits) { return {Stored::kDouble, bits, nullptr}; }
constexpr ScanTarget WideText(const NxChar* t) { return {Stored::kWideText, 0, t}; }
constexpr ScanTarget WideChars(const NxChar* t) { return {Stored::kWideChars, 0, t}; }
constexpr ScanTarget NarrowText(const NxChar* t) { return {Stored::kNarrowText, 0, t}; }
constexpr ScanTarget NarrowChars(const NxChar* t) { return {Stored::kNarrowChars, 0, t}; }
constexpr ScanTarget kNothing{Stored::kUntouched, 0, nullptr};

#define NXC_T(s) NX_TEXT(s)

constexpr ScanCase kScanCases[] = {
    // ---- integers: widths by prefix, wrapping, signs, prefixes, bases ----
    {NXC_T("%d"), NXC_T("-5"), 1, 2, {I32(0xFFFFFFFB)}, false},
    {NXC_T("%hd"), NXC_T("-5"), 1, 2, {I16(0xFFFB)}, false},
    {NXC_T("%ld"), NXC_T("-5"), 1, 2, {I32(0xFFFFFFFB)}, false},
    {NXC_T("%Ld"), NXC_T("-5"), 1, 2, {I32(0xFFFFFFFB)}, false},
    {NXC_T("%I32d"), NXC_T("-5"), 1, 2, {I32(0xFFFFFFFB)}, false},
    {NXC_T("%I64d"), NXC_T("-5"), 1, 2, {I64(0xFFFFFFFFFFFFFFFB)}, false},
    {NXC_T("%lld"), NXC_T("-5"), 1, 2, {I64(0xFFFFFFFFFFFFFFFB)}, false},
    {NXC_T("%d"), NXC_T("4294967301"), 1, 10, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("99999999999"), 1, 11, {I32(0x4876E7FF)}, false},
    {NXC_T("%d"), NXC_T("2147483648"), 1, 10, {I32(0x80000000)}, false},
    {NXC_T("%I64d"), NXC_T("99999999999999999999"), 1, 20, {I64(0x6BC75E2D630FFFFF)}, false},
    {NXC_T("%I64d"), NXC_T("-9223372036854775808"), 1, 20, {I64(0x8000000000000000)}, false},
    {NXC_T("%u"), NXC_T("-5"), 1, 2, {I32(0xFFFFFFFB)}, false},
    {NXC_T("%lu"), NXC_T("5"), 1, 1, {I32(5)}, false},
    {NXC_T("%hu"), NXC_T("70000"), 1, 5, {I16(0x1170)}, false},
    {NXC_T("%hx"), NXC_T("12345"), 1, 5, {I16(0x2345)}, false},
    {NXC_T("%x"), NXC_T("0x1F"), 1, 4, {I32(0x1F)}, false},
    {NXC_T("%X"), NXC_T("aBc"), 1, 3, {I32(0xABC)}, false},
    {NXC_T("%x"), NXC_T("-1f"), 1, 3, {I32(0xFFFFFFE1)}, false},
    {NXC_T("%x"), NXC_T("0x"), 0, 2, {kNothing}, false},
    {NXC_T("%x"), NXC_T("0xg"), 0, 2, {kNothing}, false},
    {NXC_T("%2x"), NXC_T("0x1f"), 0, 2, {kNothing}, false},
    {NXC_T("%3x"), NXC_T("0x1f"), 1, 3, {I32(1)}, false},
    {NXC_T("%1x"), NXC_T("0x1f"), 1, 1, {I32(0)}, false},
    {NXC_T("%I64x"), NXC_T("FFFFFFFFFFFFFFFF1"), 1, 17, {I64(0xFFFFFFFFFFFFFFF1)}, false},
    {NXC_T("%I64u"), NXC_T("18446744073709551615"), 1, 20, {I64(0xFFFFFFFFFFFFFFFF)}, false},
    {NXC_T("%I64o"), NXC_T("17"), 1, 2, {I64(15)}, false},
    {NXC_T("%i"), NXC_T("0x1f"), 1, 4, {I32(0x1F)}, false},
    {NXC_T("%i"), NXC_T("017"), 1, 3, {I32(15)}, false},
    {NXC_T("%i"), NXC_T("08"), 1, 1, {I32(0)}, false},
    {NXC_T("%i"), NXC_T("-0x10"), 1, 5, {I32(0xFFFFFFF0)}, false},
    {NXC_T("%i"), NXC_T("0x"), 0, 2, {kNothing}, false},
    {NXC_T("%I64i"), NXC_T("-0x10"), 1, 5, {I64(0xFFFFFFFFFFFFFFF0)}, false},
    {NXC_T("%o"), NXC_T("777"), 1, 3, {I32(0x1FF)}, false},
    {NXC_T("%o"), NXC_T("78"), 1, 1, {I32(7)}, false},
    {NXC_T("%o"), NXC_T("-7"), 1, 2, {I32(0xFFFFFFF9)}, false},
    {NXC_T("%2d"), NXC_T("1234"), 1, 2, {I32(12)}, false},
    {NXC_T("%0d"), NXC_T("1234"), 1, 4, {I32(1234)}, false},
    {NXC_T("%2d"), NXC_T("-12"), 1, 2, {I32(0xFFFFFFFF)}, false},
    {NXC_T("%1d"), NXC_T("-5"), 0, 1, {kNothing}, false},
    {NXC_T("%d"), NXC_T("-x"), 0, 1, {kNothing}, false},
    {NXC_T("%d"), NXC_T("+"), 0, 1, {kNothing}, false},
    {NXC_T("%d"), NXC_T("+7"), 1, 2, {I32(7)}, false},
    {NXC_T("%d"), NXC_T("--5"), 0, 1, {kNothing}, false},
    {NXC_T("%d"), NXC_T("  12"), 1, 4, {I32(12)}, false},
    {NXC_T("%d"), NXC_T("0x10"), 1, 1, {I32(0)}, false},
    {NXC_T("%d"), NXC_T("\xFF15"), 0, 0, {kNothing}, false},  // a fullwidth digit is no digit
    {NXC_T("%d"), NXC_T("\x0665"), 0, 0, {kNothing}, false},

    // ---- "p": hexadecimal without a prefix, 32 bits unless "I64" ----
    {NXC_T("%p"), NXC_T("1A"), 1, 2, {I32(0x1A)}, false},
    {NXC_T("%p"), NXC_T("0x1A"), 1, 1, {I32(0)}, false},
    {NXC_T("%lp"), NXC_T("1A"), 1, 2, {I32(0x1A)}, false},
    {NXC_T("%hp"), NXC_T("1A"), 1, 2, {I32(0x1A)}, true},
    {NXC_T("%I64p"), NXC_T("123456789AB"), 1, 11, {I64(0x123456789AB)}, false},

    // ---- floating numbers: float unless "l", "L" or "h" ----
    {NXC_T("%f"), NXC_T("2.5"), 1, 3, {F32(0x40200000)}, false},
    {NXC_T("%lf"), NXC_T("2.5"), 1, 3, {F64(0x4004000000000000)}, false},
    {NXC_T("%Lf"), NXC_T("2.5"), 1, 3, {F64(0x4004000000000000)}, false},
    {NXC_T("%hf"), NXC_T("2.5"), 1, 3, {F64(0x4004000000000000)}, true},
    {NXC_T("%I64f"), NXC_T("2.5"), 1, 3, {F32(0x40200000)}, false},
    {NXC_T("%lI64f"), NXC_T("2.5"), 1, 3, {F64(0x4004000000000000)}, false},
    {NXC_T("%LI64e"), NXC_T("1e5"), 1, 3, {F64(0x40F86A0000000000)}, false},
    {NXC_T("%e"), NXC_T("1e5"), 1, 3, {F32(0x47C35000)}, false},
    {NXC_T("%E"), NXC_T("3"), 1, 1, {F32(0x40400000)}, false},
    {NXC_T("%g"), NXC_T("3"), 1, 1, {F32(0x40400000)}, false},
    {NXC_T("%G"), NXC_T("-3"), 1, 2, {F32(0xC0400000)}, false},
    {NXC_T("%le"), NXC_T("1E5"), 1, 3, {F64(0x40F86A0000000000)}, false},
    {NXC_T("%lg"), NXC_T("1e+05"), 1, 5, {F64(0x40F86A0000000000)}, false},
    {NXC_T("%lf"), NXC_T(".5"), 1, 2, {F64(0x3FE0000000000000)}, false},
    {NXC_T("%lf"), NXC_T("5."), 1, 2, {F64(0x4014000000000000)}, false},
    {NXC_T("%f"), NXC_T("+.5"), 1, 3, {F32(0x3F000000)}, false},
    {NXC_T("%lf"), NXC_T("-0"), 1, 2, {F64(0x8000000000000000)}, false},
    {NXC_T("%lf"), NXC_T("1.5E+2"), 1, 6, {F64(0x4062C00000000000)}, false},
    {NXC_T("%lf"), NXC_T("1.5e-3"), 1, 6, {F64(0x3F589374BC6A7EFA)}, false},
    {NXC_T("%lf"), NXC_T("00012.5000"), 1, 10, {F64(0x4029000000000000)}, false},
    {NXC_T("%lf"), NXC_T("1..5"), 1, 2, {F64(0x3FF0000000000000)}, false},
    {NXC_T("%lf"), NXC_T("1,5"), 1, 1, {F64(0x3FF0000000000000)}, false},  // "." is the point here
    {NXC_T("%lf"), NXC_T("0.1"), 1, 3, {F64(0x3FB999999999999A)}, false},
    {NXC_T("%f"), NXC_T("0.1"), 1, 3, {F32(0x3DCCCCCD)}, false},
    {NXC_T("%3lf"), NXC_T("1.2345"), 1, 3, {F64(0x3FF3333333333333)}, false},
    {NXC_T("%5lf"), NXC_T("1.5e3"), 1, 5, {F64(0x4097700000000000)}, false},
    {NXC_T("%lf"), NXC_T("1.5e3x"), 1, 5, {F64(0x4097700000000000)}, false},
    {NXC_T("%lf"), NXC_T("1e400"), 1, 5, {F64(0x7FF0000000000000)}, false},
    {NXC_T("%f"), NXC_T("1e39"), 1, 4, {F32(0x7F800000)}, false},
    {NXC_T("%lf"), NXC_T("1e-400"), 1, 6, {F64(0)}, false},
    // "d" and "D" mark an exponent as "e" and "E" do.
    {NXC_T("%lf"), NXC_T("1d5"), 1, 3, {F64(0x40F86A0000000000)}, false},
    {NXC_T("%lf"), NXC_T("1D-2x"), 1, 4, {F64(0x3F847AE147AE147B)}, false},
    {NXC_T("%f"), NXC_T("2d1"), 1, 3, {F32(0x41A00000)}, false},
    {NXC_T("%3lf"), NXC_T("1d5"), 1, 3, {F64(0x40F86A0000000000)}, false},
    {NXC_T("%lf"), NXC_T("123456789012345678901234567890"), 1, 30, {F64(0x45F8EE90FF6C373E)}, false},
    {NXC_T("%lf"), NXC_T("2.2250738585072011e-308"), 1, 23, {F64(0x000FFFFFFFFFFFFF)}, false},
    {NXC_T("%lf"), NXC_T("9007199254740993"), 1, 16, {F64(0x4340000000000000)}, false},
    // A float is the double rounded once more.
    {NXC_T("%f"), NXC_T("1.00000005960464477539062500001"), 1, 31, {F32(0x3F800000)}, false},
    {NXC_T("%lf"), NXC_T("0x1p3"), 1, 1, {F64(0)}, false},
    {NXC_T("%lf"), NXC_T("inf"), 0, 0, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("nan"), 0, 0, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("e5"), 0, 0, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("   "), 0, 3, {kNothing}, false},
    // A number that breaks off after it began ends the scan as the end of
    // the input does (-1 before any assignment). Before any assignment the
    // unit that broke it off stays consumed; after one, the last unit read
    // is given back.
    {NXC_T("%f"), NXC_T("1.5e"), -1, 4, {kNothing}, false},
    {NXC_T("%f"), NXC_T("1.5ex"), -1, 5, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("1e+x"), -1, 4, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("."), -1, 1, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("-.e"), -1, 3, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("-x"), -1, 2, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("-inf"), -1, 2, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("+-5"), -1, 2, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("0e"), -1, 2, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("5.DE"), -1, 4, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("5d"), -1, 2, {kNothing}, false},
    {NXC_T("%lf"), NXC_T("1ed5"), -1, 3, {kNothing}, false},
    {NXC_T("%2lf"), NXC_T("1d5"), -1, 2, {kNothing}, false},
    {NXC_T("%4lf"), NXC_T("1.5e3"), -1, 4, {kNothing}, false},
    {NXC_T("%2lf"), NXC_T("-.5"), -1, 2, {kNothing}, false},
    {NXC_T("%3lf"), NXC_T("1e-5"), -1, 3, {kNothing}, false},
    {NXC_T("%d %lf"), NXC_T("5 1.5e"), 1, 5, {I32(5), kNothing}, false},
    {NXC_T("%d %lf"), NXC_T("5 1.5ex"), 1, 6, {I32(5), kNothing}, false},
    {NXC_T("%d %lf"), NXC_T("5 ."), 1, 2, {I32(5), kNothing}, false},
    {NXC_T("%d %4lf"), NXC_T("5 1.5e3"), 1, 5, {I32(5), kNothing}, false},
    {NXC_T("%*d %lf"), NXC_T("5 1e"), -1, 4, {kNothing}, false},
    {NXC_T("%*d %lf"), NXC_T("5 1e5"), 1, 5, {F64(0x40F86A0000000000)}, false},

    // ---- characters: "c" wide, "C" one byte (the low byte of the unit) ----
    {NXC_T("%C"), NXC_T("A"), 1, 1, {NarrowChars(NXC_T("A"))}, false},
    {NXC_T("%C"), NXC_T("\xE9"), 1, 1, {NarrowChars(NXC_T("\xE9"))}, false},
    {NXC_T("%C"), NXC_T("\x20AC"), 1, 1, {NarrowChars(NXC_T("\x20AC"))}, false},
    {NXC_T("%C"), NXC_T("\x100"), 1, 1, {NarrowChars(NXC_T("\x100"))}, false},
    {NXC_T("%hC"), NXC_T("AB"), 1, 1, {NarrowChars(NXC_T("A"))}, false},
    {NXC_T("%lC"), NXC_T("AB"), 1, 1, {WideChars(NXC_T("A"))}, false},
    {NXC_T("%c"), NXC_T("AB"), 1, 1, {WideChars(NXC_T("A"))}, false},
    {NXC_T("%hc"), NXC_T("AB"), 1, 1, {NarrowChars(NXC_T("A"))}, false},
    {NXC_T("%lc"), NXC_T("AB"), 1, 1, {WideChars(NXC_T("A"))}, false},
    {NXC_T("%2c"), NXC_T("AB"), 1, 2, {WideChars(NXC_T("AB"))}, false},
    {NXC_T("%3c"), NXC_T("AB"), 1, 2, {WideChars(NXC_T("AB"))}, false},
    {NXC_T("%0c"), NXC_T("AB"), 1, 1, {WideChars(NXC_T("A"))}, false},
    {NXC_T("%c"), NXC_T(" x"), 1, 1, {WideChars(NXC_T(" "))}, false},
    {NXC_T("%d%c"), NXC_T("5"), 1, 1, {I32(5), kNothing}, false},

    // ---- strings: "s" wide, "S" single bytes ----
    {NXC_T("%s"), NXC_T("  ab cd"), 1, 4, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%2s"), NXC_T("abcd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%0s"), NXC_T("abc"), 1, 3, {WideText(NXC_T("abc"))}, false},
    {NXC_T("%5s"), NXC_T("ab cd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%s"), NXC_T("ab\tcd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%s"), NXC_T("ab\x3000" "cd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%s"), NXC_T("ab\xA0" "cd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%s"), NXC_T("ab\x200B" "cd"), 1, 5, {WideText(NXC_T("ab\x200B" "cd"))}, false},
    {NXC_T("%s"), NXC_T("   "), 0, 3, {kNothing}, false},
    {NXC_T("%ls"), NXC_T("ab"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%hs"), NXC_T("ab\xE9"), 1, 3, {NarrowText(NXC_T("ab\xE9"))}, false},
    {NXC_T("%hs"), NXC_T("\x20AC\x100z"), 1, 3, {NarrowText(NXC_T("\x20AC\x100z"))}, false},
    {NXC_T("%S"), NXC_T("ab"), 1, 2, {NarrowText(NXC_T("ab"))}, false},
    {NXC_T("%hS"), NXC_T("ab"), 1, 2, {NarrowText(NXC_T("ab"))}, false},
    {NXC_T("%lS"), NXC_T("ab"), 1, 2, {WideText(NXC_T("ab"))}, false},
    // A single-byte string at the end of the input ends the scan as an empty
    // input does (-1 before any assignment); a wide one fails with 0.
    {NXC_T("%hs"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("%hs"), NXC_T("  "), -1, 2, {kNothing}, false},
    {NXC_T("%S"), NXC_T(" "), -1, 1, {kNothing}, false},
    {NXC_T("%*s %hs"), NXC_T("ab"), -1, 2, {kNothing}, false},
    {NXC_T("%*d%*hs%n"), NXC_T("5"), -1, 1, {kNothing}, false},
    {NXC_T("%d %hs"), NXC_T("5"), 1, 1, {I32(5), kNothing}, false},
    {NXC_T("%*s %s"), NXC_T("ab"), 0, 2, {kNothing}, false},
    {NXC_T("%*s %lS"), NXC_T("ab"), 0, 2, {kNothing}, false},
    {NXC_T("%*s %hc"), NXC_T("ab"), 0, 2, {kNothing}, false},

    // ---- sets ----
    {NXC_T("%[abc]"), NXC_T("abcd"), 1, 3, {WideText(NXC_T("abc"))}, false},
    {NXC_T("%[^c]"), NXC_T("abcd"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%[a-c]"), NXC_T("abcd"), 1, 3, {WideText(NXC_T("abc"))}, false},
    {NXC_T("%[c-a]"), NXC_T("abcd"), 1, 3, {WideText(NXC_T("abc"))}, false},
    {NXC_T("%[-a]"), NXC_T("-ab"), 1, 2, {WideText(NXC_T("-a"))}, false},
    {NXC_T("%[a-]"), NXC_T("-ab"), 1, 2, {WideText(NXC_T("-a"))}, false},
    {NXC_T("%[]a]"), NXC_T("]ab"), 1, 2, {WideText(NXC_T("]a"))}, false},
    {NXC_T("%[^]a]"), NXC_T("b]ab"), 1, 1, {WideText(NXC_T("b"))}, false},
    // A leading "]" begins no range: "-" after it is a member.
    {NXC_T("%[]-.]"), NXC_T("]-.^"), 1, 3, {WideText(NXC_T("]-."))}, false},
    {NXC_T("%[]-.]"), NXC_T("/"), 0, 0, {WideText(NXC_T(""))}, false},
    {NXC_T("%[^]-abc]"), NXC_T("A]"), 1, 1, {WideText(NXC_T("A"))}, false},
    {NXC_T("%[^]-abc]"), NXC_T("^-"), 1, 1, {WideText(NXC_T("^"))}, false},
    {NXC_T("%[]--]"), NXC_T("-]."), 1, 2, {WideText(NXC_T("-]"))}, false},
    {NXC_T("%[]a-c]"), NXC_T("]b-"), 1, 2, {WideText(NXC_T("]b"))}, false},
    {NXC_T("%[--a]"), NXC_T(".+"), 1, 1, {WideText(NXC_T("."))}, false},
    {NXC_T("%[]"), NXC_T("]ab"), 1, 1, {WideText(NXC_T("]"))}, false},  // no closing "]": the set runs to the end (the engines refuse it)
    {NXC_T("%[a"), NXC_T("aab"), 1, 2, {WideText(NXC_T("aa"))}, false},
    {NXC_T("%2[a-z]"), NXC_T("abc"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%h[ab]"), NXC_T("ab"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%l[ab]"), NXC_T("ab"), 1, 2, {WideText(NXC_T("ab"))}, false},
    {NXC_T("%[\x3000]"), NXC_T("\x3000\x3000x"), 1, 2, {WideText(NXC_T("\x3000\x3000"))}, false},
    {NXC_T("%[a]"), NXC_T("b"), 0, 0, {WideText(NXC_T(""))}, false},  // no match still ends the text

    // ---- literals, white space, "%%" and the end of the input ----
    {NXC_T("%%%d"), NXC_T("%5"), 1, 2, {I32(5)}, false},
    {NXC_T("%%%d"), NXC_T(" %5"), 1, 3, {I32(5)}, false},
    {NXC_T("%% %d"), NXC_T("% 5"), 1, 3, {I32(5)}, false},
    {NXC_T("%*%%n"), NXC_T("%"), 0, 1, {I32(1)}, false},
    {NXC_T("a%d"), NXC_T("b5"), 0, 0, {kNothing}, false},
    {NXC_T("a%d"), NXC_T("a"), 0, 1, {kNothing}, false},
    {NXC_T("a%d"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("x"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T(" "), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T(""), NXC_T(""), 0, 0, {kNothing}, false},
    {NXC_T("x"), NXC_T("y"), 0, 0, {kNothing}, false},
    {NXC_T("%d"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("%d"), NXC_T("   "), 0, 3, {kNothing}, false},
    {NXC_T("%c"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("%[a]"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("%*d"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("%n"), NXC_T(""), -1, 0, {kNothing}, false},
    {NXC_T("a b%n"), NXC_T("a   b"), 0, 5, {I32(5)}, false},
    {NXC_T("a  b%n"), NXC_T("ab"), 0, 2, {I32(2)}, false},
    {NXC_T("ab%n"), NXC_T("a b"), 0, 1, {kNothing}, false},
    {NXC_T("a\tb%n"), NXC_T("a\nb"), 0, 3, {I32(3)}, false},
    {NXC_T(" a%n"), NXC_T("  a"), 0, 3, {I32(3)}, false},
    {NXC_T("%d"), NXC_T("\x3000" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\xA0" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\x0B" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\x1680" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\x2028" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\x205F" "5"), 1, 2, {I32(5)}, false},
    {NXC_T("%d"), NXC_T("\x1C" "5"), 0, 0, {kNothing}, false},
    {NXC_T("%d"), NXC_T("\x85" "5"), 0, 0, {kNothing}, false},
    {NXC_T("%d"), NXC_T("\xFEFF" "5"), 0, 0, {kNothing}, false},
    {NXC_T("%d %d"), NXC_T("5 "), 1, 2, {I32(5), kNothing}, false},
    {NXC_T("%d %d"), NXC_T("5 x"), 1, 2, {I32(5), kNothing}, false},
    {NXC_T("%d%d"), NXC_T("5"), 1, 1, {I32(5), kNothing}, false},
    {NXC_T("%*d%d"), NXC_T("5"), 0, 1, {kNothing}, false},
    {NXC_T("%*d%d"), NXC_T("5 6"), 1, 3, {I32(6)}, false},
    {NXC_T("%*d %d"), NXC_T("5 x"), 0, 2, {kNothing}, false},
    {NXC_T("%d,%d"), NXC_T("1,2"), 2, 3, {I32(1), I32(2)}, false},
    {NXC_T("%s%d"), NXC_T("ab 12"), 2, 5, {WideText(NXC_T("ab")), I32(12)}, false},
    {NXC_T("%d %s %lf"), NXC_T("7 xy 2.5"), 3, 8, {I32(7), WideText(NXC_T("xy")), F64(0x4004000000000000)}, false},

    // ---- "%n": characters consumed so far, no assignment ----
    {NXC_T("%n"), NXC_T("a"), 0, 0, {I32(0)}, false},
    {NXC_T("a%n"), NXC_T("a"), 0, 1, {I32(1)}, false},
    {NXC_T("%d%n"), NXC_T("12"), 1, 2, {I32(12), I32(2)}, false},
    {NXC_T("%d %n"), NXC_T("12  "), 1, 4, {I32(12), I32(4)}, false},
    {NXC_T("%dx%n"), NXC_T("12"), 1, 2, {I32(12), kNothing}, false},
    {NXC_T("%s%n"), NXC_T("ab"), 1, 2, {WideText(NXC_T("ab")), I32(2)}, false},
    {NXC_T("%*s%n"), NXC_T("ab cd"), 0, 2, {I32(2)}, false},
    {NXC_T("%*5c%n"), NXC_T("abcdefg"), 0, 5, {I32(5)}, false},
    {NXC_T("%*[ab]%n"), NXC_T("abc"), 0, 2, {I32(2)}, false},
    {NXC_T("%*5d%n"), NXC_T("12345678"), 0, 5, {I32(5)}, false},
    {NXC_T("%*n%n"), NXC_T("abc"), 0, 0, {I32(0)}, false},
    {NXC_T("%5n"), NXC_T("abc"), 0, 0, {I32(0)}, false},

    // ---- a letter that is no conversion matches itself, as "%%" does ----
    {NXC_T("%y"), NXC_T("12"), 0, 0, {kNothing}, false},
    {NXC_T("%y%d"), NXC_T(" y5"), 1, 3, {I32(5)}, false},
    {NXC_T("%*y%d"), NXC_T("y5"), 1, 2, {I32(5)}, false},
    {NXC_T("%5%d"), NXC_T(" %5"), 0, 2, {kNothing}, false},
    {NXC_T("%5y"), NXC_T("12"), 0, 0, {kNothing}, false},
    {NXC_T("%5"), NXC_T("12"), 0, 0, {kNothing}, false},
    {NXC_T("%ll"), NXC_T("12"), 0, 0, {kNothing}, false},
    {NXC_T("%F"), NXC_T("12"), 0, 0, {kNothing}, false},
    {NXC_T("%d%y%d"), NXC_T("1 2"), 1, 2, {I32(1), kNothing}, false},
    {NXC_T("%d%y%d"), NXC_T("1 y2"), 2, 4, {I32(1), I32(2)}, false},
};

#undef NXC_T

}  // namespace nxconformance
