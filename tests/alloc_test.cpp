// Heap allocations of the formatting and scanning functions, counted exactly.
// This program replaces malloc and its relatives with counting wrappers over
// the C library's own allocator; the module, loaded by path, resolves malloc
// to them as it does to any definition in the executable, and operator new
// reaches them through malloc. Counting is on only around one call, and the
// call goes to the registered entry directly, so that the host's own
// bookkeeping (its copy of the cells) is not counted; the output function
// under "NxMessage" is one of this test that only counts characters.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXIO_ALLOC_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NXIO_ALLOC_SANITIZED 1
#endif

namespace {

struct AllocationLog {
    bool counting = false;
    std::vector<void*>* allocated = nullptr;  // in order
    std::vector<size_t>* sizes = nullptr;
    std::vector<void*>* freed = nullptr;
};
AllocationLog allocationLog;

}  // namespace

#if !defined(NXIO_ALLOC_SANITIZED)

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Recording must not allocate itself: the vectors have room reserved before
// counting starts, and recording stops when the room is used up.
void* Allocated(void* pointer, size_t size) {
    if (allocationLog.counting && pointer != nullptr && allocationLog.allocated->size() < allocationLog.allocated->capacity()) {
        allocationLog.allocated->push_back(pointer);
        allocationLog.sizes->push_back(size);
    }
    return pointer;
}

void Freed(void* pointer) {
    if (allocationLog.counting && pointer != nullptr && allocationLog.freed->size() < allocationLog.freed->capacity()) allocationLog.freed->push_back(pointer);
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept { return Allocated(__libc_malloc(size), size); }
void* calloc(size_t count, size_t size) noexcept { return Allocated(__libc_calloc(count, size), count * size); }
void* realloc(void* pointer, size_t size) noexcept {
    Freed(pointer);
    return Allocated(__libc_realloc(pointer, size), size);
}
void* memalign(size_t alignment, size_t size) noexcept { return Allocated(__libc_memalign(alignment, size), size); }
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr) return 12;  // ENOMEM
    *out = pointer;
    return 0;
}
void* valloc(size_t size) noexcept { return memalign(4096, size); }
void free(void* pointer) noexcept {
    Freed(pointer);
    __libc_free(pointer);
}

}  // extern "C"

#endif  // !NXIO_ALLOC_SANITIZED

namespace nxtest {
namespace {

int64_t countedCharacters = 0;

int32_t NX_CDECL CountingOutput(const NxChar* text) {
    for (const NxChar* p = text; *p != 0; ++p) ++countedCharacters;
    return 0;
}

class AllocTest : public ModuleTest {
protected:
    void SetUp() override {
#if defined(NXIO_ALLOC_SANITIZED)
        GTEST_SKIP() << "the sanitizer build has its own allocator; allocation counts need the plain build";
#endif
        ModuleTest::SetUp();
        nxhost::SetKeyValue("NxMessage", NX_KEY_MESSAGE, reinterpret_cast<void*>(&CountingOutput));
        allocated_.reserve(64);
        sizes_.reserve(64);
        freed_.reserve(64);
    }

    // Calls the integer entry of `name` with `cells`, counting the heap
    // allocations and frees made during the call.
    int64_t Counted(const Text& name, std::vector<int64_t>& cells) {
        const nxhost::Registered* entry = nxhost::Find(NX_KIND_INTEGER_FUNCTION, name);
        if (entry == nullptr) {
            ADD_FAILURE() << nxhost::ToUtf8(name) << " is not registered";
            return 0;
        }
        auto function = reinterpret_cast<NxIntegerFunction>(entry->entry);
        allocated_.clear();
        sizes_.clear();
        freed_.clear();
        allocationLog = AllocationLog{true, &allocated_, &sizes_, &freed_};
        int64_t result = function(static_cast<int32_t>(cells.size()) - 1, cells.data(), nxhost::CallHandle());
        allocationLog.counting = false;
        return result;
    }

