// The heap allocation counter of the benchmark program (alloc_count.cpp),
// there when NXIO_BENCH_COUNT_ALLOCATIONS is defined.
#pragma once

#include <cstdint>

namespace nxbench {

// Allocations (malloc, calloc, realloc, memalign and the like) since start.
uint64_t AllocationCount();

}  // namespace nxbench
