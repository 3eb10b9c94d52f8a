// Bad input for every script function: wrong types, closed files, addresses
// and counts out of range, NaN and huge reals, too few and too many
// arguments, pending errors. Each row gives the code reported (or none) and
// the failure value; after every row the pool, the string object, the scalar
// and the open file (bytes and position) must be as they were. The rows are
// the table of docs/robustness.md.
#include <cmath>
#include <cstring>
#include <limits>

#include "file_access_fixture.h"

namespace nxtest {
namespace {

// An argument is named by kind because the tables are written before their objects exist. Prepare
// makes fresh objects for each row, and Bits turns the kind into the cell that is passed. A new
// kind needs a case in Bits and, if it stands for an object, a field in Objects that Prepare
// fills.
enum class Kind {
    kOpenFile,     // an io::file open on a file holding "0123456789" ("rb+")
    kClosedFile,   // an io::file with no stream
    kString,       // a string object holding "abc", capacity 8
    kScalar,       // an "int32" object
    kClassObject,  // a "class" object (no element size)
    kStale,        // the handle of an object destroyed already
    kTarget,       // a string object holding "t" that the call may change
    kOddString,    // a string object whose header word 0 is 4
    kReadOnly,     // an io::file open on a copy of the file, read only ("r")
    kInput,        // an io::file open on a file holding "1 2" that the call may read
    kOutput,       // an io::file open on an empty file that the call may write
    kText,         // pool address of the row's text
    kMode,         // pool address of "r"
    kBadMode,      // pool address of "r+b"
    kLocale,       // pool address of "C"
    kRoom,         // pool address of 16 characters of room
    kPastMax,      // pool max + 1
    kBelowMin,     // pool min - 1
    kNumber,       // the row's number
    kBits,         // the row's number as the bits of a double (integer flavour: the integer)
};

// One argument of a row. `number` is read for kNumber and kBits, `text` for kText alone; the other
// kinds carry all they need in `kind`. `text` is a bare pointer, so it has to outlive the row, as
// the string literals in the tables do.
struct Arg {
    Kind kind;
    double number = 0;
    const char16_t* text = nullptr;
};
Arg N(double v) { return {Kind::kNumber, v}; }
Arg P(const char16_t* text) { return {Kind::kText, 0, text}; }
const Arg kOpen{Kind::kOpenFile}, kClosed{Kind::kClosedFile}, kStr{Kind::kString}, kScalar{Kind::kScalar},
    kClass{Kind::kClassObject}, kStale{Kind::kStale}, kTarget{Kind::kTarget}, kOddString{Kind::kOddString},
    kReadOnly{Kind::kReadOnly}, kIn{Kind::kInput}, kOut{Kind::kOutput}, kMode{Kind::kMode},
    kBadMode{Kind::kBadMode}, kLocale{Kind::kLocale}, kRoom{Kind::kRoom}, kPastMax{Kind::kPastMax},
    kBelowMin{Kind::kBelowMin}, kZero = N(0), kNaN = N(std::numeric_limits<double>::quiet_NaN()),
    kHuge = N(1e300), kMinusZero{Kind::kBits, -0.0};

// One call and its expected outcome. `real` picks the flavour called, and `pending` sets an error
// before the call, after which nothing may be reported.
struct Row {
    const char16_t* function;
    bool real;
    bool pending;
    std::vector<Arg> args;
    int32_t code;  // 0: nothing reported
    // The value the call must return, compared exactly. It is not a failure value in each row:
    // where a call goes through with code 0 it is the ordinary result, such as 2 for io::printf
    // given "%d" alone.
    double failure;
};

// Functions whose real flavour runs the integer body and reports as it.
bool ReportsAsInteger(const Text& function) {
    // Text compares by content here, so the literals need not be the same pointers as those in the
    // rows. A function missing from this list is expected to report with kind 2 when its real
    // flavour is called.
    for (const char16_t* f : {u"io::fopen", u"io::fwrite", u"io::fread", u"io::fseek", u"io::feof", u"io::fflush",
                              u"io::ftell", u"io::rewind"}) {
        if (function == f) return true;
    }
    return false;
}

// Runs tables of calls that are expected to leave the fixed objects alone. A call that should
// change the pool, the string, the scalar or the open file cannot be a row here; it needs a test
// of its own, as PoolTargetInsideTheTextStillToBeRead is.
class BadInputTest : public FileAccessTest {
protected:
    // Rows do not depend on each other: each one starts with a cleared pool and new objects, so
    // they may be reordered or added freely.
    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) RunRow(row);
    }

private:
    // What one row can refer to: object handles as 64-bit values and pool addresses as 32-bit
    // ones. The handles are valid only until RunRow calls DestroyAll at its end; `stale` is dead
    // from the start.
    struct Objects {
        int64_t open, closed, string, scalar, classObject, stale, target, oddString, readOnly, input, output;
        std::string openPath;
        int32_t mode, badMode, locale, room;
        std::vector<int32_t> texts;  // addresses of the row's texts, in order
    };

