// io::fwrite and io::fread: the object, counted, value and text forms, the
// element sizes, the error codes in their order and the real flavour.
#include <cstring>

#include "file_access_fixture.h"

namespace nxtest {
namespace {

class FileBinaryTest : public FileAccessTest {
protected:
    // Objects are created as unsigned handles, while the integer flavour takes signed cells.
    static int64_t Handle(uint64_t object) { return static_cast<int64_t>(object); }
    // An "int32_s" array of 10 elements holding 1..10.
    static uint64_t TenInts() {
        uint64_t array = nxhost::data::NewArray(TypeId(u"int32_s"), 10);
        auto* elements = static_cast<int32_t*>(nxhost::data::Array(array)->data);
        for (int i = 0; i < 10; ++i) elements[i] = i + 1;
        return array;
    }
    // Takes int values so that 0xFF needs no cast, and keeps embedded zero bytes, at which a
    // std::string built from a plain literal would stop.
    static std::string Bytes(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) out += static_cast<char>(v);
        return out;
    }
};

TEST_F(FileBinaryTest, ObjectsMoveTheirWholeImage) {
    // Every type of the element-size table, written whole: scalars as bytes,
    // arrays (3 elements) as elements.
    struct Case {
        const char16_t* type;
        int32_t size;
    } cases[] = {
        {u"int8", 1},    {u"Uint8", 1},    {u"int16", 2},    {u"Uint16", 2},   {u"wchar", 2},
        {u"int32", 4},   {u"Uint32", 4},   {u"real32", 4},   {u"int64", 8},    {u"Uint64", 8},
        {u"real64", 8},  {u"complex", 16}, {u"int8_s", 1},   {u"Uint8_s", 1},  {u"int16_s", 2},
        {u"Uint16_s", 2}, {u"wchar_s", 2}, {u"int32_s", 4},  {u"Uint32_s", 4}, {u"real32_s", 4},
        {u"int64_s", 8}, {u"Uint64_s", 8}, {u"real64_s", 8}, {u"complex_s", 16},
    };
    // Each type makes a full round: create the object, fill its memory, write it with one call,
    // close, and compare the file with that memory.
    for (const Case& c : cases) {
        const std::string path = TempPath("image");
        const int32_t type = TypeId(c.type);
        const bool array = nxhost::data::IsArrayType(type);
        const uint64_t object = array ? nxhost::data::NewArray(type, 3) : nxhost::data::NewScalar(type);
        // Array elements and scalar values are reached through different calls. From here on both
        // are just a run of bytes.
        auto* bytes = static_cast<unsigned char*>(array ? nxhost::data::Array(object)->data
                                                        : nxhost::data::ScalarAddress(object));
        const int32_t total = array ? 3 * c.size : c.size;
        // Every byte gets a different value, 0x10 up to at most 0x3F for three complex elements,
        // so a swapped, missing or repeated byte shows in the comparison.
        for (int32_t i = 0; i < total; ++i) bytes[i] = static_cast<unsigned char>(0x10 + i);
        int64_t file = OpenFile(path, u"wb");
        // The result counts elements for an array but bytes for a scalar: "int32_s" gives 3,
        // "int32" gives 4.
        EXPECT_EQ(array ? 3 : c.size, Call(u"io::fwrite", {file, Handle(object)})) << nxhost::ToUtf8(c.type);
        // Closing flushes the stream. Until then the bytes may still sit in its buffer and
        // ReadBytes could miss them.
        EXPECT_EQ(0, Close(file));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(total)), ReadBytes(path))
            << nxhost::ToUtf8(c.type);
    }
    ExpectNoError();
}

