// io::fscanf through the reference host on real files: values from text and
// binary streams, "%n" as the stream position, the room of string targets,
// every error code, and a format in the pool that is never changed.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>

#include "module_fixture.h"

namespace nxtest {
namespace {

constexpr int32_t kInt = NX_FLAVOUR_INTEGER;
constexpr int32_t kRealFlavour = NX_FLAVOUR_REAL;

class ScanFileTest : public ModuleTest {
protected:
    // A file written by the C library with these bytes, opened by io::fopen.
    int64_t OpenWith(const std::string& bytes, const Text& mode) {
        std::string path = TempPath("scan" + std::to_string(fileCount_++));
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        int64_t handle = static_cast<int64_t>(NewFile());
        EXPECT_EQ(handle, Call(u"io::fopen", {handle, Str(nxhost::FromUtf8(path)), Str(mode)}));
        return handle;
    }
    static std::string Utf16le(const Text& text) {
        std::string bytes;
        for (NxChar unit : text) bytes += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
        return bytes;
    }
    static int64_t Obj(const Text& text, int32_t capacity = -1) {
        return static_cast<int64_t>(nxhost::data::NewString(text, capacity));
    }
    static Text ObjText(int64_t handle) { return nxhost::data::StringText(static_cast<uint64_t>(handle)); }
    static int32_t Capacity(int64_t handle) { return nxhost::data::Array(static_cast<uint64_t>(handle))->header[1]; }

    // io::fscanf with the format laid out in the pool, checked unchanged afterwards.
    int64_t Fscanf(int64_t file, const Text& format, std::vector<int64_t>& rest) {
        int64_t formatAddress = Str(format);
        std::vector<int64_t> cells = {file, formatAddress};
        cells.insert(cells.end(), rest.begin(), rest.end());
        int64_t result = CallKeeping(u"io::fscanf", cells);
        EXPECT_EQ(nxhost::ToUtf8(format), nxhost::ToUtf8(PoolText(formatAddress))) << "the format was changed";
        rest.assign(cells.begin() + 2, cells.end());
        return result;
    }

