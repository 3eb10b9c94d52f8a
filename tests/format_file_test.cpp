// io::fprintf and the file formatting engine: specs written as the script
// wrote them, any number of width and precision digits, the codes 1 to 9 in
// their order, stream text as the Windows run time writes it (UTF-16LE on a
// binary stream, the locale's multibyte encoding on a text stream).
#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>

#include "format_fixture.h"
#include "test_platform.h"

namespace nxtest {
namespace {

class FprintfTest : public FormatTest {
protected:
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        FormatTest::TearDown();
    }

    // An io::file opened by io::fopen; fails the test when the open fails.
    uint64_t Open(const std::string& path, const Text& mode) {
        uint64_t file = NewFile();
        int64_t opened = Call(u"io::fopen", {Handle(file), Str(nxhost::FromUtf8(path)), Str(mode)});
        EXPECT_EQ(Handle(file), opened) << path;
        return file;
    }
    static void Close(uint64_t file) { EXPECT_EQ(0, Call(u"io::fclose", {Handle(file)})); }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs io::fprintf on a new text-mode file and returns what it holds.
    std::string WriteText(const Text& format, std::vector<int64_t> arguments, int64_t* result) {
        std::string path = TempPath("text_" + std::to_string(++files_));
        uint64_t file = Open(path, u"w");
        std::vector<int64_t> cells{Handle(file), Str(format)};
        cells.insert(cells.end(), arguments.begin(), arguments.end());
        *result = CallPoolSafe(u"io::fprintf", cells);
        Close(file);
        return Bytes(path);
    }

