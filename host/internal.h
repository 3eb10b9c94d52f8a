// The mark for what the host library's own files share with each other and
// no program needs: the engine's state and the key table. On ELF such names
// stay out of the dynamic symbol table, so that the host operations reach
// them directly rather than through the GOT and PLT. A DLL reaches its own
// code and data directly in any case and PE has no such visibility, so there
// the mark is empty (the host DLL exports these names with the rest of its
// C++ side; no program uses them).
#pragma once

#if defined(_WIN32)
#define NXHOST_INTERNAL
#else
#define NXHOST_INTERNAL __attribute__((visibility("hidden")))
#endif

// The operations every script call runs begin a cache line each, so that
// what they cost does not depend on how much code comes before them in the
// library: a few bytes more in an earlier function moved them and made one
// host call 17 -> 21 ns in bench/run.
#define NXHOST_HOT __attribute__((aligned(64)))

#include <cstddef>

namespace nxhost {

// Memory of `bytes` bytes, readable and writable, that ends where a page
// begins that allows no access at all (mprotect, VirtualProtect); null when
// none could be had. UnmapGuarded gives it back, with the same size.
NXHOST_INTERNAL void* MapBeforeGuardPage(size_t bytes);
NXHOST_INTERNAL void UnmapGuarded(void* memory, size_t bytes);

}  // namespace nxhost
