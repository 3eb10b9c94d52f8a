// io::sprintf: pieces appended to the target's text, growth of the array,
// the key "NxMessage" replaced for the call and put back on every path, the
// codes of io::sprintf, AppendToTarget and the engine on base 6.
#include <cmath>

#include "format_fixture.h"

namespace nxtest {
namespace {

class SprintfTest : public FormatTest {
protected:
    static Text TextOf(uint64_t object) { return nxhost::data::StringText(object); }
};

TEST_F(SprintfTest, AppendsToTheExistingText) {
    uint64_t target = nxhost::data::NewString(u"ab");
    std::vector<int64_t> cells{Handle(target), Str(u"x=%d"), 5};
    EXPECT_EQ(3, CallPoolSafe(u"io::sprintf", cells));
    EXPECT_EQ(u"abx=5", TextOf(target));
    EXPECT_TRUE(nxhost::OutputPieces().empty()) << "nothing reaches the host's output";
    ExpectNoError();

    // The format alone is appended as it stands.
    std::vector<int64_t> alone{Handle(target), Str(u" 100%% %d")};
    EXPECT_EQ(9, CallPoolSafe(u"io::sprintf", alone));
    EXPECT_EQ(u"abx=5 100%% %d", TextOf(target));

    std::vector<double> real{AsReal(target), StrR(u"|%.1f|%d"), 2.25, -2.9};
    EXPECT_EQ(7.0, CallPoolSafeR(u"io::sprintf", real));
    // The Windows run time rounds the half up.
    EXPECT_EQ(kWindowsBuild ? u"abx=5 100%% %d|2.3|-2" : u"abx=5 100%% %d|2.2|-2", TextOf(target));
    ExpectNoError();
}

// The target receives what io::printf hands to the host's output, piece by
// piece as a NUL-terminated text: a piece that holds a NUL ("%C" of 0) ends
// there, and the result counts the pieces' characters all the same.
TEST_F(SprintfTest, AppendsWhatPrintfHandsOver) {
    uint64_t object = nxhost::data::NewString(u"obj");
    int64_t poolText = Str(u"pool");
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
    } cases[] = {
        {u"a%Cb", {0}},
        {u"[%5C|%-3C]", {0, 0}},
        {u"%s|%10s|%S|%.2S", {Handle(object), Handle(object), poolText, poolText}},
        {u"%d%%%x %I64u%n.", {-7, 255, -1, 0}},
        {u"%.1f %e", {Bits(2.5), Bits(-1e-300)}},
        {u"100%% %d", {}},
        {u"a long literal run of more than eight characters %% and %d then more", {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.format));
        nxhost::ClearOutput();
        std::vector<int64_t> printed{Str(c.format)};
        printed.insert(printed.end(), c.arguments.begin(), c.arguments.end());
        int64_t printedCount = CallPoolSafe(u"io::printf", printed);
        Text handedOver;
        for (const Text& piece : nxhost::OutputPieces()) handedOver += piece;

        uint64_t target = nxhost::data::NewString(u"");
        std::vector<int64_t> cells{Handle(target), Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(printedCount, CallPoolSafe(u"io::sprintf", cells));
        EXPECT_EQ(handedOver, TextOf(target));
        ExpectNoError();
    }
}

// needed = text + piece + NUL; past the capacity the array becomes needed + needed / 2.
TEST_F(SprintfTest, GrowsByHalfAgainWhatIsNeeded) {
    struct Case {
        Text text;
        int32_t capacity;
        Text format;
        std::vector<int64_t> arguments;
        Text result;
        int32_t finalCapacity;
    } cases[] = {
        {u"ab", 4, u"x=%d", {5}, u"abx=5", 7},       // "x=" needs 5: 7; then "5" needs 6
        {u"ab", 6, u"x=%d", {5}, u"abx=5", 6},       // fits exactly
        {u"ab", 5, u"x=%d", {5}, u"abx=5", 9},       // the number is the piece that needs 6
        {u"ab", 7, u"x=%d", {-123}, u"abx=-123", 13},  // and 9 here, with room for some of it
        {u"ab", 9, u"x=%05x", {255}, u"abx=000ff", 15},  // a common spec that needs 10
        {u"", 0, u"%s", {0}, u"abcdefghij", 16},      // 11 needed (the object is set below)
        {u"", 1, u"%99d", {1}, Text(98, u' ') + u"1", 150},
    };
    uint64_t letters = nxhost::data::NewString(u"abcdefghij");
    for (Case& c : cases) {
        uint64_t target = nxhost::data::NewString(c.text, c.capacity);
        std::vector<int64_t> cells{Handle(target), Str(c.format)};
        for (int64_t argument : c.arguments) cells.push_back(c.format == u"%s" ? Handle(letters) : argument);
        CallPoolSafe(u"io::sprintf", cells);
        EXPECT_EQ(c.result, TextOf(target)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.finalCapacity, Capacity(target)) << nxhost::ToUtf8(c.format);
        ExpectNoError();
    }
}

TEST_F(SprintfTest, TargetItselfIsRefusedOnlyByAddress) {
    uint64_t target = nxhost::data::NewString(u"ab");
    std::vector<int64_t> cells{Handle(target), Str(u"<%s>"), Handle(target)};
    // The refused piece ("ab<" by then) is counted all the same.
    EXPECT_EQ(5, CallPoolSafe(u"io::sprintf", cells));
    EXPECT_EQ(u"ab<>", TextOf(target));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", 3);

    nxhost::ClearError();
    std::vector<int64_t> padded{Handle(target), Str(u"%20s"), Handle(target)};
    EXPECT_EQ(20, CallPoolSafe(u"io::sprintf", padded));
    EXPECT_EQ(u"ab<>" + Text(16, u' ') + u"ab<>", TextOf(target));
    ExpectNoError();
}

TEST_F(SprintfTest, GrowthFailures) {
    // An empty piece on an array of capacity 0 needs 1, and 1 + 1 / 2 is no growth.
    uint64_t empty = nxhost::data::NewString(u"");
    uint64_t bare = nxhost::data::NewString(u"", 0);
    std::vector<int64_t> cells{Handle(bare), Str(u"%s"), Handle(empty)};
    EXPECT_EQ(0, CallPoolSafe(u"io::sprintf", cells));
    EXPECT_EQ(0, Capacity(bare));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", 4);

    // The library refuses the new array: the text stays, reported once, and
    // a later piece that fits is still appended.
    nxhost::ClearError();
    uint64_t target = nxhost::data::NewString(u"ab", 4);
    void* array = nxhost::data::Array(target)->data;
    nxhost::data::RefuseNewArrays(true);
    std::vector<int64_t> refused{Handle(target), Str(u"xyz%dw"), 5};
    EXPECT_EQ(5, CallPoolSafe(u"io::sprintf", refused));
    nxhost::data::RefuseNewArrays(false);
    EXPECT_EQ(u"ab5", TextOf(target));
    EXPECT_EQ(array, nxhost::data::Array(target)->data);
    EXPECT_EQ(4, Capacity(target));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", 5);
}

TEST_F(SprintfTest, OwnChecksLeaveTheKeyAlone) {
    void* hostOutput = nxhost::MessageKeyValue();
    uint64_t notThree = nxhost::data::NewString(u"ab", -1, 2);
    uint64_t numbers = nxhost::data::NewArray(TypeId(u"int32_s"), 4);
    struct Case {
        int64_t target;
        int32_t code;
    } cases[] = {{Handle(numbers), 1}, {5, 1}, {Handle(notThree), 2}};
    for (const Case& c : cases) {
        nxhost::ClearError();
        nxhost::ResetCounts();
        EXPECT_EQ(-1, Call(u"io::sprintf", {c.target, Str(u"x")}));
        ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", c.code);
        EXPECT_EQ(0, nxhost::Counts().insertKey);
        EXPECT_EQ(0, nxhost::Counts().searchKey);
    }
    nxhost::ClearError();
    EXPECT_EQ(-1.0, CallR(u"io::sprintf", {AsReal(numbers), StrR(u"x")}));
    ExpectError(NX_FLAVOUR_REAL, u"io::sprintf", 1);

    // Fewer than two arguments: -1 and nothing else.
    nxhost::ClearError();
    nxhost::ResetCounts();
    EXPECT_EQ(-1, Call(u"io::sprintf", {Handle(notThree)}));
    ExpectNoError();
    EXPECT_EQ(0, nxhost::Counts().insertKey);
    EXPECT_EQ(hostOutput, nxhost::MessageKeyValue());
}

TEST_F(SprintfTest, EngineCodesOnBaseSixAndTheKeyPutBack) {
    void* hostOutput = nxhost::MessageKeyValue();
    uint64_t target = nxhost::data::NewString(u"");
    uint64_t hundred = nxhost::data::NewString(Text(100, u'h'));
    struct Case {
        Text format;
        std::vector<int64_t> arguments;
        Text appended;
        int32_t code;
    } cases[] = {
        {u"a%db%d", {1}, u"a1b", 7},
        {u"%s", {5}, u"", 8},
        {u"%S", {-1}, u"", 9},
        {u"q%c", {1}, u"q", 10},
        {u"%d", {1, 2}, u"1", 11},
        {u"%10s", {Handle(hundred)}, u"", 12},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        nxhost::data::Array(target)->header[0] = 3;
        static_cast<NxChar*>(nxhost::data::Array(target)->data)[0] = 0;
        std::vector<int64_t> cells{Handle(target), Str(c.format)};
        cells.insert(cells.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(-1, CallPoolSafe(u"io::sprintf", cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.appended, TextOf(target)) << nxhost::ToUtf8(c.format);
        ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", c.code);
        EXPECT_EQ(hostOutput, nxhost::MessageKeyValue()) << nxhost::ToUtf8(c.format);
    }
    nxhost::ClearError();
    nxhost::Pool& pool = nxhost::CallPool();
    EXPECT_EQ(-1, Call(u"io::sprintf", {Handle(target), pool.max() + 1}));
    ExpectError(NX_FLAVOUR_INTEGER, u"io::sprintf", 6);

    // io::printf reaches the host's output again.
    nxhost::ClearError();
    nxhost::ClearOutput();
    EXPECT_EQ(2, Call(u"io::printf", {Str(u"ok")}));
    EXPECT_EQ(std::vector<Text>{u"ok"}, nxhost::OutputPieces());
}

// With nothing under the key before the call, io::sprintf works all the same
// and leaves the key empty again.
TEST_F(SprintfTest, EmptyKeyIsPutBackEmpty) {
    nxhost::RemoveKey("NxMessage", NX_KEY_MESSAGE);
    uint64_t target = nxhost::data::NewString(u"");
    EXPECT_EQ(3, Call(u"io::sprintf", {Handle(target), Str(u"%d"), 123}));
    EXPECT_EQ(u"123", TextOf(target));
    EXPECT_EQ(nullptr, nxhost::KeyValue("NxMessage", NX_KEY_MESSAGE));
}

// A target whose array holds no NUL is read as its first capacity - 1
// characters; nothing is read or written past the array.
TEST_F(SprintfTest, UnterminatedTargetIsReadWithinItsArray) {
    uint64_t target = nxhost::data::NewString(u"abc");
    static_cast<NxChar*>(nxhost::data::Array(target)->data)[3] = u'd';
    EXPECT_EQ(2, Call(u"io::sprintf", {Handle(target), Str(u"%d"), 42}));
    EXPECT_EQ(u"abc42", TextOf(target));
    ExpectNoError();
}

}  // namespace
}  // namespace nxtest
