// Long runs: many file cycles and many loads and unloads of the module leave
// the process's open descriptors and its heap exactly as they were. The
// counts come from NXIO_SOAK_FILE_CYCLES (default 20000, which keeps CI
// short; the full soak is NXIO_SOAK_FILE_CYCLES=100000) and
// NXIO_SOAK_LOAD_CYCLES (default 100).
#include <malloc.h>

#include <cstdlib>

#include "module_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXIO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NXIO_ADDRESS_SANITIZER 1
#endif
#ifdef NXIO_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace nxtest {
namespace {

size_t HeapInUse() {
#ifdef NXIO_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The module and this program share the run time's heap: sum its blocks in use.
    _HEAPINFO entry{};
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    return used;
#else
    return mallinfo2().uordblks;
#endif
}

int Cycles(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

class SoakTest : public ModuleTest {};

// Create an io::file, open it, write a value, read it back, close it and
// destroy it; every other cycle destroys the object while its stream is still
// open, which must close the stream.
TEST_F(SoakTest, FileCyclesLeaveDescriptorsAndHeapAsTheyWere) {
    const int64_t name = Str(nxhost::FromUtf8(TempPath("soak")));
    const int64_t mode = Str(u"wb+");
    auto cycle = [&](int64_t i) {
        const auto file = static_cast<int64_t>(NewFile());
        ASSERT_NE(0, file);
        ASSERT_EQ(file, Call(u"io::fopen", {file, name, mode}));
        ASSERT_EQ(1, Call(u"io::fwrite", {file, 0, 8, i * 0x0101010101LL}));
        ASSERT_EQ(8, Call(u"io::ftell", {file}));
        ASSERT_EQ(0, Call(u"io::rewind", {file}));
        std::vector<int64_t> read{file, 0, 8, 0};
        ASSERT_EQ(1, CallKeeping(u"io::fread", read));
        ASSERT_EQ(i * 0x0101010101LL, read[3]);
        if (i % 2 == 0) {
            ASSERT_EQ(0, Call(u"io::fclose", {file}));
        }
        nxhost::data::Destroy(static_cast<uint64_t>(file));
    };
    for (int64_t i = 0; i < 100; ++i) cycle(i);  // stdio and the host settle their own buffers
    const int descriptors = OpenDescriptorCount();
    const size_t heap = HeapInUse();
    const int cycles = Cycles("NXIO_SOAK_FILE_CYCLES", 20000);
    for (int64_t i = 0; i < cycles && !HasFatalFailure(); ++i) cycle(i);
    EXPECT_EQ(descriptors, OpenDescriptorCount());
    EXPECT_EQ(heap, HeapInUse());
    EXPECT_EQ(0, nxhost::data::LiveArrayCount());
    ExpectNoError();
}

// Load, initialise, use, shut down and unload the module; nothing of it may
// stay behind in the host or in the process.
TEST(SoakLoadTest, LoadsAndUnloadsLeaveDescriptorsAndHeapAsTheyWere) {
    auto cycle = [] {
        nxhost::Reset();
        nxhost::SetOutputMode(nxhost::OutputMode::kCount);
        std::string error;
        ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
        ASSERT_EQ(1, nxhost::Initialise());
        const nxhost::Registered* constant = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file");
        ASSERT_NE(nullptr, constant);
        const auto file = static_cast<int64_t>(nxhost::data::NewObject(static_cast<int32_t>(constant->value)));
        std::vector<int64_t> open{file, nxhost::CallPool().Add(u"/dev/null"), nxhost::CallPool().Add(u"r")};
        ASSERT_EQ(file, nxhost::CallInteger(u"io::fopen", open));  // left open: unloading closes it
        nxhost::Shutdown();
        EXPECT_EQ(0, nxhost::data::RegisteredTypeCount());
        EXPECT_TRUE(nxhost::RegistryContents().empty());
        nxhost::Reset();
    };
    // The dynamic loader grows its own tables over the first few loads.
    for (int i = 0; i < 10; ++i) cycle();
    const int descriptors = OpenDescriptorCount();
    const size_t heap = HeapInUse();
    const int cycles = Cycles("NXIO_SOAK_LOAD_CYCLES", 100);
    for (int i = 0; i < cycles && !::testing::Test::HasFatalFailure(); ++i) cycle();
    EXPECT_EQ(descriptors, OpenDescriptorCount());
    EXPECT_EQ(heap, HeapInUse());
    EXPECT_FALSE(nxhost::IsLoaded());
}

}  // namespace
}  // namespace nxtest
