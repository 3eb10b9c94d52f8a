// Guarded pool memory: two slots, each a run of readable pages followed by
// one that is not (mprotect PROT_NONE). A buffer lies at the end of a free
// slot, so that its last byte is the last readable one; the pool grows by
// making the next buffer while the old one is still there, so two slots are
// enough. The room in front of the buffer is poisoned for AddressSanitizer,
// which catches a read before the first element as it does on the heap.
#include "guarded_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "nxhost.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define NXFUZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define NXFUZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef NXFUZZ_POISON
#define NXFUZZ_POISON(address, size) ((void)(address), (void)(size))
#define NXFUZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace nxfuzz {
namespace {

// Larger than any pool an input can lay out (script.cpp keeps it below 64K
// characters plus the names of its files).
constexpr size_t kSlotBytes = size_t{1} << 20;

struct Slot {
    unsigned char* base = nullptr;  // kSlotBytes readable, then the guard page
    bool busy = false;
};
Slot slots[2];

[[noreturn]] void Refuse(const char* what) {
    std::fprintf(stderr, "nxfuzz: guarded pool: %s\n", what);
    std::abort();
}

void* Allocate(size_t bytes) {
    if (bytes > kSlotBytes) Refuse("a pool larger than its slot");
    for (Slot& slot : slots) {
        if (slot.busy) continue;
        slot.busy = true;
        unsigned char* block = slot.base + kSlotBytes - bytes;
        NXFUZZ_POISON(slot.base, kSlotBytes - bytes);
        NXFUZZ_UNPOISON(block, bytes);
        return block;
    }
    Refuse("more than two pool buffers at once");
}

void Release(void* block, size_t bytes) {
    auto* start = static_cast<unsigned char*>(block);
    for (Slot& slot : slots) {
        if (slot.busy && start == slot.base + kSlotBytes - bytes) {
            NXFUZZ_UNPOISON(slot.base, kSlotBytes);
            slot.busy = false;
            return;
        }
    }
    Refuse("a buffer that no slot holds");
}

}  // namespace

void UseGuardedPool() {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (Slot& slot : slots) {
        void* memory = ::mmap(nullptr, kSlotBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) Refuse("no memory");
        slot.base = static_cast<unsigned char*>(memory);
        if (::mprotect(slot.base + kSlotBytes, page, PROT_NONE) != 0) Refuse("mprotect failed");
    }
    nxhost::CallPool().Clear();
    nxhost::SetPoolMemory({&Allocate, &Release});
}

}  // namespace nxfuzz