TEST_F(FileBinaryTest, ShortReadChangesOnlyTheBytesRead) {
    const uint64_t x = nxhost::data::NewScalar(TypeId(u"int64"));
    // The filler differs from all the bytes in the file, so any byte touched beyond the three that
    // were read would show.
    std::memset(nxhost::data::ScalarAddress(x), 0xEE, 8);
    int64_t file = OpenWith("short", "\x01\x02\x03", u"rb");
    EXPECT_EQ(3, Call(u"io::fread", {file, Handle(x)}));
    EXPECT_EQ(std::string("\x01\x02\x03\xEE\xEE\xEE\xEE\xEE", 8),
              std::string(static_cast<char*>(nxhost::data::ScalarAddress(x)), 8));
    // Counted array reads overwrite only the first elements.
    const uint64_t array = TenInts();
    // The length is given because the data contains zero bytes. Read as little-endian int32
    // values, the 8 bytes are -1 and INT32_MIN.
    file = OpenWith("array", std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80", 8), u"rb");
    // Three elements are asked for but the file holds two, so the result is 2 and elements[2]
    // keeps its 3 from TenInts.
    EXPECT_EQ(2, Call(u"io::fread", {file, Handle(array), 3}));
    const auto* elements = static_cast<int32_t*>(nxhost::data::Array(array)->data);
    EXPECT_EQ(-1, elements[0]);
    EXPECT_EQ(INT32_MIN, elements[1]);
    EXPECT_EQ(3, elements[2]);
    EXPECT_EQ(4, elements[3]);
    ExpectNoError();
}

TEST_F(FileBinaryTest, CountedArrayWrites) {
    const uint64_t array = TenInts();
    // A count from 1 to 10 is taken as it is; one outside that range means the whole array. The
    // last case would become 5 if the count were cut to 32 bits, so it shows that all 64 bits are
    // compared.
    struct Case {
        int64_t count;
        int64_t written;
    } cases[] = {{5, 5}, {1, 1}, {10, 10}, {0, 10}, {-1, 10}, {11, 10}, {(1LL << 32) + 5, 10}};
    for (const Case& c : cases) {
        const std::string path = TempPath("counted");
        int64_t file = OpenFile(path, u"wb");
        EXPECT_EQ(c.written, Call(u"io::fwrite", {file, Handle(array), c.count})) << c.count;
        EXPECT_EQ(0, Close(file));
        EXPECT_EQ(static_cast<size_t>(4 * c.written), ReadBytes(path).size()) << c.count;
    }
    // A string object is written to its whole capacity, whatever it holds.
    const std::string path = TempPath("string");
    int64_t file = OpenFile(path, u"wb");
    // The result counts UTF-16 units, not bytes: a capacity of 100 gives 200 bytes, 4 for "hi" and
    // 196 zeros.
    EXPECT_EQ(100, Call(u"io::fwrite", {file, Handle(nxhost::data::NewString(u"hi", 100))}));
    EXPECT_EQ(0, Close(file));
    EXPECT_EQ(std::string("h\0i\0", 4) + std::string(196, '\0'), ReadBytes(path));
    ExpectNoError();
}

TEST_F(FileBinaryTest, ValueFormWritesLowBytesLittleEndian) {
    // The size code is the number of low bytes kept. 65279 is 0xFEFF and comes out as FF FE; 300
    // is 0x12C and leaves only 2C at size 1; higher bytes are dropped without an error.
    struct Case {
        int64_t size, value;
        std::string bytes;
    } cases[] = {
        {2, 65279, Bytes({0xFF, 0xFE})},
        {1, 300, Bytes({0x2C})},
        {4, -1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {8, 0x0102030405060708, Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {2, 0x7FFF12345678, Bytes({0x78, 0x56})},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("value");
        int64_t file = OpenFile(path, u"wb");
        // A 0 in the object cell selects the value form. The result is the number of values
        // written, so it is 1 for every size.
        EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, c.size, c.value}));
        EXPECT_EQ(0, Close(file));
        EXPECT_EQ(c.bytes, ReadBytes(path)) << c.size << " " << c.value;
    }
    ExpectNoError();
}