    // What an io::fscanf "%s" reads next, from where the stream stands.
    Text NextWord(int64_t file) {
        int64_t word = Obj(u"", 1);
        std::vector<int64_t> cells = {word};
        Fscanf(file, u"%s", cells);
        return ObjText(word);
    }

private:
    int fileCount_ = 0;
};

TEST_F(ScanFileTest, FewerThanThreeArgumentsFailSilently) {
    int64_t file = OpenWith("1", u"r");
    EXPECT_EQ(-1, Call(u"io::fscanf", {}));
    EXPECT_EQ(-1, Call(u"io::fscanf", {file}));
    EXPECT_EQ(-1, Call(u"io::fscanf", {file, Str(u"%d")}));
    ExpectNoError();
}

TEST_F(ScanFileTest, ValuesFromATextStream) {
    int64_t file = OpenWith("12 ab 2.5 -5 x", u"r");
    int64_t word = Obj(u"");
    std::vector<int64_t> cells = {0, word, 0, 0};
    EXPECT_EQ(6, Fscanf(file, u"%d %s %lf %d", cells));
    EXPECT_EQ(12, cells[0]);
    EXPECT_EQ(u"ab", ObjText(word));
    EXPECT_EQ(nxhost::RealToBits(2.5), static_cast<uint64_t>(cells[2]));
    EXPECT_EQ(-5, cells[3]);  // widened with its sign
    // The next call goes on where this one stopped; a mismatch returns its cell.
    cells = {77};
    EXPECT_EQ(2, Fscanf(file, u"%d", cells));
    EXPECT_EQ(0, cells[0]);
    cells = {0};
    EXPECT_EQ(3, Fscanf(file, u"%C", cells));
    EXPECT_EQ('x', cells[0]);
    // At the end of the file: the cell index of the first conversion.
    cells = {0};
    EXPECT_EQ(2, Fscanf(file, u"%d", cells));
    ExpectNoError();
}

TEST_F(ScanFileTest, RealFlavour) {
    int64_t file = OpenWith("7 2.5 ff", u"r");
    std::vector<double> cells = {AsReal(static_cast<uint64_t>(file)), StrR(u"%d%lf%x"), 0.0, 0.0, 0.0};
    EXPECT_EQ(5.0, CallRKeeping(u"io::fscanf", cells));
    EXPECT_EQ(7.0, cells[2]);
    EXPECT_EQ(2.5, cells[3]);
    EXPECT_EQ(0xFFu, nxhost::RealToBits(cells[4]));  // "x" keeps the integer's bytes
    ExpectNoError();
    file = OpenWith("7", u"r");
    EXPECT_EQ(-1.0, CallR(u"io::fscanf", {AsReal(static_cast<uint64_t>(file)), StrR(u"%d"), 0.0, 0.0}));
    ExpectError(kRealFlavour, u"io::fscanf", 10);
}

TEST_F(ScanFileTest, CountIsTheStreamPosition) {
    // Bytes: two per character on a binary stream, one on a text stream here.
    struct Case {
        std::string bytes;
        const char16_t* mode;
        int64_t afterNumber;
        int64_t afterWord;
    } cases[] = {
        {Utf16le(u"12 ab"), u"rb", 4, 10},
        {"12 ab", u"r", 2, 5},
    };
    for (const Case& c : cases) {
        int64_t file = OpenWith(c.bytes, c.mode);
        int64_t word = Obj(u"");
        std::vector<int64_t> cells = {0, -1};
        EXPECT_EQ(4, Fscanf(file, u"%d%n", cells));
        EXPECT_EQ(12, cells[0]);
        EXPECT_EQ(c.afterNumber, cells[1]);
        // A second call counts from the start of the file, not of the call.
        cells = {word, -1};
        EXPECT_EQ(4, Fscanf(file, u"%s%n", cells));
        EXPECT_EQ(u"ab", ObjText(word));
        EXPECT_EQ(c.afterWord, cells[1]);
    }
    ExpectNoError();
}

// A text-mode stream of Windows reads "\r\n" as "\n" (and a POSIX one keeps
// the "\r"): a set that stops at "\n" takes the line without it there, "%n"
// counts the bytes of the file, and a line end at every place of the
// stream's buffer is read alike by the number reader, which takes the
// buffer's bytes where they lie.
TEST_F(ScanFileTest, LineEndsOfATextStream) {
    int64_t file = OpenWith("ab\r\ncd\r\n", u"r");
    int64_t line = Obj(u"");
    std::vector<int64_t> cells = {line, -1};
    EXPECT_EQ(4, Fscanf(file, u"%[^\n]%n", cells));
    EXPECT_EQ(kWindowsBuild ? Text(u"ab") : Text(u"ab\r"), ObjText(line));
    EXPECT_EQ(kWindowsBuild ? 2 : 3, cells[1]);  // before "\r\n" on Windows, before "\n" elsewhere
    cells = {line, -1};
    EXPECT_EQ(4, Fscanf(file, u" %s%n", cells));
    EXPECT_EQ(u"cd", ObjText(line));
    EXPECT_EQ(6, cells[1]);

    // 3000 lines "<i>\r\n": a "\r\n" falls on every boundary of a 4 KiB
    // buffer sooner or later.
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += std::to_string(i) + "\r\n";
    file = OpenWith(bytes, u"r");
    int64_t sum = 0;
    bool allRead = true;
    for (int i = 0; i < 3000 && allRead; ++i) {
        cells = {0};
        allRead = Fscanf(file, u"%d", cells) == 3;
        sum += cells[0];
    }
    EXPECT_TRUE(allRead);
    EXPECT_EQ(int64_t{2999} * 3000 / 2, sum);
    ExpectNoError();
}

// In a locale of a code page (Windows), a text-mode file carries its bytes:
// io::fprintf writes U+20AC as 0x80 and "\n" as "\r\n", io::fscanf reads
// them back as the same characters.
TEST_F(ScanFileTest, CodePageTextRoundTrip) {
    if (!kWindowsBuild) GTEST_SKIP() << "code page locales are the Windows run time's";
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, ".1252"));
    const std::string path = TempPath("codepage");
    int64_t out = static_cast<int64_t>(NewFile());
    ASSERT_EQ(out, Call(u"io::fopen", {out, Str(nxhost::FromUtf8(path)), Str(u"w")}));
    EXPECT_EQ(6, Call(u"io::fprintf", {out, Str(u"%S\n%lC\n"), Str(u"x\u20AC\u00E9"), 0x20AC}));
    EXPECT_EQ(0, Call(u"io::fclose", {out}));
    FILE* raw = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, raw);
    char bytes[16] = {};
    const size_t count = std::fread(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    EXPECT_EQ(std::string("x\x80\xE9\r\n\x80\r\n"), std::string(bytes, count));

    int64_t in = static_cast<int64_t>(NewFile());
    ASSERT_EQ(in, Call(u"io::fopen", {in, Str(nxhost::FromUtf8(path)), Str(u"r")}));
    int64_t word = Obj(u"");
    std::vector<int64_t> cells = {word, 0, -1};
    EXPECT_EQ(5, Fscanf(in, u"%s %lC%n", cells));
    EXPECT_EQ(u"x\u20AC\u00E9", ObjText(word));
    EXPECT_EQ(0x20AC, cells[1]);
    EXPECT_EQ(6, cells[2]);  // "x\x80\xE9\r\n\x80"
    EXPECT_EQ(0, Call(u"io::fclose", {in}));
    std::setlocale(LC_ALL, "C");
    ExpectNoError();
}