    Objects Prepare(const Row& row) {
        Objects o{};
        nxhost::Pool& pool = nxhost::CallPool();
        pool.Clear();
        pool.Add(u"-");  // below min: min is 2
        // The one character and its NUL make the size 2, so kBelowMin yields 1: an address that
        // has text behind it and is refused only because of the lower bound.
        pool.SetMin(pool.size());
        for (const Arg& a : row.args) {
            // Addresses are stored in the order of the arguments, and Bits takes them in that same
            // order through textIndex. Both loops must therefore walk row.args from front to back,
            // or a format would end up in the wrong cell.
            if (a.kind == Kind::kText) o.texts.push_back(pool.Add(a.text));
        }
        o.mode = pool.Add(u"r");
        o.badMode = pool.Add(u"r+b");
        o.locale = pool.Add(u"C");
        o.room = pool.Reserve(16);
        // Text behind the room keeps kRoom away from the end of the pool, so that writing past its
        // 16 characters alters "tail" and shows in the pool comparison.
        pool.Add(u"tail");
        o.openPath = TempPath("bad_input");
        WriteBytes(o.openPath, "0123456789");
        o.open = OpenFile(o.openPath, u"rb+");
        // Starts the file at position 3 rather than 0, so that a call which wrongly rewinds or
        // reads is noticed: RunRow compares the position before and after.
        std::fseek(Payload(o.open)->stream, 3, SEEK_SET);
        o.closed = static_cast<int64_t>(NewFile());
        o.string = static_cast<int64_t>(nxhost::data::NewString(u"abc", 8));
        o.scalar = static_cast<int64_t>(nxhost::data::NewScalar(TypeId(u"int32")));
        // Four different bytes fill the whole int32, so that even a store of a single byte is
        // likely to show in the later memcmp.
        std::memcpy(nxhost::data::ScalarAddress(static_cast<uint64_t>(o.scalar)), "\x11\x22\x33\x44", 4);
        o.classObject = static_cast<int64_t>(nxhost::data::NewScalar(TypeId(u"class")));
        o.stale = static_cast<int64_t>(nxhost::data::NewString(u"gone"));
        o.target = static_cast<int64_t>(nxhost::data::NewString(u"t", 4));
        o.oddString = static_cast<int64_t>(nxhost::data::NewString(u"odd", 8, 4));
        // Opens the same path as `open`, so the file on disk is the one whose bytes RunRow
        // compares. A separate stream keeps the position of `open` out of play.
        o.readOnly = OpenFile(o.openPath, u"r");
        // Input and output have files of their own because their rows may read or write before the
        // error is found. RunRow checks neither of them afterwards.
        o.input = OpenWith("bad_input_in", "1 2", u"r");
        o.output = OpenFile(TempPath("bad_input_out"), u"w");
        // Destroyed last, so that no object made here takes its address again
        // (the Windows heap hands a freed block straight back).
        nxhost::data::Destroy(static_cast<uint64_t>(o.stale));
        return o;
    }

