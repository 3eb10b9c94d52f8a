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

// Once a measure has learnt that the stream is on a small regular file, the
// cheaper query of the rest must agree with the measure from the file's size:
// through the stream's buffers, after an ungetc, and with the file grown and
// cut under the stream.
TEST_F(BytesToEndTest, WhatAnEarlierMeasureLearntGivesTheSameRest) {
    FILE* stream = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(nullptr, stream);
    nxio::platform::StreamFile known = nxio::platform::StreamFile::kUnknown;
    auto expectSameRest = [&](const std::string& when) {
        int64_t bySize = -1;
        int64_t withKnown = -1;
        const long here = std::ftell(stream);
        ASSERT_TRUE(BytesToEnd(stream, &bySize)) << when;
        ASSERT_TRUE(BytesToEnd(stream, &withKnown, &known)) << when;
        EXPECT_EQ(bySize, withKnown) << when;
        EXPECT_EQ(here, std::ftell(stream)) << when;
    };
    expectSameRest("at the start");
#if !defined(_WIN32)
    EXPECT_EQ(nxio::platform::StreamFile::kSmallRegular, known);
#endif
    for (int i = 0; i < kSize + 5; ++i) {
        int byte = std::fgetc(stream);
        if (i % 997 == 0 || i == 4095 || i == 4096 || i == kSize - 1 || i == kSize + 4) {
            expectSameRest("after " + std::to_string(i + 1) + " reads");
            if (byte != EOF) {
                std::ungetc(byte, stream);
                expectSameRest("after an ungetc at " + std::to_string(i));
                std::fgetc(stream);
                // Another byte than the one read goes to an area of its own.
                std::ungetc(byte ^ 1, stream);
                expectSameRest("after an ungetc of another byte at " + std::to_string(i));
                std::fgetc(stream);
                expectSameRest("after that byte was read again at " + std::to_string(i));
            }
        }
    }
    std::clearerr(stream);
    // After a seek the library knows the descriptor's position, which the
    // cheaper query takes the bytes read ahead from.
    for (long position : {0L, 1L, 4095L, 4097L, 12345L, kSize - 1L, static_cast<long>(kSize), kSize + 10L}) {
        ASSERT_EQ(0, std::fseek(stream, position, SEEK_SET));
        int byte = std::fgetc(stream);
        expectSameRest("read after a seek to " + std::to_string(position));
        if (byte != EOF) {
            std::ungetc(byte, stream);
            expectSameRest("given back after a seek to " + std::to_string(position));
            if (position > 0) {  // (before the file's start the position cannot be told)
                std::ungetc('#', stream);
                expectSameRest("and another byte before it, after a seek to " + std::to_string(position));
            }
        }
        std::clearerr(stream);
    }
    ASSERT_EQ(0, std::fseek(stream, 15000, SEEK_SET));
    ASSERT_EQ('a' + 15000 % 26, std::fgetc(stream));
    FILE* other = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(nullptr, other);
    std::fputs("grown under the stream", other);
    std::fclose(other);
    expectSameRest("grown");
    other = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(nullptr, other);
    std::fputs("cut", other);
    std::fclose(other);
    expectSameRest("cut below the position");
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
