// Formatted output: io::printf, io::sprintf and io::fprintf against snprintf
// and fprintf.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "session.h"

namespace nxbench {

namespace {

using benchmark::State;

constexpr int kValueX = 12345;
constexpr int kValueY = 678;
constexpr double kReal = 3.14159;

// ---- io::printf to an output function that only counts -----------------------

void PrintfIntegersNxio(State& state) {
    ClearPool();
    ScriptCall printf{u"io::printf", {PoolString(u"x=%d y=%d\n"), kValueX, kValueY}};
    for (auto _ : state) {
        if (!Expect(state, "io::printf", printf(), 14)) break;  // "x=12345 y=678\n"
    }
}

void PrintfIntegersLibc(State& state) {
    char buffer[100];
    int x = kValueX, y = kValueY;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "x=%d y=%d\n", x, y));
        benchmark::DoNotOptimize(buffer);
    }
}

void PrintfStringRealNxio(State& state) {
    ClearPool();
    uint64_t name = nxhost::data::NewString(u"name");
    ScriptCall printf{u"io::printf",
                      {PoolString(u"%s=%08.3f\n"), static_cast<int64_t>(name),
                       static_cast<int64_t>(nxhost::RealToBits(kReal))}};  // a real travels as its bits
    for (auto _ : state) {
        if (!Expect(state, "io::printf", printf(), 14)) break;  // "name=0003.142\n"
    }
    nxhost::data::Destroy(name);
}

void PrintfStringRealLibc(State& state) {
    char buffer[100];
    const char* name = "name";
    double value = kReal;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%s=%08.3f\n", name, value));
        benchmark::DoNotOptimize(buffer);
    }
}

// ---- io::sprintf into a target that is emptied between calls ------------------

void SprintfEmptiedNxio(State& state) {
    ClearPool();
    uint64_t target = nxhost::data::NewString(u"", 64);
    NxChar* text = StringData(target);
    ScriptCall sprintf{u"io::sprintf", {static_cast<int64_t>(target), PoolString(u"x=%d\n"), kValueX}};
    for (auto _ : state) {
        text[0] = 0;
        if (!Expect(state, "io::sprintf", sprintf(), 8)) break;  // "x=12345\n"
    }
    nxhost::data::Destroy(target);
}

void SprintfEmptiedLibc(State& state) {
    std::string target;
    target.reserve(64);
    char piece[100];
    int x = kValueX;
    for (auto _ : state) {
        target.clear();
        benchmark::DoNotOptimize(x);
        int length = std::snprintf(piece, sizeof piece, "x=%d\n", x);
        target.append(piece, static_cast<size_t>(length));
        benchmark::DoNotOptimize(target.data());
    }
}

// ---- io::sprintf appending to one growing target ------------------------------

// One iteration makes `appends` calls "x=%d\n" with 0, 1, 2, ... into a target
// that starts empty, growth included.
void SprintfGrowthNxio(State& state) {
    ClearPool();
    const int64_t appends = state.range(0);
    const int64_t format = PoolString(u"x=%d\n");
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        uint64_t target = nxhost::data::NewString(u"");
        ScriptCall sprintf{u"io::sprintf", {static_cast<int64_t>(target), format, 0}};
        state.ResumeTiming();
        produced = 0;
        for (int64_t i = 0; i < appends; ++i) {
            sprintf.cells[2] = i;
            produced += sprintf();
        }
        state.PauseTiming();
        int64_t length = static_cast<int64_t>(nxhost::data::StringText(target).size());
        nxhost::data::Destroy(target);
        state.ResumeTiming();
        if (!Expect(state, "io::sprintf (length of the target)", length, produced)) break;
    }
    state.counters["final_length"] = static_cast<double>(produced);
}

void SprintfGrowthLibc(State& state) {
    const int64_t appends = state.range(0);
    char piece[100];
    for (auto _ : state) {
        std::string target;
        for (int64_t i = 0; i < appends; ++i) {
            int length = std::snprintf(piece, sizeof piece, "x=%d\n", static_cast<int>(i));
            target.append(piece, static_cast<size_t>(length));
        }
        benchmark::DoNotOptimize(target.data());
    }
}

// One append "x=%d\n" to a target that already holds `range(0)` characters
// (with room to spare, so nothing grows): the cost of one append at that length.
void SprintfAtLengthNxio(State& state) {
    ClearPool();
    const int32_t length = static_cast<int32_t>(state.range(0));
    uint64_t target = nxhost::data::NewString(Text(static_cast<size_t>(length), u'a'), length + 64);
    NxChar* text = StringData(target);
    ScriptCall sprintf{u"io::sprintf", {static_cast<int64_t>(target), PoolString(u"x=%d\n"), kValueX}};
    for (auto _ : state) {
        text[length] = 0;
        if (!Expect(state, "io::sprintf", sprintf(), 8)) break;
    }
    nxhost::data::Destroy(target);
}