    // The cell's 8 bytes for one argument.
    static uint64_t Bits(const Arg& a, const Objects& o, bool real, size_t* textIndex) {
        const nxhost::Pool& pool = nxhost::CallPool();
        // Encodes a number as a cell: the bits of a double for the real flavour, an integer for
        // the other. NaN and magnitudes above 9e18 become INT64_MIN, since converting an
        // out-of-range double to int64_t is undefined. So N(1e300) in an integer row has the bits
        // of -0.0, which "%.99f" still turns into 102 characters: sign, zero, point and 99 digits.
        // In a real row the same format gives 401.
        auto number = [real](double v) {
            if (real) return nxhost::RealToBits(v);
            if (std::isnan(v) || std::fabs(v) > 9e18) return static_cast<uint64_t>(INT64_MIN);
            return static_cast<uint64_t>(static_cast<int64_t>(v));
        };
        switch (a.kind) {
            // Handles go into the cell as raw bits in both flavours, unlike pool addresses and
            // numbers, which pass through number() and become the value of a double in a real row.
            case Kind::kOpenFile: return static_cast<uint64_t>(o.open);
            case Kind::kClosedFile: return static_cast<uint64_t>(o.closed);
            case Kind::kString: return static_cast<uint64_t>(o.string);
            case Kind::kScalar: return static_cast<uint64_t>(o.scalar);
            case Kind::kClassObject: return static_cast<uint64_t>(o.classObject);
            case Kind::kStale: return static_cast<uint64_t>(o.stale);
            case Kind::kTarget: return static_cast<uint64_t>(o.target);
            case Kind::kOddString: return static_cast<uint64_t>(o.oddString);
            case Kind::kReadOnly: return static_cast<uint64_t>(o.readOnly);
            case Kind::kInput: return static_cast<uint64_t>(o.input);
            case Kind::kOutput: return static_cast<uint64_t>(o.output);
            // Moves textIndex on, so Bits must be called exactly once per argument and in order.
            case Kind::kText: return number(o.texts[(*textIndex)++]);
            case Kind::kMode: return number(o.mode);
            case Kind::kBadMode: return number(o.badMode);
            case Kind::kLocale: return number(o.locale);
            case Kind::kRoom: return number(o.room);
            // The limits are read after Prepare has filled the pool, so these two addresses lie
            // one step outside the bounds the call will see.
            case Kind::kPastMax: return number(pool.max() + 1);
            case Kind::kBelowMin: return number(pool.min() - 1);
            case Kind::kNumber: return number(a.number);
            // For a real row -0.0 keeps its sign bit, which makes the cell 0x8000000000000000:
            // equal to zero as a number but not as a handle. The io::fwrite row with kMinusZero
            // relies on this and expects code 4, a bad object, where kZero would mean that no
            // object is given.
            case Kind::kBits: return real ? nxhost::RealToBits(a.number) : static_cast<uint64_t>(a.number);
        }
        return 0;
    }

    // Builds the row's objects and cells, notes the state, makes the call, then checks result,
    // report and state in that order. Failed EXPECTs do not stop it, so one run shows all that a
    // row got wrong.
    void RunRow(const Row& row) {
        const Objects o = Prepare(row);
        std::vector<uint64_t> cells;
        size_t textIndex = 0;
        for (const Arg& a : row.args) cells.push_back(Bits(a, o, row.real, &textIndex));
        std::string where = nxhost::ToUtf8(row.function) + (row.real ? " (real)" : "") + " with " +
                            std::to_string(cells.size()) + " arguments, row expecting code " + std::to_string(row.code);
        SCOPED_TRACE(where);

        const nxhost::Pool& pool = nxhost::CallPool();
        // A copy of the whole pool, taken after the last Add and before the call. Adding anything
        // to the pool between here and the comparison would fail the row.
        const std::vector<NxChar> poolBefore(pool.data(), pool.data() + pool.size());
        const long positionBefore = std::ftell(Payload(o.open)->stream);
        nxhost::ClearError();
        // Must follow ClearError, which would otherwise remove the pending error again.
        if (row.pending) nxhost::PresetPendingError();

        double result;
        if (row.real) {
            std::vector<double> realCells;
            // The cells are carried over bit for bit, not converted, so that handles and NaN reach
            // the call as Bits made them.
            for (uint64_t c : cells) realCells.push_back(nxhost::BitsToReal(c));
            result = CallRKeeping(row.function, realCells);
            if (Text(row.function) == u"io::fopen") {
                // The comparison with row.failure below would also accept -0.0, which equals 0.0
                // but has a bit set and would be a non-zero handle. This holds for each real
                // io::fopen row, so such a row must be one that fails.
                EXPECT_EQ(0u, nxhost::RealToBits(result)) << "all 8 bytes zero";
            }
        } else {
            // Goes back from unsigned to signed without changing a bit; INT64_MIN from number()
            // arrives as INT64_MIN.
            std::vector<int64_t> integerCells(cells.begin(), cells.end());
            result = static_cast<double>(CallKeeping(row.function, integerCells));
        }
        EXPECT_EQ(row.failure, result);

        // Counts reports instead of looking at the last one, so a call that reports on top of a
        // pending error fails here even if the host keeps the first.
        if (row.pending || row.code == 0) {
            EXPECT_EQ(0, nxhost::SetRunErrCount());
        } else {
            // The first argument tells which flavour reported: 2 for a real function, 1 for an
            // integer one, and 1 as well for the real functions that ReportsAsInteger lists.
            ExpectError(row.real && !ReportsAsInteger(row.function) ? 2 : 1, row.function, row.code);
        }

        // Nothing changed.
        EXPECT_TRUE(poolBefore == std::vector<NxChar>(pool.data(), pool.data() + pool.size())) << "the pool changed";
        EXPECT_EQ(u"abc", nxhost::data::StringText(static_cast<uint64_t>(o.string)));
        // Header word 1 is the capacity, 8 from Prepare, so growth of the string is caught even
        // when its text is still "abc".
        EXPECT_EQ(8, nxhost::data::Array(static_cast<uint64_t>(o.string))->header[1]);
        EXPECT_EQ(0, std::memcmp(nxhost::data::ScalarAddress(static_cast<uint64_t>(o.scalar)), "\x11\x22\x33\x44", 4));
        EXPECT_EQ(u"odd", nxhost::data::StringText(static_cast<uint64_t>(o.oddString)));
        // An ASSERT, because the lines below use the stream and must not run once it has been
        // closed.
        ASSERT_TRUE(IsOpen(o.open));
        EXPECT_EQ(positionBefore, std::ftell(Payload(o.open)->stream));
        // A stray write may still sit in the stream's buffer. Flushing brings it to the disk,
        // where ReadBytes can see it.
        std::fflush(Payload(o.open)->stream);
        EXPECT_EQ("0123456789", ReadBytes(o.openPath));
        // A refused io::fopen must not leave a stream behind in the object it was given.
        EXPECT_FALSE(IsOpen(o.closed));

        nxhost::ClearError();
        // Ends the life of the handles in `o`, the file objects included, before the next row
        // prepares its own.
        nxhost::data::DestroyAll();
    }
};

