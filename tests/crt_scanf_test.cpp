// The module's own wide scanner against the table of cases that the Windows
// build compares with the real swscanf and fwscanf: over a text, a binary
// stream and a text-mode stream, with results, stored widths and positions.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conformance/scan_cases.h"
#include "crt/scanf/piece.h"
#include "crt/scanf/scanf.h"

namespace nxtest {
namespace {

using nxconformance::kScanFill;
using nxconformance::kScanTargetBytes;
using nxconformance::kScanTargets;
using nxconformance::ScanCase;
using nxconformance::ScanTarget;
using nxconformance::Stored;
using Units = std::u16string;

// The bytes a target must hold, in order; every byte after them stays kScanFill.
std::vector<unsigned char> ExpectedBytes(const ScanTarget& target) {
    std::vector<unsigned char> bytes;
    auto addBits = [&](int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(target.bits >> (8 * i)));
    };
    switch (target.kind) {
        case Stored::kUntouched: break;
        case Stored::kInt16: addBits(2); break;
        case Stored::kInt32:
        case Stored::kFloat: addBits(4); break;
        case Stored::kInt64:
        case Stored::kDouble: addBits(8); break;
        case Stored::kWideText:
        case Stored::kWideChars:
            for (const NxChar* p = target.text; *p != 0; ++p) {
                bytes.push_back(static_cast<unsigned char>(*p));
                bytes.push_back(static_cast<unsigned char>(*p >> 8));
            }
            if (target.kind == Stored::kWideText) bytes.insert(bytes.end(), {0, 0});
            break;
        case Stored::kNarrowText:
        case Stored::kNarrowChars:
            for (const NxChar* p = target.text; *p != 0; ++p) bytes.push_back(static_cast<unsigned char>(*p));
            if (target.kind == Stored::kNarrowText) bytes.push_back(0);
            break;
    }
    return bytes;
}

struct Targets {
    unsigned char buffers[kScanTargets][kScanTargetBytes];
    void* pointers[kScanTargets];
    Targets() {
        std::memset(buffers, kScanFill, sizeof buffers);
        for (int i = 0; i < kScanTargets; ++i) pointers[i] = buffers[i];
    }
    void Check(const ScanCase& c, const std::string& where) const {
        for (int i = 0; i < kScanTargets; ++i) {
            std::vector<unsigned char> expected = ExpectedBytes(c.targets[i]);
            expected.resize(kScanTargetBytes, kScanFill);
            std::vector<unsigned char> actual(buffers[i], buffers[i] + kScanTargetBytes);
            EXPECT_EQ(expected, actual) << where << ", target " << i;
        }
    }
};

std::string Describe(const ScanCase& c, const char* reader) {
    std::string text = std::string(reader) + " format \"";
    for (const NxChar* p = c.format; *p != 0; ++p) text += *p < 0x80 ? static_cast<char>(*p) : '?';
    text += "\" source \"";
    for (const NxChar* p = c.source; *p != 0; ++p) text += *p < 0x80 ? static_cast<char>(*p) : '?';
    return text + "\"";
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "nxio_scanner_" + std::to_string(::getpid());
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // A file holding these bytes, opened for reading.
    FILE* FileWith(const std::string& bytes) {
        FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return std::fopen(path_.c_str(), "rb");
    }
    static std::string Utf16le(const NxChar* text) {
        std::string bytes;
        for (const NxChar* p = text; *p != 0; ++p) bytes += {static_cast<char>(*p), static_cast<char>(*p >> 8)};
        return bytes;
    }
    int ScanFile(FILE* file, bool binary, const NxChar* format, void* const* targets, int count = kScanTargets,
                 NxChar point = '.') {
        nxio::crt::StreamSource source;
        nxio::crt::OpenStreamSource(&source, file, binary, asciiAsItself_);
        int result = nxio::crt::ScanUnits(nxio::crt::StreamReader(&source), format, targets, count, point);
        nxio::crt::CloseStreamSource(&source);
        return result;
    }

    std::string path_;
    // Both locales of the text-stream tests keep ASCII as itself, so their
    // results must be the same with the ASCII shortcut and without it.
    bool asciiAsItself_ = false;
};

TEST_F(ScannerTest, TableOverText) {
    for (const ScanCase& c : nxconformance::kScanCases) {
        Targets targets;
        nxio::crt::TextSource source{c.source, 0};
        int result = nxio::crt::ScanUnits(nxio::crt::TextReader(&source), c.format, targets.pointers,
                                               kScanTargets, '.');
        std::string where = Describe(c, "text");
        EXPECT_EQ(c.result, result) << where;
        EXPECT_EQ(static_cast<size_t>(c.consumed), source.position) << where;
        targets.Check(c, where);
    }
}

TEST_F(ScannerTest, TableOverBinaryStream) {
    for (const ScanCase& c : nxconformance::kScanCases) {
        Targets targets;
        FILE* file = FileWith(Utf16le(c.source));
        int result = ScanFile(file, true, c.format, targets.pointers);
        std::string where = Describe(c, "binary stream");
        EXPECT_EQ(c.result, result) << where;
        EXPECT_EQ(2L * c.consumed, std::ftell(file)) << where;  // two bytes per unit
        targets.Check(c, where);
        std::fclose(file);
    }
}

TEST_F(ScannerTest, TableOverTextStreamInTheCLocale) {
    for (const ScanCase& c : nxconformance::kScanCases) {
        std::string bytes;
        bool encodable = true;
        for (const NxChar* p = c.source; *p != 0; ++p) {
            encodable &= *p <= 0xFF;
            bytes += static_cast<char>(*p);  // the "C" locale: a byte stands for the unit of its value
        }
        if (!encodable) continue;
        for (bool shortcut : {false, true}) {
            asciiAsItself_ = shortcut;
            Targets targets;
            FILE* file = FileWith(bytes);
            int result = ScanFile(file, false, c.format, targets.pointers);
            std::string where = Describe(c, shortcut ? "text stream, ASCII shortcut" : "text stream");
            EXPECT_EQ(c.result, result) << where;
            EXPECT_EQ(static_cast<long>(c.consumed), std::ftell(file)) << where;
            targets.Check(c, where);
            std::fclose(file);
        }
    }
}

TEST_F(ScannerTest, DecimalPointIsTheOneGiven) {
    struct Case {
        const char16_t* source;
        int result;
        size_t consumed;
        double value;
    } cases[] = {
        {u"1,5", 1, 3, 1.5},
        {u"1.5", 1, 1, 1.0},  // "." is no point then
        {u"-,25e2", 1, 6, -25.0},
        {u",", -1, 1, 0.0},
    };
    for (const Case& c : cases) {
        double value = 0;
        void* target = &value;
        nxio::crt::TextSource source{c.source, 0};
        EXPECT_EQ(c.result, nxio::crt::ScanUnits(nxio::crt::TextReader(&source), u"%lf", &target, 1, u','));
        EXPECT_EQ(c.consumed, source.position);
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(ScannerTest, NoTargetLeftEndsTheScan) {
    int32_t first = 0;
    unsigned char untouched[8];
    std::memset(untouched, kScanFill, sizeof untouched);
    void* targets[] = {&first, untouched};
    nxio::crt::TextSource source{u"1 2", 0};
    EXPECT_EQ(1, nxio::crt::ScanUnits(nxio::crt::TextReader(&source), u"%d %d", targets, 1, '.'));
    EXPECT_EQ(1, first);
    EXPECT_EQ(kScanFill, untouched[0]);
}

TEST_F(ScannerTest, LongNumbersKeepCorrectRounding) {
    // 2^-1074 / 2 exactly is the halfway point below the smallest subnormal:
    // with 1200 more zero digits and a final 1 it must round up, without the
    // 1 it rounds to zero. Both need the sticky tail of the digit buffer.
    std::u16string half = u"2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324";
    std::u16string above = half + u"";
    above.insert(above.find(u"e-324"), std::u16string(1200, u'0') + u"1");
    struct Case {
        std::u16string source;
        uint64_t bits;
    } cases[] = {{half, 0}, {above, 1}, {std::u16string(5000, u'0') + u"1.5", 0x3FF8000000000000}};
    for (const Case& c : cases) {
        double value = -1;
        void* target = &value;
        nxio::crt::TextSource source{c.source.c_str(), 0};
        EXPECT_EQ(1, nxio::crt::ScanUnits(nxio::crt::TextReader(&source), u"%lf", &target, 1, '.'));
        EXPECT_EQ(c.source.size(), source.position);
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        EXPECT_EQ(c.bits, bits) << c.source.size();
    }
}

// The floating fields' conversion against the C library's strtod over many
// seeded random texts: short and long mantissas, values near the ends of the
// range and halfway cases printed from random doubles with extra digits, in
// "." and "," as the decimal point. ("%lf" stores the double, "%f" the
// double narrowed to a float.) The scanner takes no hex floats: "0x1p3"
// reads as 0, which the table of cases covers.
TEST_F(ScannerTest, FloatingFieldsMatchStrtodOnRandomTexts) {
    std::mt19937_64 random(20261224);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + pick(0, 9));
        return text;
    };
    auto randomText = [&]() {
        std::string text = pick(0, 3) == 0 ? "-" : pick(0, 5) == 0 ? "+" : "";
        if (pick(0, 2) == 0) {
            // a random double (any bits but NaN and infinity), printed with
            // 17 to 40 significant digits: the digits of halfway cases
            uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            char printed[96];
            std::snprintf(printed, sizeof printed, "%.*e", pick(16, 39), value);
            return text + printed;
        }
        int integerDigits = pick(0, 4) == 0 ? pick(20, 900) : pick(0, 12);
        int fractionDigits = pick(0, 4) == 0 ? pick(20, 900) : pick(0, 12);
        if (integerDigits + fractionDigits == 0) integerDigits = 1;
        text += digits(integerDigits);
        if (fractionDigits > 0 || pick(0, 3) == 0) text += "." + digits(fractionDigits);
        if (pick(0, 1) == 0) {
            text += pick(0, 1) == 0 ? "e" : "E";
            if (pick(0, 1) == 0) text += pick(0, 1) == 0 ? "-" : "+";
            text += std::to_string(pick(0, 3) == 0 ? pick(0, 400) : pick(0, 25));
        }
        return text;
    };
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 5; ++i) {
        std::string text = randomText();
        const double expected = std::strtod(text.c_str(), nullptr);  // this test runs in the "C" locale
        const float expectedFloat = static_cast<float>(expected);
        for (char16_t point : {u'.', u','}) {
            Units source(text.begin(), text.end());
            for (char16_t& unit : source) {
                if (unit == u'.') unit = point;
            }
            double wide = -1;
            float narrow = -1;
            void* targets[] = {&wide, &narrow};
            Units twice = source + u" " + source;
            nxio::crt::TextSource input{twice.c_str(), 0};
            int result = nxio::crt::ScanUnits(nxio::crt::TextReader(&input), u"%lf %f", targets, 2, point);
            bool same = result == 2 && input.position == twice.size() &&
                        std::memcmp(&wide, &expected, sizeof wide) == 0 &&
                        std::memcmp(&narrow, &expectedFloat, sizeof narrow) == 0;
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << text << " with point " << static_cast<char>(point) << ": result " << result
                              << ", " << wide << " / " << narrow << ", strtod " << expected;
            }
        }
    }
}