void SprintfAtLengthLibc(State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    std::string target(length, 'a');
    target.reserve(length + 64);
    char piece[100];
    int x = kValueX;
    for (auto _ : state) {
        target.resize(length);
        benchmark::DoNotOptimize(x);
        int written = std::snprintf(piece, sizeof piece, "x=%d\n", x);
        target.append(piece, static_cast<size_t>(written));
        benchmark::DoNotOptimize(target.data());
    }
}

// ---- io::fprintf of many lines to a file ----------------------------------------

int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// The bytes that `lines` lines "%d,%d\n" with (i, lines - i) make.
int64_t LineBytes(int64_t lines) {
    int64_t total = 0;
    char piece[64];
    for (int64_t i = 0; i < lines; ++i) {
        total += std::snprintf(piece, sizeof piece, "%d,%d\n", static_cast<int>(i), static_cast<int>(lines - i));
    }
    return total;
}

// One iteration opens the file, writes the lines and closes it.
void FprintfLinesNxio(State& state) {
    ClearPool();
    const int64_t lines = Size(1000000, 10000);
    const std::string path = ScratchPath("fprintf.txt");
    const int64_t format = PoolString(u"%d,%d\n");
    uint64_t file = NewFile();
    for (auto _ : state) {
        if (!ScriptOpen(file, path, u"w")) {
            state.SkipWithError("io::fopen failed");
            break;
        }
        ScriptCall fprintf{u"io::fprintf", {static_cast<int64_t>(file), format, 0, 0}};
        bool failed = false;
        for (int64_t i = 0; i < lines && !failed; ++i) {
            fprintf.cells[2] = i;
            fprintf.cells[3] = lines - i;
            failed = fprintf() <= 0;
        }
        ScriptClose(file);
        if (failed) {
            state.SkipWithError("io::fprintf failed (or is not built yet)");
            break;
        }
    }
    if (!state.error_occurred()) Expect(state, "io::fprintf (size of the file)", FileSize(path), LineBytes(lines));
    nxhost::data::Destroy(file);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * lines);
}

void FprintfLinesLibc(State& state) {
    const int64_t lines = Size(1000000, 10000);
    const std::string path = ScratchPath("fprintf_libc.txt");
    for (auto _ : state) {
        FILE* stream = std::fopen(path.c_str(), "w");
        if (stream == nullptr) {
            state.SkipWithError("fopen failed");
            break;
        }
        for (int64_t i = 0; i < lines; ++i) std::fprintf(stream, "%d,%d\n", static_cast<int>(i), static_cast<int>(lines - i));
        std::fclose(stream);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * lines);
}

}  // namespace

void RegisterOutputCases() {
    auto nanoseconds = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kNanosecond); };
    RegisterCase("printf_ints", "io::printf \"x=%d y=%d\\n\" (output function only counts) vs snprintf",
                 PrintfIntegersNxio, PrintfIntegersLibc, nanoseconds);
    RegisterCase("printf_str_real", "io::printf \"%s=%08.3f\\n\" (output function only counts) vs snprintf",
                 PrintfStringRealNxio, PrintfStringRealLibc, nanoseconds);
    RegisterCase("sprintf_emptied", "io::sprintf \"x=%d\\n\", target emptied each call vs snprintf + append",
                 SprintfEmptiedNxio, SprintfEmptiedLibc, nanoseconds);
    const int64_t appends = Size(100000, 2000);
    RegisterCase("sprintf_growth",
                 "io::sprintf \"x=%d\\n\" " + std::to_string(appends) + " appends to one target, growth included",
                 SprintfGrowthNxio, SprintfGrowthLibc, [appends](benchmark::internal::Benchmark* b) {
                     b->Arg(appends)->Unit(benchmark::kMillisecond)->Iterations(Quick() ? 1 : 3);
                 });
    for (int64_t length : {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000}) {
        if (Quick() && length > 10000) break;
        RegisterCase("sprintf_at_length:" + std::to_string(length),
                     "io::sprintf one append \"x=%d\\n\" to a target of " + std::to_string(length) + " characters",
                     SprintfAtLengthNxio, SprintfAtLengthLibc,
                     [length](benchmark::internal::Benchmark* b) { b->Arg(length)->Unit(benchmark::kNanosecond); });
    }
    RegisterCase("fprintf_lines",
                 "io::fprintf " + std::to_string(Size(1000000, 10000)) + " lines \"%d,%d\\n\" to a file vs fprintf",
                 FprintfLinesNxio, FprintfLinesLibc,
                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
}

}  // namespace nxbench