// The codes of io::sprintf from the format address on are those of io::printf plus two: 4 becomes
// 6 for a bad address, 10 becomes 12 for a piece that is too long. A lone format is not
// interpreted, hence the result 2 for "%d". The row that passes the target as its own "%s" is the
// one that reports a code and still does not return -1.
TEST_F(BadInputTest, MessageAndStringFormatting) {
    RunRows({
        {u"io::printf", false, false, {}, 0, -1},
        {u"io::printf", false, false, {kPastMax}, 4, -1},
        {u"io::printf", false, false, {kBelowMin, N(1)}, 4, -1},
        {u"io::printf", true, false, {kNaN, N(1)}, 4, -1},
        {u"io::printf", true, false, {kHuge}, 4, -1},
        {u"io::printf", false, false, {P(u"%d")}, 0, 2},  // the format alone is handed over as it stands
        {u"io::printf", false, false, {P(u"%d%d"), N(1)}, 5, -1},
        {u"io::printf", false, false, {P(u"%s"), kScalar}, 6, -1},
        {u"io::printf", false, false, {P(u"%s"), kStale}, 6, -1},
        {u"io::printf", false, false, {P(u"%S"), kPastMax}, 7, -1},
        {u"io::printf", true, false, {P(u"%S"), kNaN}, 7, -1},
        {u"io::printf", false, false, {P(u"%c"), N(65)}, 8, -1},
        {u"io::printf", false, false, {P(u"%100d"), N(1)}, 8, -1},
        {u"io::printf", false, false, {P(u"%-+d"), N(1)}, 8, -1},
        {u"io::printf", false, false, {P(u"%ls"), kStr}, 8, -1},
        {u"io::printf", false, false, {P(u"%d"), N(1), N(2)}, 9, -1},
        {u"io::printf", false, false, {P(u"%.99f"), N(1e300)}, 10, -1},
        {u"io::printf", true, false, {P(u"%.99f"), kHuge}, 10, -1},
        {u"io::printf", false, true, {P(u"%c"), N(1)}, 0, -1},
        {u"io::sprintf", false, false, {kTarget}, 0, -1},
        {u"io::sprintf", false, false, {kScalar, P(u"x")}, 1, -1},
        {u"io::sprintf", false, false, {kOpen, P(u"x")}, 1, -1},
        {u"io::sprintf", false, false, {kStale, P(u"x")}, 1, -1},
        {u"io::sprintf", false, false, {kOddString, P(u"x")}, 2, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%s"), kTarget}, 3, 1},  // the piece is refused, the call goes on
        {u"io::sprintf", false, false, {kTarget, kPastMax, N(1)}, 6, -1},
        {u"io::sprintf", true, false, {kTarget, kNaN, N(1)}, 6, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%d")}, 0, 2},
        {u"io::sprintf", false, false, {kTarget, P(u"%d%d"), N(1)}, 7, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%s"), kScalar}, 8, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%S"), kBelowMin}, 9, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%c"), N(1)}, 10, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%d"), N(1), N(2)}, 11, -1},
        {u"io::sprintf", false, false, {kTarget, P(u"%.99f"), N(1e300)}, 12, -1},
        {u"io::sprintf", false, true, {kScalar, P(u"x")}, 0, -1},
    });
}