// One call scans the whole format over one reading of the stream. Where it
// stops in the middle, at any kind of unit, the stream stands right after the
// last character consumed; "%n" and the room of a string target count from
// there too, also while the scan holds a unit it read ahead. Each case: the
// cells ("i" an integer, "s" the string object), what the integer cells and
// the object hold, then io::ftell and what a following "%s" reads.
TEST_F(ScanFileTest, AStopInTheMiddleLeavesTheStreamAfterWhatWasConsumed) {
    struct Case {
        Builds builds;       // the Windows run time has no UTF-8 locale
        const char* locale;  // LC_CTYPE for the call
        std::string bytes;
        const char16_t* mode;
        const char16_t* format;
        const char* cellKinds;
        int64_t result;
        std::vector<int64_t> numbers;  // the integer cells, in order
        Text word;                     // what the object holds
        int32_t wordCapacity;          // its capacity after the call (it starts at 1)
        int64_t position;
        Text next;
    } cases[] = {
        {Builds::kBoth, "C", "12 34 x9", u"r", u"%d %d %d", "iii", 4, {12, 34, 0}, u"", 1, 6, u"x9"},
        {Builds::kBoth, "C", "12,34;5", u"r", u"%d,%d,%d", "iii", 4, {12, 34, 0}, u"", 1, 5, u";5"},
        {Builds::kBoth, "C", Utf16le(u"12 ab 7"), u"rb", u"%d %d", "ii", 3, {12, 0}, u"", 1, 6, u"ab"},
        // A byte that does not decode is a unit of its own, read ahead and
        // given back when the call ends.
        {Builds::kBoth, "C", "7 \xC3t", u"r", u"%d %d", "ii", 3, {7, 0}, u"", 1, 2, u"\u00C3t"},
        {Builds::kBoth, "C", "1\xC3x 5", u"r", u"%d%n%s%n", "iisi", 6, {1, 1, 3}, u"\u00C3x", 5, 3, u"5"},
        // The room: the rest of the file from the position after "1", which
        // the unit read ahead belongs to.
        {Builds::kBoth, "C", "1\xC3xyz", u"r", u"%d%s", "is", 4, {1}, u"\u00C3xyz", 5, 5, u""},
        // A character of two bytes read ahead by one piece is read again by
        // the next, as a call of its own would read it.
        {Builds::kPosixOnly, "C.UTF-8", "ab\xC3\xA9 9", u"r", u"%[a-z]%n%d", "sii", 4, {2, 0}, u"ab", 7, 2,
         u"\u00E9"},
        {Builds::kPosixOnly, "C.UTF-8", "5\xC3\xA9 7", u"r", u"%d%n%s%n%d", "iisii", 7, {5, 1, 3, 7}, u"\u00E9", 5, 5,
         u""},
        // A field that ends after the high half of a pair leaves the low
        // half unread, and the next piece begins after the character.
        {Builds::kPosixOnly, "C.UTF-8", "\xF0\x9F\x98\x80z", u"r", u"%1s%s", "ss", 4, {}, u"z", 6, 5, u""},
        {Builds::kBoth, "C", Utf16le(u"3 \u00E9x"), u"rb", u"%d %d", "ii", 3, {3, 0}, u"", 1, 4, u"\u00E9x"},
    };
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        if (!RunsHere(c.builds)) continue;
        SCOPED_TRACE(nxhost::ToUtf8(c.format) + " in " + c.locale + ", mode " + nxhost::ToUtf8(c.mode));
        if (std::setlocale(LC_CTYPE, c.locale) == nullptr) {
            ADD_FAILURE() << "no locale " << c.locale;
            continue;
        }
        int64_t file = OpenWith(c.bytes, c.mode);
        int64_t word = Obj(u"", 1);
        std::vector<int64_t> cells;
        for (const char* kind = c.cellKinds; *kind != 0; ++kind) cells.push_back(*kind == 's' ? word : 0);
        EXPECT_EQ(c.result, Fscanf(file, c.format, cells));
        std::vector<int64_t> numbers;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (c.cellKinds[i] == 'i') numbers.push_back(cells[i]);
        }
        EXPECT_EQ(c.numbers, numbers);
        EXPECT_EQ(c.word, ObjText(word));
        EXPECT_EQ(c.wordCapacity, Capacity(word));
        EXPECT_EQ(c.position, Call(u"io::ftell", {file}));
        EXPECT_EQ(c.next, NextWord(file));
        ExpectNoError();
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Digits are read in blocks from the stream's buffer where the C library
// allows it; a number that a block boundary (the buffer's refill at byte
// 4096 of a file), the width or the end of the file cuts reads as one read
// byte by byte. Each case: the bytes, the format (its last cell "%n"), the
// number, the position after it and what a following "%s" reads.
TEST_F(ScanFileTest, NumbersCutByTheBufferTheWidthOrTheEnd) {
    const std::string pad4090(4090, ' ');
    struct Case {
        std::string bytes;
        const char16_t* format;
        int64_t result;
        int64_t number;
        int64_t position;
        Text next;
    } cases[] = {
        {pad4090 + "   123456789 7", u"%d%n", 4, 123456789, 4102, u"7"},
        {pad4090 + "12345678901x", u"%d%n", 4, static_cast<int32_t>(12345678901LL), 4101, u"x"},
        {pad4090 + "     -42,", u"%d%n", 4, -42, 4098, u","},
        {pad4090 + "  4711", u"%d%n", 4, 4711, 4096, u""},  // the end of the file at the buffer's end
        {pad4090 + "     +1 ", u"%d%n", 4, 1, 4097, u""},
        {pad4090 + "    987654", u"%4d%n", 4, 9876, 4098, u"54"},
        {pad4090 + "   12345678901", u"%10d%n", 4, static_cast<int32_t>(1234567890LL), 4103, u"1"},
        {"12345 6", u"%3d%n", 4, 123, 3, u"45"},
        {"12345", u"%5d%n", 4, 12345, 5, u""},
        {"4711", u"%d%n", 4, 4711, 4, u""},
        {"007x", u"%d%n", 4, 7, 3, u"x"},
        {"-x5", u"%d%n", 2, 0, 1, u"x5"},  // a sign then no digit: the sign stays consumed
        {pad4090 + "     -", u"%d%n", 2, 0, 4096, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.format) + " over " + c.bytes.substr(c.bytes.find_first_not_of(' ')));
        int64_t file = OpenWith(c.bytes, u"r");
        std::vector<int64_t> cells = {0, -1};
        EXPECT_EQ(c.result, Fscanf(file, c.format, cells));
        EXPECT_EQ(c.number, cells[0]);
        EXPECT_EQ(c.position, Call(u"io::ftell", {file}));
        EXPECT_EQ(c.next, NextWord(file));
        ExpectNoError();
    }
}

