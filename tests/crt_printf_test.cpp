// The own formatter alone: the table of Windows-checked cases, the parsed
// specs of both rule sets, and the limits of its sink.
#include <gtest/gtest.h>

#include <string>

#include "conformance/format_cases.h"
#include "nxhost.h"
#include "seeded_random.h"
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
        {M, u"%+d", kPlusSign, 0, -1, false, false, false, 0, u"+d"},      // kept as written, printed as text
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

namespace nxtest {
namespace {

using Random = SeededRandom;

// A value near the edges of the 16-, 32- and 64-bit readings, or any.
uint64_t RandomValue(Random& random) {
    static const uint64_t kEdges[] = {0, 1, 9, 10, 99, 100, 255, 999, 1000, 9999, 10000, 32767, 32768, 65535, 65536,
                                      99999, 100000, 999999, 1000000, 9999999, 10000000, 99999999, 100000000,
                                      999999999, 1000000000,
                                      0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000ull, 9999999999ull,
                                      0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, ~0ull};
    switch (random.Below(5)) {
        case 0: return kEdges[random.Below(sizeof kEdges / sizeof kEdges[0])];
        case 1: return 0 - kEdges[random.Below(sizeof kEdges / sizeof kEdges[0])];
        case 2: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(random.Next())));
        case 3: return random.Below(2001) - 1000ull;
        default: return random.Next();
    }
}

void AppendDigits(Text& spec, Random& random, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) spec += static_cast<char16_t>(u'0' + random.Below(10));
}

// A spec of the kind the engines hand over: flags (in the message grammar's
// order or any), width and precision of up to four digits, size prefixes, and
// an integer letter or another one. *common tells whether it is one of the
// specs that the direct path must take: an integer letter of the rules,
// flags the rules know, at most three digits each, sizes the rules read.
Text RandomSpec(Random& random, FormatRules rules, bool* common) {
    const bool message = rules == FormatRules::kMessage;
    bool known = true;
    Text spec = u"%";
    if (message) {
        if (random.Chance(30)) spec += u'-';
        if (random.Chance(30)) spec += u'#';
        if (random.Chance(30)) spec += u'0';
        if (random.Chance(8)) spec += random.Chance(50) ? u'+' : u' ', known = false;  // no flags of its own
    } else {
        static const char16_t kFlags[] = u"-+ #0";
        for (uint32_t n = random.Below(4); n > 0; --n) spec += kFlags[random.Below(5)];
    }
    // A width starts with 1 to 9 (a "0" before it is the flag); a precision
    // counts its leading zeros as digits.
    auto number = [&](bool width) {
        uint32_t digits = random.Chance(5) ? 4 : random.Below(4);
        if (digits == 4) known = false;
        if (width && digits > 0) spec += static_cast<char16_t>(u'1' + random.Below(9)), --digits;
        AppendDigits(spec, random, digits);
    };
    number(true);
    if (random.Chance(40)) {
        spec += u'.';
        number(false);
    }
    uint32_t sizes = random.Below(message ? 2 : 3);
    for (uint32_t i = 0; i < sizes; ++i) {
        switch (random.Below(3)) {
            case 0: spec += u'h'; break;
            case 1: spec += u'l'; break;
            default: spec += u"I64"; break;
        }
    }
    if (message && sizes > 1) known = false;  // one prefix only; a second is the letter
    static const char16_t kIntegerLetters[] = u"diuxXo";
    static const char16_t kOtherLetters[] = u"pcCsSfq%";
    char16_t letter;
    if (random.Chance(85)) {
        letter = kIntegerLetters[random.Below(6)];
        if (message && letter == u'o') known = false;  // the message formatter has no octal
    } else {
        letter = kOtherLetters[random.Below(8)];
        known = false;
    }
    spec += letter;
    *common = known;
    return spec;
}

// What the general path makes of the spec: parsed spec, conversion, sink.
Text GeneralPiece(FormatRules rules, const Text& spec, uint64_t value) {
    struct Collector {
        Text text;
        static bool Flush(void* context, const char16_t* chunk, int32_t count) {
            static_cast<Collector*>(context)->text.append(chunk, static_cast<size_t>(count));
            return true;
        }
    } collector;
    char16_t chunk[64];
    FormatSink sink(chunk, 64, &Collector::Flush, &collector);
    nxio::crt::ConvertSpec(rules, ParseFormatSpec(rules, spec.c_str()), {value, nullptr}, sink);
    EXPECT_TRUE(sink.Finish());
    return collector.text;
}

