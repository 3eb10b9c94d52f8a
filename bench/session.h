// What every benchmark shares: the reference host with the module loaded by
// path, script calls made exactly as the engine makes them (string pool laid
// out once, cells built once, CallInteger per call), io::file objects, scratch
// files, and the sizes of the long cases (smaller in a quick run).
#pragma once

#include "harness.h"

#include <cstdint>
#include <string>
#include <vector>

#include "nxhost.h"

namespace nxbench {

using nxhost::Text;

// A quick run (the CI check that the benchmarks run) shrinks the long cases.
bool Quick();
void SetQuick(bool quick);
// `full` in a normal run, `quick` in a quick one.
int64_t Size(int64_t full, int64_t quick);

// The directory for scratch files (TMPDIR or /tmp) and a path in it that is
// unique to this process.
std::string ScratchPath(const std::string& name);

// One script call in the integer flavour: the function's name and its cells,
// both built once. The function is resolved by name once (again only when the
// number of cells changes), as an engine does when it compiles an expression;
// each call then goes through the host with its call handle and pool, on the
// caller's cells (the program switches the host's cell copy off).
struct ScriptCall {
    Text name;
    std::vector<int64_t> cells;
    nxhost::Function function{};

    int64_t operator()() {
        if (function.cellCount() != cells.size()) function = nxhost::Function(NX_KIND_INTEGER_FUNCTION, name, cells.size());
        return function.CallInteger(cells);
    }
};

// A fresh string pool for the next benchmark; returns the address of `text`.
void ClearPool();
int64_t PoolString(const Text& text);

// io::file objects, through the script functions io::fopen and io::fclose.
int32_t FileTypeId();
uint64_t NewFile();
bool ScriptOpen(uint64_t file, const std::string& path, const Text& mode);
void ScriptClose(uint64_t file);

// The text of a string object as a wide array (for emptying between calls).
NxChar* StringData(uint64_t handle);
int32_t StringCapacity(uint64_t handle);

// Ends a benchmark that cannot measure: the call returned `got` where `want`
// was expected, which means the function failed or is not there yet.
bool Expect(benchmark::State& state, const char* what, int64_t got, int64_t want);

}  // namespace nxbench
