// io::fopen and io::fclose: the error codes in their order, the accepted
// modes, silent failures, the real flavour and the life of an io::file.
#include <sys/stat.h>

#include "file_access_fixture.h"

namespace nxtest {
namespace {

// The tests call io::fopen and io::fclose through the fixture, with the integer flavour going
// through Call and the real one through CallR. A successful fopen gives back the handle of the
// file object it was passed, and a failed one gives 0; fclose gives 0 or -1. Texts are first
// stored in the call pool with Str or StrR, and their addresses are passed on. Tests that expect
// several errors clear the last one before the next call, so a stale report cannot pass for a new
// one.
class FileOpenCloseTest : public FileAccessTest {};

TEST_F(FileOpenCloseTest, AcceptsExactlyTheEighteenModes) {
    const std::string path = TempPath("modes");
    const Text accepted[] = {u"r",  u"w",  u"a",  u"r+",  u"w+",  u"a+",  u"rt",  u"wt",  u"at",
                             u"rb", u"wb", u"ab", u"rt+", u"wt+", u"at+", u"rb+", u"wb+", u"ab+"};
    for (const Text& mode : accepted) {
        WriteBytes(path, "x");  // "r" modes need the file
        uint64_t file = NewFile();
        EXPECT_EQ(static_cast<int64_t>(file), Call(u"io::fopen", {static_cast<int64_t>(file), Str(nxhost::FromUtf8(path)), Str(mode)}))
            << nxhost::ToUtf8(mode);
        // Only a 'b' makes the object binary: "r" and "rt" both leave binaryMode false.
        EXPECT_EQ(mode.find(u'b') != Text::npos, Payload(static_cast<int64_t>(file))->binaryMode) << nxhost::ToUtf8(mode);
        EXPECT_EQ(0, Close(static_cast<int64_t>(file)));
    }
    ExpectNoError();

    // The plus sign must come last, so "r+b" and "a+t" are refused although "rb+" and "at+" pass.
    // Case, a leading space and the empty text count too.
    const Text refused[] = {u"r+b", u"rbt", u"R", u"rb+x", u"", u"x", u"+", u"b", u"r++", u"rtb", u"wbb", u"a+t", u" r"};
    for (const Text& mode : refused) {
        nxhost::ClearError();
        uint64_t file = NewFile();
        EXPECT_EQ(0, Call(u"io::fopen", {static_cast<int64_t>(file), Str(nxhost::FromUtf8(path)), Str(mode)}))
            << nxhost::ToUtf8(mode);
        ExpectError(nxio::kInteger, u"io::fopen", 4);
        EXPECT_FALSE(IsOpen(static_cast<int64_t>(file))) << nxhost::ToUtf8(mode);
    }
}

TEST_F(FileOpenCloseTest, OpenOnAnOpenFileKeepsTheFirstStream) {
    const std::string first = TempPath("first"), second = TempPath("second");
    int64_t file = OpenFile(first, u"wb");
    EXPECT_EQ(0, Call(u"io::fopen", {file, Str(nxhost::FromUtf8(second)), Str(u"wb")}));
    ExpectError(nxio::kInteger, u"io::fopen", 2);
    struct stat status;
    // Mode "wb" would have created the second file, so its absence shows that the refusal came
    // before any open.
    EXPECT_NE(0, ::stat(second.c_str(), &status)) << "nothing was opened";
    // The first stream is still the object's, and usable.
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 1, 'A'}));
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ("A", ReadBytes(first));
}

TEST_F(FileOpenCloseTest, ErrorsComeInTheirOrder) {
    const std::string path = TempPath("order");
    const int64_t open = OpenFile(path, u"w");
    // This object never had a stream, so it passes the checks behind codes 1 and 2 and lets the
    // later ones be reached.
    const int64_t closed = static_cast<int64_t>(NewFile());
    const int64_t name = Str(nxhost::FromUtf8(path)), bad = Str(u"bad"), write = Str(u"w"), wx = Str(u"wx");
    const int64_t outside = nxhost::CallPool().max() + 1;  // the pool grows no further below
    // Most rows carry more than one fault, and the earliest check decides the code. In the second
    // row the name lies outside the pool and the mode is invalid, yet the open stream gives 2. The
    // last row has good addresses, so only there is the mode text judged, giving 4.
    struct Case {
        int64_t file, name, mode;
        int32_t code;
    } cases[] = {
        {12345, outside, outside, 1},  // not a file comes first
        {open, outside, bad, 2},       // then an open stream
        {closed, outside, write, 3},   // then the addresses
        {closed, name, outside + 4, 3},
        {closed, name, -1, 3},
        {closed, name, wx, 4},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        EXPECT_EQ(0, Call(u"io::fopen", {c.file, c.name, c.mode}));
        ExpectError(nxio::kInteger, u"io::fopen", c.code);
    }
    EXPECT_FALSE(IsOpen(closed));
    EXPECT_TRUE(IsOpen(open));
}

// Here the object, the addresses and the mode are all valid and only the opening itself fails,
// which gives 0 and leaves the object closed.
TEST_F(FileOpenCloseTest, UnopenableNamesFailSilently) {
    const std::string missing = TempPath("missing_dir") + "/file";
    const Text surrogate = nxhost::FromUtf8(TempPath("lone")) + Text(1, static_cast<NxChar>(0xD800));
    // The temporary directory itself must fail for "r" as well, although fopen on Linux can open a
    // directory for reading.
    const Text names[] = {nxhost::FromUtf8(missing), u"", nxhost::FromUtf8(::testing::TempDir()), surrogate};
    for (const Text& name : names) {
        for (const Text& mode : {Text(u"r"), Text(u"w")}) {
            int64_t file = static_cast<int64_t>(NewFile());
            EXPECT_EQ(0, Call(u"io::fopen", {file, Str(name), Str(mode)})) << nxhost::ToUtf8(name);
            EXPECT_FALSE(IsOpen(file));
        }
    }
    ExpectNoError();
}

