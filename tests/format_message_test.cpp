// io::printf and the message formatting engine: pieces handed to the output
// function one call each, the grammar and letters, both flavours, the error
// offsets in their order, the pool restored on every path.
#include <cmath>

#include "format_fixture.h"

namespace nxtest {
namespace {

class PrintfTest : public FormatTest {
protected:
    static std::vector<Text> Pieces() { return nxhost::OutputPieces(); }
};

TEST_F(PrintfTest, FormatAloneIsHandedOverAsItStands) {
    std::vector<int64_t> cells{Str(u"100%%")};
    EXPECT_EQ(5, CallPoolSafe(u"io::printf", cells));
    EXPECT_EQ(std::vector<Text>{u"100%%"}, Pieces());
    ExpectNoError();

    nxhost::ClearOutput();
    std::vector<double> real{StrR(u"%d %s")};
    EXPECT_EQ(5.0, CallPoolSafeR(u"io::printf", real));
    EXPECT_EQ(std::vector<Text>{u"%d %s"}, Pieces());
}

// Each literal run, "%%" (with the run before it) and piece is a call of its own.
TEST_F(PrintfTest, PiecesAndCounts) {
    struct Case {
        Text format;
        std::vector<int64_t> arguments;  // after the format; a pool text is given by Str below
        std::vector<Text> pieces;
        int64_t result;
    } cases[] = {
        {u"a%db", {5}, {u"a", u"5", u"b"}, 3},
        {u"100%%x%d", {7}, {u"100%", u"x", u"7"}, 6},
        {u"%%%d%%", {1}, {u"%", u"1", u"%"}, 3},
        {u"%d%d", {-1, 4294967301LL}, {u"-1", u"5"}, 3},
        {u"[%I64d]", {-9000000000LL}, {u"[", u"-9000000000", u"]"}, 13},
        {u"%x|%I64X", {-1, -1}, {u"ffffffff", u"|", u"FFFFFFFFFFFFFFFF"}, 25},
        {u"%-5d|", {42}, {u"42   ", u"|"}, 6},
        {u"%099d", {7}, {Text(98, u'0') + u"7"}, 99},
        {u"%C%lC%5C", {65, 0x141, 0x10042}, {u"A", u"\u0141", u"    B"}, 7},
        {u"%p", {0x1234ABCD}, {u"1234ABCD"}, 8},
        {u"%#x", {255}, {u"0xff"}, 4},
        {u"%+d", {5}, {u"+d"}, 2},  // the message formatter has no "+" flag
        {u"%o", {8}, {u"o"}, 1},    // nor octal
        {u"%lI64d", {5}, {u"I64d"}, 4},
    };
    for (const Case& c : cases) {
        nxhost::ClearOutput();
        std::vector<int64_t> cells{Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(c.result, CallPoolSafe(u"io::printf", cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.pieces, Pieces()) << nxhost::ToUtf8(c.format);
        ExpectNoError();
    }
}

// Where the walk's grammar (one flag out of "-+ #", two digits, "l" or "h"
// then "I64") and the message formatter's ("-#0" in that order, one size
// prefix) part: the walk takes the piece, the formatter prints from the
// character it does not know on as it stands, padded by the width it had
// read before it; a floating-point piece keeps every flag.
TEST_F(PrintfTest, WalkAndFormatterGrammarsMeet) {
    uint64_t object = nxhost::data::NewString(u"ab");
    int64_t poolText = Str(u"cd");
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        std::vector<Text> pieces;
    } cases[] = {
        {u"%+5d", {5}, {u"+5d"}},         // no width read before the "+"
        {u"% 05d", {5}, {u" 05d"}},
        {u"%+5S", {poolText}, {u"+5s"}},  // "S" goes to the formatter as "s"
        {u"%+5s", {Handle(object)}, {u"+5s"}},
        {u"%5o", {8}, {u"     o"}},       // the width padded before the text
        {u"%5.2o", {8}, {u"   o"}},       // by what it exceeds the precision
        {u"%-5o", {8}, {u"o"}},           // not when left-aligned
        {u"%5lI64d", {5}, {u"     I64d"}},
        {u"%hI64x", {5}, {u"I64x"}},
        {u"%#08x", {255}, {u"0x000000ff"}},
        {u"%-08d|", {-42}, {u"-42     ", u"|"}},
        {u"%+.1f|% 6.1f|%-+7.2e", {Bits(2.5), Bits(-2.5), Bits(1.0)}, {u"+2.5", u"|", u"  -2.5", u"|"}},
    };
    for (const Case& c : cases) {
        nxhost::ClearOutput();
        nxhost::ClearError();
        std::vector<int64_t> cells{Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        const int64_t result = CallPoolSafe(u"io::printf", cells);
        EXPECT_EQ(c.pieces, Pieces()) << nxhost::ToUtf8(c.format);
        if (c.format.find(u"%-+") != Text::npos) {  // a second flag for the walk
            EXPECT_EQ(-1, result);
            ExpectError(NX_FLAVOUR_INTEGER, u"io::printf", 8);
        } else {
            EXPECT_EQ(static_cast<int64_t>(nxhost::OutputCount()), result) << nxhost::ToUtf8(c.format);
            ExpectNoError();
        }
    }
}

TEST_F(PrintfTest, FloatingPointPieces) {
    struct Case {
        Text format;
        double value;
        Text piece;
        Text windowsPiece = {};  // when the Windows build makes another piece
    } cases[] = {
        {u"%f", 2.5, u"2.500000"},
        {u"%5.10f", 1.5, u"1.5000000000"},  // two precision digits are accepted
        // Floating-point text is the platform's (docs/reference.md): three
        // exponent digits on Windows, and halves rounded away from zero.
        {u"%.2e", 12345.0, u"1.23e+04", u"1.23e+004"},
        {u"%-8.1f|", -0.25, u"-0.2    ", u"-0.3    "},
        {u"%G", 0.0001, u"0.0001"},
        {u"%lf", 1.0, u"1.000000"},
        {u"%I64f", 1.0, u"1.000000"},  // size prefixes are ignored, as the Windows run time does
    };
    for (const Case& c : cases) {
        const Text& piece = kWindowsBuild && !c.windowsPiece.empty() ? c.windowsPiece : c.piece;
        nxhost::ClearOutput();
        // Integer flavour: the cell's bits are read as a double.
        std::vector<int64_t> cells{Str(c.format), Bits(c.value)};
        int64_t result = CallPoolSafe(u"io::printf", cells);
        ASSERT_FALSE(Pieces().empty()) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(nxhost::ToUtf8(piece), nxhost::ToUtf8(Pieces()[0]));
        EXPECT_EQ(static_cast<int64_t>(nxhost::OutputCount()), result);
        nxhost::ClearOutput();
        std::vector<double> real{StrR(c.format), c.value};
        CallPoolSafeR(u"io::printf", real);
        ASSERT_FALSE(Pieces().empty());
        EXPECT_EQ(nxhost::ToUtf8(piece), nxhost::ToUtf8(Pieces()[0]));
        ExpectNoError();
    }
}

TEST_F(PrintfTest, RealFlavourReadings) {
    const double nan = std::nan("");
    struct Case {
        Text format;
        double value;
        Text piece;
    } cases[] = {
        {u"%d", 2.9, u"2"},
        {u"%d", -2.9, u"-2"},
        {u"%I64d", 1e15, u"1000000000000000"},
        {u"%I64d", nan, u"-9223372036854775808"},
        {u"%d", 4294967301.0, u"5"},          // the 64-bit reading, of which "%d" uses 32 bits
        {u"%p", 0.1, u"9999999A"},            // the low half of the double's bits
        {u"%C", 65.9, u"A"},
        {u"%C", 65536.0 + 66, u"B"},          // the low 16 bits of the 32-bit reading
    };
    for (const Case& c : cases) {
        nxhost::ClearOutput();
        std::vector<double> cells{StrR(c.format), c.value};
        EXPECT_EQ(static_cast<double>(c.piece.size()), CallPoolSafeR(u"io::printf", cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(std::vector<Text>{c.piece}, Pieces()) << nxhost::ToUtf8(c.format) << " of " << c.value;
        ExpectNoError();
    }
}

TEST_F(PrintfTest, StoreCountStoresWhatWasHandedOver) {
    std::vector<int64_t> cells{Str(u"ab%nc%d%n"), 99, 7, 99};
    EXPECT_EQ(4, CallPoolSafe(u"io::printf", cells));
    EXPECT_EQ(2, cells[1]);
    EXPECT_EQ(4, cells[3]);
    EXPECT_EQ((std::vector<Text>{u"ab", u"c", u"7"}), Pieces());

    std::vector<double> real{StrR(u"xyz%n!"), 0.5};
    EXPECT_EQ(4.0, CallPoolSafeR(u"io::printf", real));
    EXPECT_EQ(3.0, real[1]);
    ExpectNoError();
}

TEST_F(PrintfTest, StringObjectsAndPoolTexts) {
    Text thousand(1000, u'w');
    uint64_t big = nxhost::data::NewString(thousand);
    uint64_t small = nxhost::data::NewString(u"abc");
    int64_t poolText = Str(u"pool text");
    std::vector<int64_t> cells{Str(u"%s|%10s|%.3S|%S|%-4.2s"), Handle(big), Handle(small), poolText, poolText,
                               Handle(small)};
    EXPECT_EQ(1000 + 1 + 10 + 1 + 3 + 1 + 9 + 1 + 4, CallPoolSafe(u"io::printf", cells));
    std::vector<Text> expected{thousand, u"|", u"       abc", u"|", u"poo", u"|", u"pool text", u"|", u"ab  "};
    EXPECT_EQ(expected, Pieces());
    ExpectNoError();
}

// A failed call hands over what came before the failure and reports
// io::printf's code for it (the message engine's codes from 4) once.
TEST_F(PrintfTest, ErrorsInTheirOrder) {
    uint64_t object = nxhost::data::NewString(u"obj");
    uint64_t hundred = nxhost::data::NewString(Text(100, u'h'));
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        std::vector<Text> pieces;  // handed over before the failure
        int32_t code;
    } cases[] = {
        {u"ab%123d", {5}, {u"ab"}, 8},           // a third width digit is the letter
        {u"ab%5.100f", {0}, {u"ab"}, 8},
        {u"%100d", {5}, {}, 8},
        {u"x%c", {65}, {u"x"}, 8},
        {u"x%", {1}, {u"x"}, 8},                 // the end of the string in place of the letter
        {u"%--d", {1}, {}, 8},                   // a second flag
        {u"%*d", {1}, {}, 8},
        {u"%hhd", {1}, {}, 8},
        {u"a%db%d", {5}, {u"a", u"5", u"b"}, 5}, // one argument too few
        {u"a%%", {5}, {u"a%"}, 9},               // one too many: after the whole text
        {u"a%d", {5, 6}, {u"a", u"5"}, 9},
        {u"%s", {5}, {}, 6},                     // not a string object
        {u"%-s", {5}, {}, 6},                    // the type is checked before the character
        {u"%-s", {Handle(object)}, {}, 8},
        {u"%ls", {Handle(object)}, {}, 8},
        {u"%hs", {Handle(object)}, {}, 8},
        {u"%S", {-5}, {}, 7},
        {u"%-S", {-5}, {}, 7},
        {u"%.99f", {Bits(1e300)}, {}, 10},       // the piece does not fit 100 characters
        {u"%10s", {Handle(hundred)}, {}, 10},
        {u"%.99d|", {1}, {Text(98, u'0') + u"1", u"|"}, 0},  // 99 characters still fit
        {u"%99s", {Handle(object)}, {Text(96, u' ') + u"obj"}, 0},
    };
    for (const Case& c : cases) {
        nxhost::ClearOutput();
        nxhost::ClearError();
        std::vector<int64_t> cells{Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        int64_t result = CallPoolSafe(u"io::printf", cells);
        EXPECT_EQ(c.pieces, Pieces()) << nxhost::ToUtf8(c.format);
        if (c.code == 0) {
            EXPECT_EQ(nxhost::OutputCount(), result) << nxhost::ToUtf8(c.format);
            ExpectNoError();
        } else {
            EXPECT_EQ(-1, result) << nxhost::ToUtf8(c.format);
            ExpectError(NX_FLAVOUR_INTEGER, u"io::printf", c.code);
        }
    }
    // "%-S" of a valid address: the address is fine, the character before the letter is not.
    nxhost::ClearError();
    std::vector<int64_t> cells{Str(u"%-S"), Str(u"t")};
    EXPECT_EQ(-1, CallPoolSafe(u"io::printf", cells));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::printf", 8);
}

TEST_F(PrintfTest, FormatAddressOutsideThePool) {
    nxhost::Pool& pool = nxhost::CallPool();
    int64_t format = Str(u"%d");
    pool.SetMin(static_cast<int32_t>(format));
    for (int64_t address : {format - 1, static_cast<int64_t>(pool.max()) + 1}) {
        nxhost::ClearError();
        EXPECT_EQ(-1, Call(u"io::printf", {address, 1}));
        EXPECT_TRUE(Pieces().empty());
        ExpectError(NX_FLAVOUR_INTEGER, u"io::printf", 4);
    }
    // The real flavour reports with flavour 2 and its own name copy.
    nxhost::ClearError();
    EXPECT_EQ(-1.0, CallR(u"io::printf", {std::nan(""), 1}));
    ExpectError(NX_FLAVOUR_REAL, u"io::printf", 4);
    EXPECT_NE(nxhost::Find(NX_KIND_INTEGER_FUNCTION, u"io::printf")->nameAddress, nxhost::Error()->nameAddress);
}

TEST_F(PrintfTest, FailuresWithoutReport) {
    // No argument at all.
    std::vector<int64_t> none;
    EXPECT_EQ(-1, CallKeeping(u"io::printf", none));
    ExpectNoError();
    // An error already pending: nothing more is reported, the result is still -1.
    nxhost::PresetPendingError();
    nxhost::ResetCounts();
    EXPECT_EQ(-1, Call(u"io::printf", {Str(u"%c"), 1}));
    EXPECT_EQ(0, nxhost::Counts().setRunErr);
    nxhost::ClearError();
    // No output function under "NxMessage".
    nxhost::RemoveKey("NxMessage", NX_KEY_MESSAGE);
    EXPECT_EQ(-1, Call(u"io::printf", {Str(u"%d"), 1}));
    ExpectNoError();
}

// An object whose array holds no NUL cannot be read as a text: it would be
// read past its end.
TEST_F(PrintfTest, UnterminatedObjectIsRefused) {
    uint64_t object = nxhost::data::NewString(u"abc");
    static_cast<NxChar*>(nxhost::data::Array(object)->data)[3] = u'd';
    for (const char16_t* format : {u"%s", u"%5s"}) {
        nxhost::ClearError();
        EXPECT_EQ(-1, Call(u"io::printf", {Str(format), Handle(object)}));
        ExpectError(NX_FLAVOUR_INTEGER, u"io::printf", 6);
    }
}

}  // namespace
}  // namespace nxtest