// Rows that may write before they fail use kOut: with "%d%d" and one value, the first number can
// be out before the second is missed. Rows on kOpen also state that nothing was written, since its
// bytes and position are compared. The codes from the format address on are one below those of
// io::printf.
TEST_F(BadInputTest, FileFormatting) {
    RunRows({
        {u"io::fprintf", false, false, {kOpen}, 0, -1},
        {u"io::fprintf", false, false, {kStr, P(u"x")}, 1, -1},
        {u"io::fprintf", false, false, {kStale, P(u"x")}, 1, -1},
        {u"io::fprintf", true, false, {kNaN, P(u"x")}, 1, -1},
        {u"io::fprintf", false, false, {kClosed, P(u"x")}, 2, -1},
        {u"io::fprintf", false, false, {kOpen, kPastMax}, 3, -1},
        {u"io::fprintf", true, false, {kOpen, kHuge}, 3, -1},
        {u"io::fprintf", false, false, {kOut, P(u"%d")}, 0, 2},  // the format alone is written as it stands
        {u"io::fprintf", false, false, {kOut, P(u"%d%d"), N(1)}, 4, -1},
        {u"io::fprintf", false, false, {kOpen, P(u"%s"), kScalar}, 5, -1},
        {u"io::fprintf", false, false, {kOpen, P(u"%S"), kPastMax}, 6, -1},
        {u"io::fprintf", false, false, {kOpen, P(u"%c"), N(1)}, 7, -1},
        {u"io::fprintf", false, false, {kOut, P(u"%d"), N(1), N(2)}, 8, -1},
        {u"io::fprintf", false, false, {kReadOnly, P(u"x%d"), N(1)}, 9, -1},
        {u"io::fprintf", false, false, {kOpen, P(u"%0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001f"), N(1)}, 9, -1},
        {u"io::fprintf", false, true, {kClosed, P(u"x")}, 0, -1},
    });
}