TEST_F(ScannerTest, TextStreamDecodesTheLocaleEncoding) {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = previous == nullptr ? "C" : previous;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr) {
        GTEST_SKIP() << "no UTF-8 locale on this machine";
    }
    struct Case {
        std::string bytes;
        const char16_t* format;
        int result;
        Units stored;
        long position;
    } cases[] = {
        // U+00E9, U+20AC, U+1F600 (a surrogate pair), then a word that stays
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 rest", u"%s", 1, u"\u00E9\u20AC\U0001F600", 9},
        // a byte that does not decode stands for itself; the next is decoded afresh
        {"a\xE9\xC3\xA9 x", u"%s", 1, u"a\u00E9\u00E9", 4},
        // a set that stops at a multibyte character leaves all its bytes unread
        {"ab\xE2\x82\xAC", u"%[ab]", 1, u"ab", 2},
        // a sequence cut off by the end of the file
        {"z\xE2\x82", u"%s", 1, u"z\u00E2\u0082", 3},
    };
    for (const Case& c : cases) {
        for (bool shortcut : {false, true}) {
            asciiAsItself_ = shortcut;
            char16_t stored[32];
            std::fill(std::begin(stored), std::end(stored), u'#');
            void* target = stored;
            FILE* file = FileWith(c.bytes);
            EXPECT_EQ(c.result, ScanFile(file, false, c.format, &target, 1)) << c.bytes << shortcut;
            EXPECT_EQ(c.stored, Units(stored)) << c.bytes << shortcut;
            EXPECT_EQ(c.position, std::ftell(file)) << c.bytes << shortcut;
            std::fclose(file);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(ScannerTest, BinaryStreamEdges) {
    // Half a unit at the end is no character and stays unread.
    char16_t stored[8] = {};
    void* target = stored;
    FILE* file = FileWith(std::string("a\0b\0c", 5));
    EXPECT_EQ(1, ScanFile(file, true, u"%s", &target, 1));
    EXPECT_EQ(Units(u"ab"), Units(stored));
    EXPECT_EQ(4L, std::ftell(file));
    std::fclose(file);

    // A byte-order mark is a character like any other: no white space.
    int32_t number = -1;
    target = &number;
    file = FileWith(Utf16le(u"\uFEFF12"));
    EXPECT_EQ(0, ScanFile(file, true, u"%d", &target, 1));
    EXPECT_EQ(0L, std::ftell(file));
    EXPECT_EQ(1, ScanFile(file, true, u"\uFEFF%d", &target, 1));
    EXPECT_EQ(12, number);
    EXPECT_EQ(6L, std::ftell(file));
    std::fclose(file);
}

}  // namespace
}  // namespace nxtest

