// The fuzzers' string pool ends at a guard page: the reference host's pool
// buffers are placed so that their last element is the last one before a
// page that cannot be read, and a read past max faults, also in code that
// the sanitizers do not watch (the module's block scans).
#pragma once

namespace nxfuzz {

// Gives the host's pool this memory (call it while the pool is empty).
void UseGuardedPool();

}  // namespace nxfuzz
