// The calling convention shared by every script function: cell readings,
// string addresses, data-object checks, the error protocol and io::file
// objects with their streams.
#include <cmath>
#include <limits>

#include "core/call.h"
#include "module_fixture.h"

namespace nxtest {
namespace {

TEST(CellReadings, TruncationAndSmallestValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t as32;
        int64_t as64;
    } cases[] = {
        {2.9, 2, 2},
        {-0.5, 0, 0},
        {-2.9, -2, -2},
        {nan, INT32_MIN, INT64_MIN},
        {1e10, INT32_MIN, 10000000000},
        {-1e10, INT32_MIN, -10000000000},
        {2147483647.9, 2147483647, 2147483647},
        {-2147483648.9, INT32_MIN, -2147483648},
        {2147483648.0, INT32_MIN, 2147483648},
        {4294967301.0, INT32_MIN, 4294967301},
        {1e30, INT32_MIN, INT64_MIN},
        {inf, INT32_MIN, INT64_MIN},
        {-inf, INT32_MIN, INT64_MIN},
        {9223372036854775807.0, INT32_MIN, INT64_MIN},  // rounds to 2^63: out of range
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.as32, nxio::TruncateToInt32(c.value)) << c.value;
        EXPECT_EQ(c.as64, nxio::TruncateToInt64(c.value)) << c.value;
        nxio::Cell cell;
        nxio::StoreDouble(&cell, c.value);
        EXPECT_EQ(c.as32, nxio::ReadInt32(&cell, nxio::kReal)) << c.value;
    }
    nxio::Cell integer = 4294967301LL;
    EXPECT_EQ(5, nxio::ReadInt32(&integer, nxio::kInteger));
    EXPECT_EQ(4294967301LL, nxio::ReadInt64(&integer, nxio::kInteger));
}

// io::fopen stands in for every function here: its checks come in the order
// file argument, string addresses, mode.
class CallingTest : public ModuleTest {};

TEST_F(CallingTest, StringAddressBoundsAreInclusive) {
    std::string path = TempPath("bounds");
    nxhost::Pool& pool = nxhost::CallPool();
    pool.Add(u"padding");
    int64_t name = Str(nxhost::FromUtf8(path));
    pool.SetMin(static_cast<int32_t>(name));
    Str(u"w");
    const int64_t min = pool.min(), max = pool.max();  // max is the NUL of "w"
    struct Case {
        int64_t nameAddress, modeAddress;
        int32_t code;  // 3: a bad address; 4: a valid address with a bad mode
    } cases[] = {
        {min, max, 4},      // an empty mode at max: the address itself is valid
        {min - 1, max, 3},
        {min, max + 1, 3},
        {max + 1, max, 3},
        {min, min - 1, 3},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        uint64_t file = NewFile();
        EXPECT_EQ(0, Call(u"io::fopen", {static_cast<int64_t>(file), c.nameAddress, c.modeAddress}));
        ExpectError(nxio::kInteger, u"io::fopen", c.code);
    }
}

TEST_F(CallingTest, IntegerAddressUsesTheLowHalf) {
    std::string path = TempPath("low_half");
    int64_t name = Str(nxhost::FromUtf8(path));
    int64_t mode = Str(u"w");
    uint64_t file = NewFile();
    EXPECT_EQ(static_cast<int64_t>(file), Call(u"io::fopen", {static_cast<int64_t>(file), name + (1LL << 32), mode}));
    ExpectNoError();
}

TEST_F(CallingTest, PendingErrorSuppressesTheReport) {
    nxhost::PresetPendingError();
    EXPECT_EQ(0, Call(u"io::fopen", {12345, Str(u"x"), Str(u"w")}));
    EXPECT_EQ(0, nxhost::SetRunErrCount());
    EXPECT_EQ(1, nxhost::Counts().testRunErr);
}

TEST_F(CallingTest, RealFlavourFopenReportsAsTheIntegerBody) {
    // A cell that is no data object (a plain number) fails the file check.
    EXPECT_EQ(0, Call(u"io::fopen", {7, Str(u"x"), Str(u"w")}));
    const NxChar* integerName = nxhost::Error()->nameAddress;
    nxhost::ClearError();
    double result = CallR(u"io::fopen", {7.0, StrR(u"x"), StrR(u"w")});
    EXPECT_EQ(0u, nxhost::RealToBits(result)) << "all eight bytes zero";
    ExpectError(nxio::kInteger, u"io::fopen", 1);
    EXPECT_EQ(integerName, nxhost::Error()->nameAddress);
}

TEST_F(CallingTest, RealFlavourFopenReturnsTheHandleBits) {
    std::string path = TempPath("real_open");
    uint64_t file = NewFile();
    // 2.9 reads as 2 and 4294967301.0 as 5 (64-bit reading, then the low half).
    int64_t name = Str(nxhost::FromUtf8(path));
    int64_t mode = Str(u"w");
    double result = CallR(u"io::fopen", {AsReal(file), static_cast<double>(name) + 0.9,
                                         static_cast<double>(mode + (1LL << 32))});
    EXPECT_EQ(file, nxhost::RealToBits(result));
    ExpectNoError();
}