// Cells count from 0, so a result of 2 with an offset outside the source is the index of the
// offset cell itself. For io::fscanf, rows that convert something before failing read from kIn;
// those on kOpen must be refused with the position still at 3.
TEST_F(BadInputTest, StringAndFileScanning) {
    RunRows({
        {u"io::sscanf", false, false, {kStr, P(u"%d")}, 0, -1},
        {u"io::sscanf", false, false, {kScalar, P(u"%d"), kZero}, 1, -1},
        {u"io::sscanf", false, false, {kStale, P(u"%d"), kZero}, 1, -1},
        {u"io::sscanf", false, false, {kStr, kPastMax, kZero}, 2, -1},
        {u"io::sscanf", true, false, {kStr, kNaN, kZero}, 2, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%s%d"), kTarget}, 3, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%s%s"), kTarget}, 3, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%S"), kRoom}, 3, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%s"), kScalar}, 4, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%s"), kStr}, 5, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%S"), kRoom, N(100000)}, 7, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%S"), kPastMax, N(0)}, 7, -1},
        {u"io::sscanf", true, false, {kStr, P(u"%S"), kRoom, kNaN}, 7, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%S"), kRoom, N(3)}, 8, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%q"), kZero}, 9, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%lld"), kZero}, 9, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%5[a]"), kTarget}, 9, -1},
        // A closing bracket without its opening one is no letter; it once
        // made the walk write before the start of the format.
        {u"io::sscanf", false, false, {kStr, P(u"%>"), kRoom, N(8)}, 9, -1},
        {u"io::sscanf", true, false, {kStr, P(u"ab%]"), kTarget}, 9, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%s"), kTarget, kZero}, 10, -1},
        {u"io::sscanf", false, false, {kStr, P(u"%&%d"), N(-1), kZero}, 0, 2},  // an offset outside the source
        {u"io::sscanf", false, false, {kStr, P(u"%&%d"), N(8), kZero}, 0, 2},
        {u"io::sscanf", true, false, {kStr, P(u"%&%d"), kNaN, kZero}, 0, 2},
        {u"io::sscanf", false, true, {kScalar, P(u"%d"), kZero}, 0, -1},
        {u"io::nsscanf", false, false, {kPastMax, P(u"%d"), kZero}, 1, -1},
        {u"io::nsscanf", true, false, {kNaN, P(u"%d"), kZero}, 1, -1},
        {u"io::nsscanf", false, false, {kLocale, kBelowMin, kZero}, 2, -1},
        {u"io::nsscanf", false, false, {kLocale, P(u"%>"), kRoom, N(8)}, 9, -1},
        {u"io::nsscanf", false, false, {kLocale, P(u"%&%d"), N(100000), kZero}, 0, 2},
        {u"io::nsscanf", false, true, {kPastMax, P(u"%d"), kZero}, 0, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%d")}, 0, -1},
        {u"io::fscanf", false, false, {kStr, P(u"%d"), kZero}, 1, -1},
        {u"io::fscanf", true, false, {kNaN, P(u"%d"), kZero}, 1, -1},
        {u"io::fscanf", false, false, {kClosed, P(u"%d"), kZero}, 2, -1},
        {u"io::fscanf", false, false, {kOpen, kPastMax, kZero}, 3, -1},
        {u"io::fscanf", true, false, {kOpen, kHuge, kZero}, 3, -1},
        {u"io::fscanf", false, false, {kIn, P(u"%d%d"), kZero}, 4, -1},
        {u"io::fscanf", false, false, {kIn, P(u"%d%s"), kZero}, 4, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%s"), kScalar}, 5, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%S"), kRoom, N(100000)}, 7, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%S"), kRoom, N(2)}, 8, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%&%d"), kZero, kZero}, 9, -1},
        {u"io::fscanf", false, false, {kOpen, P(u"%>"), kRoom, N(12)}, 9, -1},  // the pool before it unchanged
        {u"io::fscanf", false, false, {kOpen, P(u"%]"), kTarget}, 9, -1},
        {u"io::fscanf", false, false, {kIn, P(u"%d"), kZero, kZero}, 10, -1},
        {u"io::fscanf", false, true, {kClosed, P(u"%d"), kZero}, 0, -1},
    });
}

// io::nsscanf with a pool target inside its own source text: written ahead
// of the reading, the scanner copied the text onto itself past its NUL and
// off the end of the pool. Such a target is refused with code 7; one at the
// text's start or behind its NUL is written as usual.
TEST_F(BadInputTest, PoolTargetInsideTheTextStillToBeRead) {
    // The three texts must be added in this order. "abcdefgh" takes 9 characters with its NUL and
    // "%S" takes 3, so the dots begin at source + 12. They also leave room for 12 characters
    // behind each target: from source + 8 the last one is source + 19, well inside the pool. Code
    // 7 can thus come only from the overlap and not from the pool's end.
    const int64_t source = Str(u"abcdefgh");
    const int64_t format = Str(u"%S");
    Str(Text(20, u'.'));
    struct Case {
        int64_t target;
        int32_t code;
    } cases[] = {
        {source + 1, 7},  // one character in
        {source + 8, 7},  // on the NUL
        {source, 0},      // in place: writes trail the reading
        {format + 3, 0},  // behind it, in the dots
    };
    // The refused targets come first and must leave the pool as it was; the write into the dots
    // comes last, so no case sees the result of that one.
    for (const Case& c : cases) {
        nxhost::ClearError();
        const std::vector<NxChar> before(nxhost::CallPool().data(), nxhost::CallPool().data() + nxhost::CallPool().size());
        const int64_t result = Call(u"io::nsscanf", {source, format, c.target, 12});
        // 4 is one past the last cell: source, format, target and maximum are cells 0 to 3. A
        // failure prints the distance from the source, 1, 8, 0 or 12, which names the case.
        EXPECT_EQ(c.code == 0 ? 4 : -1, result) << c.target - source;
        EXPECT_EQ(u"abcdefgh", PoolText(source));
        if (c.code != 0) {
            ExpectError(1, u"io::nsscanf", c.code);
            EXPECT_TRUE(before == std::vector<NxChar>(nxhost::CallPool().data(),
                                                      nxhost::CallPool().data() + nxhost::CallPool().size()));
        } else {
            ExpectNoError();
            // Reading the text back at the target shows that it was copied whole; for the case in
            // place it is the source over itself.
            EXPECT_EQ(u"abcdefgh", PoolText(c.target));
        }
    }
}

