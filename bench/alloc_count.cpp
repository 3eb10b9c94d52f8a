// Heap allocations counted in the benchmark program: malloc and its relatives
// are replaced with counting wrappers over the C library's own allocator (as
// in tests/alloc_test.cpp); the module, loaded by path, resolves malloc to
// them, and operator new reaches them through malloc. Built only where that
// replacement works (Linux, not the sanitizer build); the "allocations" case
// reads the counter around single calls.
#include <cstddef>
#include <cstdint>

#include "alloc_count.h"

namespace nxbench {
namespace {
uint64_t allocations = 0;
}
uint64_t AllocationCount() { return allocations; }
}  // namespace nxbench

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) noexcept {
    ++nxbench::allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    ++nxbench::allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept {
    ++nxbench::allocations;
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) noexcept {
    ++nxbench::allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr) return 12;  // ENOMEM
    *out = pointer;
    return 0;
}
void* valloc(size_t size) noexcept { return memalign(4096, size); }
void free(void* pointer) noexcept { __libc_free(pointer); }
}  // extern "C"
