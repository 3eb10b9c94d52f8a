// io::sscanf and io::nsscanf through the reference host: values in cells,
// text in string objects and in the pool, the "%&" offset, "%n", every error
// code, and a format in the pool that is never changed.
#include <clocale>
#include <cstring>

#include "module_fixture.h"

namespace nxtest {
namespace {

constexpr int32_t kInt = NX_FLAVOUR_INTEGER;
constexpr int32_t kRealFlavour = NX_FLAVOUR_REAL;

class ScanStringTest : public ModuleTest {
protected:
    static int64_t Obj(const Text& text, int32_t capacity = -1) {
        return static_cast<int64_t>(nxhost::data::NewString(text, capacity));
    }
    static Text ObjText(int64_t handle) { return nxhost::data::StringText(static_cast<uint64_t>(handle)); }
    static int32_t Capacity(int64_t handle) { return nxhost::data::Array(static_cast<uint64_t>(handle))->header[1]; }
    static uint64_t Bits(double value) { return nxhost::RealToBits(value); }

    // io::sscanf on a new string object holding `source`, the format laid
    // out in the pool (and checked to be unchanged afterwards), then `rest`.
    int64_t Sscanf(const Text& source, const Text& format, std::vector<int64_t>& rest) {
        return Scan(u"io::sscanf", Obj(source), format, rest);
    }
    int64_t Nsscanf(const Text& source, const Text& format, std::vector<int64_t>& rest) {
        return Scan(u"io::nsscanf", Str(source), format, rest);
    }
    int64_t Scan(const Text& name, int64_t source, const Text& format, std::vector<int64_t>& rest) {
        int64_t formatAddress = Str(format);
        std::vector<int64_t> cells = {source, formatAddress};
        cells.insert(cells.end(), rest.begin(), rest.end());
        int64_t result = CallKeeping(name, cells);
        EXPECT_EQ(nxhost::ToUtf8(format), nxhost::ToUtf8(PoolText(formatAddress))) << "the format was changed";
        rest.assign(cells.begin() + 2, cells.end());
        return result;
    }
};

TEST_F(ScanStringTest, FewerThanThreeArgumentsFailSilently) {
    for (const Text name : {u"io::sscanf", u"io::nsscanf"}) {
        EXPECT_EQ(-1, Call(name, {}));
        EXPECT_EQ(-1, Call(name, {Obj(u"1")}));
        EXPECT_EQ(-1, Call(name, {Obj(u"1"), Str(u"%d")}));
        EXPECT_EQ(-1.0, CallR(name, {AsReal(static_cast<uint64_t>(Obj(u"1"))), StrR(u"%d")}));
    }
    ExpectNoError();
}

TEST_F(ScanStringTest, NumberAndWord) {
    int64_t word = Obj(u"old text");
    std::vector<int64_t> cells = {77, word};
    EXPECT_EQ(4, Sscanf(u"12 ab", u"%d %s", cells));
    EXPECT_EQ(12, cells[0]);
    EXPECT_EQ(u"ab", ObjText(word));

    // One letter: the scanner stores nothing for "%d", whose cell was zeroed.
    cells = {77, word};
    EXPECT_EQ(2, Sscanf(u"x", u"%d %s", cells));
    EXPECT_EQ(0, cells[0]);
    EXPECT_EQ(u"ab", ObjText(word));

    // The same from the pool.
    cells = {77, word};
    EXPECT_EQ(4, Nsscanf(u"34 cd", u"%d %s", cells));
    EXPECT_EQ(34, cells[0]);
    EXPECT_EQ(u"cd", ObjText(word));
    ExpectNoError();
}

TEST_F(ScanStringTest, StoredValuesByLetterInTheIntegerFlavour) {
    struct Case {
        const char16_t* format;
        const char16_t* source;
        uint64_t before;
        uint64_t after;
    } cases[] = {
        // "d" and "i" widen with the sign; the other integer letters zero-extend.
        {u"%d", u"-5", 0x1111111111111111, static_cast<uint64_t>(-5)},
        {u"%hd", u"-5", 0x1111111111111111, static_cast<uint64_t>(-5)},
        {u"%ld", u"-2147483648", 0, static_cast<uint64_t>(INT64_C(-2147483648))},
        {u"%i", u"-0x10", 0, static_cast<uint64_t>(-16)},
        {u"%I64d", u"-5", 0, static_cast<uint64_t>(-5)},
        {u"%I64d", u"9223372036854775807", 0, 0x7FFFFFFFFFFFFFFF},
        {u"%u", u"-5", 0x1111111111111111, 4294967291u},
        {u"%x", u"-1", 0x1111111111111111, 0xFFFFFFFF},
        {u"%hu", u"-1", 0x1111111111111111, 0xFFFF},
        {u"%o", u"17", 0, 15},
        {u"%I64X", u"ffffffffff", 0, 0xFFFFFFFFFF},
        // floating letters and "p" write into the cell as it is
        {u"%f", u"2.5", 0x1234567800000000, 0x1234567840200000},
        {u"%lf", u"2.5", 0x1111111111111111, Bits(2.5)},
        {u"%p", u"1F", 0x1234567800000000, 0x123456780000001F},
        {u"%I64p", u"1F", 0x1234567800000000, 0x1F},
        // "C" keeps one byte of the character
        {u"%C", u"A", 0x1111111111111111, 0x41},
        {u"%C", u"\u00E9", 0, 0xE9},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> cells = {static_cast<int64_t>(c.before)};
        EXPECT_EQ(3, Sscanf(c.source, c.format, cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.after, static_cast<uint64_t>(cells[0])) << nxhost::ToUtf8(c.format);
    }
    ExpectNoError();
}

TEST_F(ScanStringTest, StoredValuesInTheRealFlavour) {
    struct Case {
        const char16_t* format;
        const char16_t* source;
        uint64_t before;
        uint64_t after;
    } cases[] = {
        {u"%d", u"7", Bits(99.0), Bits(7.0)},
        {u"%d", u"-5", Bits(99.0), Bits(-5.0)},
        {u"%I64d", u"-5", Bits(99.0), Bits(-5.0)},
        {u"%lf", u"2.5", Bits(99.0), Bits(2.5)},
        {u"%f", u"2.5", 0x1234567800000000, 0x1234567840200000},  // only the low half
        {u"%C", u"A", Bits(99.0), Bits(65.0)},
        {u"%x", u"ff", Bits(99.0), 0xFF},  // the integer's bytes, as they are
    };
    for (const Case& c : cases) {
        std::vector<double> cells = {AsReal(static_cast<uint64_t>(Obj(c.source))), StrR(c.format),
                                     nxhost::BitsToReal(c.before)};
        EXPECT_EQ(3.0, CallRKeeping(u"io::sscanf", cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.after, nxhost::RealToBits(cells[2])) << nxhost::ToUtf8(c.format);
    }
    ExpectNoError();
}

TEST_F(ScanStringTest, CountOfConsumedCharacters) {
    // "%n" counts from the scan start; the text before it is not matched, and
    // the next piece starts behind it.
    int64_t word = Obj(u"");
    std::vector<int64_t> cells = {0, -1, word, -1};
    EXPECT_EQ(6, Sscanf(u"12  ab", u"%d %n%s%n", cells));
    EXPECT_EQ(12, cells[0]);
    EXPECT_EQ(2, cells[1]);
    EXPECT_EQ(u"ab", ObjText(word));
    EXPECT_EQ(6, cells[3]);

    // A suppressed field before "%n" is literal text to the walk: never scanned.
    cells = {-1};
    EXPECT_EQ(3, Sscanf(u"abc", u"%*s%n", cells));
    EXPECT_EQ(0, cells[0]);
    // Nor is literal text that the source does not hold, nor text it holds.
    for (const char16_t* source : {u"xyz", u"abc"}) {
        cells = {-1};
        EXPECT_EQ(3, Sscanf(source, u"ab%n", cells)) << nxhost::ToUtf8(source);
        EXPECT_EQ(0, cells[0]);
        cells = {0, -1, 0};
        EXPECT_EQ(4, Sscanf(Text(u"5") + source + u" 7", u"%dab%n %d", cells)) << nxhost::ToUtf8(source);
        EXPECT_EQ(1, cells[1]);
        EXPECT_EQ(0, cells[2]);  // the scan goes on behind the "%n", at "xyz 7" or "abc 7": no number (cell 4)
    }

    std::vector<double> real = {AsReal(static_cast<uint64_t>(Obj(u"123"))), StrR(u"%d%n"), 0.0, -1.0};
    EXPECT_EQ(4.0, CallRKeeping(u"io::sscanf", real));
    EXPECT_EQ(3.0, real[3]);
    ExpectNoError();
}

TEST_F(ScanStringTest, StartOffset) {
    // Valid offsets move the scan start; "%n" counts from there.
    std::vector<int64_t> cells = {3, 0, -1};
    EXPECT_EQ(5, Sscanf(u"abc12", u"%&%d%n", cells));
    EXPECT_EQ(12, cells[1]);
    EXPECT_EQ(2, cells[2]);

    cells = {2, 0};
    EXPECT_EQ(4, Nsscanf(u"xy-7", u"%&%d", cells));
    EXPECT_EQ(-7, cells[1]);

    // An offset at the text's end leaves nothing to read: the first conversion fails.
    cells = {5, 0};
    EXPECT_EQ(3, Sscanf(u"abc12", u"%&%d", cells));

    // Outside the object's array: 2, silently, with the target untouched.
    // Inside it, past the text, the scan starts there (the array's rest is
    // NUL characters here): the first conversion finds nothing to read.
    struct Case {
        int64_t offset;
        int32_t capacity;
        int64_t result;
    } offsets[] = {{-1, -1, 2}, {4, -1, 2}, {6, -1, 2}, {10, 10, 2}, {11, 10, 2}, {3, -1, 3}, {4, 10, 3}, {9, 10, 3}};
    for (const Case& c : offsets) {
        std::vector<int64_t> full = {Obj(u"abc", c.capacity), Str(u"%&%d"), c.offset, 55};
        EXPECT_EQ(c.result, CallKeeping(u"io::sscanf", full)) << c.offset << " in " << c.capacity;
        EXPECT_EQ(c.result == 2 ? 55 : 0, full[3]) << c.offset << " in " << c.capacity;
    }
    ExpectNoError();
    // An array whose last element is no NUL: a start past its text needs a
    // NUL of its own inside the array.
    {
        const uint64_t object = nxhost::data::NewString(u"ab", 8);
        auto* units = static_cast<NxChar*>(nxhost::data::Array(object)->data);
        const char16_t tail[] = u"ab\0x2yz";  // "ab", its NUL, then "x2yz" up to the last element
        for (int i = 0; i < 7; ++i) units[i] = tail[i];
        units[7] = u'!';
        std::vector<int64_t> cells = {static_cast<int64_t>(object), Str(u"%&%d"), 4, 55};
        EXPECT_EQ(-1, CallKeeping(u"io::sscanf", cells));
        ExpectError(kInt, u"io::sscanf", 1);
        nxhost::ClearError();
        units[7] = 0;  // "2yz" now ends inside the array
        cells = {static_cast<int64_t>(object), Str(u"%&%d"), 4, 55};
        EXPECT_EQ(4, CallKeeping(u"io::sscanf", cells));
        EXPECT_EQ(2, cells[3]);
        units[7] = u'!';
        cells = {static_cast<int64_t>(object), Str(u"%&%d"), 1, 55};  // inside the text: read where it lies
        EXPECT_EQ(3, CallKeeping(u"io::sscanf", cells));
    }
    int64_t source = Str(u"12");
    int64_t format = Str(u"%&%d");
    int64_t toMax = nxhost::CallPool().max() - source;
    EXPECT_EQ(2, Call(u"io::nsscanf", {source, format, toMax + 1, 0}));  // past max
    EXPECT_EQ(3, Call(u"io::nsscanf", {source, format, toMax, 0}));      // at max: an empty text
    ExpectNoError();
}

TEST_F(ScanStringTest, PoolTargets) {
    nxhost::Pool& pool = nxhost::CallPool();
    // "%S" needs room for the rest of the text and its NUL: 5 for "abcd".
    for (int32_t maximum : {4, 5}) {
        nxhost::ClearError();
        int64_t target = pool.Reserve(8);
        std::vector<int64_t> cells = {target, maximum};
        int64_t result = Nsscanf(u"abcd", u"%S", cells);
        if (maximum == 4) {
            EXPECT_EQ(-1, result);
            ExpectError(kInt, u"io::nsscanf", 8);
            EXPECT_EQ(u"", PoolText(target));
        } else {
            EXPECT_EQ(4, result);
            ExpectNoError();
            EXPECT_EQ(u"abcd", PoolText(target));
        }
    }
    // "%<...>" reads a set into the pool as "%[...]" does into an object.
    int64_t target = pool.Reserve(16);
    int64_t object = Obj(u"");
    std::vector<int64_t> cells = {target, 16, object};
    EXPECT_EQ(5, Sscanf(u"abcab-cab", u"%<abc>-%[abc]", cells));
    EXPECT_EQ(u"abcab", PoolText(target));
    EXPECT_EQ(u"cab", ObjText(object));
    ExpectNoError();
    // A leading "]" (after any "^") is a member of a pool set.
    struct SetCase {
        const char16_t* format;
        const char16_t* source;
        const char16_t* stored;
    } sets[] = {{u"%<]a>", u"]a]b", u"]a]"}, {u"%<^]>", u"ab]c", u"ab"}, {u"%<]-.>", u"-].,", u"-]."}};
    for (const SetCase& c : sets) {
        int64_t set = pool.Reserve(16);
        cells = {set, 16};
        EXPECT_EQ(4, Nsscanf(c.source, c.format, cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(Text(c.stored), PoolText(set));
    }
    ExpectNoError();
}

// A pool target may be the format itself: the rest of the format is still
// read as it was given (the walk goes on in a copy once such a store comes),
// while the pool holds what was stored.
TEST_F(ScanStringTest, PoolTargetOverTheFormatLeavesTheWalkAsGiven) {
    for (const Text name : {u"io::sscanf", u"io::nsscanf"}) {
        SCOPED_TRACE(nxhost::ToUtf8(name));
        nxhost::ClearError();
        int64_t format = Str(u"%d %S %d%n          ");  // trailing text is never read; room for the target
        int64_t source = name == u"io::sscanf" ? Obj(u"5 abcdefghijk 7") : Str(u"5 abcdefghijk 7");
        std::vector<int64_t> cells = {source, format, 0, format, 20, 0, 0};
        EXPECT_EQ(7, CallKeeping(name, cells));
        ExpectNoError();
        EXPECT_EQ(5, cells[2]);
        EXPECT_EQ(7, cells[5]);   // " %d" read from the format as given
        EXPECT_EQ(15, cells[6]);  // and "%n" after it
        EXPECT_EQ(u"abcdefghijk", PoolText(format));
    }
}

TEST_F(ScanStringTest, ErrorCodes) {
    nxhost::Pool& pool = nxhost::CallPool();
    pool.Add(u"below min");
    pool.SetMin(pool.size());
    const int64_t min = pool.min();
    int64_t room = pool.Reserve(8);
    struct Case {
        const char16_t* name;
        const char16_t* format;
        std::vector<int64_t> rest;  // the cells after the format
        int32_t code;
        bool sourceIsPool = false;
        int64_t sourceAddress = 0;  // io::nsscanf: an explicit address
    };
    int64_t capacityOne = Obj(u"", 1);
    std::vector<Case> cases = {
        {u"io::sscanf", u"%d %d", {0}, 3},
        {u"io::sscanf", u"%d", {0, 0}, 10},
        {u"io::sscanf", u"%s", {0}, 4},
        {u"io::sscanf", u"%5[a]", {capacityOne}, 9},
        {u"io::sscanf", u"%lld", {0}, 9},
        {u"io::sscanf", u"%c", {0}, 9},
        {u"io::sscanf", u"%2C", {0}, 9},  // would store two characters into one
        {u"io::sscanf", u"%d%&", {0, 0}, 9},
        {u"io::sscanf", u"%I6d", {0}, 9},
        {u"io::sscanf", u"%[abc", {capacityOne}, 9},
        {u"io::sscanf", u"%", {0}, 9},
        // Set forms the scanner would not end at their letter: it takes a "]"
        // right after "[" or "[^" as a member, and a "]" in "<...>" as the end.
        {u"io::sscanf", u"%[]abc]", {capacityOne}, 9},
        {u"io::sscanf", u"%[^]", {capacityOne}, 9},
        {u"io::sscanf", u"%<>", {room, 8}, 9},
        {u"io::sscanf", u"%<^>", {room, 8}, 9},
        {u"io::sscanf", u"%<a]%lf>", {room, 8}, 9},
        {u"io::sscanf", u"%<^]]>", {room, 8}, 9},
        {u"io::sscanf", u"%S", {room}, 3},
        {u"io::sscanf", u"%S", {min - 1, 4}, 7},
        {u"io::sscanf", u"%S", {pool.size(), 0}, 7},
        {u"io::sscanf", u"%S", {room, min - 1}, 7},
        {u"io::sscanf", u"%S", {room, 1000}, 7},
        {u"io::nsscanf", u"%d", {0}, 1, true, min - 1},
        {u"io::nsscanf", u"%d", {0}, 1, true, 1 << 30},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        int64_t source = c.sourceIsPool ? c.sourceAddress : Obj(u"12 abc");
        std::vector<int64_t> rest = c.rest;
        EXPECT_EQ(-1, Scan(c.name, source, c.format, rest)) << nxhost::ToUtf8(c.format);
        ExpectError(kInt, c.name, c.code);
    }

    // Not a string object as the source; a format address outside the pool.
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::sscanf", {Str(u"12"), Str(u"%d"), 0}));
    ExpectError(kInt, u"io::sscanf", 1);
    for (int64_t format : {min - 1, static_cast<int64_t>(pool.size())}) {
        nxhost::ClearError();
        EXPECT_EQ(-1, Call(u"io::sscanf", {Obj(u"12"), format, 0}));
        ExpectError(kInt, u"io::sscanf", 2);
    }

    // The target is the source object (also past an offset).
    int64_t same = Obj(u"ab cd");
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::sscanf", {same, Str(u"%s"), same}));
    ExpectError(kInt, u"io::sscanf", 5);
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::sscanf", {same, Str(u"%&%s"), 3, same}));
    ExpectError(kInt, u"io::sscanf", 5);
    EXPECT_EQ(u"ab cd", ObjText(same));

    // The real flavour reports with its own name copy; a pending error is not replaced.
    nxhost::ClearError();
    EXPECT_EQ(-1.0, CallR(u"io::nsscanf", {StrR(u"1"), StrR(u"%d %d"), 0}));
    ExpectError(kRealFlavour, u"io::nsscanf", 3);
    nxhost::ClearError();
    nxhost::PresetPendingError();
    EXPECT_EQ(-1, Call(u"io::sscanf", {Obj(u"1"), Str(u"%d %d"), 0}));
    EXPECT_EQ(0, nxhost::SetRunErrCount());
}

TEST_F(ScanStringTest, StoredValuesStayWhenALaterStepFails) {
    int64_t word = Obj(u"");
    std::vector<int64_t> cells = {0, word, 0};
    EXPECT_EQ(-1, Sscanf(u"7 ab", u"%d %s", cells));  // a cell left over
    ExpectError(kInt, u"io::sscanf", 10);
    EXPECT_EQ(7, cells[0]);
    EXPECT_EQ(u"ab", ObjText(word));
}

TEST_F(ScanStringTest, GrowthOfTargets) {
    // A target grows to exactly the rest of the source and its NUL.
    Text longText(100000, u'x');
    int64_t word = Obj(u"", 1);
    std::vector<int64_t> cells = {word};
    EXPECT_EQ(3, Sscanf(longText + u" tail", u"%s", cells));
    EXPECT_EQ(longText, ObjText(word));
    EXPECT_EQ(100006, Capacity(word));

    // A long source in the pool into a long pool target.
    int64_t target = nxhost::CallPool().Reserve(100002);
    cells = {target, 100001};
    EXPECT_EQ(4, Nsscanf(longText, u"%S", cells));
    EXPECT_EQ(longText, PoolText(target));
    ExpectNoError();

    // A growth the library refuses: code 6, the target and the earlier cells as they were.
    int64_t small = Obj(u"keep", 5);
    nxhost::data::RefuseNewArrays(true);
    cells = {0, small};
    EXPECT_EQ(-1, Sscanf(u"5 a-word-longer-than-five", u"%d %s", cells));
    nxhost::data::RefuseNewArrays(false);
    ExpectError(kInt, u"io::sscanf", 6);
    EXPECT_EQ(5, cells[0]);
    EXPECT_EQ(u"keep", ObjText(small));
    EXPECT_EQ(5, Capacity(small));
}

TEST_F(ScanStringTest, LiteralsSuppressionAndPercent) {
    std::vector<int64_t> cells = {0, 0};
    EXPECT_EQ(4, Sscanf(u"1 skip 100% 2", u"%d %*s %*d%% %d", cells));
    EXPECT_EQ(1, cells[0]);
    EXPECT_EQ(2, cells[1]);
    cells = {0, 0};
    EXPECT_EQ(3, Sscanf(u"(3,x)", u"(%d,%d)", cells));  // the second number is missing
    EXPECT_EQ(3, cells[0]);
    // "%*%" is a literal "%" to the scanner, so the "C" after it is literal
    // text too: nothing is stored, and the piece's "%n" stays in the local.
    cells = {99};
    EXPECT_EQ(2, Sscanf(u"%C", u"%*%C", cells));
    EXPECT_EQ(99, cells[0]);
    ExpectNoError();
}

// After "%*%" the scanner takes that "%" as a letter of its own and reads a
// "%s" right behind it as a conversion, where the walk sees the pair "%%" and
// plain text: the scanner would store a text into the cell of the "%d" that
// ends the piece. A piece whose conversions the two read differently is
// refused with code 9, nothing stored; one where they agree still works.
TEST_F(ScanStringTest, PieceThatTheScannerReadsOtherwiseIsRefused) {
    for (const Text name : {u"io::sscanf", u"io::nsscanf"}) {
        SCOPED_TRACE(nxhost::ToUtf8(name));
        int64_t source = name == u"io::sscanf" ? Obj(u"%ab 5") : Str(u"%ab 5");
        std::vector<int64_t> cells = {77};
        nxhost::ClearError();
        EXPECT_EQ(-1, Scan(name, source, u"%*%%sn %d", cells));
        ExpectError(kInt, name, 9);
        EXPECT_EQ(77, cells[0]);
        cells = {77};
        nxhost::ClearError();
        int64_t numbers = name == u"io::sscanf" ? Obj(u"1 5") : Str(u"1 5");
        EXPECT_EQ(3, Scan(name, numbers, u"%*d %d", cells));  // both read a suppressed field, then "%d"
        ExpectNoError();
        EXPECT_EQ(5, cells[0]);
    }
}

// A piece with more suppressed fields than its directives' records hold
// inline, and a long one: each is read whole, from both sources, and the
// pieces after it go on where it ended.
TEST_F(ScanStringTest, PiecesWithManySuppressedFieldsAreReadWhole) {
    Text skips;
    for (int i = 0; i < 12; ++i) skips += u"%*d ";
    const Text numbers = u"1 2 3 4 5 6 7 8 9 10 11 12 13 word";
    const Text longGap = u"%*d" + Text(300, u' ') + u"%d %%%s";
    struct Case {
        Text source;
        Text format;
        int64_t result;
        int64_t number;
        Text word;
    } cases[] = {
        {numbers, skips + u"%d %s", 4, 13, u"word"},
        {numbers, u"%d " + skips + u"%s", 4, 1, u"word"},  // the piece after a conversion
        {u"5 6 %w", longGap, 4, 6, u"w"},
        {numbers, skips + u"%d %%%s", 3, 13, u""},          // "%" does not match "w": the word is not stored
    };
    for (const Text name : {u"io::sscanf", u"io::nsscanf"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(nxhost::ToUtf8(name) + " " + nxhost::ToUtf8(c.format));
            int64_t word = Obj(u"", 8);
            std::vector<int64_t> cells = {-1, word};
            int64_t source = name == u"io::sscanf" ? Obj(c.source) : Str(c.source);
            EXPECT_EQ(c.result, Scan(name, source, c.format, cells));
            EXPECT_EQ(c.number, cells[0]);
            EXPECT_EQ(c.word, ObjText(word));
            ExpectNoError();
        }
    }
}

TEST_F(ScanStringTest, NumbersFollowTheLocaleDecimalPoint) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous == nullptr ? "C" : previous;
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            comma = name;
            break;
        }
    }
    if (comma == nullptr) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    // The point follows each change of the locale between calls, also back.
    struct Case {
        const char* locale;
        double result;
        double first;
        double second;
    } cases[] = {
        {"C", 3.0, 2.0, 0.0},  // "2,5" stops at the comma, and ",5" is no number
        {comma, 4.0, 2.5, 1.0},  // "1.5" stops at the point
        {"C", 3.0, 2.0, 0.0},
        {comma, 4.0, 2.5, 1.0},
    };
    for (const Case& c : cases) {
        std::setlocale(LC_NUMERIC, c.locale);
        std::vector<double> cells = {AsReal(static_cast<uint64_t>(Obj(u"2,5 1.5"))), StrR(u"%lf %lf"), 0.0, 0.0};
        double result = CallRKeeping(u"io::sscanf", cells);
        EXPECT_EQ(c.result, result) << c.locale;
        EXPECT_EQ(c.first, cells[2]) << c.locale;
        EXPECT_EQ(c.second, cells[3]) << c.locale;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace nxtest
