// BytesToEnd, the platform's measure of the rest of a stream's file, against
// the measure it stands in for: ftell, fseek to the end, ftell, fseek back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "test_platform.h"

namespace {

using nxio::platform::BytesToEnd;

// What the seeks measure; the position is put back.
int64_t MeasureBySeeking(FILE* stream) {
    long here = std::ftell(stream);
    EXPECT_GE(here, 0);
    EXPECT_EQ(0, std::fseek(stream, 0, SEEK_END));
    long end = std::ftell(stream);
    EXPECT_EQ(0, std::fseek(stream, here, SEEK_SET));
    return static_cast<int64_t>(end) - here;
}

class BytesToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "nxio_bytes_to_end_" + std::to_string(nxtest::ProcessId());
        FILE* stream = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(nullptr, stream);
        for (int i = 0; i < kSize; ++i) std::fputc('a' + i % 26, stream);
        std::fclose(stream);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    static constexpr int kSize = 20000;  // more than one buffer of the stream
    std::string path_;
};

TEST_F(BytesToEndTest, RegularFileAgreesWithTheSeeksAndKeepsThePosition) {
    FILE* stream = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(nullptr, stream);
    // At the start, inside the first buffer, after an ungetc, in a later
    // buffer, at the end and beyond it.
    const long positions[] = {0, 1, 4095, 4097, 12345, kSize - 1, kSize, kSize + 10};
    for (long position : positions) {
        ASSERT_EQ(0, std::fseek(stream, position, SEEK_SET));
        int byte = std::fgetc(stream);
        if (byte != EOF) std::ungetc(byte, stream);
        int64_t fast = -1;
        ASSERT_TRUE(BytesToEnd(stream, &fast)) << position;
        EXPECT_EQ(kSize - position, fast) << position;
        EXPECT_EQ(position, std::ftell(stream));
        EXPECT_EQ(byte, std::fgetc(stream)) << position;  // the pushed-back byte is still there
        ASSERT_EQ(0, std::fseek(stream, position, SEEK_SET));
        EXPECT_EQ(MeasureBySeeking(stream), fast) << position;
    }
    std::fclose(stream);
}

TEST_F(BytesToEndTest, PendingOutputLeavesItToTheSeeks) {
    FILE* stream = std::fopen(path_.c_str(), "a+b");
    ASSERT_NE(nullptr, stream);
    std::fputs("more", stream);  // in the buffer, not yet in the file
    int64_t bytes = -1;
    EXPECT_FALSE(BytesToEnd(stream, &bytes));
    MeasureBySeeking(stream);  // the seeks write it out
    ASSERT_EQ(0, std::fseek(stream, 10, SEEK_SET));
    ASSERT_TRUE(BytesToEnd(stream, &bytes));
    EXPECT_EQ(kSize + 4 - 10, bytes);
    EXPECT_EQ(MeasureBySeeking(stream), bytes);
    std::fclose(stream);
}

TEST_F(BytesToEndTest, StreamsThatAreNoRegularFileAreRefused) {
    int ends[2];
    ASSERT_TRUE(nxtest::MakePipe(ends));
    FILE* reader = nxtest::StreamOnDescriptor(ends[0], "rb");
    ASSERT_NE(nullptr, reader);
    int64_t bytes = -1;
    EXPECT_FALSE(BytesToEnd(reader, &bytes));
    EXPECT_FALSE(BytesToEnd(nullptr, &bytes));
    std::fclose(reader);
    nxtest::CloseDescriptor(ends[1]);
}

}  // namespace