    int files_ = 0;
};

TEST_F(FprintfTest, WritesEachConversionAsWritten) {
    uint64_t object = nxhost::data::NewString(u"ab");
    Text thousand(1000, u'k');
    uint64_t big = nxhost::data::NewString(thousand);
    int64_t poolText = Str(u"pool");
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        std::string written;
        Builds builds = Builds::kBoth;
    } cases[] = {
        {u"100%%", {}, "100%%"},                 // the format alone, as it stands
        {u"a%%b%d", {1}, "a%b1"},
        {u"[%123d]", {5}, "[" + std::string(122, ' ') + "5]"},
        {u"%0000000005d", {42}, "00042"},
        // Wine's fwprintf overruns a buffer of its own for an integer
        // precision of 16 digits or more (docs/reference.md).
        {u"%.15d", {7}, std::string(14, '0') + "7", Builds::kWindowsOnly},
        {u"%.30d", {7}, std::string(29, '0') + "7", Builds::kPosixOnly},
        {u"%5C|%lC", {65, 66}, "    A|B"},
        {u"%+d % d %o %#x %hd", {5, 5, 8, 255, 70000}, "+5  5 10 0xff 4464"},
        {u"%I64d %p", {-9000000000LL, 0xBEEF}, "-9000000000 0000BEEF"},
        {u"%-s|%ls|%-6s|%hs", {Handle(object), Handle(object), Handle(object), Handle(object)}, "ab|ab|ab    |a"},
        {u"%s", {Handle(big)}, std::string(1000, 'k')},
        {u"%.3S|%-6S|%S", {poolText, poolText, poolText}, "poo|pool  |pool"},
        {u"%f|%5.50f", {Bits(0.5), Bits(1.0)}, "0.500000|1." + std::string(50, '0')},
    };
    for (const Case& c : cases) {
        if (!RunsHere(c.builds)) continue;
        int64_t result = 0;
        SCOPED_TRACE(nxhost::ToUtf8(c.format));
        EXPECT_EQ(c.written, WriteText(c.format, c.arguments, &result)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(static_cast<int64_t>(c.written.size()), result) << nxhost::ToUtf8(c.format);
        ExpectNoError();
    }
}

TEST_F(FprintfTest, RealFlavourAndStoredCount) {
    std::string path = TempPath("real");
    uint64_t file = Open(path, u"w");
    std::vector<double> cells{AsReal(file), StrR(u"ab%n%d|%I64d|%p"), 0.0, -2.9, 1e12, 0.1};
    EXPECT_EQ(27.0, CallPoolSafeR(u"io::fprintf", cells));
    EXPECT_EQ(2.0, cells[2]);
    Close(file);
    EXPECT_EQ("ab-2|1000000000000|9999999A", Bytes(path));
    ExpectNoError();

    nxhost::ClearError();
    EXPECT_EQ(-1.0, CallR(u"io::fprintf", {AsReal(file), StrR(u"x")}));
    ExpectError(NX_FLAVOUR_REAL, u"io::fprintf", 2);
}

// Every failure ends the call; what was written before stays in the file.
TEST_F(FprintfTest, ErrorsInTheirOrder) {
    uint64_t object = nxhost::data::NewString(u"obj");
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        std::string written;
        int32_t code;
    } cases[] = {
        {u"ab%d%d", {1}, "ab1", 4},
        {u"x%s", {5}, "x", 5},
        {u"x%S", {-3}, "x", 6},
        {u"x%c", {1}, "x", 7},
        {u"x%", {1}, "x", 7},
        {u"%--d", {1}, "", 7},
        // Beyond one flag (a "0" after it begins the width) and one of "l",
        // "h" before "I64", a spec is no conversion, though the stream
        // formatter would read it.
        {u"a%-+d", {1}, "a", 7},
        {u"a%0-5d", {1}, "a", 7},
        {u"a%lhd", {1}, "a", 7},
        {u"a%I64ld", {1}, "a", 7},
        {u"a%I64I64d", {1}, "a", 7},
        {u"%-007d|%lI64d|%hI64x", {-5, 9000000000LL, -1}, "-5     |9000000000|ffffffffffffffff", 0},
        {u"x%dy", {1, 2}, "x1y", 8},                 // the whole text, then the code
        {u"x%5.100f", {Bits(1.0)}, "x", 9},          // the narrow text does not fit 100 bytes
        {u"%" + Text(97, u'1') + u".f", {Bits(1.0)}, "", 9},  // a floating spec of 100 characters
        {u"%" + Text(95, u'0') + u"5.f", {Bits(1.0)}, "00001", 0},  // 99 characters are fine
        {u"ok%-s", {Handle(object)}, "okobj", 0},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        int64_t result = 0;
        SCOPED_TRACE(nxhost::ToUtf8(c.format));
        EXPECT_EQ(c.written, WriteText(c.format, c.arguments, &result)) << nxhost::ToUtf8(c.format);
        if (c.code == 0) {
            EXPECT_EQ(static_cast<int64_t>(c.written.size()), result);
            ExpectNoError();
        } else {
            EXPECT_EQ(-1, result) << nxhost::ToUtf8(c.format);
            ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", c.code);
        }
    }
}