TEST_F(FileOpenCloseTest, NamesAreUtf8OnDisk) {
    const std::string path = TempPath("\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80");  // ü, 日 and an emoji
    int64_t file = OpenFile(path, u"wt");
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 1, 'z'}));
    EXPECT_EQ(0, Close(file));
    // ReadBytes looks the file up by the UTF-8 path, so it finds the 'z' only if the 16-bit name
    // became the same 2-, 3- and 4-byte sequences.
    EXPECT_EQ("z", ReadBytes(path));
}

TEST_F(FileOpenCloseTest, PoolTextsAreNotReadPastThePoolEnd) {
    const std::string path = TempPath("pool_end");
    WriteBytes(path, "x");
    nxhost::Pool& pool = nxhost::CallPool();
    const int64_t name = Str(nxhost::FromUtf8(path));
    // Both terminated texts are stored before the Reserve calls, because a text added afterwards
    // would take the place at the pool's end that each check needs.
    const int64_t mode = Str(u"r");
    int64_t file = static_cast<int64_t>(NewFile());
    // A mode whose last character is the pool's last element, with no NUL.
    const int64_t lastMode = pool.Reserve(1);
    pool.data()[lastMode] = u'r';
    EXPECT_EQ(0, Call(u"io::fopen", {file, name, lastMode}));
    ExpectError(nxio::kInteger, u"io::fopen", 4);
    // A name that runs to the pool's end fails the open without a report.
    nxhost::ClearError();
    const int64_t lastName = pool.Reserve(1);
    pool.data()[lastName] = u'x';
    // The name's address is in range, so code 3 does not apply.
    EXPECT_EQ(0, Call(u"io::fopen", {file, lastName, mode}));
    ExpectNoError();
    EXPECT_FALSE(IsOpen(file));
}

TEST_F(FileOpenCloseTest, CloseReportsNothing) {
    const std::string path = TempPath("close");
    int64_t file = OpenFile(path, u"w");
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ(-1, Close(file));
    EXPECT_EQ(-1, Close(42));
    EXPECT_EQ(-1, Close(static_cast<int64_t>(nxhost::data::NewString(u"abc"))));
    file = OpenFile(path, u"w");
    EXPECT_EQ(0.0, CallR(u"io::fclose", {AsReal(static_cast<uint64_t>(file))}));
    EXPECT_EQ(-1.0, CallR(u"io::fclose", {AsReal(static_cast<uint64_t>(file))}));
    // The real flavour returns its outcome as a plain number, 0.0 or -1.0, while the handle
    // travels through AsReal.
    EXPECT_EQ(-1.0, CallR(u"io::fclose", {42.0}));
    ExpectNoError();
}

TEST_F(FileOpenCloseTest, ReopenAfterClose) {
    const std::string first = TempPath("reopen_1"), second = TempPath("reopen_2");
    int64_t file = OpenFile(first, u"wb");
    EXPECT_EQ(0, Close(file));
    // The same object takes a second stream with another path and mode. The 'B' must land in the
    // second file alone, and the first stays empty.
    EXPECT_EQ(file, Call(u"io::fopen", {file, Str(nxhost::FromUtf8(second)), Str(u"ab+")}));
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 1, 'B'}));
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ("", ReadBytes(first));
    EXPECT_EQ("B", ReadBytes(second));
    ExpectNoError();
}

TEST_F(FileOpenCloseTest, RealFlavourReportsAsTheIntegerBody) {
    const std::string path = TempPath("real_errors");
    const int64_t open = OpenFile(path, u"w");
    const uint64_t closed = NewFile();
    const double name = StrR(nxhost::FromUtf8(path)), write = StrR(u"w"), refused = StrR(u"r+b");
    struct Case {
        double file, name, mode;
        int32_t code;
    } cases[] = {
        {1.0, name, write, 1},
        {AsReal(static_cast<uint64_t>(open)), name, write, 2},
        {AsReal(closed), -0.9 - 1.0, write, 3},  // truncates to -1
        {AsReal(closed), name, 1e6, 3},
        {AsReal(closed), name, refused, 4},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        // Comparing bits demands exactly positive zero; a comparison with 0.0 would let -0.0
        // through.
        EXPECT_EQ(0u, nxhost::RealToBits(CallR(u"io::fopen", {c.file, c.name, c.mode})));
        ExpectError(nxio::kInteger, u"io::fopen", c.code);
    }
}

TEST_F(FileOpenCloseTest, DestroyingAnOpenFileWritesItsBytes) {
    const std::string path = TempPath("destroyed");
    int64_t file = OpenFile(path, u"wb");
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 8, 0x0807060504030201}));  // one item of 8 bytes
    EXPECT_EQ("", ReadBytes(path)) << "still in the stream's buffer";
    // No fclose comes first, so Destroy itself has to flush and close the stream. The value's
    // lowest byte, 0x01, is written first.
    nxhost::data::Destroy(static_cast<uint64_t>(file));
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), ReadBytes(path));
}

}  // namespace
}  // namespace nxtest