TEST_F(FileBinaryTest, ValueFormReadsAndWidens) {
    // A complete read gives 1, a partial or empty one 0, yet the value cell is rewritten in both
    // cases. In the last row 34 12 replaces the low two bytes of 0x33221100; the result is widened
    // from 32 bits, so the former upper half 0x77665544 is lost.
    struct Case {
        std::string bytes;
        int64_t size, former, result, value;
    } cases[] = {
        {Bytes({0xFF, 0xFF}), 2, 0, 1, 65535},  // size 2 is not sign-extended
        {Bytes({0xFF}), 1, 0, 1, -1},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4, 0, 1, -1},
        {Bytes({1, 2, 3, 4, 5, 6, 7, 0x80}), 8, 0, 1, static_cast<int64_t>(0x8007060504030201)},
        {"", 4, 0x180000001, 0, static_cast<int64_t>(0xFFFFFFFF80000001)},  // former low 32 bits, with sign
        {Bytes({0x34, 0x12}), 4, 0x7766554433221100, 0, 0x33221234},        // the bytes not read are kept
    };
    for (const Case& c : cases) {
        int64_t file = OpenWith("read_value", c.bytes, u"rb");
        // The cells live in a named vector because the call stores the value it read back into the
        // fourth one.
        std::vector<int64_t> cells = {file, 0, c.size, c.former};
        EXPECT_EQ(c.result, CallKeeping(u"io::fread", cells)) << c.size;
        EXPECT_EQ(c.value, cells[3]) << c.size;
        EXPECT_EQ(0, Close(file));
    }
    ExpectNoError();
}

TEST_F(FileBinaryTest, TextFormWritesUtf16UpToTheNul) {
    const std::string path = TempPath("text");
    int64_t file = OpenFile(path, u"wb");
    // A size code of 0 turns the fourth cell into the address of a text in the pool. The result
    // counts UTF-16 units without the NUL, which is not written.
    EXPECT_EQ(3, Call(u"io::fwrite", {file, 0, 0, Str(u"h\u00E9\u65E5")}));
    // An empty text gives a result of 0 that is no error, as the ExpectNoError at the end
    // confirms.
    EXPECT_EQ(0, Call(u"io::fwrite", {file, 0, 0, Str(u"")}));
    // A text that reaches the pool's end without a NUL is written as far as
    // the pool goes, and no further.
    nxhost::Pool& pool = nxhost::CallPool();
    const int64_t last = pool.Reserve(2);
    // Both reserved units are filled, so the write finds no NUL to stop at and has to stop at the
    // pool's end.
    pool.data()[last] = u'!';
    pool.data()[last + 1] = u'?';
    EXPECT_EQ(2, Call(u"io::fwrite", {file, 0, 0, last}));
    EXPECT_EQ(0, Close(file));
    // Each unit is stored low byte first, so U+65E5 becomes E5 65. The empty text between the two
    // others left no trace.
    EXPECT_EQ(Bytes({'h', 0, 0xE9, 0, 0xE5, 0x65, '!', 0, '?', 0}), ReadBytes(path));
    ExpectNoError();
}

TEST_F(FileBinaryTest, TextFormReadPutsTheNulAfterTheRequestedCount) {
    int64_t file = OpenWith("text_read", Bytes({'a', 0, 'b', 0}), u"rb");
    const int64_t a = Str(u"wxyzuvq");
    // Five units are asked for and two arrive. "ab" replaces "wx", "yzu" stays, and the NUL lands
    // on the 'v' at offset 5, the requested count, not at offset 2 after the data.
    EXPECT_EQ(2, Call(u"io::fread", {file, 0, 0, a, 5}));
    EXPECT_EQ(Text(u"abyzu"), PoolText(a));
    EXPECT_EQ(u'q', nxhost::CallPool().data()[a + 6]) << "nothing after the NUL";
    // A count of 0 reads nothing and stores the NUL at the address.
    const int64_t b = Str(u"keep");
    EXPECT_EQ(0, Call(u"io::fread", {file, 0, 0, b, 0}));
    EXPECT_EQ(Text(u""), PoolText(b));
    ExpectNoError();
}

