// The "allocations" case: heap allocations per call of io::printf,
// io::fprintf and io::sprintf without growth (and io::sscanf, for the
// record), counted around single calls; bench/run reads the counters. The
// time of the case means nothing.
#include <cstdio>
#include <string>

#include "alloc_count.h"
#include "cases.h"
#include "session.h"

namespace nxbench {

namespace {

using benchmark::State;

// Allocations made by one call.
uint64_t Counted(ScriptCall& call, int64_t* result) {
    uint64_t before = AllocationCount();
    *result = call();
    return AllocationCount() - before;
}

void AllocationsNxio(State& state) {
    ClearPool();
    const std::string path = ScratchPath("allocations.txt");
    uint64_t name = nxhost::data::NewString(u"name");
    uint64_t target = nxhost::data::NewString(u"", 64);
    uint64_t source = nxhost::data::NewString(u"12 345 6.5");
    uint64_t file = NewFile();
    if (!ScriptOpen(file, path, u"w")) {
        state.SkipWithError("io::fopen failed");
        return;
    }
    const int64_t real = static_cast<int64_t>(nxhost::RealToBits(3.14159));
    ScriptCall printfIntegers{u"io::printf", {PoolString(u"x=%d y=%d\n"), 12345, 678}};
    ScriptCall printfStringReal{u"io::printf", {PoolString(u"%s=%08.3f\n"), static_cast<int64_t>(name), real}};
    ScriptCall fprintf{u"io::fprintf", {static_cast<int64_t>(file), PoolString(u"%d,%d %s %.3f\n"), 1, 2,
                                        static_cast<int64_t>(name), real}};
    ScriptCall sprintf{u"io::sprintf", {static_cast<int64_t>(target), PoolString(u"x=%d %.1f\n"), 5, real}};
    ScriptCall sscanf{u"io::sscanf", {static_cast<int64_t>(source), PoolString(u"%d %d %lf"), 0, 0, 0}};
    int64_t result = 0;
    // A first call of each, not counted: it resolves the function (the
    // handle's own allocation), and the first write makes the C library
    // allocate the stream's buffer, once per stream.
    for (ScriptCall* call : {&printfIntegers, &printfStringReal, &fprintf, &sprintf, &sscanf}) (*call)();
    uint64_t printfCount = 0, fprintfCount = 0, sprintfCount = 0, sscanfCount = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        printfCount += Counted(printfIntegers, &result);
        if (!Expect(state, "io::printf", result, 14)) break;
        printfCount += Counted(printfStringReal, &result);
        if (!Expect(state, "io::printf", result, 14)) break;
        fprintfCount += Counted(fprintf, &result);
        if (!Expect(state, "io::fprintf", result, 15)) break;
        StringData(target)[0] = 0;
        sprintfCount += Counted(sprintf, &result);
        if (!Expect(state, "io::sprintf", result, 8)) break;
        sscanfCount += Counted(sscanf, &result);
        if (!Expect(state, "io::sscanf", result, 5)) break;
        ++calls;
    }
    ScriptClose(file);
    std::remove(path.c_str());
    auto perCall = [calls](uint64_t count, int callsPerIteration) {
        return calls == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(calls * callsPerIteration);
    };
    state.counters["printf"] = perCall(printfCount, 2);
    state.counters["fprintf"] = perCall(fprintfCount, 1);
    state.counters["sprintf"] = perCall(sprintfCount, 1);
    state.counters["sscanf"] = perCall(sscanfCount, 1);
    nxhost::data::Destroy(file);
    nxhost::data::Destroy(source);
    nxhost::data::Destroy(target);
    nxhost::data::Destroy(name);
}

}  // namespace

void RegisterAllocationCases() {
    RegisterCase("allocations",
                 "heap allocations per call of io::printf, io::fprintf, io::sprintf without growth, io::sscanf",
                 AllocationsNxio, {}, [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kNanosecond); });
}

}  // namespace nxbench
