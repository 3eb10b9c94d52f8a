// The own floating-point text of the POSIX build against the C library's
// snprintf: byte for byte and with the same result over a seeded random
// sample of values (every magnitude, subnormals, exact halfway values, large
// integers, powers of ten, negative zero), flags, widths, precisions and the
// letters "e E f g G", in the "C" locale and with a decimal comma; and the
// cases it leaves to snprintf.
//
// NXIO_FLOAT_CASES=10000000 runs ten million cases by hand (CI runs the
// default 200,000); NXIO_FLOAT_SEED picks another sample.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/platform.h"
#include "platform/posix/float_text.h"
#include "test_platform.h"

namespace nxtest {
namespace {

using nxio::posix::kFloatTextDeclined;

constexpr size_t kPiece = 100;  // the size the module formats one piece into

// The conversion of `format` read into its record by the module's parser, as
// the engines read it (the stream rules: flags in any order), then made by
// the own text (FormatFloatText) or by the platform's FormatNumber. A format
// is one conversion, read whole.
template <typename Make>
int FromRecord(const char* format, Make make) {
    const std::u16string text(format, format + std::strlen(format));
    const nxio::crt::FormatSpec spec = nxio::crt::ParseFormatSpec(nxio::crt::FormatRules::kStream, text.c_str());
    EXPECT_EQ(text.size(), static_cast<size_t>(spec.length())) << format << " is one conversion";
    return make(spec);
}
int FormatFloatText(char* buffer, size_t size, const char* format, double value) {
    return FromRecord(format, [&](const nxio::crt::FormatSpec& spec) {
        return nxio::posix::FormatFloatText(buffer, size, nxio::posix::FloatConversionOf(spec), value);
    });
}
int FormatNumber(char* buffer, size_t size, const char* format, double value) {
    return FromRecord(format, [&](const nxio::crt::FormatSpec& spec) {
        return nxio::platform::FormatNumber(buffer, size, spec, value);
    });
}

uint64_t FromEnvironment(const char* variable, uint64_t fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == 0) return fallback;
    return std::strtoull(value, nullptr, 10);
}

double FromBits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A finite double from one of the families where formatting goes wrong.
double RandomValue(std::mt19937_64& random) {
    double value = 0;
    switch (random() % 9) {
        case 0:  // any bit pattern: every magnitude
            do value = FromBits(random()); while (!std::isfinite(value));
            return value;
        case 1:  // subnormal
            return FromBits(random() & ((uint64_t{1} << 52) - 1));
        case 2:  // a short binary fraction: exact halfway values such as 0.125 and 2.5
            return std::ldexp(static_cast<double>(random() % (1u << 20)), -static_cast<int>(random() % 25));
        case 3:  // a large integer, exact up to 2^53 and beyond
            return static_cast<double>(random() >> (random() % 64));
        case 4: {  // a short decimal, the nearest double: just above or below a halfway point
            char text[40];
            std::snprintf(text, sizeof text, "%de%d", static_cast<int>(random() % 1000000),
                          static_cast<int>(random() % 61) - 30);
            return std::strtod(text, nullptr);
        }
        case 5: {  // a power of ten or five times one (1e22 exact, 1e23 not)
            char text[40];
            std::snprintf(text, sizeof text, "%de%d", random() % 2 == 0 ? 1 : 5, static_cast<int>(random() % 80) - 40);
            return std::strtod(text, nullptr);
        }
        case 6:  // a power of two
            return std::ldexp(1.0, static_cast<int>(random() % 2098) - 1074);
        case 7:  // odd multiples of 2^-n, halfway at the n-th binary place
            return std::ldexp(static_cast<double>(2 * (random() % 5000) + 1), -static_cast<int>(random() % 70));
        default:  // zero, the extremes
            switch (random() % 4) {
                case 0: return 0.0;
                case 1: return std::numeric_limits<double>::max();
                case 2: return std::numeric_limits<double>::denorm_min();
                default: return std::numeric_limits<double>::min();
            }
    }
}

// "%" with a few of "-+ #0" in any order (some twice), a width of 1-30 or
// none, a precision of 0-20 or none, and one of "e E f g G".
std::string RandomFormat(std::mt19937_64& random) {
    static const char kFlags[] = "-+ #0";
    static const char kLetters[] = "eEfgG";
    std::string format = "%";
    for (int i = static_cast<int>(random() % 4); i > 0; --i) format += kFlags[random() % 5];
    if (random() % 5 < 3) format += std::to_string(1 + random() % 30);
    switch (random() % 6) {
        case 0: break;
        case 1: format += "."; break;  // precision 0
        default: format += "." + std::to_string(random() % 21); break;
    }
    format += kLetters[random() % 5];
    return format;
}

// What the module's piece gets from snprintf: the length, or -1 when the
// text does not fit.
std::string Reference(const char* format, double value, int* result) {
    char text[kPiece];
    *result = std::snprintf(text, sizeof text, format, value);
    if (*result < 0 || static_cast<size_t>(*result) >= sizeof text) *result = -1;
    return *result < 0 ? std::string() : std::string(text);
}

std::string Describe(const char* format, double value) {
    char text[120];
    std::snprintf(text, sizeof text, "\"%s\" of %a (%.17g)", format, value, value);
    return text;
}

// "g" with '#' of a power of ten in style "e", such as "1.e+02" or
// "-001.0E+05": the own text may leave those to snprintf.
bool IsOneAndZerosInStyleE(const std::string& text) {
    const size_t letter = text.find_first_of("eE");
    if (letter == std::string::npos) return false;
    size_t i = text.find_first_not_of(" +-0");
    if (i == std::string::npos || i >= letter || text[i] != '1') return false;
    for (++i; i < letter; ++i) {
        if (text[i] != '.' && text[i] != ',' && text[i] != '0') return false;
    }
    return true;
}

// Runs `cases` random cases; every one must be taken by the own text (none
// here is NaN, an infinity or past the precision limits; "f" of 1e60 and
// more and the powers of ten above excepted) and agree with snprintf.
// Returns the report of the disagreements (at most 20 quoted).
std::string CompareRandom(uint64_t seed, uint64_t cases, uint64_t* differences) {
    std::mt19937_64 random(seed);
    std::string report;
    *differences = 0;
    for (uint64_t i = 0; i < cases; ++i) {
        double value = RandomValue(random);
        if (random() % 2 == 0) value = -value;  // -0.0 too
        const std::string format = RandomFormat(random);
        int expectedResult = 0;
        const std::string expected = Reference(format.c_str(), value, &expectedResult);
        char text[kPiece];
        std::memset(text, '#', sizeof text);
        const int result = FormatFloatText(text, sizeof text, format.c_str(), value);
        const bool mayDecline = (format.back() == 'f' && std::fabs(value) >= 1e60) ||
                                (format.find('#') != std::string::npos && IsOneAndZerosInStyleE(expected));
        if (result == kFloatTextDeclined && mayDecline) continue;
        if (result == expectedResult && (result < 0 || expected == text)) continue;
        if (++*differences <= 20) {
            report += Describe(format.c_str(), value) + ": snprintf \"" + expected + "\" (" +
                      std::to_string(expectedResult) + "), own " +
                      (result == kFloatTextDeclined ? std::string("declined")
                                                     : "\"" + std::string(result < 0 ? "" : text) + "\"") +
                      " (" + std::to_string(result) + ")\n";
        }
    }
    return report;
}

class FloatTextTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::setlocale(LC_ALL, "C");  // the other tests expect the "C" locale
        std::fesetround(FE_TONEAREST);
    }

    // The sample of this run; its size and outcome go to the test's output.
    static void ExpectSampleAgrees(uint64_t seedOffset) {
        const uint64_t seed = FromEnvironment("NXIO_FLOAT_SEED", 20261224) + seedOffset;
        const uint64_t cases = FromEnvironment("NXIO_FLOAT_CASES", 200000);
        uint64_t differences = 0;
        const std::string report = CompareRandom(seed, cases, &differences);
        std::printf("[ sample   ] seed %llu, %llu cases, %llu differences\n", static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(cases), static_cast<unsigned long long>(differences));
        EXPECT_EQ(0u, differences) << report;
    }
};

