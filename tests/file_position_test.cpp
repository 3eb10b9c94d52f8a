// io::fseek, io::ftell, io::feof, io::fflush and io::rewind: their error
// codes, the stream functions' own results, the real flavour and a file
// beyond 4 GiB of 32-bit positions.

#include "file_access_fixture.h"

namespace nxtest {
namespace {

class FilePositionTest : public FileAccessTest {};

TEST_F(FilePositionTest, FseekTestsTheOriginFirst) {
    const int64_t file = OpenWith("seek_errors", "0123456789", u"rb");
    const int64_t closed = static_cast<int64_t>(NewFile());
    struct Case {
        int64_t file, origin;
        int32_t code;
    } cases[] = {
        {12345, 3, 1}, {12345, -1, 1}, {file, 3, 1}, {12345, 0, 3},
        {static_cast<int64_t>(nxhost::data::NewString(u"s")), 0, 3}, {closed, 0, 2}, {closed, 7, 1},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        EXPECT_EQ(0, Call(u"io::fseek", {c.file, 5, c.origin}));
        ExpectError(nxio::kInteger, u"io::fseek", c.code);
        nxhost::ClearError();
        EXPECT_EQ(0.0, CallR(u"io::fseek", {AsReal(static_cast<uint64_t>(c.file)), 5.0, static_cast<double>(c.origin)}));
        ExpectError(nxio::kInteger, u"io::fseek", c.code);
    }
    EXPECT_EQ(0, Call(u"io::ftell", {file})) << "no refused seek moved the stream";
}

TEST_F(FilePositionTest, OneArgumentFunctionsShareTheirCodes) {
    const int64_t closed = static_cast<int64_t>(NewFile());
    for (const Text& function : {Text(u"io::ftell"), Text(u"io::feof"), Text(u"io::fflush"), Text(u"io::rewind")}) {
        for (const auto& [cell, code] : {std::pair<int64_t, int32_t>{12345, 2}, {closed, 1}}) {
            nxhost::ClearError();
            EXPECT_EQ(0, Call(function, {cell}));
            ExpectError(nxio::kInteger, function, code);
            nxhost::ClearError();
            EXPECT_EQ(0.0, CallR(function, {AsReal(static_cast<uint64_t>(cell))}));
            ExpectError(nxio::kInteger, function, code);  // the real flavour reports as the integer body
        }
    }
}

TEST_F(FilePositionTest, SeekAndTellFollowTheStream) {
    const std::string path = TempPath("seek");
    const int64_t file = OpenFile(path, u"wb+");
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 4, 0x34333231}));
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 1, '5'}));
    EXPECT_EQ(5, Call(u"io::ftell", {file}));
    EXPECT_EQ(0, Call(u"io::fseek", {file, 0, 0}));
    EXPECT_EQ(0, Call(u"io::ftell", {file}));
    // Offsets and origins are the low 32 bits of their cells.
    EXPECT_EQ(0, Call(u"io::fseek", {file, -2, (1LL << 32) + 2}));
    EXPECT_EQ(3, Call(u"io::ftell", {file}));
    EXPECT_EQ(0, Call(u"io::fseek", {file, (1LL << 32) + 10, 0}));
    EXPECT_EQ(10, Call(u"io::ftell", {file}));
    EXPECT_EQ(0, Call(u"io::fseek", {file, -9, 1}));
    EXPECT_EQ(1, Call(u"io::ftell", {file}));
    // A seek the stream refuses is a result, not an error.
    EXPECT_EQ(-1, Call(u"io::fseek", {file, -1, 0}));
    EXPECT_EQ(1, Call(u"io::ftell", {file}));
    EXPECT_EQ(0, Call(u"io::fflush", {file}));
    EXPECT_EQ("12345", ReadBytes(path)) << "flushed to the file";
    ExpectNoError();
}

TEST_F(FilePositionTest, RewindClearsEndOfFile) {
    const int64_t file = OpenWith("eof", "ab", u"rb");
    const uint64_t x = nxhost::data::NewScalar(TypeId(u"int32"));
    EXPECT_EQ(0, Call(u"io::feof", {file}));
    EXPECT_EQ(2, Call(u"io::fread", {file, static_cast<int64_t>(x)}));
    EXPECT_NE(0, Call(u"io::feof", {file}));
    EXPECT_NE(0.0, CallR(u"io::feof", {AsReal(static_cast<uint64_t>(file))}));
    EXPECT_EQ(0, Call(u"io::rewind", {file}));
    EXPECT_EQ(0, Call(u"io::feof", {file}));
    EXPECT_EQ(0, Call(u"io::ftell", {file}));
    EXPECT_EQ(2, Call(u"io::fread", {file, static_cast<int64_t>(x)}));
    EXPECT_EQ(0.0, CallR(u"io::rewind", {AsReal(static_cast<uint64_t>(file))}));
    EXPECT_EQ(0.0, CallR(u"io::feof", {AsReal(static_cast<uint64_t>(file))}));
    ExpectNoError();
}

TEST_F(FilePositionTest, RealFlavourTruncatesOffsetAndOrigin) {
    const int64_t file = OpenWith("real_seek", "0123456789abcdef", u"rb");
    const double handle = AsReal(static_cast<uint64_t>(file));
    struct Case {
        double offset, origin, position;
    } cases[] = {
        {10.9, 0.7, 10},   // both truncated
        {-3.9, 2.5, 13},   // from the end
        {2.0, -0.5, 2},    // -0.5 truncates to the start
        {1.5, 1.0, 3},     // from the current position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0.0, CallR(u"io::fseek", {handle, c.offset, c.origin}));
        EXPECT_EQ(c.position, CallR(u"io::ftell", {handle}));
    }
    EXPECT_EQ(0.0, CallR(u"io::fflush", {handle}));
    ExpectNoError();
}

TEST_F(FilePositionTest, FilesBeyondTwoGibibytesOpenAndSeek) {
    // 3 GiB, sparse: only the last 10 bytes take room on disk.
    const std::string path = TempPath("large");
    const int64_t size = 3LL << 30;
    ASSERT_TRUE(MakeFileEndingWith(path, size, "0123456789"));

    const int64_t file = OpenFile(path, u"rb");
    ASSERT_TRUE(IsOpen(file));
    EXPECT_EQ(0, Call(u"io::fseek", {file, -10, 2}));
    const uint64_t bytes = nxhost::data::NewArray(TypeId(u"Uint8_s"), 10);
    EXPECT_EQ(10, Call(u"io::fread", {file, static_cast<int64_t>(bytes)}));
    EXPECT_EQ("0123456789", std::string(static_cast<char*>(nxhost::data::Array(bytes)->data), 10));
    // The position does not fit 32 bits: what ftell reports is the stream
    // library's own affair. glibc fails with -1; msvcrt under Wine gives the
    // low 32 bits (docs/reference.md).
    const int64_t beyond = kWindowsBuild ? static_cast<int32_t>(static_cast<uint32_t>(size)) : -1;
    EXPECT_EQ(beyond, Call(u"io::ftell", {file}));
    EXPECT_EQ(static_cast<double>(beyond), CallR(u"io::ftell", {AsReal(static_cast<uint64_t>(file))}));
    ExpectNoError();
    EXPECT_EQ(0, Close(file));
}

}  // namespace
}  // namespace nxtest
