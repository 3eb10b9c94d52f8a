// Registration of the benchmark cases. A case is a pair of benchmarks named
// "<case>/nxio" (the script function through the host) and "<case>/libc" (the
// C library doing the same work); a case without a counterpart in the C
// library has only its "/nxio" half. The label of the "/nxio" half says what
// the case does; bench/run shows it in the table. A case may have two more
// halves: "<case>/floor", the host operations the call must make without the
// module's work (floor.h), and "<case>/fair", a C program doing the work the
// data model forces on NxIO as well (bench/run shows it as a row of its own,
// labelled by the "/fair" half).
#pragma once

#include "harness.h"

#include <functional>
#include <string>

namespace nxbench {

using Body = std::function<void(benchmark::State&)>;
using Options = std::function<void(benchmark::internal::Benchmark*)>;

// Registers both halves of a case with the same options (units, iterations).
// `libc` may be empty for a case that has no counterpart.
void RegisterCase(const std::string& name, const std::string& label, Body nxio, Body libc,
                  const Options& options = {});

// Registers a further half ("floor" or "fair") of a case. A "fair" half's
// label (set with SetLabel) names its baseline.
void RegisterSide(const std::string& name, const std::string& side, Body body, const Options& options = {});

void RegisterOutputCases();
void RegisterInputCases();
void RegisterFileCases();
void RegisterLoadCases();
void RegisterAllocationCases();  // where the program counts allocations

}  // namespace nxbench