TEST_F(FloatTextTest, RandomSampleIsTheCLibrarysText) { ExpectSampleAgrees(0); }

TEST_F(FloatTextTest, RandomSampleWithADecimalComma) {
    if (std::setlocale(LC_NUMERIC, kDecimalCommaLocale) == nullptr) {
        GTEST_SKIP() << "no locale " << kDecimalCommaLocale << " (scripts/install-deps makes it)";
    }
    char text[kPiece];
    ASSERT_EQ(3, FormatFloatText(text, sizeof text, "%.1f", 2.5));
    EXPECT_STREQ("2,5", text);
    ExpectSampleAgrees(1);
}

// Exact halfway values go to the even digit, in every style and at places
// before and after the point; the neighbours of a halfway value round to
// the nearer side.
TEST_F(FloatTextTest, HalfwayValuesGoToTheEvenDigit) {
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.2f", 0.125, "0.12"},          {"%.2f", 0.375, "0.38"},
        {"%.0f", 0.5, "0"},               {"%.0f", 1.5, "2"},
        {"%.0f", 2.5, "2"},               {"%.0f", -2.5, "-2"},
        {"%.0f", 9.5, "10"},              {"%.1f", 0.25, "0.2"},
        {"%.3f", 1.0625, "1.062"},        {"%.0e", 2.5, "2e+00"},
        {"%.0e", 25.0, "2e+01"},          {"%.0e", 35.0, "4e+01"},
        {"%.1e", 1.25e22, "1.2e+22"},     {"%.1e", 1e22, "1.0e+22"},
        {"%.15e", 1000000000000000.5, "1.000000000000000e+15"},
        {"%.2g", 0.125, "0.12"},          {"%.1g", 0.25, "0.2"},
        {"%.1g", 25.0, "2e+01"},          {"%.4g", 1.0625, "1.062"},
        {"%.0f", std::nextafter(2.5, 3.0), "3"},
        {"%.0f", std::nextafter(2.5, 2.0), "2"},
        {"%.2f", std::nextafter(0.125, 1.0), "0.13"},
        {"%.20f", std::ldexp(3.0, -22), "0.00000071525573730469"},
        {"%.20e", std::ldexp(1.0, -1074), "4.94065645841246544177e-324"},
    };
    for (const auto& c : cases) {
        char text[kPiece];
        int expectedResult = 0;
        const std::string expected = Reference(c.format, c.value, &expectedResult);
        EXPECT_EQ(c.text, expected) << Describe(c.format, c.value) << ": the C library";
        EXPECT_EQ(expectedResult, FormatFloatText(text, sizeof text, c.format, c.value)) << Describe(c.format, c.value);
        EXPECT_EQ(expected, text) << Describe(c.format, c.value);
    }
}