TEST_F(FileBinaryTest, TextFormBounds) {
    int64_t file = OpenWith("bounds", Bytes({'a', 0, 'b', 0, 'c', 0}), u"rb");
    nxhost::Pool& pool = nxhost::CallPool();
    // The pool is rebuilt with known contents before its limits are taken, since the cases below
    // are expressed relative to min and max.
    pool.Clear();
    pool.Add(u"x");
    pool.Add(u"abcdef");
    pool.SetMin(1);
    const int64_t min = pool.min(), max = pool.max();
    // A read is accepted when the address lies within the limits, the count is at least min, and
    // address + count does not pass max. The INT64_MAX case must be refused too, although a plain
    // 64-bit sum would overflow there.
    struct Case {
        int64_t address, count;
        bool accepted;
    } cases[] = {
        {max - 2, 2, true},  // address + count = max
        {max - 2, 3, false},
        {min - 1, 1, false},
        {max + 1, 1, false},
        {min, min, true},
        {min, min - 1, false},  // the count is compared with min, not 0
        {min, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        nxhost::ClearError();
        // The result is not looked at: accepted reads share one stream and use up its three units,
        // so only the error state matters.
        Call(u"io::fread", {file, 0, 0, c.address, c.count});
        if (c.accepted) ExpectNoError();
        else ExpectError(nxio::kInteger, u"io::fread", 5);
    }
    // With a negative min a negative count passes "count >= min" and
    // "address + count <= max"; it is refused all the same.
    pool.SetMin(-5);
    nxhost::ClearError();
    // With address 2 and count -1 the sum is 1, so neither limit stops the call and only a check
    // of the sign can.
    EXPECT_EQ(0, Call(u"io::fread", {file, 0, 0, 2, -1}));
    ExpectError(nxio::kInteger, u"io::fread", 5);
    // The former minimum is put back, so that min - 1 is below the pool again for the writes that
    // follow.
    pool.SetMin(static_cast<int32_t>(min));
    // The stream is read-only, yet error 5 is reported: the address is checked before a write is
    // tried.
    for (int64_t address : {min - 1, max + 1}) {
        nxhost::ClearError();
        EXPECT_EQ(0, Call(u"io::fwrite", {file, 0, 0, address}));
        ExpectError(nxio::kInteger, u"io::fwrite", 5);
    }
}

TEST_F(FileBinaryTest, ErrorsComeInTheirOrder) {
    const std::string path = TempPath("errors");
    // Opened for update, so neither direction is refused by the stream itself and each failure
    // comes from the argument checks.
    const int64_t file = OpenFile(path, u"wb+");
    // A file object that was never opened: a valid handle without a stream, which gives error 3,
    // whereas 42 is no file object and gives 2.
    const int64_t closed = Handle(NewFile());
    const int64_t scalar = Handle(nxhost::data::NewScalar(TypeId(u"int32")));
    const int64_t array = Handle(TenInts());
    const int64_t object = Handle(nxhost::data::NewScalar(TypeId(u"class")));
    const int64_t text = Str(u"t");
    const Text both = u"";  // marks a case that holds for io::fwrite and io::fread alike
    // Many rows break more than one rule, and the code expected shows which check runs first.
    // {closed, 0, 99} has a bad size code as well but reports the closed file. A size of 2^32 + 1
    // gives 6, though its low 32 bits alone would be the valid size 1.
    struct Case {
        Text function;
        std::vector<int64_t> cells;
        int32_t code;
    } cases[] = {
        {both, {}, 1},
        {both, {file}, 1},
        {both, {42, 0, 1, 1}, 2},
        {both, {closed, 0, 99}, 3},
        {both, {closed, 1}, 3},
        {both, {file, object, 0, 0, 0}, 4},  // the type before the argument count
        {both, {file, closed}, 4},            // an io::file is no data to move
        {both, {file, 12345}, 4},             // no data object at all
        {both, {file, scalar, 1}, 7},
        {both, {file, array, 1, 1}, 7},
        {both, {file, 0, (1LL << 32) + 1, 1}, 6},
        {u"io::fwrite", {file, 0, 3, 1, 1}, 7},  // the count before the size code
        {u"io::fread", {file, 0, 3, 1, 1}, 6},   // the size code first
        {u"io::fwrite", {file, 0, 0, text, 1}, 7},
        {u"io::fwrite", {file, 0, 5, 1}, 6},
        {u"io::fwrite", {file, 0, 1}, 7},
        {u"io::fread", {file, 0}, 7},
        {u"io::fread", {file, 0, 3}, 6},
        {u"io::fread", {file, 0, 0, text}, 7},
        {u"io::fread", {file, 0, 1, 1, 1}, 7},
        {u"io::fread", {file, 0, 8}, 7},
    };
    for (const Case& c : cases) {
        for (const Text& function : {Text(u"io::fwrite"), Text(u"io::fread")}) {
            if (c.function != both && c.function != function) continue;
            // Cleared before every call, so that an error left by the previous case cannot pass
            // for this one.
            nxhost::ClearError();
            EXPECT_EQ(0, Call(function, c.cells)) << nxhost::ToUtf8(function) << " " << c.cells.size();
            ExpectError(nxio::kInteger, function, c.code);
        }
    }
    // Nothing moved through the stream after any of these errors.
    EXPECT_EQ(0, Call(u"io::ftell", {file}));
    EXPECT_EQ(0, Close(file));
    // Checked after the close, when buffered output would have reached the file. The position and
    // the contents together show that no call wrote anything.
    EXPECT_EQ("", ReadBytes(path));
}

TEST_F(FileBinaryTest, FailedTransfersAreResultsNotErrors) {
    const std::string path = TempPath("direction");
    int64_t writeOnly = OpenFile(path, u"wb");
    // The arguments are valid and only the stream's direction is wrong, so the outcome is a count
    // of 0 without an error code. The writes below show the same for the value and object forms.
    EXPECT_EQ(0, Call(u"io::fread", {writeOnly, Handle(TenInts())}));
    int64_t readOnly = OpenWith("read_only", "abcd", u"rb");
    EXPECT_EQ(0, Call(u"io::fwrite", {readOnly, 0, 4, 7}));
    EXPECT_EQ(0, Call(u"io::fwrite", {readOnly, Handle(TenInts())}));
    ExpectNoError();
}

// ---- the real flavour ----------------------------------------------------------

TEST_F(FileBinaryTest, RealValueFormWritesIntegersAndDoubles) {
    const double onePointFive = 1.5;
    // The expected bytes come from the double in memory, so they follow the byte order of the
    // machine running the test.
    std::string doubleBytes(reinterpret_cast<const char*>(&onePointFive), 8);
    // Size 8 stores the double itself; the smaller sizes convert to an integer first. -2.9 becomes
    // -2 and is written as FE FF FF FF.
    struct Case {
        double size, value;
        std::string bytes;
    } cases[] = {
        {8, 1.5, doubleBytes},
        {1, 65.0, Bytes({0x41})},
        {2, -1.0, Bytes({0xFF, 0xFF})},
        {1, 300.7, Bytes({0x2C})},  // truncated toward zero, then the low byte
        {4, -2.9, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {2.9, 65279.0, Bytes({0xFF, 0xFE})},  // the size code is truncated too
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("real_value");
        uint64_t file = static_cast<uint64_t>(OpenFile(path, u"wb"));
        EXPECT_EQ(1.0, CallR(u"io::fwrite", {AsReal(file), 0.0, c.size, c.value}));
        EXPECT_EQ(0, Close(static_cast<int64_t>(file)));
        EXPECT_EQ(c.bytes, ReadBytes(path)) << c.size << " " << c.value;
    }
    ExpectNoError();
}

TEST_F(FileBinaryTest, RealValueFormReadReachesTheCaller) {
    const double value = -1234.5678;
    // Sizes below 8 are read as integers and handed back as doubles, with the same sign rule as
    // the integer flavour: FF FF gives 65535, while FF gives -1.
    struct Case {
        std::string bytes;
        double size, former, result, read;
    } cases[] = {
        {std::string(reinterpret_cast<const char*>(&value), 8), 8, 0.0, 1.0, value},
        {Bytes({0xFF, 0xFF}), 2, 0.0, 1.0, 65535.0},
        {Bytes({0xFF}), 1, 0.0, 1.0, -1.0},
        {Bytes({0xFE, 0xFF, 0xFF, 0xFF}), 4, 0.0, 1.0, -2.0},
        {"", 4, 7.9, 0.0, 7.0},  // nothing read: the former value as the integer it was read as
        {"", 8, 2.5, 0.0, 2.5},  // nothing read: the former double, bit for bit
    };
    for (const Case& c : cases) {
        uint64_t file = static_cast<uint64_t>(OpenWith("real_read", c.bytes, u"rb"));
        std::vector<double> cells = {AsReal(file), 0.0, c.size, c.former};
        EXPECT_EQ(c.result, CallRKeeping(u"io::fread", cells)) << c.size;
        // Exact comparison is right here: the double is carried over bit for bit and the integers
        // are small enough to be exact.
        EXPECT_EQ(c.read, cells[3]) << c.size;
        EXPECT_EQ(0, Close(static_cast<int64_t>(file)));
    }
    ExpectNoError();
}

TEST_F(FileBinaryTest, RealObjectAndTextForms) {
    const std::string path = TempPath("real_forms");
    const uint64_t file = static_cast<uint64_t>(OpenFile(path, u"wb+"));
    const double array = AsReal(TenInts());
    // 3.7 is truncated to a count of 3. In the next call 0.5 becomes 0, which is outside 1 to 10
    // and therefore writes all 10 elements.
    EXPECT_EQ(3.0, CallR(u"io::fwrite", {AsReal(file), array, 3.7}));
    EXPECT_EQ(10.0, CallR(u"io::fwrite", {AsReal(file), array, 0.5}));
    // 3 + 10 elements of 4 bytes. The integer flavour reports the position, so both flavours work
    // on the same file object.
    EXPECT_EQ(13 * 4, Call(u"io::ftell", {static_cast<int64_t>(file)}));
    // Text addresses and counts take the 32-bit reading: 2.9 reads as 2.
    const int64_t text = Str(u"xyz");
    // The address is truncated to text + 1, so the write starts at 'y' and moves two units, 4
    // bytes.
    EXPECT_EQ(2.0, CallR(u"io::fwrite", {AsReal(file), 0.0, 0.0, static_cast<double>(text) + 1.9}));
    // Goes back over those 4 bytes from the end of the file. The seek is also required by C
    // streams when an update stream turns from writing to reading.
    EXPECT_EQ(0.0, CallR(u"io::fseek", {AsReal(file), -4.0, 2.0}));
    const int64_t target = Str(u"....");
    // The count 3.9 becomes 3 but only two units are left. "yz" is stored, the third '.' stays,
    // and the NUL replaces the fourth.
    EXPECT_EQ(2.0, CallR(u"io::fread", {AsReal(file), 0.0, 0.0, static_cast<double>(target) + 0.5, 3.9}));
    EXPECT_EQ(Text(u"yz."), PoolText(target));
    ExpectNoError();
}

TEST_F(FileBinaryTest, RealErrorsReportAsTheIntegerBody) {
    const std::string path = TempPath("real_errors");
    const double file = AsReal(static_cast<uint64_t>(OpenFile(path, u"wb")));
    const double scalar = AsReal(nxhost::data::NewScalar(TypeId(u"int64")));
    const double text = StrR(u"t");
    // The two functions differ where their text forms take a different number of cells. With four
    // cells, -1.0 is a bad address for io::fwrite but a missing count for io::fread; with five,
    // io::fwrite has one too many while io::fread goes on to refuse the NaN address.
    struct Case {
        std::vector<double> cells;
        int32_t fwriteCode, freadCode;
    } cases[] = {
        {{}, 1, 1},
        {{file}, 1, 1},
        {{1.0, 0.0}, 2, 2},
        {{file, -0.0}, 4, 4},  // only +0.0 is zero
        {{file, scalar, 1.0}, 7, 7},
        {{file, 0.0, 1.0, 5.0, 5.0}, 7, 7},  // more arguments than the value form takes
        {{file, 0.0, 0.0, text, 1.0, 1.0}, 7, 7},
        {{file, 0.0, 0.0, -1.0}, 5, 7},
        {{file, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0}, 7, 5},
        {{file, 0.0, 3.0, 1.0}, 6, 6},
    };
    for (const Case& c : cases) {
        for (const Text& function : {Text(u"io::fwrite"), Text(u"io::fread")}) {
            nxhost::ClearError();
            EXPECT_EQ(0.0, CallR(function, c.cells)) << nxhost::ToUtf8(function) << " " << c.cells.size();
            // The error is expected under kInteger even though the call was made through the real
            // flavour.
            ExpectError(nxio::kInteger, function, function == u"io::fwrite" ? c.fwriteCode : c.freadCode);
        }
    }
    EXPECT_EQ("", ReadBytes(path));
}

}  // namespace
}  // namespace nxtest
