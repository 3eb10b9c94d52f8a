// io::setlocale: the buffer rules of the two flavours, the range tests, the
// silent 0 for a rejected request and the locale it leaves in force.
#include <clocale>
#include <cstring>
#include <string>

#include "module_fixture.h"
#include "test_platform.h"

namespace nxtest {
namespace {

class LocaleTest : public ModuleTest {
protected:
    void TearDown() override {
        std::setlocale(LC_ALL, "C");  // the other tests expect the "C" locale
        ModuleTest::TearDown();
    }
    // A buffer of `size` characters, all '#', followed by a NUL.
    static int64_t Buffer(int32_t size) { return Str(Text(static_cast<size_t>(size), u'#')); }
    static Text Contents(int64_t buffer, int32_t size) {
        const NxChar* start = nxhost::CallPool().data() + buffer;
        return Text(start, start + size);
    }
};

TEST_F(LocaleTest, SelectsCAndPosix) {
    const struct {
        Text name;
        Builds builds;
    } names[] = {
        {u"C", Builds::kBoth},
        {u"POSIX", Builds::kPosixOnly},  // the Windows run time knows no "POSIX" locale
    };
    for (const auto& [name, builds] : names) {
        if (!RunsHere(builds)) continue;
        int64_t buffer = Buffer(8);
        EXPECT_EQ(buffer, Call(u"io::setlocale", {0, Str(name), buffer, 8}));
        EXPECT_EQ(Text(u"C"), PoolText(buffer));
        buffer = Buffer(8);
        EXPECT_EQ(static_cast<double>(buffer), CallR(u"io::setlocale", {4.0, StrR(name), static_cast<double>(buffer), 8.0}));
        EXPECT_EQ(Text(u"C"), PoolText(buffer));
    }
    ExpectNoError();
}

TEST_F(LocaleTest, BufferRulesOfTheTwoFlavours) {
    // A name of length L ("C.UTF-8" on Linux, 7 characters) with m = L + 1,
    // L, L - 2, 1 and 0; the buffer has L + 2 positions, all '#' before.
    if (std::setlocale(LC_ALL, kOtherLocale) == nullptr) GTEST_SKIP() << "no locale " << kOtherLocale;
    std::setlocale(LC_ALL, "C");
    const Text name = nxhost::FromUtf8(kOtherLocale);
    const int32_t L = static_cast<int32_t>(name.size());
    // The buffer afterwards: the first `kept` characters of the name, then a
    // NUL if `nul`, then the '#' that were there.
    auto after = [&](int32_t kept, bool nul) {
        Text text = name.substr(0, static_cast<size_t>(kept));
        if (nul) text += u'\0';
        return text + Text(static_cast<size_t>(L + 2) - text.size(), u'#');
    };
    struct Case {
        int32_t m;
        bool integerWhole;
        int32_t integerKept;  // always followed by a NUL
        bool realWhole;
        int32_t realKept;  // followed by a NUL when whole
    } cases[] = {
        {L + 1, true, L, true, L},
        {L, false, L - 1, true, L},
        {L - 2, false, L - 3, false, L - 2},
        {1, false, 0, false, 1},
        {0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        int64_t buffer = Buffer(L + 2);
        EXPECT_EQ(c.integerWhole ? buffer : -1, Call(u"io::setlocale", {0, Str(name), buffer, c.m})) << c.m;
        EXPECT_EQ(after(c.integerKept, true), Contents(buffer, L + 2)) << c.m;
        buffer = Buffer(L + 2);
        double real = CallR(u"io::setlocale", {0.0, StrR(name), static_cast<double>(buffer), static_cast<double>(c.m)});
        EXPECT_EQ(c.realWhole ? static_cast<double>(buffer) : -1.0, real) << c.m;
        EXPECT_EQ(after(c.realKept, c.realWhole), Contents(buffer, L + 2)) << c.m;
    }
    EXPECT_STREQ(kOtherLocale, std::setlocale(LC_ALL, nullptr));
    ExpectNoError();
}

TEST_F(LocaleTest, ShortNamesAndEmptyRooms) {
    // "C" with m = 1: the integer flavour has room for the NUL only.
    int64_t buffer = Buffer(3);
    EXPECT_EQ(-1, Call(u"io::setlocale", {0, Str(u"C"), buffer, 1}));
    EXPECT_EQ(Text(u"\0##", 3), Contents(buffer, 3));
    buffer = Buffer(3);
    EXPECT_EQ(static_cast<double>(buffer), CallR(u"io::setlocale", {0.0, StrR(u"C"), static_cast<double>(buffer), 1.0}));
    EXPECT_EQ(Text(u"C\0#", 3), Contents(buffer, 3));
    ExpectNoError();
}

TEST_F(LocaleTest, RejectedRequestsReturnZeroSilently) {
    struct Case {
        int64_t category;
        Text name;
    } cases[] = {{6, u"C"}, {-1, u"C"}, {100, u"C"}, {0, u"no_such_locale"}, {2, u"C\u00E9"}};
    for (const Case& c : cases) {
        const int64_t buffer = Buffer(4);
        EXPECT_EQ(0, Call(u"io::setlocale", {c.category, Str(c.name), buffer, 4})) << c.category;
        EXPECT_EQ(Text(u"####"), PoolText(buffer)) << "the buffer is untouched";
        EXPECT_EQ(0.0, CallR(u"io::setlocale", {static_cast<double>(c.category), StrR(c.name), static_cast<double>(buffer), 4.0}));
        EXPECT_EQ(Text(u"####"), PoolText(buffer));
    }
    ExpectNoError();
}

TEST_F(LocaleTest, RangeTests) {
    nxhost::Pool& pool = nxhost::CallPool();
    pool.Add(u"pad");
    const int64_t name = Str(u"C");
    pool.SetMin(static_cast<int32_t>(name));
    const int64_t buffer = Buffer(6);
    const int64_t min = pool.min(), max = pool.max();
    struct Case {
        int64_t name, buffer, m;
        bool accepted;
    } cases[] = {
        {name, buffer, max - buffer, true},  // b + m = max
        {name, buffer, max - buffer + 1, false},
        {min - 1, buffer, min, false},
        {max + 1, buffer, min, false},
        {name, min - 1, min, false},
        {name, max + 1, min, false},
        {name, buffer, min - 1, false},  // m is compared with min, not 0
        {name, buffer, INT32_MAX, false},  // b + m would overflow 32 bits
    };
    ASSERT_GE(max - buffer, min) << "the pool layout must allow an accepted case";
    for (const Case& c : cases) {
        nxhost::ClearError();
        int64_t result = Call(u"io::setlocale", {0, c.name, c.buffer, c.m});
        if (c.accepted) {
            EXPECT_EQ(c.buffer, result);
            ExpectNoError();
        } else {
            EXPECT_EQ(0, result);
            ExpectError(NX_FLAVOUR_INTEGER, u"io::setlocale", 1);
        }
        nxhost::ClearError();
        double real = CallR(u"io::setlocale", {0.0, static_cast<double>(c.name), static_cast<double>(c.buffer),
                                               static_cast<double>(c.m)});
        if (c.accepted) {
            EXPECT_EQ(static_cast<double>(c.buffer), real);
            ExpectNoError();
        } else {
            EXPECT_EQ(0.0, real);
            ExpectError(NX_FLAVOUR_REAL, u"io::setlocale", 1);
        }
    }
}

TEST_F(LocaleTest, NegativeRoomIsRefusedEvenBelowANegativeMin) {
    const int64_t name = Str(u"C");
    const int64_t buffer = Buffer(4);
    nxhost::CallPool().SetMin(-5);
    EXPECT_EQ(0, Call(u"io::setlocale", {0, name, buffer, -1}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::setlocale", 1);
    EXPECT_EQ(Text(u"####"), PoolText(buffer));
}

TEST_F(LocaleTest, ArgumentReadings) {
    // Integer flavour: the low halves, and the third cell returned whole.
    Str(u"0123456789");  // addresses 0 to 10
    const int64_t name = Str(u"C");
    const int64_t buffer = Buffer(4);
    const int64_t wide = buffer + (1LL << 32);
    EXPECT_EQ(wide, Call(u"io::setlocale", {(1LL << 32) + 4, name + (1LL << 32), wide, 4}));
    EXPECT_EQ(Text(u"C"), PoolText(buffer));
    // Real flavour: truncation, and the third argument returned as passed;
    // category 2.9 selects LC_CTYPE alone.
    if (std::setlocale(LC_ALL, kOtherLocale) == nullptr) GTEST_SKIP() << "no locale " << kOtherLocale;
    std::setlocale(LC_ALL, "C");
    const Text other = nxhost::FromUtf8(kOtherLocale);
    const int64_t roomy = Buffer(static_cast<int32_t>(other.size()));
    const double passed = static_cast<double>(roomy) + 0.7;
    const double room = static_cast<double>(other.size()) + 0.9;
    EXPECT_EQ(passed, CallR(u"io::setlocale", {2.9, StrR(other) + 0.9, passed, room}));
    EXPECT_EQ(other, PoolText(roomy));
    EXPECT_STREQ(kOtherLocale, std::setlocale(LC_CTYPE, nullptr));
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    ExpectNoError();
}

TEST_F(LocaleTest, EmptyNameSelectsTheEnvironmentsLocale) {
    const int64_t buffer = Buffer(200);
    ASSERT_EQ(buffer, Call(u"io::setlocale", {0, Str(u""), buffer, 200}));
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), nxhost::ToUtf8(PoolText(buffer)));
    ExpectNoError();
}

TEST_F(LocaleTest, NameIsNotReadPastThePoolEnd) {
    const int64_t buffer = Buffer(4);
    nxhost::Pool& pool = nxhost::CallPool();
    const int64_t last = pool.Reserve(1);
    pool.data()[last] = u'C';  // "C" with no NUL before the pool's end
    EXPECT_EQ(0, Call(u"io::setlocale", {0, last, buffer, 1}));
    EXPECT_EQ(Text(u"####"), PoolText(buffer));
    ExpectNoError();
}

}  // namespace
}  // namespace nxtest
