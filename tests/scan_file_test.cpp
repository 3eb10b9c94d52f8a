// io::fscanf through the reference host on real files: values from text and
// binary streams, "%n" as the stream position, the room of string targets,
// every error code, and a format in the pool that is never changed.
#include <cstdio>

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
