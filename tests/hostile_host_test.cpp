// The module in a hostile host: host operations that fail or lie, and texts
// that run to the pool's end. Each table states what the script sees; the
// fixture (hostile_host_fixture.h) runs every row in both flavours and checks
// that nothing outside what the call was given was read or written.
#include "hostile_host_fixture.h"

namespace nxtest {
namespace {

using nxhost::PoolFault;

const Text kSixteenA(16, u'A');

class HostileHost : public HostileHostTest {
protected:
    // The ten functions that take strings, each with strings that are fine,
    // called while GetForStr gives `fault`: every one fails its first string
    // argument with its address code, and nothing is read, written or opened.
    std::vector<HostileRow> TenStringFunctions(PoolFault fault) {
        auto faulty = [fault] { nxhost::SetPoolFault(fault); };
        return {
            {"io::printf of a format", [=] {
                 HostileCall call{u"io::printf", {N(Str(u"x%d")), N(5)}};
                 faulty();
                 return call;
             }, {-1, 4, u"", 0, u"", ""}},
            {"io::sprintf of a format", [=] {
                 uint64_t target = nxhost::data::NewString(u"ab");
                 HostileCall call{u"io::sprintf", {H(target), N(Str(u"x%d")), N(5)}, target};
                 faulty();
                 return call;
             }, {-1, 6, u"ab", 3, u"", ""}},
            {"io::fprintf of a format", [=] {
                 uint64_t file = OpenedFile("fprintf", "", u"w");
                 HostileCall call{u"io::fprintf", {H(file), N(Str(u"x%d")), N(5)}, 0, file};
                 faulty();
                 return call;
             }, {-1, 3, u"", 0, u"", ""}},
            {"io::sscanf of a format", [=] {
                 uint64_t source = nxhost::data::NewString(u"12");
                 HostileCall call{u"io::sscanf", {H(source), N(Str(u"%d")), N(7)}};
                 faulty();
                 return call;
             }, {-1, 2, u"", 0, u"", ""}},
            {"io::nsscanf of a source and a format", [=] {
                 HostileCall call{u"io::nsscanf", {N(Str(u"12")), N(Str(u"%d")), N(7)}};
                 faulty();
                 return call;
             }, {-1, 2, u"", 0, u"", ""}},
            {"io::fscanf of a format", [=] {
                 uint64_t file = OpenedFile("fscanf", "12", u"r");
                 HostileCall call{u"io::fscanf", {H(file), N(Str(u"%d")), N(7)}, 0, file};
                 faulty();
                 return call;
             }, {-1, 3, u"", 0, u"", "12"}},
            {"io::fopen of a name and a mode", [=] {
                 uint64_t file = NewFile();
                 HostileCall call{u"io::fopen", {H(file), N(Str(nxhost::FromUtf8(TempPath("fopen")))), N(Str(u"w"))}};
                 faulty();
                 return call;
             }, {0, 3, u"", 0, u"", ""}},
            {"io::fwrite of a text", [=] {
                 uint64_t file = OpenedFile("fwrite", "", u"wb");
                 HostileCall call{u"io::fwrite", {H(file), N(0), N(0), N(Str(u"text"))}, 0, file};
                 faulty();
                 return call;
             }, {0, 5, u"", 0, u"", ""}},
            {"io::fread into the pool", [=] {
                 uint64_t file = OpenedFile("fread", "abcdefgh", u"rb");
                 HostileCall call{u"io::fread", {H(file), N(0), N(0), N(nxhost::CallPool().Reserve(8)), N(4)}, 0, file};
                 faulty();
                 return call;
             }, {0, 5, u"", 0, u"", "abcdefgh"}},
            {"io::setlocale of a name into a buffer", [=] {
                 HostileCall call{u"io::setlocale", {N(2), N(Str(u"C")), N(nxhost::CallPool().Reserve(10)), N(9)}};
                 faulty();
                 return call;
             }, {0, 1, u"", 0, u"", ""}},
        };
    }
};

// A null pool, with the pool's own range: before, io::fread read into
// address 0x68 and the other nine read through the null pointer.
TEST_F(HostileHost, NullPoolFailsEveryStringArgument) { ExpectRows(TenStringFunctions(PoolFault::kNullPool)); }

// Ranges with no valid address, and out-arguments left as they were: the
// same codes, as before.
TEST_F(HostileHost, EmptyInvertedAndUnwrittenRangesFailEveryStringArgument) {
    for (PoolFault fault : {PoolFault::kEmptyRange, PoolFault::kInvertedRange, PoolFault::kNothing}) {
        SCOPED_TRACE(static_cast<int>(fault));
        ExpectRows(TenStringFunctions(fault));
    }
}

// The pool's last element lies right before a page that allows no access, and
// the last text, sixteen "A"s, has no NUL up to max: a read past max stops the
// program. Formats end at max at the latest: one with no NUL there fails with
// the format-address code before anything is handed over; a "%S" text with
// none fails with the "%S" code, after the text before it. Texts that do end
// inside such a pool are handed over as ever.
TEST_F(HostileHost, TextsEndAtThePoolsEndAtTheLatest) {
    const Text formatA = u"%d" + kSixteenA;
    ExpectRows({
        {"io::printf of an unterminated format alone", [=] {
             HostileCall call{u"io::printf", {N(Unterminated(kSixteenA))}};
             GuardPool();
             return call;
         }, {-1, 4, u"", 0, u"", ""}},
        {"io::printf of an unterminated format with a value", [=] {
             HostileCall call{u"io::printf", {N(Unterminated(formatA)), N(5)}};
             GuardPool();
             return call;
         }, {-1, 4, u"", 0, u"", ""}},
        {"io::printf of an unterminated %S text", [=] {
             int64_t format = Str(u"x%S");
             HostileCall call{u"io::printf", {N(format), N(Unterminated(kSixteenA))}};
             GuardPool();
             return call;
         }, {-1, 7, u"", 0, u"x", ""}},
        {"io::printf of an unterminated %5S text", [=] {
             int64_t format = Str(u"[%5S]");
             HostileCall call{u"io::printf", {N(format), N(Unterminated(kSixteenA))}};
             GuardPool();
             return call;
         }, {-1, 7, u"", 0, u"[", ""}},
        {"io::printf of texts that end before an unterminated one", [=] {
             int64_t format = Str(u"ok %d %S|%3S|");
             HostileCall call{u"io::printf", {N(format), N(5), N(Str(u"hi")), N(Str(u"yo"))}};
             Unterminated(kSixteenA);
             GuardPool();
             return call;
         }, {12, 0, u"", 0, u"ok 5 hi| yo|", ""}},
        {"io::sprintf of an unterminated format alone", [=] {
             uint64_t target = nxhost::data::NewString(u"");
             HostileCall call{u"io::sprintf", {H(target), N(Unterminated(kSixteenA))}, target};
             GuardPool();
             return call;
         }, {-1, 6, u"", 1, u"", ""}},
        {"io::sprintf of an unterminated format with a value", [=] {
             uint64_t target = nxhost::data::NewString(u"");
             HostileCall call{u"io::sprintf", {H(target), N(Unterminated(formatA)), N(5)}, target};
             GuardPool();
             return call;
         }, {-1, 6, u"", 1, u"", ""}},
        {"io::sprintf of an unterminated %S text", [=] {
             uint64_t target = nxhost::data::NewString(u"");
             int64_t format = Str(u"x%S");
             HostileCall call{u"io::sprintf", {H(target), N(format), N(Unterminated(kSixteenA))}, target};
             GuardPool();
             return call;
         }, {-1, 9, u"x", 3, u"", ""}},
        {"io::fprintf of an unterminated format alone", [=] {
             uint64_t file = OpenedFile("alone", "", u"w");
             HostileCall call{u"io::fprintf", {H(file), N(Unterminated(kSixteenA))}, 0, file};
             GuardPool();
             return call;
         }, {-1, 3, u"", 0, u"", ""}},
        {"io::fprintf of an unterminated format with a value", [=] {
             uint64_t file = OpenedFile("value", "", u"w");
             HostileCall call{u"io::fprintf", {H(file), N(Unterminated(formatA)), N(5)}, 0, file};
             GuardPool();
             return call;
         }, {-1, 3, u"", 0, u"", ""}},
        {"io::fprintf of an unterminated %S text", [=] {
             uint64_t file = OpenedFile("text", "", u"w");
             int64_t format = Str(u"x%S");
             HostileCall call{u"io::fprintf", {H(file), N(format), N(Unterminated(kSixteenA))}, 0, file};
             GuardPool();
             return call;
         }, {-1, 6, u"", 0, u"", "x"}},
        {"io::fprintf of an unterminated %-20S text", [=] {
             uint64_t file = OpenedFile("padded", "", u"w");
             int64_t format = Str(u"x%-20S");
             HostileCall call{u"io::fprintf", {H(file), N(format), N(Unterminated(kSixteenA))}, 0, file};
             GuardPool();
             return call;
         }, {-1, 6, u"", 0, u"", "x"}},
        // The functions that stopped at max already.
        {"io::sscanf of an unterminated format", [=] {
             uint64_t source = nxhost::data::NewString(u"12");
             HostileCall call{u"io::sscanf", {H(source), N(Unterminated(formatA)), N(7)}};
             GuardPool();
             return call;
         }, {-1, 2, u"", 0, u"", ""}},
        {"io::nsscanf of an unterminated source", [=] {
             int64_t format = Str(u"%d");
             HostileCall call{u"io::nsscanf", {N(Unterminated(kSixteenA)), N(format), N(7)}};
             GuardPool();
             return call;
         }, {-1, 1, u"", 0, u"", ""}},
        {"io::fscanf of an unterminated format", [=] {
             uint64_t file = OpenedFile("scan", "12", u"r");
             HostileCall call{u"io::fscanf", {H(file), N(Unterminated(formatA)), N(7)}, 0, file};
             GuardPool();
             return call;
         }, {-1, 3, u"", 0, u"", "12"}},
        {"io::fopen of an unterminated name", [=] {
             uint64_t file = NewFile();
             int64_t mode = Str(u"w");
             HostileCall call{u"io::fopen", {H(file), N(Unterminated(kSixteenA)), N(mode)}};
             GuardPool();
             return call;
         }, {0, 0, u"", 0, u"", ""}},
        {"io::fopen of an unterminated mode", [=] {
             uint64_t file = NewFile();
             int64_t name = Str(nxhost::FromUtf8(TempPath("mode")));
             HostileCall call{u"io::fopen", {H(file), N(name), N(Unterminated(u"w"))}};
             GuardPool();
             return call;
         }, {0, 4, u"", 0, u"", ""}},
        {"io::fwrite of an unterminated text", [=] {
             uint64_t file = OpenedFile("write", "", u"wb");
             HostileCall call{u"io::fwrite", {H(file), N(0), N(0), N(Unterminated(kSixteenA))}, 0, file};
             GuardPool();
             return call;
         }, {16, 0, u"", 0, u"", Utf16Bytes(kSixteenA)}},
        {"io::setlocale of an unterminated name", [=] {
             int64_t buffer = nxhost::CallPool().Reserve(10);
             HostileCall call{u"io::setlocale", {N(2), N(Unterminated(kSixteenA)), N(buffer), N(9)}};
             GuardPool();
             return call;
         }, {0, 0, u"", 0, u"", ""}},
    });
}

// InsertKey refuses to put AppendToTarget under "NxMessage". Before,
// io::sprintf(t, "abc%d", 5) sent "abc5" to the host's message output and
// returned 4. Now it reports its output failure (code 5) and touches neither
// the target nor the output.
TEST_F(HostileHost, SprintfWhoseOutputFunctionIsRefused) {
    ExpectRows({
        {"InsertKey refuses the install", [=] {
             uint64_t target = nxhost::data::NewString(u"");
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"abc%d")), N(5)}, target};
             nxhost::RefuseInsertKeyFrom(1);
             return call;
         }, {-1, 5, u"", 1, u"", ""}},
        {"InsertKey refuses the install of the format alone, into a text", [=] {
             uint64_t target = nxhost::data::NewString(u"ab", 8);
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"xyz"))}, target};
             nxhost::RefuseInsertKeyFrom(1);
             return call;
         }, {-1, 5, u"ab", 8, u"", ""}},
        {"InsertKey refuses the install under an empty key", [=] {
             uint64_t target = nxhost::data::NewString(u"");
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"abc%d")), N(5)}, target};
             call.keyPutBack = false;  // the key stays empty
             nxhost::RemoveKey(NX_KEY_NAME_MESSAGE, NX_KEY_MESSAGE);
             nxhost::RefuseInsertKeyFrom(1);
             return call;
         }, {-1, 5, u"", 1, u"", ""}},
    });
}