// Words as the buffer's refill, the width, white space or the end of the
// file cut them: what was stored, the stream's position after it and what
// comes next.
TEST_F(ScanFileTest, WordsCutByTheBufferTheWidthOrTheEnd) {
    const std::string pad4090(4090, ' ');
    struct Case {
        std::string bytes;
        const char16_t* format;
        int64_t result;
        Text word;
        int64_t position;
        Text next;
    } cases[] = {
        {pad4090 + "   abcdefghij k", u"%s%n", 4, u"abcdefghij", 4103, u"k"},
        {pad4090 + "    abcdefghij", u"%4s%n", 4, u"abcd", 4098, u"efghij"},
        {pad4090 + "   abcdefghijkl", u"%8s%n", 4, u"abcdefgh", 4101, u"ijkl"},
        {pad4090 + "  abcdef", u"%s%n", 4, u"abcdef", 4098, u""},  // the end of the file after the buffer's end
        {pad4090 + "abcdef		z", u"%s%n", 4, u"abcdef", 4096, u"z"},  // white space at the buffer's end
        {pad4090 + "  a~b!c" + std::string(1, '\x7f') + "d.e", u"%s%n", 4,
         Text(u"a~b!c") + char16_t(0x7F) + u"d.e", 4101, u""},
        {"x", u"%s%n", 4, u"x", 1, u""},
        {"  ", u"%s%n", 2, u"", 2, u""},  // no word: the conversion fails at the end of the file
    };
    for (const Case& c : cases) {
        const size_t shown = std::min(c.bytes.find_first_not_of(' '), c.bytes.size());
        SCOPED_TRACE(nxhost::ToUtf8(c.format) + " over " + c.bytes.substr(shown));
        int64_t file = OpenWith(c.bytes, u"r");
        int64_t word = Obj(u"", 1);
        std::vector<int64_t> cells = {word, -1};
        EXPECT_EQ(c.result, Fscanf(file, c.format, cells));
        EXPECT_EQ(c.word, ObjText(word));
        EXPECT_EQ(c.position, Call(u"io::ftell", {file}));
        EXPECT_EQ(c.next, NextWord(file));
        ExpectNoError();
    }
}