// A text that would not fit the buffer with its NUL gives -1, as
// FormatNumber does with snprintf; one that just fits is written. (The double
// nearest 1e59 lies below it: 59 digits before the point.)
TEST_F(FloatTextTest, TextThatDoesNotFitIsRefused) {
    const struct {
        const char* format;
        double value;
        size_t size;
        int result;
    } cases[] = {
        {"%f", 1.0, 9, 8},        {"%f", 1.0, 8, -1},     {"%150f", 1.0, kPiece, -1},
        {"%-14e", -1.0, 15, 14},  {"%.99f", 0.5, kPiece, -1}, {"%f", 1e59, kPiece, 66},
        {"%.20f", 1e40, 63, 62},  {"%.20f", 1e40, 62, -1},    {"%g", 1.0, 1, -1},
    };
    for (const auto& c : cases) {
        char text[kPiece + 1];
        EXPECT_EQ(c.result, FormatFloatText(text, c.size, c.format, c.value)) << c.format << " in " << c.size;
        EXPECT_EQ(c.result, FormatNumber(text, c.size, c.format, c.value)) << c.format << " in " << c.size;
        if (c.result >= 0) {
            int expectedResult = 0;
            EXPECT_EQ(Reference(c.format, c.value, &expectedResult), text) << c.format;
        }
    }
}