namespace nxtest {
namespace {

// A target of kRoomBuffer characters; the room the scanner is told grows by
// doubling up to `limit` (no growth when the limit is the room itself).
constexpr int kRoomBuffer = 24;
constexpr NxChar kRoomFill = 0xAAAA;

std::string Narrow(const NxChar* text) {
    std::string narrow;
    for (const NxChar* p = text; *p != 0; ++p) narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
    return narrow;
}

struct GrowingRoom {
    NxChar* buffer;
    int64_t limit;
};

void* GrowRoom(void* context, int64_t* units) {
    auto* room = static_cast<GrowingRoom*>(context);
    if (*units >= room->limit) return nullptr;
    *units = *units * 2 > room->limit ? room->limit : *units * 2;
    return room->buffer;
}

struct RoomCase {
    const NxChar* source;
    const NxChar* format;
    int64_t room;      // characters, NUL included
    int64_t limit;     // what the target may grow to
    int result;
    const char* stored;  // as bytes for "h", else as characters
    bool cut;
    size_t consumed;
};

TEST(ScannerRoomTest, StoresStopAtTheRoomOfTheTarget) {
    const RoomCase cases[] = {
        {NX_TEXT("abcdef"), NX_TEXT("%s"), 7, 7, 1, "abcdef", false, 6},
        {NX_TEXT("abcdef"), NX_TEXT("%s"), 6, 6, 0, "abcde", true, 5},   // the "f" finds no room and stays unread
        {NX_TEXT("abcdef"), NX_TEXT("%s"), 4, 4, 0, "abc", true, 3},
        {NX_TEXT("abcdef"), NX_TEXT("%s"), 1, 1, 0, "", true, 0},
        {NX_TEXT("  ab cd"), NX_TEXT("%s"), 3, 3, 1, "ab", false, 4},    // an exact fit
        {NX_TEXT("abcdef"), NX_TEXT("%3s"), 4, 4, 1, "abc", false, 3},   // the width ends the field first
        {NX_TEXT("abcdef"), NX_TEXT("%[a-c]"), 3, 3, 0, "ab", true, 2},
        {NX_TEXT("abcdef"), NX_TEXT("%[a-c]"), 4, 4, 1, "abc", false, 3},
        {NX_TEXT("abcdef"), NX_TEXT("%hs"), 2, 2, 0, "abc", true, 3},    // single bytes: two to a character
        {NX_TEXT("abcdefghij"), NX_TEXT("%s"), 2, 8, 0, "abcdefg", true, 7},
        {NX_TEXT("abcdefghij"), NX_TEXT("%s"), 2, 16, 1, "abcdefghij", false, 10},
        {NX_TEXT("longword ab"), NX_TEXT("%*s %s"), 3, 3, 1, "ab", false, 11},  // a suppressed field stores nothing
    };
    for (const RoomCase& c : cases) {
        std::string where = std::string("\"") + Narrow(c.source) + "\" \"" + Narrow(c.format) + "\" room " +
                            std::to_string(c.room);
        NxChar buffer[kRoomBuffer];
        for (NxChar& unit : buffer) unit = kRoomFill;
        GrowingRoom growing{buffer, c.limit};
        nxio::crt::ScanRoom room{0, c.room, &GrowRoom, &growing, false};
        void* targets[1] = {buffer};
        nxio::crt::TextSource source{c.source, 0};
        int result = nxio::crt::ScanUnits(nxio::crt::TextReader(&source), c.format, targets, 1, '.', &room);
        EXPECT_EQ(c.result, result) << where;
        EXPECT_EQ(c.cut, room.cut) << where;
        EXPECT_EQ(c.consumed, source.position) << where;
        bool narrow = std::strchr(Narrow(c.format).c_str(), 'h') != nullptr;
        size_t length = std::strlen(c.stored);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
        for (size_t i = 0; i <= length; ++i) {
            unsigned expected = i < length ? static_cast<unsigned char>(c.stored[i]) : 0;
            unsigned actual = narrow ? bytes[i] : buffer[i];
            EXPECT_EQ(expected, actual) << where << ", character " << i;
        }
        // Nothing past the room the target ended with.
        for (int64_t i = room.units * (narrow ? 2 : 1); i < kRoomBuffer * (narrow ? 2 : 1); ++i) {
            unsigned actual = narrow ? bytes[i] : buffer[i];
            EXPECT_EQ(narrow ? 0xAAu : kRoomFill, actual) << where << ", past the room at " << i;
        }
    }
}

// ---- the one parser of a directive, in the walk's grammar and the scanner's ----

using nxio::crt::Grammar;
using nxio::crt::ScanClass;
using nxio::crt::ReadDirective;
using nxio::crt::ResultRule;
using nxio::crt::ScanDirective;
using nxio::crt::StoreSize;
using nxio::crt::TargetKind;

ScanDirective WalkConversion(const NxChar* format, int32_t start, int32_t percent) {
    ScanDirective d;
    d.start = start;
    d.plain = start == percent;
    ReadDirective<Grammar::kWalk>(format, percent, &d);
    return d;
}

// A conversion of the engines' walk: what the letter table makes of it and
// where it ends. A set form follows its "%" at once and closes at its first
// "]" or ">"; at most one size prefix and an "I64"; "C" reads one character.
TEST(ScanDirectiveTest, WalkGrammarReadsTheEnginesConversions) {
    struct Case {
        const NxChar* format;
        TargetKind target;
        int cells;
        int32_t letter;  // index of the letter or closing character
        NxChar read;     // as the scanner reads it
        StoreSize size;
        ResultRule result;
    } cases[] = {
        {NX_TEXT("%d"), TargetKind::kZeroedCell, 1, 1, 'd', StoreSize::kDefault, ResultRule::kSigned},
        {NX_TEXT("%hd"), TargetKind::kZeroedCell, 1, 2, 'd', StoreSize::kShort, ResultRule::kSigned},
        {NX_TEXT("%hI64d"), TargetKind::kZeroedCell, 1, 5, 'd', StoreSize::kInt64, ResultRule::kSigned},
        {NX_TEXT("%I64x"), TargetKind::kZeroedCell, 1, 4, 'x', StoreSize::kInt64, ResultRule::kNone},
        {NX_TEXT("%lf"), TargetKind::kCell, 1, 2, 'f', StoreSize::kLong, ResultRule::kNone},
        {NX_TEXT("%10p"), TargetKind::kCell, 1, 3, 'p', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%1C"), TargetKind::kCharacterLocal, 1, 2, 'C', StoreSize::kDefault, ResultRule::kCharacter},
        {NX_TEXT("%12s"), TargetKind::kStringObject, 1, 3, 's', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%S"), TargetKind::kPoolPair, 2, 1, 's', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%[^x]"), TargetKind::kStringObject, 1, 4, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%<ab>"), TargetKind::kPoolPair, 2, 4, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%<]a>"), TargetKind::kPoolPair, 2, 4, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%n"), TargetKind::kCount, 1, 1, 'n', StoreSize::kDefault, ResultRule::kNone},
        // Refused (the bad-letter code): no letter of the walk, or a set
        // that the scanner of the Windows run time would end elsewhere.
        {NX_TEXT("%lld"), TargetKind::kRefused, 0, 2, 0, StoreSize::kLong, ResultRule::kNone},
        {NX_TEXT("%5[a]"), TargetKind::kRefused, 1, 2, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%[]"), TargetKind::kRefused, 1, 2, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%[^]"), TargetKind::kRefused, 1, 3, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%[abc"), TargetKind::kRefused, 1, 5, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%<a]b>"), TargetKind::kRefused, 2, 5, '[', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%2C"), TargetKind::kRefused, 1, 2, 'C', StoreSize::kDefault, ResultRule::kCharacter},
        {NX_TEXT("%c"), TargetKind::kRefused, 0, 1, 'c', StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%]"), TargetKind::kRefused, 0, 1, 0, StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%&"), TargetKind::kRefused, 0, 1, 0, StoreSize::kDefault, ResultRule::kNone},
        {NX_TEXT("%"), TargetKind::kRefused, 0, 1, 0, StoreSize::kDefault, ResultRule::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        const ScanDirective d = WalkConversion(c.format, 0, 0);
        EXPECT_EQ(c.target, d.row.target);
        EXPECT_EQ(c.letter, d.letter);
        EXPECT_EQ(c.size, d.size);
        if (c.target == TargetKind::kRefused) continue;
        EXPECT_EQ(c.cells, d.row.cells);
        EXPECT_EQ(c.read, d.read);
        EXPECT_EQ(c.result, d.row.result);
    }
    // A set's members lie between its opening character (and any "^") and
    // its letter; a leading "]" of "<...>" is a member.
    const NxChar* pooled = NX_TEXT("%<]a>");
    const ScanDirective set = WalkConversion(pooled, 0, 0);
    EXPECT_EQ(pooled + 2, set.setBegin);
    EXPECT_EQ(pooled + 4, set.setEnd);
    EXPECT_EQ(1, set.setStart);
    const ScanDirective negated = WalkConversion(NX_TEXT("%[^x]"), 0, 0);
    EXPECT_TRUE(negated.setNegated);
    EXPECT_EQ(1, negated.setEnd - negated.setBegin);
}

// A directive of a format the scanner reads itself: "*", any prefixes (a
// lone "I" among them), a set that a leading "]" does not close.
TEST(ScanDirectiveTest, ScannerGrammarReadsItsOwnDirectives) {
    struct Case {
        const NxChar* format;
        NxChar read;
        ScanClass kind;
        bool suppress;
        int32_t width;
        StoreSize size;
        int32_t end;      // the index behind the directive
        int32_t members;  // of a set, else -1
    } cases[] = {
        {NX_TEXT("%*5hd"), 'd', ScanClass::kInteger, true, 5, StoreSize::kShort, 5, -1},
        {NX_TEXT("%I32d"), 'd', ScanClass::kInteger, false, 0, StoreSize::kLong, 5, -1},
        {NX_TEXT("%Id"), 'd', ScanClass::kInteger, false, 0, StoreSize::kDefault, 3, -1},
        {NX_TEXT("%lld"), 'd', ScanClass::kInteger, false, 0, StoreSize::kInt64, 4, -1},
        {NX_TEXT("%Lg"), 'g', ScanClass::kFloat, false, 0, StoreSize::kLong, 3, -1},
        {NX_TEXT("%S"), 'S', ScanClass::kString, false, 0, StoreSize::kDefault, 2, -1},
        {NX_TEXT("%[]a]x"), '[', ScanClass::kSet, false, 0, StoreSize::kDefault, 5, 2},
        {NX_TEXT("%[^]]"), '[', ScanClass::kSet, false, 0, StoreSize::kDefault, 5, 1},
        {NX_TEXT("%*[ab"), '[', ScanClass::kSet, true, 0, StoreSize::kDefault, 5, 2},  // runs to the end
        {NX_TEXT("%%"), '%', ScanClass::kLiteral, false, 0, StoreSize::kDefault, 2, -1},
        {NX_TEXT("%<"), '<', ScanClass::kLiteral, false, 0, StoreSize::kDefault, 2, -1},
        {NX_TEXT("%*%"), '%', ScanClass::kLiteral, true, 0, StoreSize::kDefault, 3, -1},
        {NX_TEXT("%*n"), 'n', ScanClass::kCount, true, 0, StoreSize::kDefault, 3, -1},
        {NX_TEXT("%h"), 0, ScanClass::kLiteral, false, 0, StoreSize::kShort, 2, -1},  // ends inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        ScanDirective d;
        const int32_t end = ReadDirective<Grammar::kScanner>(c.format, 0, &d);
        EXPECT_EQ(c.read, d.read);
        EXPECT_EQ(c.kind, d.row.kind);
        EXPECT_EQ(c.suppress, d.suppress);
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.size, d.size);
        EXPECT_EQ(c.end, end);
        if (c.members >= 0) {
            EXPECT_EQ(c.members, d.setEnd - d.setBegin);
        }
    }
}