// InsertKey refuses to put the host's output function back after an
// io::sprintf, which keeps AppendToTarget under the key; then the host
// destroys that target. Before, a later io::printf wrote into the destroyed
// object (a new array in its record, "hello" appended, the old one freed
// twice). Now AppendToTarget writes into no string object outside an
// io::sprintf call: io::printf reports its output failure (code 3), and its
// count is that of the characters refused, as for io::sprintf's codes 3 to 5.
TEST_F(HostileHost, KeyLeftWithAppendToTargetAfterSprintf) {
    auto leaveTheKey = [] {
        uint64_t earlier = nxhost::data::NewString(u"");
        nxhost::RefuseInsertKeyFrom(2);  // the install succeeds, the restore does not
        EXPECT_EQ(4, Before(u"io::sprintf", {static_cast<int64_t>(earlier), Str(u"abc%d"), 5}));
        EXPECT_EQ(u"abc5", nxhost::data::StringText(earlier));
        EXPECT_NE(nxhost::MessageKeyValue(), nullptr);
        nxhost::data::Destroy(earlier);
    };
    ExpectRows({
        {"io::printf of a format alone", [=] {
             leaveTheKey();
             HostileCall call{u"io::printf", {N(Str(u"hello"))}};
             call.keyPutBack = false;
             return call;
         }, {5, 3, u"", 0, u"", ""}},
        {"io::printf with conversions", [=] {
             leaveTheKey();
             HostileCall call{u"io::printf", {N(Str(u"x=%d %S\n")), N(5), N(Str(u"yz"))}};
             call.keyPutBack = false;
             return call;
         }, {7, 3, u"", 0, u"", ""}},
        {"io::printf that fails in the engine as well", [=] {
             leaveTheKey();
             HostileCall call{u"io::printf", {N(Str(u"x%c")), N(5)}};
             call.keyPutBack = false;
             return call;
         }, {-1, 3, u"", 0, u"", ""}},
        {"io::sprintf into a new target, the key still refused", [=] {
             leaveTheKey();
             uint64_t target = nxhost::data::NewString(u"");
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"abc%d")), N(5)}, target};
             call.keyPutBack = false;
             return call;
         }, {4, 0, u"abc5", 6, u"", ""}},
        {"io::fprintf, which has no use for the key", [=] {
             leaveTheKey();
             uint64_t file = OpenedFile("key", "", u"w");
             HostileCall call{u"io::fprintf", {H(file), N(Str(u"x=%d")), N(5)}, 0, file};
             call.keyPutBack = false;
             return call;
         }, {3, 0, u"", 0, u"", "x=5"}},
    });
}

