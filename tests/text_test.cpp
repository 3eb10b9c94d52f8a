// FindNul, which measures the texts of string objects and of the pool: the
// first NUL at every position relative to the aligned blocks of both
// widths, never a character at or beyond the limit.
#include <gtest/gtest.h>

#include <vector>

#include "core/text.h"

namespace {

TEST(FindNul, FirstNulAtEveryPlaceAndAlignment) {
    // Past 128 characters the 64-character steps begin; 17 starts cover every
    // alignment to 32 bytes.
    std::vector<NxChar> buffer(700, u'a');
    for (size_t start = 0; start < 17; ++start) {      // every alignment of the text
        for (int64_t nul = 0; nul < 400; ++nul) {       // before, inside and after the blocks
            std::fill(buffer.begin(), buffer.end(), u'a');
            buffer[start + static_cast<size_t>(nul)] = 0;
            buffer[start + static_cast<size_t>(nul) + 3] = 0;  // a later NUL is not the first
            const NxChar* text = buffer.data() + start;
            EXPECT_EQ(nul, nxio::FindNul(text, 600)) << start << " " << nul;
            EXPECT_EQ(nul, nxio::FindNul(text, nul + 1)) << start << " " << nul;
            EXPECT_EQ(-1, nxio::FindNul(text, nul)) << "the NUL at the limit is not looked at";
        }
    }
    EXPECT_EQ(-1, nxio::FindNul(buffer.data(), 0));
    EXPECT_EQ(-1, nxio::FindNul(buffer.data(), -5));
}

TEST(FindNul, ReadsNothingAtOrBeyondTheLimit) {
    // The text is exactly as long as the limit: the sanitizer build catches a
    // read past the allocation, whatever the alignment of its end.
    for (int64_t length = 1; length < 300; ++length) {
        std::vector<NxChar> text(static_cast<size_t>(length), u'x');
        EXPECT_EQ(-1, nxio::FindNul(text.data(), length)) << length;
        text.back() = 0;
        EXPECT_EQ(length - 1, nxio::FindNul(text.data(), length)) << length;
    }
}

}  // namespace
