// Formatted output: io::printf, io::sprintf and io::fprintf against snprintf
// and fprintf.
#include <sys/stat.h>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"
#include "floor.h"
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

// The host operations of that call: the output-function lookup, the pool and
// the five pieces ("x=", "12345", " y=", "678", "\n").
void PrintfIntegersFloor(State& state) {
    ClearPool();
    FloorPlan plan;
    plan.messageLookup = true;
    plan.pieces = {u"x=", u"12345", u" y=", u"678", u"\n"};
    plan.result = 14;
    RunFloor(state, plan, {PoolString(u"x=%d y=%d\n"), kValueX, kValueY});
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

// The lookup, the pool, the string object check and four pieces.
void PrintfStringRealFloor(State& state) {
    ClearPool();
    uint64_t name = nxhost::data::NewString(u"name");
    FloorPlan plan;
    plan.messageLookup = true;
    plan.objectCells = {1};
    plan.pieces = {u"name", u"=", u"0003.142", u"\n"};
    plan.result = 14;
    RunFloor(state, plan,
             {PoolString(u"%s=%08.3f\n"), static_cast<int64_t>(name), static_cast<int64_t>(nxhost::RealToBits(kReal))});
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

// io::sprintf's host operations: the target's object check, the output
// function saved and replaced, the engine's lookup and pool, the key put back.
// The pieces go to the module's own appender, not to the host.
FloorPlan SprintfPlan() {
    FloorPlan plan;
    plan.messageSwap = true;
    plan.messageLookup = true;
    plan.objectCells = {0};
    plan.result = 8;
    return plan;
}

void SprintfFloor(State& state) {
    ClearPool();
    uint64_t target = nxhost::data::NewString(u"", 64);
    const FloorPlan plan = SprintfPlan();
    RunFloor(state, plan, {static_cast<int64_t>(target), PoolString(u"x=%d\n"), kValueX});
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

// The length of a NUL-terminated 16-bit text as a C program at its best
// measures it: 8 units at a time (what a library's wcslen does).
#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("sse2"))) size_t MeasureText(const char16_t* text) {
    size_t n = 0;
    while ((reinterpret_cast<uintptr_t>(text + n) & 15) != 0) {  // to a 16-byte boundary
        if (text[n] == 0) return n;
        ++n;
    }
    const __m128i zero = _mm_setzero_si128();
    for (;; n += 8) {
        __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(text + n));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
        if (mask != 0) return n + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
}
#else
size_t MeasureText(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}
#endif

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

// The fair baseline of the same appends: a C program appending to a
// NUL-terminated 16-bit text that it measures at each append (as in
// SprintfAtLengthFair), growing it by half as much again when a piece does
// not fit, as io::sprintf grows its target.
void SprintfGrowthFair(State& state) {
    state.SetLabel("C: measure the 16-bit text at each append, snprintf, copy widened, grow by half");
    const int64_t appends = state.range(0);
    char piece[100];
    for (auto _ : state) {
        size_t capacity = 1;
        // 8 units spare behind the capacity for the measurement's block loads.
        auto* text = static_cast<char16_t*>(std::malloc((capacity + 8) * 2));
        if (text == nullptr) {
            state.SkipWithError("out of memory");
            break;
        }
        text[0] = 0;
        for (int64_t i = 0; i < appends; ++i) {
            size_t at = MeasureText(text);
            int written = std::snprintf(piece, sizeof piece, "x=%d\n", static_cast<int>(i));
            size_t needed = at + static_cast<size_t>(written) + 1;
            if (needed > capacity) {
                size_t grown = needed + needed / 2;
                auto* larger = static_cast<char16_t*>(std::malloc((grown + 8) * 2));
                if (larger == nullptr) break;
                std::memcpy(larger, text, (at + 1) * 2);
                std::free(text);
                text = larger;
                capacity = grown;
            }
            for (int k = 0; k < written; ++k) text[at + static_cast<size_t>(k)] = static_cast<unsigned char>(piece[k]);
            text[at + static_cast<size_t>(written)] = 0;
        }
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
}

// The host operations of the same appends.
void SprintfGrowthFloor(State& state) {
    ClearPool();
    const int64_t appends = state.range(0);
    uint64_t target = nxhost::data::NewString(u"");
    const FloorPlan plan = SprintfPlan();
    ScriptCall floor = FloorCall(plan, {static_cast<int64_t>(target), PoolString(u"x=%d\n"), 0});
    for (auto _ : state) {
        bool failed = false;
        for (int64_t i = 0; i < appends && !failed; ++i) {
            floor.cells[2] = i;
            failed = floor() != plan.result;
        }
        if (failed) {
            state.SkipWithError("the host floor's stand-in failed");
            break;
        }
    }
    nxhost::data::Destroy(target);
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

// The fair baseline of one append: a C program that appends to a
// NUL-terminated 16-bit text it does not know the length of, as the data
// model makes io::sprintf do. It measures the text once, 8 units at a time
// (what a library's wcslen does), formats the piece with snprintf and copies
// it widened behind the text, with its NUL.
void SprintfAtLengthFair(State& state) {
    state.SetLabel("C: measure the 16-bit text once, snprintf, copy widened");
    const size_t length = static_cast<size_t>(state.range(0));
    std::vector<char16_t> target(length + 64 + 8, u'a');
    target[length] = 0;
    char piece[100];
    int x = kValueX;
    for (auto _ : state) {
        target[length] = 0;
        benchmark::DoNotOptimize(x);
        size_t at = MeasureText(target.data());
        int written = std::snprintf(piece, sizeof piece, "x=%d\n", x);
        for (int i = 0; i < written; ++i) target[at + static_cast<size_t>(i)] = static_cast<unsigned char>(piece[i]);
        target[at + static_cast<size_t>(written)] = 0;
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

void SprintfAtLengthFloor(State& state) {
    ClearPool();
    const int32_t length = static_cast<int32_t>(state.range(0));
    uint64_t target = nxhost::data::NewString(Text(static_cast<size_t>(length), u'a'), length + 64);
    const FloorPlan plan = SprintfPlan();
    RunFloor(state, plan, {static_cast<int64_t>(target), PoolString(u"x=%d\n"), kValueX});
    nxhost::data::Destroy(target);
}

// ---- io::fprintf of many lines to a file ----------------------------------------

int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// The bytes that `lines` lines "%d,%d\n" with (i, lines - i) make in a text
// file (where Windows writes each "\n" as "\r\n").
int64_t LineBytes(int64_t lines) {
    int64_t total = 0;
    char piece[64];
    for (int64_t i = 0; i < lines; ++i) {
        total += std::snprintf(piece, sizeof piece, "%d,%d\n", static_cast<int>(i), static_cast<int>(lines - i));
    }
#if defined(_WIN32)
    total += lines;
#endif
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

// The host operations of the lines: per line the file's object check and the
// pool, through one call of the stand-in.
void FprintfLinesFloor(State& state) {
    ClearPool();
    const int64_t lines = Size(1000000, 10000);
    uint64_t file = NewFile();
    FloorPlan plan;
    plan.objectCells = {0};
    plan.result = 1;
    ScriptCall floor = FloorCall(plan, {static_cast<int64_t>(file), PoolString(u"%d,%d\n"), 0, 0});
    for (auto _ : state) {
        bool failed = false;
        for (int64_t i = 0; i < lines && !failed; ++i) {
            floor.cells[2] = i;
            floor.cells[3] = lines - i;
            failed = floor() != 1;
        }
        if (failed) {
            state.SkipWithError("the host floor's stand-in failed");
            break;
        }
    }
    nxhost::data::Destroy(file);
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
    RegisterSide("printf_ints", "floor", PrintfIntegersFloor, nanoseconds);
    RegisterCase("printf_str_real", "io::printf \"%s=%08.3f\\n\" (output function only counts) vs snprintf",
                 PrintfStringRealNxio, PrintfStringRealLibc, nanoseconds);
    RegisterSide("printf_str_real", "floor", PrintfStringRealFloor, nanoseconds);
    RegisterCase("sprintf_emptied", "io::sprintf \"x=%d\\n\", target emptied each call vs snprintf + append",
                 SprintfEmptiedNxio, SprintfEmptiedLibc, nanoseconds);
    RegisterSide("sprintf_emptied", "floor", SprintfFloor, nanoseconds);
    const int64_t appends = Size(100000, 2000);
    RegisterCase("sprintf_growth",
                 "io::sprintf \"x=%d\\n\" " + std::to_string(appends) +
                     " appends to one target, growth included vs snprintf + std::string append",
                 SprintfGrowthNxio, SprintfGrowthLibc, [appends](benchmark::internal::Benchmark* b) {
                     b->Arg(appends)->Unit(benchmark::kMillisecond)->Iterations(Quick() ? 1 : 3);
                 });
    RegisterSide("sprintf_growth", "fair", SprintfGrowthFair, [appends](benchmark::internal::Benchmark* b) {
        b->Arg(appends)->Unit(benchmark::kMillisecond)->Iterations(Quick() ? 1 : 3);
    });
    RegisterSide("sprintf_growth", "floor", SprintfGrowthFloor,
                 [appends](benchmark::internal::Benchmark* b) { b->Arg(appends)->Unit(benchmark::kMillisecond); });
    for (int64_t length : {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000}) {
        if (Quick() && length > 10000) break;
        const std::string name = "sprintf_at_length:" + std::to_string(length);
        auto options = [length](benchmark::internal::Benchmark* b) { b->Arg(length)->Unit(benchmark::kNanosecond); };
        RegisterCase(name,
                     "io::sprintf one append \"x=%d\\n\" to a target of " + std::to_string(length) +
                         " characters vs snprintf + std::string append",
                     SprintfAtLengthNxio, SprintfAtLengthLibc, options);
        RegisterSide(name, "floor", SprintfAtLengthFloor, options);
        RegisterSide(name, "fair", SprintfAtLengthFair, options);
    }
    RegisterCase("fprintf_lines",
                 "io::fprintf " + std::to_string(Size(1000000, 10000)) + " lines \"%d,%d\\n\" to a file vs fprintf",
                 FprintfLinesNxio, FprintfLinesLibc,
                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
    RegisterSide("fprintf_lines", "floor", FprintfLinesFloor,
                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); });
}

}  // namespace nxbench