// Between script calls a host may print through what it keeps under the key.
// AppendToTarget left there then writes nowhere and reports nothing: there is
// no call to report to.
TEST_F(HostileHost, HostPrintingThroughTheKeptKeyBetweenCalls) {
    uint64_t earlier = nxhost::data::NewString(u"");
    nxhost::RefuseInsertKeyFrom(2);
    ASSERT_EQ(4, Call(u"io::sprintf", {static_cast<int64_t>(earlier), Str(u"abc%d"), 5}));
    nxhost::RefuseInsertKeyFrom(0);
    const int32_t arrays = nxhost::data::LiveArrayCount();
    NxArrayRecord before = *nxhost::data::Array(earlier);
    auto output = reinterpret_cast<NxOutputFunction>(nxhost::MessageKeyValue());
    ASSERT_NE(nullptr, output);
    static const NxChar kHello[] = NX_TEXT("hello");
    output(kHello);
    output(nullptr);
    EXPECT_EQ(u"abc5", nxhost::data::StringText(earlier)) << "the last target is not written";
    EXPECT_EQ(before.header, nxhost::data::Array(earlier)->header);
    EXPECT_EQ(before.data, nxhost::data::Array(earlier)->data);
    EXPECT_EQ(arrays, nxhost::data::LiveArrayCount());
    EXPECT_EQ(0, nxhost::data::UnknownFreeCount());
    ExpectNoError();
    EXPECT_TRUE(nxhost::OutputPieces().empty());
}