TEST_F(CallingTest, DestroyingAnOpenFileClosesItsStream) {
    const int before = OpenDescriptorCount();
    uint64_t open = NewFile();
    uint64_t closed = NewFile();
    std::string path = TempPath("destroy");
    ASSERT_EQ(static_cast<int64_t>(open), Call(u"io::fopen", {static_cast<int64_t>(open), Str(nxhost::FromUtf8(path)), Str(u"w")}));
    EXPECT_EQ(before + 1, OpenDescriptorCount());
    nxhost::data::Destroy(open);
    nxhost::data::Destroy(closed);
    EXPECT_EQ(before, OpenDescriptorCount());
    EXPECT_FALSE(nxhost::data::Exists(open));
}

TEST_F(CallingTest, ObjectsOfOtherTypesAreNoFiles) {
    uint64_t string = nxhost::data::NewString(u"abc");
    uint64_t scalar = nxhost::data::NewScalar(TypeId(u"int32"));
    uint64_t file = NewFile();
    for (int64_t cell : {static_cast<int64_t>(string), static_cast<int64_t>(scalar),
                         static_cast<int64_t>(file | (1ULL << 32)), int64_t{0}}) {
        nxhost::ClearError();
        EXPECT_EQ(0, Call(u"io::fopen", {cell, Str(u"x"), Str(u"w")}));
        ExpectError(nxio::kInteger, u"io::fopen", 1);
    }
}

// The host's resolved functions: the same call as CallInteger / CallReal,
// cells copied back, other kinds and counts refused.
TEST_F(CallingTest, ResolvedFunctionsCallLikeCallByName) {
    uint64_t source = nxhost::data::NewString(u"12 7");
    int64_t format = Str(u"%d %d");
    nxhost::Function integer(NX_KIND_INTEGER_FUNCTION, u"io::sscanf", 4);
    ASSERT_TRUE(integer);
    EXPECT_EQ(4u, integer.cellCount());
    for (int round = 0; round < 2; ++round) {  // the handle's cell array is reused
        std::vector<int64_t> cells = {static_cast<int64_t>(source), format, 0, 0};
        bool refused = true;
        EXPECT_EQ(4, integer.CallInteger(cells, &refused));  // the characters read
        EXPECT_FALSE(refused);
        EXPECT_EQ(12, cells[2]);
        EXPECT_EQ(7, cells[3]);
    }
    std::vector<int64_t> shortCells = {static_cast<int64_t>(source), format, 0};
    bool refused = false;
    EXPECT_EQ(0, integer.CallInteger(shortCells, &refused));
    EXPECT_TRUE(refused);
    std::vector<double> realCells = {AsReal(source), static_cast<double>(format), 0, 0};
    EXPECT_EQ(0, integer.CallReal(realCells, &refused));
    EXPECT_TRUE(refused);

    nxhost::Function real(NX_KIND_REAL_FUNCTION, u"io::sscanf", 4);
    ASSERT_TRUE(real);
    EXPECT_EQ(4.0, real.CallReal(realCells, &refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(12.0, realCells[2]);
    EXPECT_EQ(7.0, realCells[3]);
    ExpectNoError();

    EXPECT_FALSE(nxhost::Function(NX_KIND_INTEGER_FUNCTION, u"io::nothing", 2));
    EXPECT_FALSE(nxhost::Function(NX_KIND_INTEGER_FUNCTION, u"io::fclose", 2));  // fixed count: one argument
    EXPECT_TRUE(nxhost::Function(NX_KIND_INTEGER_FUNCTION, u"io::fclose", 1));
    nxhost::data::Destroy(source);
}

// The host's key table: keys differ by text, length and type; a value is
// replaced in place and removed.
TEST_F(CallingTest, HostKeyTableKeepsKeysApart) {
    int a = 0, b = 0, c = 0;
    nxhost::SetKeyValue("Key", 1, &a);
    nxhost::SetKeyValue("Key", 2, &b);
    nxhost::SetKeyValue("Ke", 1, &c);
    EXPECT_EQ(&a, nxhost::KeyValue("Key", 1));
    EXPECT_EQ(&b, nxhost::KeyValue("Key", 2));
    EXPECT_EQ(&c, nxhost::KeyValue("Ke", 1));
    EXPECT_EQ(nullptr, nxhost::KeyValue("Kez", 1));
    nxhost::SetKeyValue("Key", 1, &c);
    EXPECT_EQ(&c, nxhost::KeyValue("Key", 1));
    nxhost::RemoveKey("Key", 1);
    EXPECT_EQ(nullptr, nxhost::KeyValue("Key", 1));
    EXPECT_EQ(&b, nxhost::KeyValue("Key", 2));
    EXPECT_EQ(&c, nxhost::KeyValue("Ke", 1));
}

}  // namespace
}  // namespace nxtest