// "f" below 2^31 with at most 9 digits after the point is worked out from the
// binary form without the digit generator: against snprintf over values
// spread across every shift of the significand (integers, fractions down to
// below half of the last place, subnormals), exact halfway values at each
// precision and their neighbours, short decimals, and the edges of the range.
TEST_F(FloatTextTest, SmallFixedTextIsTheCLibrarysText) {
    std::mt19937_64 random(FromEnvironment("NXIO_FLOAT_SEED", 20261224) + 7);
    const uint64_t cases = FromEnvironment("NXIO_FLOAT_CASES", 200000);
    uint64_t differences = 0;
    std::string report;
    for (uint64_t i = 0; i < cases; ++i) {
        const int precision = static_cast<int>(random() % 10);
        double value = 0;
        switch (random() % 6) {
            case 0:  // a 53-bit significand at any shift that keeps it below 2^31
                value = std::ldexp(static_cast<double>(random() >> 11), -22 - static_cast<int>(random() % 120));
                break;
            case 1:  // halfway at the last place written: k + 1/2 times 10^-precision
                value = (static_cast<double>(random() % 2000000) + 0.5) / std::pow(10.0, precision);
                break;
            case 2:  // odd multiples of 2^-n, halfway at the n-th binary place
                value = std::ldexp(static_cast<double>(2 * (random() % 100000) + 1), -static_cast<int>(random() % 40));
                break;
            case 3: {  // a short decimal, the nearest double
                char text[40];
                std::snprintf(text, sizeof text, "%u.%0*u", static_cast<unsigned>(random() % 100000), precision + 1,
                              static_cast<unsigned>(random() % 10000000000ull));
                value = std::strtod(text, nullptr);
                break;
            }
            case 4:  // a subnormal or a value just below half of the last place
                value = random() % 2 == 0 ? FromBits(random() & ((uint64_t{1} << 52) - 1))
                                          : 0.5 / std::pow(10.0, precision) * (1.0 - std::ldexp(1.0, -52));
                break;
            default:  // the top of the range, integers and 2^31 itself (the digit generator's)
                value = std::nextafter(2147483648.0, 0.0) - static_cast<double>(random() % 4);
                if (random() % 4 == 0) value = 2147483648.0;
                break;
        }
        if (random() % 8 == 0) value = std::nextafter(value, random() % 2 == 0 ? 0.0 : 1e300);
        if (random() % 2 == 0) value = -value;
        std::string format = random() % 4 == 0 ? "%#." : "%.";
        format += std::to_string(precision) + "f";
        int expectedResult = 0;
        const std::string expected = Reference(format.c_str(), value, &expectedResult);
        char text[kPiece];
        const int result = FormatFloatText(text, sizeof text, format.c_str(), value);
        if (result == expectedResult && expected == text) continue;
        if (++differences <= 20) {
            report += Describe(format.c_str(), value) + ": snprintf \"" + expected + "\", own " +
                      (result < 0 ? std::to_string(result) : "\"" + std::string(text) + "\"") + "\n";
        }
    }
    EXPECT_EQ(0u, differences) << report;
}

// What the own text leaves to snprintf comes back declined, and
// FormatNumber still gives the C library's text for it.
TEST_F(FloatTextTest, LeavesTheRestToSnprintf) {
    const struct {
        const char* format;
        double value;
    } cases[] = {
        {"%f", std::nan("")},          {"%+08e", -std::numeric_limits<double>::infinity()},
        {"%G", std::numeric_limits<double>::infinity()},
        {"%.121g", 0.1},               {"%.101f", 0.5},   {"%f", 1e60},
        {"%d", 1.0},  // no floating-point letter
        {"%.150g", 0.5},               {"%1234567f", 1.0},
        {"%#.2g", 99.78},              {"%#.3G", -999.6455},  // "1.e+02", "-1.E+03"
    };
    for (const auto& c : cases) {
        char text[kPiece];
        EXPECT_EQ(kFloatTextDeclined, FormatFloatText(text, sizeof text, c.format, c.value)) << c.format;
    }
    for (const char* format : {"%f", "%+08e", "%.150g", "%#.121g", "%#.2g"}) {
        for (double value : {std::nan(""), -std::numeric_limits<double>::infinity(), 0.5, 1e-300, 99.78}) {
            char text[kPiece];
            int expectedResult = 0;
            const std::string expected = Reference(format, value, &expectedResult);
            ASSERT_EQ(expectedResult, FormatNumber(text, sizeof text, format, value)) << format;
            if (expectedResult >= 0) {
                EXPECT_EQ(expected, text) << format;
            }
        }
    }
}

// The C library rounds in the current rounding mode; in any other mode than
// to nearest the text is left to it.
TEST_F(FloatTextTest, OtherRoundingModesGoToSnprintf) {
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(0, std::fesetround(mode));
        char text[kPiece];
        EXPECT_EQ(kFloatTextDeclined, FormatFloatText(text, sizeof text, "%.1f", 0.25)) << mode;
        int expectedResult = 0;
        const std::string expected = Reference("%.1f", 0.25, &expectedResult);
        EXPECT_EQ(expectedResult, FormatNumber(text, sizeof text, "%.1f", 0.25));
        EXPECT_EQ(expected, text) << mode;
    }
    std::fesetround(FE_TONEAREST);
    char text[kPiece];
    EXPECT_EQ(3, FormatFloatText(text, sizeof text, "%.1f", 0.25));
}

}  // namespace
}  // namespace nxtest
#endif  // !_WIN32