// io::fopen fails with 0 and a code, io::fclose with -1 and no code. kLocale only serves as a
// valid address for the file name. Closing kOpen has no row here, as RunRow requires that file to
// stay open.
TEST_F(BadInputTest, OpeningAndClosing) {
    RunRows({
        {u"io::fopen", false, false, {kStr, kLocale, kMode}, 1, 0},
        {u"io::fopen", false, false, {kStale, kLocale, kMode}, 1, 0},
        {u"io::fopen", false, false, {kOpen, kLocale, kMode}, 2, 0},
        {u"io::fopen", false, false, {kClosed, kPastMax, kMode}, 3, 0},
        {u"io::fopen", false, false, {kClosed, kLocale, kBelowMin}, 3, 0},
        {u"io::fopen", false, false, {kClosed, kLocale, kBadMode}, 4, 0},
        {u"io::fopen", true, false, {kClosed, kNaN, kMode}, 3, 0},
        {u"io::fopen", true, false, {kClosed, kLocale, kHuge}, 3, 0},
        {u"io::fopen", false, true, {kStr, kLocale, kMode}, 0, 0},
        {u"io::fclose", false, false, {kStr}, 0, -1},
        {u"io::fclose", false, false, {kClosed}, 0, -1},
        {u"io::fclose", false, false, {N(5)}, 0, -1},
        {u"io::fclose", true, false, {kStale}, 0, -1},
        {u"io::fclose", true, false, {kNaN}, 0, -1},
    });
}

// Both functions share their codes: 1 too few arguments, 2 not a file, 3 no stream, 4 bad object,
// 5 bad pool range, 6 bad element size, 7 wrong number of arguments. The size 4294967297 is 2^32 +
// 1 and would become 1 if cut to 32 bits. The count 9e18 is the largest magnitude that number()
// still converts.
TEST_F(BadInputTest, BinaryReadAndWrite) {
    RunRows({
        {u"io::fwrite", false, false, {}, 1, 0},
        {u"io::fwrite", false, false, {kOpen}, 1, 0},
        {u"io::fwrite", false, false, {kStr, kScalar}, 2, 0},
        {u"io::fwrite", false, false, {kClosed, kScalar}, 3, 0},
        {u"io::fwrite", false, false, {kOpen, kClass}, 4, 0},
        {u"io::fwrite", false, false, {kOpen, kClosed}, 4, 0},
        {u"io::fwrite", false, false, {kOpen, kStale}, 4, 0},
        {u"io::fwrite", false, false, {kOpen, kZero, kZero, kPastMax}, 5, 0},
        {u"io::fwrite", false, false, {kOpen, kZero, kZero, kBelowMin}, 5, 0},
        {u"io::fwrite", false, false, {kOpen, kZero, N(3), N(1)}, 6, 0},
        {u"io::fwrite", false, false, {kOpen, kZero, N(4294967297.0), N(1)}, 6, 0},
        {u"io::fwrite", false, false, {kOpen, kScalar, N(1)}, 7, 0},
        {u"io::fwrite", false, false, {kOpen, kStr, N(1), N(1)}, 7, 0},
        {u"io::fwrite", false, false, {kOpen, kZero, N(1), N(1), N(1)}, 7, 0},
        {u"io::fwrite", true, false, {kOpen, kMinusZero, N(1), N(1)}, 4, 0},
        {u"io::fwrite", true, false, {kOpen, kZero, kNaN, N(1)}, 6, 0},
        {u"io::fwrite", true, false, {kOpen, kZero, kHuge, N(1)}, 6, 0},
        {u"io::fwrite", false, true, {kClosed, kScalar}, 0, 0},
        {u"io::fread", false, false, {kOpen}, 1, 0},
        {u"io::fread", false, false, {kScalar, kScalar}, 2, 0},
        {u"io::fread", false, false, {kClosed, kScalar}, 3, 0},
        {u"io::fread", false, false, {kOpen, kClass}, 4, 0},
        {u"io::fread", false, false, {kOpen, kZero, kZero, kRoom, N(100000)}, 5, 0},
        {u"io::fread", false, false, {kOpen, kZero, kZero, kRoom, N(1)}, 5, 0},  // a count below min
        {u"io::fread", false, false, {kOpen, kZero, kZero, kRoom, N(-1)}, 5, 0},
        {u"io::fread", false, false, {kOpen, kZero, kZero, kPastMax, N(0)}, 5, 0},
        {u"io::fread", false, false, {kOpen, kZero, kZero, kRoom, N(9e18)}, 5, 0},
        {u"io::fread", false, false, {kOpen, kZero, N(16), N(1)}, 6, 0},
        {u"io::fread", false, false, {kOpen, kZero}, 7, 0},
        {u"io::fread", false, false, {kOpen, kZero, N(4), N(0), N(0)}, 7, 0},
        {u"io::fread", false, false, {kOpen, kZero, kZero, kRoom}, 7, 0},
        {u"io::fread", false, false, {kOpen, kScalar, N(1)}, 7, 0},
        {u"io::fread", true, false, {kOpen, kZero, kNaN, N(0)}, 6, 0},
        {u"io::fread", true, false, {kOpen, kZero, kZero, kNaN, N(1)}, 5, 0},
        {u"io::fread", false, true, {kOpen, kClass}, 0, 0},
    });
}