// NewNxDataArray refuses from some call on: io::sprintf leaves the piece out
// (code 5) and goes on, the scanners fail with their growth code; every
// object keeps its array and text.
TEST_F(HostileHost, ArraysRefusedFromSomeCallOn) {
    ExpectRows({
        {"io::sprintf, the second growth refused", [=] {
             uint64_t target = nxhost::data::NewString(u"", 1);
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"abc%d")), N(12345)}, target};
             nxhost::data::RefuseNewArraysFrom(2);
             return call;
         }, {8, 5, u"abc", 6, u"", ""}},
        {"io::sprintf, every growth refused", [=] {
             uint64_t target = nxhost::data::NewString(u"ab");
             HostileCall call{u"io::sprintf", {H(target), N(Str(u"xyz%dw")), N(5)}, target};
             nxhost::data::RefuseNewArraysFrom(1);
             return call;
         }, {5, 5, u"ab", 3, u"", ""}},
        {"io::sscanf into a target that must grow", [=] {
             uint64_t source = nxhost::data::NewString(u"hello");
             uint64_t target = nxhost::data::NewString(u"", 1);
             HostileCall call{u"io::sscanf", {H(source), N(Str(u"%s")), H(target)}, target};
             nxhost::data::RefuseNewArraysFrom(1);
             return call;
         }, {-1, 6, u"", 1, u"", ""}},
        {"io::fscanf into a target that must grow", [=] {
             uint64_t file = OpenedFile("grow", "hello", u"r");
             uint64_t target = nxhost::data::NewString(u"", 1);
             HostileCall call{u"io::fscanf", {H(file), N(Str(u"%s")), H(target)}, target, file};
             nxhost::data::RefuseNewArraysFrom(1);
             return call;
         }, {-1, 6, u"", 1, u"", "hello"}},
    });
}