// The direct path of the common integer specs against the general path, over
// random specs and values of both rule sets: the same characters wherever the
// direct path takes the spec, and it takes every common one.
TEST(CrtFormatter, CommonIntegersMatchTheGeneralPath) {
    for (FormatRules rules : {FormatRules::kMessage, FormatRules::kStream}) {
        Random random(rules == FormatRules::kMessage ? 20261224 : 20261225);
        for (int i = 0; i < 200000; ++i) {
            bool common = false;
            Text spec = RandomSpec(random, rules, &common);
            uint64_t value = RandomValue(random);
            char16_t out[1100];
            int length = nxio::crt::FormatCommonInteger(rules, spec.c_str(), value, out, 1100);
            std::string where = std::string(rules == FormatRules::kMessage ? "message " : "stream ") +
                                nxhost::ToUtf8(spec) + " of " + std::to_string(value);
            ASSERT_EQ(common, length >= 0) << where;
            if (length < 0) continue;
            ASSERT_EQ(Show(GeneralPiece(rules, spec, value)), Show(Text(out, static_cast<size_t>(length)))) << where;
        }
    }
}

// The engines read a conversion in place in the format: whatever follows it
// (digits, size prefixes, letters, a NUL or not) makes no difference to where
// its record ends nor to the piece, which is the one of the spec ended there.
TEST(CrtFormatter, CommonIntegersInPlaceReadOnlyTheSpec) {
    static const char16_t kFollowers[] = u"0123456789.lhI64dxX%-# s";
    for (FormatRules rules : {FormatRules::kMessage, FormatRules::kStream}) {
        Random random(rules == FormatRules::kMessage ? 20261226 : 20261227);
        for (int i = 0; i < 100000; ++i) {
            bool common = false;
            const Text spec = RandomSpec(random, rules, &common);
            const uint64_t value = RandomValue(random);
            Text format = spec;
            for (uint32_t n = random.Below(5); n > 0; --n) format += kFollowers[random.Below(24)];
            char16_t ended[1100];
            char16_t inPlace[1100];
            const int endedLength = nxio::crt::FormatCommonInteger(rules, spec.c_str(), value, ended, 1100);
            const FormatSpec record = ParseFormatSpec(rules, format.c_str());
            const std::string where = nxhost::ToUtf8(format) + " (spec of " + std::to_string(spec.size()) + ") of " +
                                      std::to_string(value);
            ASSERT_EQ(ParseFormatSpec(rules, spec.c_str()).length(), record.length()) << where;
            const int inPlaceLength = nxio::crt::FormatCommonInteger(rules, record, value, inPlace, 1100);
            ASSERT_EQ(endedLength, inPlaceLength) << where;
            if (endedLength < 0) continue;
            ASSERT_EQ(Show(Text(ended, static_cast<size_t>(endedLength))),
                      Show(Text(inPlace, static_cast<size_t>(inPlaceLength))))
                << where;
        }
    }
}

// The Windows-checked table again, through the direct path wherever it takes
// the spec: the integer cases of both rule sets.
TEST(CrtFormatter, WindowsCheckedCasesThroughTheDirectPath) {
    using namespace nxconformance;
    for (const FormatCase& c : kFormatCases) {
        if (c.kind != FormatValueKind::kInteger) continue;
        FormatRules rules = c.rules == FormatRuleSet::kMessageRules ? FormatRules::kMessage : FormatRules::kStream;
        char16_t out[200];
        int length = nxio::crt::FormatCommonInteger(rules, c.spec, c.integer, out, 200);
        if (length < 0) continue;  // a letter or spec of the general path
        Text expected = c.expectedCount < 0 ? Text(c.expected) : Text(c.expected, c.expectedCount);
        EXPECT_EQ(Show(expected), Show(Text(out, static_cast<size_t>(length))))
            << (rules == FormatRules::kMessage ? "message " : "stream ") << nxhost::ToUtf8(c.spec) << " of "
            << c.integer;
    }
}

// A text longer than the room is left to the general path, which then fails
// the piece or passes it on in chunks; so is a spec that does not end at its
// letter.
TEST(CrtFormatter, CommonIntegersLeaveWhatDoesNotFit) {
    struct Case {
        FormatRules rules;
        const char16_t* spec;
        int capacity;
        int expected;  // -1: left to the general path
    } cases[] = {
        {FormatRules::kMessage, u"%99d", 99, 99},
        {FormatRules::kMessage, u"%99d", 98, -1},
        {FormatRules::kStream, u"%-5d", 5, 5},
        {FormatRules::kStream, u"%-5d", 4, -1},
        {FormatRules::kStream, u"%.3x", 2, -1},
        {FormatRules::kMessage, u"%#x", 4, 4},  // "0xff"
        {FormatRules::kMessage, u"%#x", 3, -1},
        {FormatRules::kStream, u"%d", 3, 3},
        {FormatRules::kMessage, u"%d", 2, -1},
        {FormatRules::kStream, u"%dx", 10, -1},
        {FormatRules::kStream, u"d", 10, -1},
    };
    for (const Case& c : cases) {
        char16_t out[128];
        EXPECT_EQ(c.expected, nxio::crt::FormatCommonInteger(c.rules, c.spec, 255, out, c.capacity))
            << nxhost::ToUtf8(c.spec) << " in " << c.capacity;
    }
}

}  // namespace
}  // namespace nxtest