TEST_F(FprintfTest, FileAndFormatChecks) {
    std::string path = TempPath("checks");
    uint64_t file = Open(path, u"w");
    uint64_t object = nxhost::data::NewString(u"not a file");
    // A string object in place of the file.
    EXPECT_EQ(-1, Call(u"io::fprintf", {Handle(object), Str(u"x")}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 1);
    // The format address outside the pool.
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fprintf", {Handle(file), nxhost::CallPool().max() + 1}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 3);
    // Fewer than two arguments: -1 with no report.
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fprintf", {Handle(file)}));
    ExpectNoError();
    // A closed file: code 2 and nothing written.
    Close(file);
    EXPECT_EQ(-1, Call(u"io::fprintf", {Handle(file), Str(u"x%d"), 1}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 2);
    EXPECT_EQ("", Bytes(path));
    // A stream that refuses writes (opened for reading).
    nxhost::ClearError();
    uint64_t reading = Open(path, u"r");
    EXPECT_EQ(-1, Call(u"io::fprintf", {Handle(reading), Str(u"x")}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 9);
    // The close reports the refused write again, on both platforms: output
    // the script wrote did not reach the file.
    EXPECT_EQ(-1, Call(u"io::fclose", {Handle(reading)}));
}

// A stream that refuses the writes: the call fails with code 9 and "%n"
// stores no count of characters that were never written.
TEST_F(FprintfTest, RefusedWritesStoreNoCount) {
    std::string path = TempPath("refused");
    uint64_t file = Open(path, u"w");
    Close(file);
    uint64_t reading = Open(path, u"r");
    std::vector<int64_t> cells{Handle(reading), Str(u"ab%ncd%d"), 99, 5};
    EXPECT_EQ(-1, CallPoolSafe(u"io::fprintf", cells));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 9);
    EXPECT_EQ(99, cells[2]);
    EXPECT_EQ(-1, Call(u"io::fclose", {Handle(reading)}));  // the refused write reported again
    EXPECT_EQ("", Bytes(path));
}

// Output longer than any buffer in between arrives whole, in both modes, and
// a character that cannot be encoded far into it fails the call after all
// the text before it.
TEST_F(FprintfTest, LongOutputArrivesWhole) {
    Text letters;
    for (int i = 0; i < 9000; ++i) letters += static_cast<char16_t>(u'a' + i % 26);
    uint64_t object = nxhost::data::NewString(letters);
    std::string expected(letters.begin(), letters.end());

    int64_t result = 0;
    EXPECT_EQ(expected + "|" + expected + "!", WriteText(u"%s|%S!", {Handle(object), Str(letters)}, &result));
    EXPECT_EQ(2 * 9000 + 2, result);
    ExpectNoError();

    std::string path = TempPath("long_binary");
    uint64_t file = Open(path, u"wb");
    std::vector<int64_t> cells{Handle(file), Str(u"%s%-5000d|"), Handle(object), 7};
    EXPECT_EQ(9000 + 5000 + 1, CallPoolSafe(u"io::fprintf", cells));
    Close(file);
    std::string bytes = Bytes(path);
    ASSERT_EQ(2u * 14001u, bytes.size());
    EXPECT_EQ('a', bytes[0]);
    EXPECT_EQ('\0', bytes[1]);
    EXPECT_EQ('7', bytes[2 * 9000]);
    EXPECT_EQ('|', bytes[2 * 14000]);

#ifndef _WIN32  // the "C" locale of the Windows run time writes U+00E9 as a byte
    nxhost::ClearError();
    EXPECT_EQ(expected + "x", WriteText(u"%sx\u00E9y", {Handle(object)}, &result));
    EXPECT_EQ(-1, result);
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 9);
#endif
}

// A text-mode stream carries the current locale's multibyte encoding; a
// character it cannot represent fails that write, after the text before it.
TEST_F(FprintfTest, TextModeEncodesInTheLocale) {
    int64_t result = 0;
    // The "C" locale of the Windows run time writes the units 0..255 as
    // bytes; the POSIX "C" locale is ASCII and fails the write at the "\u00E9".
    struct Expected {
        std::string written;
        int64_t result;
        int32_t code;  // 0 for none
    };
    const Expected latin = kWindowsBuild ? Expected{"abx\xE9ycd", 7, 0} : Expected{"abx", -1, 9};
    EXPECT_EQ(latin.written, WriteText(u"ab%Scd", {Str(u"x\u00E9y")}, &result));
    EXPECT_EQ(latin.result, result);
    if (latin.code == 0) ExpectNoError();
    else ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", latin.code);

    nxhost::ClearError();
    EXPECT_EQ("ok", WriteText(u"ok\u4E2D", {}, &result));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 9);

    // In a UTF-8 locale the same characters are written; the count is in
    // characters, not bytes.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    nxhost::ClearError();
    EXPECT_EQ("abx\xC3\xA9ycd\xF0\x9F\x98\x80", WriteText(u"ab%Scd%s", {Str(u"x\u00E9y"),
                                                   Handle(nxhost::data::NewString(u"\U0001F600"))}, &result));
    EXPECT_EQ(9, result);
    ExpectNoError();
    // A lone surrogate has no encoding at all.
    EXPECT_EQ("a", WriteText(u"a%lC", {0xD800}, &result));
    EXPECT_EQ(-1, result);
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", 9);
}

