// The host floor of a case: the host operations that one call of the
// function must make, timed without the module's work. A stand-in function,
// registered with the host under "bench::floor" and called exactly as the
// script functions are (resolved once, CallInteger with the same cells), makes
// the host operations of a plan: the output-function lookup, the key swaps of
// io::sprintf, the string pool, the object checks, the pieces handed to the
// output function. It finds the host's operations as the module does (by
// name in the host's library, the data-object library through its keys).
#pragma once

#include <cstdint>
#include <vector>

#include "session.h"

namespace nxbench {

struct FloorPlan {
    bool messageLookup = false;  // SearchKey "NxMessage", as the message engine does
    bool messageSwap = false;    // io::sprintf: SearchKey and InsertKey before the engine, InsertKey after
    bool pool = true;            // GetForStr
    std::vector<int> objectCells;  // IsNxData on the handles in these cells, in order
    std::vector<Text> pieces;      // handed to the output function found under "NxMessage"
    int64_t result = 0;            // what the stand-in returns
};

// Registers the stand-in with the host (after the module is initialised).
bool RegisterFloorFunction();

// Makes `plan` the one the stand-in follows and returns a call of it with
// `cells`. The plan must outlive the calls.
ScriptCall FloorCall(const FloorPlan& plan, std::vector<int64_t> cells);

// A benchmark body for a single-call case: the stand-in called once per
// iteration; it checks the stand-in's result.
void RunFloor(benchmark::State& state, const FloorPlan& plan, std::vector<int64_t> cells);

}  // namespace nxbench
