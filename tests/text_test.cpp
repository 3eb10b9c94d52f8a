// FindNul, which measures the texts of string objects and of the pool: the
// first NUL at every position relative to the aligned blocks of both
// widths, never a character at or beyond the limit.
#include <gtest/gtest.h>

#include <vector>

#include "core/text.h"

namespace {

TEST(FindNul, FirstNulAtEveryPlaceAndAlignment) {
    // Past 128 characters the long steps begin; 17 starts cover every
    // alignment to 32 bytes. The other characters take the units at both
    // ends of the range and around its middle, which a signed comparison of
    // the units would take for less than a NUL.
    std::vector<NxChar> buffer(700, u'a');
    const NxChar others[] = {u'a', 0xFFFF, 0x8000, 0x7FFF, 1};
    for (size_t start = 0; start < 17; ++start) {      // every alignment of the text
        for (int64_t nul = 0; nul < 400; ++nul) {       // before, inside and after the blocks
            for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = others[(i + start + static_cast<size_t>(nul)) % 5];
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