// The records of a piece that holds "%%" or "%*", read in the piece's own
// text (with "%n" after it in a text scan). A directive that stores before
// the piece's conversion refuses the piece.
TEST(ScanDirectiveTest, PieceRecordsFollowTheScannersReading) {
    struct Case {
        const NxChar* format;
        int32_t percent;  // the walk's conversion
        bool stores;
        int32_t records;      // a stream's piece
        int32_t textRecords;  // a text's piece, with its "%n"
    } cases[] = {
        {NX_TEXT("%*d %d"), 4, false, 2, 3},
        {NX_TEXT("%d%% %s"), 5, false, 2, 3},            // the piece after "%d": "%% %s"
        {NX_TEXT("%*%%sn %d"), 7, true, 0, 0},           // "%*%" then "%s", a conversion of its own
        {NX_TEXT("%*%C"), 2, false, 1, 2},               // "C" is literal text after "%*%"
        {NX_TEXT("%*[%d"), 3, false, 1, 1},              // the set runs over the conversion and the "%n"
        {NX_TEXT("%*d%*d%*d%*d%*d%*d%*d%*d%*d %d"), 28, false, 10, 11},  // more records than the piece holds inline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        // The piece begins after the last conversion the walk stored before.
        int32_t start = 0;
        if (c.format[1] == 'd') start = 2;
        const ScanDirective conversion = WalkConversion(c.format, start, c.percent);
        for (bool text : {false, true}) {
            nxio::crt::PieceRecords piece(conversion, text);
            EXPECT_EQ(c.stores, piece.stores());
            if (c.stores) continue;
            ASSERT_NE(nullptr, piece.text());
            EXPECT_EQ(text ? c.textRecords : c.records, piece.count()) << (text ? "text" : "stream");
        }
    }
}

}  // namespace
}  // namespace nxtest