// A text-mode stream's line ends are the run time's ("\r\n" in the Windows
// build), in the order of the text: where a run or a piece is longer than
// the room of the gathered output, and around a character beyond ASCII,
// which the Windows build writes through the run time's own conversion.
TEST_F(FprintfTest, TextModeWritesTheRunTimesLineEnds) {
    const auto onFile = [](const std::string& text) {
        if (!kWindowsBuild) return text;
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    };
    Text lines;
    for (int i = 0; i < 3000; ++i) lines += u"x\n";  // 6000 characters, beyond the gathered room
    const std::string narrowLines(lines.begin(), lines.end());
    const uint64_t object = nxhost::data::NewString(lines);
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        std::string text;  // what was written, with "\n" line ends
        Builds builds = Builds::kBoth;
    } cases[] = {
        {u"a\nb%d\n", {5}, "a\nb5\n"},
        {lines + u"|%d\n", {7}, narrowLines + "|7\n"},
        {u"<%s>", {Handle(object)}, "<" + narrowLines + ">"},
        // The "C" locale of the Windows run time writes U+00E9 as a byte.
        {u"a\n%lC\n" + lines + u"\u00E9\n", {0xE9}, "a\n\xE9\n" + narrowLines + "\xE9\n", Builds::kWindowsOnly},
    };
    for (const Case& c : cases) {
        if (!RunsHere(c.builds)) continue;
        SCOPED_TRACE(nxhost::ToUtf8(c.format.substr(0, 20)));
        int64_t result = 0;
        const std::string written = WriteText(c.format, c.arguments, &result);
        EXPECT_TRUE(onFile(c.text) == written) << written.size() << " bytes written";
        EXPECT_EQ(static_cast<int64_t>(c.text.size()), result);  // characters, not bytes
        ExpectNoError();
    }
}

// A binary stream carries raw UTF-16LE units, whatever the locale: a file that
// starts with io::UTEXT written by io::fwrite reads back as UTF-16.
TEST_F(FprintfTest, BinaryModeWritesUtf16) {
    std::string path = TempPath("utf16");
    uint64_t file = Open(path, u"wb");
    const nxhost::Registered* mark = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::UTEXT");
    ASSERT_NE(nullptr, mark);
    EXPECT_EQ(1, Call(u"io::fwrite", {Handle(file), 0, 2, static_cast<int64_t>(mark->value)}));
    std::vector<int64_t> cells{Handle(file), Str(u"\u00E9=%d %lC\n"), 5, 0x4E2D};
    EXPECT_EQ(6, CallPoolSafe(u"io::fprintf", cells));
    ExpectNoError();
    Close(file);
    std::string bytes = Bytes(path);
    ASSERT_EQ(2u + 2u * 6u, bytes.size());
    Text units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    EXPECT_EQ(u"\uFEFF\u00E9=5 \u4E2D\n", units);
}

// "%.2f" follows the LC_NUMERIC that io::setlocale selects, in both engines.
TEST_F(FprintfTest, DecimalSeparatorFollowsTheLocale) {
    const Text comma = nxhost::FromUtf8(kDecimalCommaLocale);
    int64_t name = Str(comma);
    int64_t buffer = nxhost::CallPool().Reserve(33);  // not at 0, which is the failure value
    if (Call(u"io::setlocale", {4, name, buffer, 32}) != buffer) {
        ExpectNoError();
        GTEST_SKIP() << "no locale with a decimal comma (" << kDecimalCommaLocale
                     << "); scripts/install-deps generates one";
    }
    EXPECT_EQ(comma, PoolText(buffer));
    int64_t result = 0;
    EXPECT_EQ("3,14", WriteText(u"%.2f", {Bits(3.14159)}, &result));
    EXPECT_EQ(4, result);
    EXPECT_EQ(4, Call(u"io::printf", {Str(u"%.2f"), Bits(3.14159)}));
    EXPECT_EQ(std::vector<Text>{u"3,14"}, nxhost::OutputPieces());
    ExpectNoError();
}

}  // namespace
}  // namespace nxtest
