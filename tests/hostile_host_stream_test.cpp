// A host that lies or ends early, as the stream functions meet it: array
// headers whose element count times the element size does not fit, text a
// text-mode stream cannot encode, and a host that shuts the module down and
// unloads it without destroying its open io::file objects.
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "file_access_fixture.h"
#include "test_platform.h"

namespace nxtest {
namespace {

class HostileHostStreamTest : public FileAccessTest {
protected:
    void SetUp() override {
        FileAccessTest::SetUp();
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override {
        nxhost::SetLeaveObjectsAtShutdown(false);
        FileAccessTest::TearDown();
    }

    static int64_t Handle(uint64_t object) { return static_cast<int64_t>(object); }
    static int32_t ErrorCode() { return nxhost::Error().has_value() ? nxhost::Error()->code : 0; }

    // The stream of an open io::file and its payload, for a test that takes
    // them over after the module is gone.
    struct LeftOpen {
        nxio::FileObject* payload;
        FILE* stream;
    };
    static LeftOpen Keep(int64_t file) { return {Payload(file), Payload(file)->stream}; }
    // Closes a stream the module left open and frees its payload, as the
    // program that abandoned the objects must (the C run time and its heap are
    // the process's, shared with the unloaded module).
    static int Release(const LeftOpen& left) {
        int closed = std::fclose(left.stream);
        std::free(left.payload);
        return closed;
    }
};

// An array whose header claims more elements than its block holds: 16 bytes
// times 0x10000001 wraps to 16 in 32 bits, and the C library would move 16
// bytes and count 0x10000001 items. The bytes are counted in 64 bits, and a
// size beyond what any block holds (2^31 - 1 bytes) is refused with the size
// code, with nothing moved in either direction; a count that fits moves its
// elements of the real block.
TEST_F(HostileHostStreamTest, ArrayHeaderThatClaimsTooMuchIsRefused) {
    constexpr int32_t kRealElements = 2;
    constexpr int64_t kNoCount = 0;  // the whole array
    struct Case {
        const char16_t* type;
        int32_t claimed;   // header word 1, overwritten
        int64_t count;     // third argument, kNoCount for none
        int64_t result;    // of both functions
        int32_t code;      // 0: no error
        int32_t bytes;     // moved
    } cases[] = {
        {u"complex_s", 0x10000001, kNoCount, 0, 6, 0},           // 16 x count wraps to 16 bytes
        {u"complex_s", 0x10000001, 0x10000001, 0, 6, 0},         // the same, counted
        {u"complex_s", 0x10000001, 1, 1, 0, 16},                 // one element of the real block
        {u"complex_s", 0x08000000, kNoCount, 0, 6, 0},           // 2^31 bytes: the first size too large
        {u"int16_s", 0x40000000, kNoCount, 0, 6, 0},             // 2^31 bytes
        {u"int64_s", 0x20000000, kNoCount, 0, 6, 0},             // wraps to 0 bytes
        {u"real32_s", 0x7FFFFFFF, kNoCount, 0, 6, 0},            // wraps to 2^32 - 4 bytes
        {u"wchar_s", 0x7FFFFFFF, 2, 2, 0, 4},
    };
    const std::string source(64, '\xAB');
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.type) + " claiming " + std::to_string(c.claimed));
        const uint64_t array = nxhost::data::NewArray(TypeId(c.type), kRealElements);
        NxArrayRecord* record = nxhost::data::Array(array);
        const size_t blockBytes = static_cast<size_t>(kRealElements * nxhost::data::ElementSize(TypeId(c.type)));
        auto* block = static_cast<unsigned char*>(record->data);
        std::memset(block, 0x11, blockBytes);
        record->header[1] = c.claimed;
        std::vector<int64_t> arguments{0, Handle(array)};
        if (c.count != kNoCount) arguments.push_back(c.count);

        const std::string written = TempPath("claimed_write");
        arguments[0] = OpenFile(written, u"wb");
        nxhost::ClearError();
        EXPECT_EQ(c.result, Call(u"io::fwrite", arguments));
        EXPECT_EQ(c.code, ErrorCode());
        EXPECT_EQ(0, Close(arguments[0]));
        EXPECT_EQ(std::string(static_cast<size_t>(c.bytes), '\x11'), ReadBytes(written));