// The reference host's faults themselves: each is off at Reset, and "from
// call N on" counts from the switch.
TEST_F(HostileHost, FaultSwitchesCountFromTheSwitchAndResetTurnsThemOff) {
    int32_t flag = 1;
    auto insertKey = reinterpret_cast<NxInsertKey>(nxhost::FindSymbol(nxhost::OwnHandle(), "InsertKey"));
    ASSERT_NE(nullptr, insertKey);
    int marker = 0;
    nxhost::RefuseInsertKeyFrom(2);
    EXPECT_EQ(0, insertKey("Probe", 5, 1, &marker, nullptr, &flag));
    EXPECT_EQ(&marker, nxhost::KeyValue("Probe", 1));
    EXPECT_NE(0, insertKey("Probe", 5, 1, nullptr, nullptr, &flag));
    EXPECT_EQ(&marker, nxhost::KeyValue("Probe", 1)) << "a refused InsertKey stores nothing";

    auto getForStr = reinterpret_cast<NxGetForStr>(nxhost::FindSymbol(nxhost::OwnHandle(), "GetForStr"));
    ASSERT_NE(nullptr, getForStr);
    Str(u"abc");
    NxChar* pool = nullptr;
    int32_t min = 7, max = 7;
    nxhost::SetPoolFault(PoolFault::kNothing);
    getForStr(nxhost::CallHandle(), &pool, &min, &max);
    EXPECT_EQ(nullptr, pool);
    EXPECT_EQ(7, min);
    nxhost::SetPoolFault(PoolFault::kInvertedRange);
    getForStr(nxhost::CallHandle(), &pool, &min, &max);
    EXPECT_EQ(nxhost::CallPool().data(), pool);
    EXPECT_GT(min, max);

    nxhost::CallPool().EndAtGuardPage(true);
    EXPECT_TRUE(nxhost::CallPool().EndsAtGuardPage());
    EXPECT_EQ(u"abc", PoolText(0)) << "the contents move with the pool";
    Unterminated(kSixteenA);
    EXPECT_EQ(u"abc", PoolText(0));
    EXPECT_EQ(kSixteenA, PoolText(4));
    // A read one element past max stops the program.
    const volatile NxChar* end = nxhost::CallPool().data() + nxhost::CallPool().size();
    EXPECT_DEATH(static_cast<void>(end[0]), "");

    nxhost::Shutdown();
    nxhost::Reset();
    EXPECT_FALSE(nxhost::CallPool().EndsAtGuardPage());
    EXPECT_EQ(0, insertKey("Probe", 5, 1, &marker, nullptr, &flag));
    getForStr(nxhost::CallHandle(), &pool, &min, &max);
    EXPECT_EQ(nxhost::CallPool().data(), pool);
    EXPECT_EQ(0, min);
}

}  // namespace
}  // namespace nxtest