    std::vector<void*> allocated_;
    std::vector<size_t> sizes_;
    std::vector<void*> freed_;
};

// The counter sees what a loaded module allocates: a test of the test.
TEST_F(AllocTest, CounterSeesAllocationsOfTheLoadedModule) {
    std::string path = TempPath("counter");
    uint64_t file = NewFile();
    std::vector<int64_t> open{static_cast<int64_t>(file), Str(nxhost::FromUtf8(path)), Str(u"w")};
    ASSERT_EQ(static_cast<int64_t>(file), Counted(u"io::fopen", open));
    EXPECT_GE(allocated_.size(), 1u) << "opening a stream allocates its FILE";
    std::vector<int64_t> close{static_cast<int64_t>(file)};
    EXPECT_EQ(0, Counted(u"io::fclose", close));
    EXPECT_GE(freed_.size(), 1u) << "closing it frees it";
}

TEST_F(AllocTest, PrintfAllocatesNothing) {
    uint64_t word = nxhost::data::NewString(u"name");
    const int64_t real = static_cast<int64_t>(nxhost::RealToBits(3.14159));
    struct Case {
        const char16_t* format;
        std::vector<int64_t> values;
        int64_t expected;
    } cases[] = {
        {u"x=%d y=%d\n", {12345, 678}, 14},
        {u"%s=%08.3f\n", {static_cast<int64_t>(word), real}, 14},
        {u"%10s|%.2e|%C|%%|%I64x|%n", {static_cast<int64_t>(word), real, 'A', 255, 0}, 27},
        {u"only the format", {}, 15},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> cells{Str(c.format)};
        cells.insert(cells.end(), c.values.begin(), c.values.end());
        countedCharacters = 0;
        EXPECT_EQ(c.expected, Counted(u"io::printf", cells)) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(c.expected, countedCharacters) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(0u, allocated_.size()) << nxhost::ToUtf8(c.format);
        EXPECT_EQ(0u, freed_.size()) << nxhost::ToUtf8(c.format);
    }
}

TEST_F(AllocTest, SprintfWithoutGrowthAllocatesNothing) {
    uint64_t target = nxhost::data::NewString(u"ab", 64);
    std::vector<int64_t> cells{static_cast<int64_t>(target), Str(u"x=%d %.1f\n"), 5,
                               static_cast<int64_t>(nxhost::RealToBits(2.5))};
    EXPECT_EQ(8, Counted(u"io::sprintf", cells));
    EXPECT_EQ(u"abx=5 2.5\n", nxhost::data::StringText(target));
    EXPECT_EQ(64, nxhost::data::Array(target)->header[1]) << "the target must not have grown";
    EXPECT_EQ(0u, allocated_.size());
    EXPECT_EQ(0u, freed_.size());
    EXPECT_EQ(reinterpret_cast<void*>(&CountingOutput), nxhost::MessageKeyValue()) << "output function put back";
}

TEST_F(AllocTest, FprintfAllocatesNothing) {
    for (const char16_t* mode : {u"w", u"wb"}) {
        std::string path = TempPath("fprintf");
        uint64_t file = NewFile();
        std::vector<int64_t> open{static_cast<int64_t>(file), Str(nxhost::FromUtf8(path)), Str(mode)};
        ASSERT_EQ(static_cast<int64_t>(file), Call(u"io::fopen", open));
        // The first write makes the C library allocate the stream's buffer;
        // that is the stream's, once per stream, and not counted.
        std::vector<int64_t> first{static_cast<int64_t>(file), Str(u"start\n")};
        ASSERT_EQ(6, Call(u"io::fprintf", first));
        std::vector<int64_t> cells{static_cast<int64_t>(file), Str(u"%d,%d %s %.3f %5C %S\n"), 12, 34,
                                   static_cast<int64_t>(nxhost::data::NewString(u"word")),
                                   static_cast<int64_t>(nxhost::RealToBits(0.5)), 'z', Str(u"pool")};
        EXPECT_EQ(28, Counted(u"io::fprintf", cells)) << nxhost::ToUtf8(mode);
        EXPECT_EQ(0u, allocated_.size()) << nxhost::ToUtf8(mode);
        EXPECT_EQ(0u, freed_.size()) << nxhost::ToUtf8(mode);
        EXPECT_EQ(0, Call(u"io::fclose", {static_cast<int64_t>(file)}));
    }
}

// The format is walked where it lies in the pool, so a call allocates
// nothing, with two exceptions, each freed again on every path that made it:
// from the first conversion that stores into the pool ("S", "<...>") on, the
// format is walked in a copy (L + 1 wide characters, L the length after any
// "%&"), since such a store may land on the format itself; and a piece that holds
// "%%" or "%*" is scanned in a text of its own (with the "%n" after it), on
// the stack up to 128 characters and on the heap beyond.
TEST_F(AllocTest, SscanfAllocatesOnlyWhereTheFormatCannotBeReadInPlace) {
    uint64_t source = nxhost::data::NewString(u"12 345 6.5 word");
    uint64_t word = nxhost::data::NewString(u"", 32);
    const int64_t pooled = Str(std::u16string(40, u'#'));  // room for "%S"
    const std::u16string longSkip = u"%*d" + std::u16string(200, u' ') + u"%d";  // a 205-character piece
    struct Case {
        std::u16string format;
        std::vector<int64_t> targets;
        int64_t expected;
        size_t allocatedLength;  // characters of the one block allocated; 0: none
    } cases[] = {
        {u"%d %d %lf", {0, 0, 0}, 5, 0},
        {u"%d %d %lf %s", {0, 0, 0, static_cast<int64_t>(word)}, 6, 0},
        {u"%*d %d%%", {0}, 3, 0},       // pieces with "%*" and "%%", short: on the stack
        {u"%&%d", {3, 0}, 4, 0},        // read 345 at offset 3
        {u"%&%d", {-1, 0}, 2, 0},       // offset outside the source: nothing read
        {u"%d x%d", {0, 0}, 3, 0},      // "x" does not match: the index of the cell not stored
        {u"%d", {0, 0}, -1, 0},         // a cell left over: error 10
        {u"%d %S", {0, pooled, 40}, 5, 6},          // the format copied
        {u"%&%*d %S", {3, pooled, 40}, 5, 7},       // copied after the "%&"
        {u"%S", {0}, -1, 0},            // no maximum cell: error 3 before any copy
        {u"%S", {pooled, 99999}, -1, 0},  // a maximum beyond the pool: error 7, no copy
        {longSkip, {0}, 3, longSkip.size() + 3},     // the piece with "%n" after it
    };
    // An error that is already pending keeps the host's SetRunErr (which
    // copies the name) out of the count; the module's path is the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.format));
        std::vector<int64_t> cells{static_cast<int64_t>(source), Str(c.format)};
        cells.insert(cells.end(), c.targets.begin(), c.targets.end());
        nxhost::ClearError();
        if (c.expected == -1) nxhost::PresetPendingError();
        EXPECT_EQ(c.expected, Counted(u"io::sscanf", cells));
        EXPECT_EQ(0, nxhost::SetRunErrCount());
        if (c.allocatedLength == 0) {
            EXPECT_EQ(0u, allocated_.size());
            EXPECT_EQ(0u, freed_.size());
            continue;
        }
        ASSERT_EQ(1u, allocated_.size());
        EXPECT_EQ(c.allocatedLength * sizeof(NxChar), sizes_[0]);
        ASSERT_EQ(1u, freed_.size());
        EXPECT_EQ(allocated_[0], freed_[0]) << "the block freed is the one allocated";
    }
}

}  // namespace
}  // namespace nxtest
