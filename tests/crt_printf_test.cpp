// The own formatter alone: the table of Windows-checked cases, the parsed
// specs of both rule sets, and the limits of its sink.
#include <gtest/gtest.h>

#include <string>

#include "conformance/format_cases.h"
#include "nxhost.h"
#include "crt/printf/printf.h"

namespace nxtest {
namespace {

using nxio::crt::FormatRules;
using nxio::crt::FormatSink;
using nxio::crt::FormatSpec;
using nxio::crt::FormatToBuffer;
using nxio::crt::ParseFormatSpec;
using Text = std::u16string;

// Shows a text with its control and non-ASCII characters escaped.
std::string Show(const Text& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

TEST(CrtFormatter, WindowsCheckedCases) {
    using namespace nxconformance;
    for (const FormatCase& c : kFormatCases) {
        FormatRules rules = c.rules == FormatRuleSet::kMessageRules ? FormatRules::kMessage : FormatRules::kStream;
        nxio::crt::FormatValue value{c.integer, c.kind == FormatValueKind::kText ? c.text : nullptr};
        char16_t buffer[200];
        int count = FormatToBuffer(rules, buffer, 200, c.spec, value);
        Text expected = c.expectedCount < 0 ? Text(c.expected) : Text(c.expected, c.expectedCount);
        std::string where = std::string(rules == FormatRules::kMessage ? "message " : "stream ") +
                            nxhost::ToUtf8(c.spec) + " of " +
                            (c.kind == FormatValueKind::kText ? Show(c.text) : std::to_string(c.integer));
        ASSERT_GE(count, 0) << where;
        EXPECT_EQ(Show(expected), Show(Text(buffer, count))) << where;
        EXPECT_EQ(static_cast<int>(expected.size()), count) << where;
        EXPECT_EQ(0, buffer[count]) << where << ": the piece ends with a NUL";
    }
}

TEST(CrtFormatter, ParsedSpecs) {
    struct Case {
        FormatRules rules;
        const char16_t* spec;
        uint8_t flags;
        int32_t width, precision;
        bool shortSize, longSize, size64;
        char16_t letter;      // 0: unknown
        const char16_t* literal;
    };
    using namespace nxio::crt;
    const FormatRules M = FormatRules::kMessage, S = FormatRules::kStream;
    const Case cases[] = {
        {M, u"%-#05.3lX", kLeftAlign | kAlternate | kZeroPad, 5, 3, false, true, false, u'X', nullptr},
        {M, u"%#-5d", kAlternate, 0, -1, false, false, false, 0, u"-5d"},   // flags only in the order - # 0
        {M, u"%+d", 0, 0, -1, false, false, false, 0, u"+d"},
        {M, u"%5.o", 0, 5, 0, false, false, false, 0, u"o"},                // "." alone is precision 0
        {M, u"%hI64d", 0, 0, -1, true, false, false, 0, u"I64d"},           // one size prefix only
        {M, u"%I64u", 0, 0, -1, false, false, true, u'u', nullptr},
        {S, u"%0-+ #12.34hI64o", kLeftAlign | kPlusSign | kSpaceSign | kAlternate | kZeroPad, 12, 34, true, false, true,
         u'o', nullptr},
        {S, u"%0000000005d", kZeroPad, 5, -1, false, false, false, u'd', nullptr},
        {S, u"%99999999999d", 0, INT32_MAX, -1, false, false, false, u'd', nullptr},  // saturates
        {S, u"%lC", 0, 0, -1, false, true, false, u'C', nullptr},
        {S, u"%q", 0, 0, -1, false, false, false, 0, u"q"},
        {S, u"%", 0, 0, -1, false, false, false, 0, u""},                   // stops at the NUL
    };
    for (const Case& c : cases) {
        FormatSpec spec = ParseFormatSpec(c.rules, c.spec);
        std::string where = nxhost::ToUtf8(c.spec);
        EXPECT_EQ(c.flags, spec.flags) << where;
        EXPECT_EQ(c.width, spec.width) << where;
        EXPECT_EQ(c.precision, spec.precision) << where;
        EXPECT_EQ(c.shortSize, spec.shortSize) << where;
        EXPECT_EQ(c.longSize, spec.longSize) << where;
        EXPECT_EQ(c.size64, spec.size64) << where;
        EXPECT_EQ(c.letter, spec.letter) << where;
        if (c.literal == nullptr) EXPECT_EQ(nullptr, spec.literal) << where;
        else EXPECT_EQ(Show(c.literal), Show(spec.literal)) << where;
    }
}

TEST(CrtFormatter, BufferKeepsRoomForTheNul) {
    char16_t buffer[100];
    nxio::crt::FormatValue one{1, nullptr};
    EXPECT_EQ(99, FormatToBuffer(FormatRules::kMessage, buffer, 100, u"%99d", one));
    EXPECT_EQ(u'1', buffer[98]);
    EXPECT_EQ(0, buffer[99]);
    EXPECT_EQ(99, FormatToBuffer(FormatRules::kMessage, buffer, 100, u"%.99d", one));
    Text hundred(100, u'x');
    nxio::crt::FormatValue text{0, hundred.c_str()};
    EXPECT_EQ(-1, FormatToBuffer(FormatRules::kMessage, buffer, 100, u"%5s", text));
    EXPECT_EQ(0, buffer[0]) << "a refused piece leaves an empty buffer";
    EXPECT_EQ(99, FormatToBuffer(FormatRules::kMessage, buffer, 100, u"%.99s", text));
    EXPECT_EQ(-1, FormatToBuffer(FormatRules::kMessage, buffer, 0, u"%d", one));
}

// A flushing sink hands everything on in chunks, however long the piece.
TEST(CrtFormatter, FlushingSinkPassesLongPiecesOn) {
    struct Collector {
        Text text;
        int calls = 0;
        int failAtCall = -1;
        static bool Flush(void* context, const char16_t* chunk, int32_t count) {
            auto* self = static_cast<Collector*>(context);
            if (++self->calls == self->failAtCall) return false;
            self->text.append(chunk, static_cast<size_t>(count));
            return true;
        }
    };
    Collector collector;
    char16_t chunk[16];
    FormatSink sink(chunk, 16, &Collector::Flush, &collector);
    FormatSpec spec = ParseFormatSpec(FormatRules::kStream, u"%-1000d");
    nxio::crt::ConvertSpec(FormatRules::kStream, spec, {7, nullptr}, sink);
    ASSERT_TRUE(sink.Finish());
    EXPECT_EQ(1000, sink.count());
    EXPECT_EQ(u"7" + Text(999, u' '), collector.text);
    EXPECT_EQ(63, collector.calls);

    Collector failing;
    failing.failAtCall = 2;
    FormatSink refused(chunk, 16, &Collector::Flush, &failing);
    nxio::crt::ConvertSpec(FormatRules::kStream, spec, {7, nullptr}, refused);
    EXPECT_FALSE(refused.Finish());
    EXPECT_EQ(2, failing.calls) << "a failed flush stops the piece";
    EXPECT_EQ(16u, failing.text.size());
}

}  // namespace
}  // namespace nxtest