// io::fseek judges the origin before the file: a string object with origin 3 gives code 1, with
// origin 0 code 3. The codes for a wrong object and a closed file are 3 and 2 there, but 2 and 1
// for the four functions in the loop.
TEST_F(BadInputTest, PositioningAndStatus) {
    RunRows({
        {u"io::fseek", false, false, {kStr, kZero, N(3)}, 1, 0},
        {u"io::fseek", false, false, {kOpen, kZero, N(-1)}, 1, 0},
        {u"io::fseek", false, false, {kStr, kZero, kZero}, 3, 0},
        {u"io::fseek", false, false, {kStale, kZero, kZero}, 3, 0},
        {u"io::fseek", false, false, {kClosed, kZero, kZero}, 2, 0},
        {u"io::fseek", true, false, {kOpen, kZero, N(3.5)}, 1, 0},
        {u"io::fseek", true, false, {kNaN, kZero, kZero}, 3, 0},
        {u"io::fseek", false, true, {kClosed, kZero, N(7)}, 0, 0},
    });
    for (const char16_t* f : {u"io::feof", u"io::fflush", u"io::ftell", u"io::rewind"}) {
        RunRows({
            {f, false, false, {kStr}, 2, 0},
            {f, false, false, {N(12345)}, 2, 0},
            {f, false, false, {kClosed}, 1, 0},
            {f, true, false, {kNaN}, 2, 0},
            {f, true, false, {kClosed}, 1, 0},
            {f, false, true, {kClosed}, 0, 0},
        });
    }
}

// The cells are category, locale name, room and size. A size of 2147483647 would overflow 32 bits
// when added to the room's address, so the range check has to survive that. A rejected category
// returns 0 without a report, and the pool comparison shows that no name was written to the room.
TEST_F(BadInputTest, LocaleSelection) {
    RunRows({
        {u"io::setlocale", false, false, {kZero, kPastMax, kRoom, N(16)}, 1, 0},
        {u"io::setlocale", false, false, {kZero, kBelowMin, kRoom, N(16)}, 1, 0},
        {u"io::setlocale", false, false, {kZero, kLocale, kPastMax, kZero}, 1, 0},
        {u"io::setlocale", false, false, {kZero, kLocale, kRoom, N(-1)}, 1, 0},
        {u"io::setlocale", false, false, {kZero, kLocale, kRoom, N(2147483647)}, 1, 0},
        {u"io::setlocale", true, false, {kZero, kLocale, kNaN, N(4)}, 1, 0},
        {u"io::setlocale", true, false, {kZero, kLocale, kRoom, kHuge}, 1, 0},
        {u"io::setlocale", true, false, {kNaN, kLocale, kRoom, N(16)}, 0, 0},  // category NaN: rejected, silent
        {u"io::setlocale", false, false, {N(6), kLocale, kRoom, N(16)}, 0, 0},
        {u"io::setlocale", false, false, {N(-1), kLocale, kRoom, N(16)}, 0, 0},
        {u"io::setlocale", false, true, {kZero, kPastMax, kRoom, N(16)}, 0, 0},
    });
}

}  // namespace
}  // namespace nxtest
