// The run time's writer of a formatting call's stream output on its own,
// into real files: the bytes each encoding gathers and writes, the order in
// which a run time's wide output meets the gathered bytes, and the pieces
// that fail and what stays written before them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "crt/printf/stream_output.h"
#include "test_platform.h"

namespace nxtest {
namespace {

using nxio::crt::StreamOutput;
using Text = std::basic_string<NxChar>;

std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

// A file opened in binary mode, so that its bytes are those the output
// hands to the stream on both builds; `binaryMode` and `asciiAsItself` are
// the encoding the output is begun with.
class StreamOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "nxio_stream_output_" + std::to_string(ProcessId());
        stream_ = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(nullptr, stream_);
    }
    void TearDown() override {
        if (stream_ != nullptr) std::fclose(stream_);
        std::remove(path_.c_str());
        std::setlocale(LC_ALL, "C");
    }

    // The bytes in the file after the output was flushed and the stream closed.
    std::string Written() {
        std::fclose(stream_);
        stream_ = nullptr;
        std::string bytes;
        FILE* in = std::fopen(path_.c_str(), "rb");
        if (in == nullptr) return "(no file)";
        for (int c; (c = std::fgetc(in)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(in);
        return bytes;
    }

    std::string path_;
    FILE* stream_ = nullptr;
};

// One piece in parts, as the formatter's sink hands them on: the result of
// each part and of the end of the piece, all true unless the case says.
struct PieceCase {
    const char* what;
    std::vector<Text> parts;
    bool whole;            // every part and the end of the piece succeeded
    std::string written;   // the file after the flush
};

// The own encoder of a text stream, in a UTF-8 locale: a surrogate pair is
// joined across the parts of a piece; a half alone fails, after what was
// encoded before it.
TEST_F(StreamOutputTest, OwnEncoderJoinsPairsAcrossPartsAndFailsAtALoneHalf) {
    if (kWindowsBuild) GTEST_SKIP() << "the Windows build encodes through the run time's wide output";
    if (std::setlocale(LC_ALL, kOtherLocale) == nullptr) GTEST_SKIP() << "no " << kOtherLocale << " locale";
    const PieceCase cases[] = {
        {"pair split between parts", {NX_TEXT("a\xD83D"), NX_TEXT("\xDE00") NX_TEXT("b")}, true,
         "a\xF0\x9F\x98\x80" "b"},
        {"pair in one part", {NX_TEXT("\u00E9\xD83D\xDE00")}, true, "\xC3\xA9\xF0\x9F\x98\x80"},
        {"high half at the end of the piece", {NX_TEXT("ab\xD83D")}, false, "ab"},
        {"low half alone", {NX_TEXT("ab\xDE00") NX_TEXT("cd")}, false, "ab"},
        {"high half before no low half", {NX_TEXT("x\xD83D"), NX_TEXT("y")}, false, "x"},
        {"NUL among the units", {Text(NX_TEXT("a\0b"), 3)}, true, std::string("a\0b", 3)},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(nullptr, stream_);
        StreamOutput output;
        nxio::crt::BeginStreamOutput(output, stream_, false, true);
        bool whole = true;
        for (const Text& part : c.parts) {
            whole = nxio::crt::StreamOutputUnits(output, part.data(), static_cast<int32_t>(part.size())) && whole;
            if (!whole) break;
        }
        whole = nxio::crt::EndStreamOutputPiece(output) && whole;
        EXPECT_EQ(c.whole, whole);
        EXPECT_TRUE(nxio::crt::FlushStreamOutput(output));
        const std::string bytes = Written();
        EXPECT_EQ(Hex(c.written), Hex(bytes));
    }
}

// The "C" locale of the POSIX build writes ASCII only: the piece fails at the
// first other character, and the ASCII before it is written at the flush.
TEST_F(StreamOutputTest, OwnEncoderInTheCLocaleFailsBeyondAscii) {
    if (kWindowsBuild) GTEST_SKIP() << "the Windows build encodes through the run time's wide output";
    StreamOutput output;
    nxio::crt::BeginStreamOutput(output, stream_, false, true);
    EXPECT_EQ(-1, nxio::crt::StreamOutputText(output, NX_TEXT("ab\u00E9cd"), 5));
    EXPECT_TRUE(nxio::crt::FlushStreamOutput(output));
    EXPECT_EQ("ab", Written());
}

// A binary stream carries the raw UTF-16LE units, surrogate halves and NUL
// included, in order across many fillings of the gathered bytes.
TEST_F(StreamOutputTest, BinaryModeWritesEveryUnitAsItIs) {
    Text units;
    for (int i = 0; i < 5000; ++i) units += static_cast<NxChar>(i * 13);  // 0, 0x000D, ... past 0xD800
    units += NX_TEXT("\xDE00\xD83D");
    StreamOutput output;
    nxio::crt::BeginStreamOutput(output, stream_, true, true);
    EXPECT_EQ(nullptr, nxio::crt::StreamOutputAsciiRoom(output, 1));  // ASCII is two bytes here
    EXPECT_EQ(static_cast<int>(units.size()),
              nxio::crt::StreamOutputText(output, units.data(), static_cast<int64_t>(units.size())));
    EXPECT_TRUE(nxio::crt::FlushStreamOutput(output));
    std::string expected;
    for (NxChar u : units) {
        expected += static_cast<char>(u & 0xFF);
        expected += static_cast<char>(u >> 8);
    }
    const std::string bytes = Written();
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_TRUE(expected == bytes);
}

// A run time's wide output receives each unit beyond ASCII after the ASCII
// gathered before it has been written, so that the file holds them in the
// order of the text; a unit it refuses fails the piece, and what came before
// stays written. Here the wide output marks each unit in the same stream.
bool MarkUnit(FILE* stream, NxChar unit) {
    if (unit == 0xFFFF) return false;
    return std::fprintf(stream, "<%04X>", static_cast<unsigned>(unit)) == 6;
}
const nxio::crt::WideOutput kMarkingOutput = {&MarkUnit};

TEST_F(StreamOutputTest, WideOutputMeetsTheGatheredBytesInOrder) {
    StreamOutput output;
    nxio::crt::BeginStreamOutput(output, stream_, false, true, &kMarkingOutput);
    Text longAscii(5000, NxChar('x'));
    EXPECT_EQ(3, nxio::crt::StreamOutputText(output, NX_TEXT("a\u00E9b"), 3));
    EXPECT_EQ(5000, nxio::crt::StreamOutputText(output, longAscii.data(), 5000));
    EXPECT_EQ(3, nxio::crt::StreamOutputText(output, NX_TEXT("\xD83D\xDE00") NX_TEXT("c"), 3));  // each half on its own
    EXPECT_EQ(-1, nxio::crt::StreamOutputText(output, NX_TEXT("d\uFFFFe"), 3));
    EXPECT_TRUE(nxio::crt::FlushStreamOutput(output));
    EXPECT_EQ("a<00E9>b" + std::string(5000, 'x') + "<D83D><DE00>cd", Written());
}

// In binary mode the wide output is not used: the units go as they are.
TEST_F(StreamOutputTest, BinaryModeLeavesTheWideOutputAlone) {
    StreamOutput output;
    nxio::crt::BeginStreamOutput(output, stream_, true, true, &kMarkingOutput);
    EXPECT_EQ(2, nxio::crt::StreamOutputText(output, NX_TEXT("\u00E9\uFFFF"), 2));
    EXPECT_TRUE(nxio::crt::FlushStreamOutput(output));
    EXPECT_EQ(Hex(std::string("\xE9\x00\xFF\xFF", 4)), Hex(Written()));
}

// A failed write of the gathered bytes is sticky: later pieces fail and the
// flush reports it.
TEST_F(StreamOutputTest, AFailedWriteFailsWhatFollows) {
    FILE* reading = std::fopen(path_.c_str(), "rb");  // a stream that cannot be written
    ASSERT_NE(nullptr, reading);
    StreamOutput output;
    nxio::crt::BeginStreamOutput(output, reading, false, true);
    Text longAscii(5000, NxChar('x'));
    EXPECT_EQ(-1, nxio::crt::StreamOutputText(output, longAscii.data(), 5000));
    EXPECT_EQ(-1, nxio::crt::StreamOutputText(output, NX_TEXT("a"), 1));
    EXPECT_FALSE(nxio::crt::FlushStreamOutput(output));
    std::fclose(reading);
}

}  // namespace
}  // namespace nxtest