// Numbers of every length, one call each, over a file long enough that some
// of them straddle each refill of the stream's buffer, whatever its size.
TEST_F(ScanFileTest, EveryNumberOfALongFile) {
    std::string bytes;
    std::vector<int64_t> numbers;
    std::vector<int64_t> ends;
    for (int64_t i = 0; bytes.size() < 150000; ++i) {
        int64_t number = (i * 7919) % 1000000007 / (i % 10 == 0 ? 1 : i % 10 * 1000);
        if (i % 3 == 0) number = -number;
        bytes += std::to_string(number);
        numbers.push_back(number);
        ends.push_back(static_cast<int64_t>(bytes.size()));
        // (No line ends: the Windows run time's position of a text stream
        // counts each as two bytes.)
        bytes += i % 7 == 0 ? " \t " : " ";
    }
    int64_t file = OpenWith(bytes, u"r");
    for (size_t i = 0; i < numbers.size(); ++i) {
        std::vector<int64_t> cells = {0, -1};
        ASSERT_EQ(4, Fscanf(file, u"%d%n", cells)) << "number " << i;
        ASSERT_EQ(numbers[i], cells[0]) << "number " << i;
        ASSERT_EQ(ends[i], cells[1]) << "number " << i;
    }
    std::vector<int64_t> cells = {0};
    EXPECT_EQ(2, Fscanf(file, u"%d", cells));  // the end of the file
    ExpectNoError();
}

TEST_F(ScanFileTest, Utf16FileWithItsMarkInBinaryMode) {
    int64_t file = OpenWith(Utf16le(u"\uFEFF42 w\u00F6rd \u20AC"), u"rb");
    // The mark is a character like others: no digit and no white space.
    std::vector<int64_t> cells = {0};
    EXPECT_EQ(2, Fscanf(file, u"%d", cells));
    int64_t word = Obj(u"");
    int64_t euro = Obj(u"");
    cells = {0, word, euro};
    EXPECT_EQ(5, Fscanf(file, u"\uFEFF%d %s %s", cells));
    EXPECT_EQ(42, cells[0]);
    EXPECT_EQ(u"w\u00F6rd", ObjText(word));
    EXPECT_EQ(u"\u20AC", ObjText(euro));
    ExpectNoError();
}