        arguments[0] = OpenWith("claimed_read", source, u"rb");
        nxhost::ClearError();
        EXPECT_EQ(c.result, Call(u"io::fread", arguments));
        EXPECT_EQ(c.code, ErrorCode());
        EXPECT_EQ(c.bytes, Call(u"io::ftell", {arguments[0]}));  // nothing read past the bytes moved
        std::string expected(blockBytes, '\x11');
        expected.replace(0, static_cast<size_t>(c.bytes), static_cast<size_t>(c.bytes), '\xAB');
        EXPECT_EQ(expected, std::string(reinterpret_cast<char*>(block), blockBytes));
        EXPECT_EQ(0, Close(arguments[0]));
        record->header[1] = kRealElements;
    }

    // The real flavour runs the same routine: flavour 1 and the integer name.
    const uint64_t array = nxhost::data::NewArray(TypeId(u"complex_s"), kRealElements);
    nxhost::data::Array(array)->header[1] = 0x10000001;
    const std::string path = TempPath("claimed_real");
    const int64_t file = OpenFile(path, u"wb");
    nxhost::ClearError();
    EXPECT_EQ(0.0, CallR(u"io::fwrite", {AsReal(static_cast<uint64_t>(file)), AsReal(array)}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::fwrite", 6);
    nxhost::ClearError();
    EXPECT_EQ(1.0, CallR(u"io::fwrite", {AsReal(static_cast<uint64_t>(file)), AsReal(array), 1.0}));
    ExpectNoError();
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ(16u, ReadBytes(path).size());
    nxhost::data::Array(array)->header[1] = kRealElements;
}

// In the "C" locale a text-mode stream cannot encode a lone surrogate nor
// U+4E2D: the write fails with code 9 on both builds (the Windows run time
// drops such a "%lC" and reports success), after the text before it, and
// the stream stays usable. A binary stream takes the raw units.
TEST_F(HostileHostStreamTest, UnencodableCharacterFailsTheWrite) {
    const uint64_t object = nxhost::data::NewString(u"x\u4E2Dy");
    struct Case {
        const char* mode;
        Text format;
        std::vector<int64_t> arguments;
        std::string written;  // before the "|" of the second call
        int64_t result;
        int32_t code;
    } cases[] = {
        {"w", u"%lC", {0xD800}, "", -1, 9},
        {"w", u"%lC", {0x4E2D}, "", -1, 9},
        {"w", u"a%lCb", {0x4E2D}, "a", -1, 9},
        {"w", u"%5lC", {0x4E2D}, "    ", -1, 9},  // the padding before it is written
        {"w", u"%-3lC", {0xDC00}, "", -1, 9},
        {"w", u"%s", {Handle(object)}, "x", -1, 9},
        {"w", u"%S", {Str(Text(1, static_cast<char16_t>(0xD800)))}, "", -1, 9},
        {"wb", u"%lC", {0xD800}, std::string("\x00\xD8", 2), 1, 0},
        {"wb", u"%lC%lC", {0x4E2D, 0xDC00}, std::string("\x2D\x4E\x00\xDC", 4), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.format) + " on \"" + c.mode + "\"");
        const std::string path = TempPath("encode");
        const int64_t file = OpenFile(path, nxhost::FromUtf8(c.mode));
        std::vector<int64_t> cells{file, Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        nxhost::ClearError();
        EXPECT_EQ(c.result, Call(u"io::fprintf", cells));
        if (c.code == 0) ExpectNoError();
        else ExpectError(NX_FLAVOUR_INTEGER, u"io::fprintf", c.code);
        nxhost::ClearError();
        EXPECT_EQ(1, Call(u"io::fprintf", {file, Str(u"|")}));
        ExpectNoError();
        EXPECT_EQ(0, Close(file));
        const std::string bar = c.mode[1] == 'b' ? std::string("|\0", 2) : std::string("|");
        EXPECT_EQ(c.written + bar, ReadBytes(path));
    }

    // The real flavour reports with its own flavour and name.
    const std::string path = TempPath("encode_real");
    const int64_t file = OpenFile(path, u"w");
    nxhost::ClearError();
    EXPECT_EQ(-1.0, CallR(u"io::fprintf", {AsReal(static_cast<uint64_t>(file)), StrR(u"%lC"), 55296.0}));
    ExpectError(NX_FLAVOUR_REAL, u"io::fprintf", 9);
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ("", ReadBytes(path));
}

// A host that shuts the module down and unloads it without destroying its
// open io::file objects: what the scripts wrote is on disk once the shutdown
// returns, and the streams are still open (the objects are the host's; the
// module only flushed them). A stream closed by io::fclose before is no
// longer the module's to touch.
TEST_F(HostileHostStreamTest, ShutdownFlushesTheStreamsLeftOpen) {
    nxhost::SetLeaveObjectsAtShutdown(true);
    const std::string valuePath = TempPath("left_value");
    const std::string textPath = TempPath("left_text");
    const std::string closedPath = TempPath("left_closed");
    const int64_t value = OpenFile(valuePath, u"wb");
    const int64_t text = OpenFile(textPath, u"w");
    const int64_t closed = OpenFile(closedPath, u"w");
    EXPECT_EQ(1, Call(u"io::fwrite", {value, 0, 8, 0x0807060504030201}));
    EXPECT_EQ(7, Call(u"io::fprintf", {text, Str(u"hello %d"), 5}));
    EXPECT_EQ(6, Call(u"io::fprintf", {closed, Str(u"closed")}));
    EXPECT_EQ(0, Close(closed));
    ExpectNoError();
    const LeftOpen leftValue = Keep(value);
    const LeftOpen leftText = Keep(text);
    nxio::FileObject* closedPayload = Payload(closed);
    ASSERT_EQ("", ReadBytes(textPath));  // still in the C library's buffer

    EXPECT_EQ(1, nxhost::Terminate());
    const std::string valueBytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    EXPECT_EQ(valueBytes, ReadBytes(valuePath));
    EXPECT_EQ("hello 5", ReadBytes(textPath));
    nxhost::Shutdown();  // unloads the module; the objects stay as they are
    ASSERT_FALSE(nxhost::IsLoaded());
    EXPECT_TRUE(nxhost::data::Exists(static_cast<uint64_t>(text)));
    EXPECT_EQ("closed", ReadBytes(closedPath));

    // Open, and where the module left them.
    EXPECT_NE(EOF, std::fputc('!', leftText.stream));
    EXPECT_EQ(0, Release(leftText));
    EXPECT_EQ("hello 5!", ReadBytes(textPath));
    EXPECT_EQ(0, Release(leftValue));
    EXPECT_EQ(valueBytes, ReadBytes(valuePath));
    std::free(closedPayload);
}

// A host that destroys its objects after the shutdown, while the module is
// still loaded: their destruction closes the streams the shutdown flushed,
// and a second session of the same load flushes only its own streams.
TEST_F(HostileHostStreamTest, ObjectsDestroyedAfterTheShutdownStillClose) {
    nxhost::SetLeaveObjectsAtShutdown(true);
    const int descriptorsBefore = OpenDescriptorCount();
    const std::string writtenPath = TempPath("after_written");
    const int64_t written = OpenFile(writtenPath, u"w");
    const int64_t read = OpenWith("after_read", "data", u"r");
    EXPECT_EQ(3, Call(u"io::fprintf", {written, Str(u"abc")}));
    std::vector<int64_t> cells{read, 0, 1, 0};
    EXPECT_EQ(1, CallKeeping(u"io::fread", cells));
    EXPECT_EQ('d', cells[3]);
    EXPECT_EQ(1, nxhost::Terminate());
    EXPECT_EQ("abc", ReadBytes(writtenPath));
    EXPECT_TRUE(IsOpen(written));
    EXPECT_TRUE(IsOpen(read));

    // The same load initialised again: its own file, then the first
    // session's objects destroyed, then its shutdown.
    ASSERT_EQ(1, nxhost::Initialise());
    const std::string secondPath = TempPath("after_second");
    const int64_t second = OpenFile(secondPath, u"wb");
    EXPECT_EQ(1, Call(u"io::fwrite", {second, 0, 2, 0x4142}));
    nxhost::data::Destroy(static_cast<uint64_t>(written));
    nxhost::data::Destroy(static_cast<uint64_t>(read));
    EXPECT_EQ(1, nxhost::Terminate());
    EXPECT_EQ("BA", ReadBytes(secondPath));
    nxhost::data::Destroy(static_cast<uint64_t>(second));
    EXPECT_EQ(descriptorsBefore, OpenDescriptorCount());
    EXPECT_EQ("abc", ReadBytes(writtenPath));
    nxhost::Shutdown();
    EXPECT_FALSE(nxhost::IsLoaded());
}

}  // namespace
}  // namespace nxtest