TEST_F(ScanFileTest, StringTargetsNeedTheRestOfTheFile) {
    // The room counts stream positions from here to the end, plus 1.
    int64_t file = OpenWith("ab cdefgh", u"r");
    int64_t word = Obj(u"", 1);
    std::vector<int64_t> cells = {word};
    EXPECT_EQ(3, Fscanf(file, u"%s", cells));
    EXPECT_EQ(u"ab", ObjText(word));
    EXPECT_EQ(10, Capacity(word));
    // A pool target must hold the rest (7 bytes) and 1, however short the word.
    nxhost::Pool& pool = nxhost::CallPool();
    int64_t target = pool.Reserve(16);
    cells = {target, 7};
    EXPECT_EQ(-1, Fscanf(file, u"%S", cells));
    ExpectError(kInt, u"io::fscanf", 8);
    nxhost::ClearError();
    cells = {target, 8};
    EXPECT_EQ(4, Fscanf(file, u"%S", cells));
    EXPECT_EQ(u"cdefgh", PoolText(target));
    ExpectNoError();

    // On a text stream the room counts the file's bytes, a "\r\n" as two
    // also where it is read as one "\n", as ftell counts it.
    file = OpenWith("ab\r\ncd\r\nef", u"r");
    word = Obj(u"", 1);
    cells = {word};
    EXPECT_EQ(3, Fscanf(file, u"%s", cells));
    EXPECT_EQ(11, Capacity(word));  // 10 bytes and 1
    cells = {target, 7};            // "\r\ncd\r\nef" from byte 2: 8 bytes and 1
    EXPECT_EQ(-1, Fscanf(file, u"%S", cells));
    ExpectError(kInt, u"io::fscanf", 8);
    nxhost::ClearError();
    cells = {target, 9};
    EXPECT_EQ(4, Fscanf(file, u"%S", cells));
    EXPECT_EQ(u"cd", PoolText(target));  // ("\r" is white space to the scanner)
    ExpectNoError();

    // Sets into the pool and into objects.
    file = OpenWith(Utf16le(u"aab-ba"), u"rb");
    target = pool.Reserve(16);
    int64_t set = Obj(u"");
    cells = {target, 16, set};
    EXPECT_EQ(5, Fscanf(file, u"%<ab>-%[ab]", cells));
    EXPECT_EQ(u"aab", PoolText(target));
    EXPECT_EQ(u"ba", ObjText(set));
    ExpectNoError();
}

TEST_F(ScanFileTest, ALongWord) {
    Text longWord(100000, u'q');
    int64_t file = OpenWith(Utf16le(longWord), u"rb");
    int64_t word = Obj(u"");
    std::vector<int64_t> cells = {word, -1};
    EXPECT_EQ(4, Fscanf(file, u"%s%n", cells));
    EXPECT_EQ(longWord, ObjText(word));
    EXPECT_EQ(200000, cells[1]);
    ExpectNoError();
}

TEST_F(ScanFileTest, ErrorCodes) {
    nxhost::Pool& pool = nxhost::CallPool();
    pool.Add(u"below min");
    pool.SetMin(pool.size());
    const int64_t min = pool.min();
    int64_t room = pool.Reserve(8);
    struct Case {
        const char16_t* format;
        std::vector<int64_t> rest;
        int32_t code;
    } cases[] = {
        {u"%d %d", {0}, 4},
        {u"%S", {room}, 4},
        {u"%s", {0}, 5},
        {u"%S", {min - 1, 4}, 7},
        {u"%S", {room, 1000}, 7},
        {u"%S", {room, min - 1}, 7},
        {u"%&%d", {0, 0}, 9},
        {u"%lld", {0}, 9},
        {u"%5[a]", {0}, 9},
        {u"%[]", {0}, 9},  // the scanner would take the "]" as a member
        {u"%<a]b>", {room, 8}, 9},
        {u"%3C", {0}, 9},
        {u"%d", {0, 0}, 10},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        std::vector<int64_t> rest = c.rest;
        EXPECT_EQ(-1, Fscanf(OpenWith("12 abc", u"r"), c.format, rest)) << nxhost::ToUtf8(c.format);
        ExpectError(kInt, u"io::fscanf", c.code);
    }
    int64_t file = OpenWith("12 abc", u"r");

    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fscanf", {Obj(u"12"), Str(u"%d"), 0}));
    ExpectError(kInt, u"io::fscanf", 1);
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fscanf", {static_cast<int64_t>(NewFile()), Str(u"%d"), 0}));
    ExpectError(kInt, u"io::fscanf", 2);
    int64_t closed = OpenWith("1", u"r");
    EXPECT_EQ(0, Call(u"io::fclose", {closed}));
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fscanf", {closed, Str(u"%d"), 0}));
    ExpectError(kInt, u"io::fscanf", 2);
    nxhost::ClearError();
    EXPECT_EQ(-1, Call(u"io::fscanf", {file, min - 1, 0}));
    ExpectError(kInt, u"io::fscanf", 3);

    // A growth the library refuses: code 6, the target as it was, the earlier cell stored.
    int64_t small = Obj(u"old", 4);
    nxhost::data::RefuseNewArrays(true);
    std::vector<int64_t> cells = {0, small};
    nxhost::ClearError();
    EXPECT_EQ(-1, Fscanf(file, u"%d %s", cells));
    nxhost::data::RefuseNewArrays(false);
    ExpectError(kInt, u"io::fscanf", 6);
    EXPECT_EQ(12, cells[0]);
    EXPECT_EQ(u"old", ObjText(small));
}

}  // namespace
}  // namespace nxtest
