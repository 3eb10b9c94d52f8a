// Formatted input: io::sscanf and io::fscanf against sscanf and fscanf.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "floor.h"
#include "session.h"

namespace nxbench {

namespace {

using benchmark::State;

// ---- io::sscanf over short texts ---------------------------------------------------

void SscanfNumbersNxio(State& state) {
    ClearPool();
    uint64_t source = nxhost::data::NewString(u"12 345 6.5");
    ScriptCall sscanf{u"io::sscanf", {static_cast<int64_t>(source), PoolString(u"%d %d %lf"), 0, 0, 0}};
    for (auto _ : state) {
        // Success is 5, the number of cells passed (source, format and three targets), where the C
        // function reports 3 conversions.
        if (!Expect(state, "io::sscanf", sscanf(), 5)) break;  // every cell stored
    }
    // Compared once after the loop, on what the last call stored, to keep the comparison out of
    // the timing. Numbers come back in the integer cells, a real as its bit pattern. The test is
    // skipped after an error so that the first message stands.
    if (!state.error_occurred() && (sscanf.cells[2] != 12 || sscanf.cells[3] != 345 ||
                                    nxhost::BitsToReal(static_cast<uint64_t>(sscanf.cells[4])) != 6.5)) {
        state.SkipWithError("io::sscanf stored wrong values");
    }
    nxhost::data::Destroy(source);
}

// The host operations of that call: the pool and the source's object check.
void SscanfNumbersFloor(State& state) {
    ClearPool();
    uint64_t source = nxhost::data::NewString(u"12 345 6.5");
    FloorPlan plan;
    // Only cell 0 holds an object handle here; cell 1 is the format and cells 2 to 4 receive plain
    // numbers. The result 5 matches what the real call returns.
    plan.objectCells = {0};
    plan.result = 5;
    RunFloor(state, plan, {static_cast<int64_t>(source), PoolString(u"%d %d %lf"), 0, 0, 0});
    nxhost::data::Destroy(source);
}

void SscanfNumbersLibc(State& state) {
    const char* source = "12 345 6.5";
    int a = 0, b = 0;
    double c = 0;
    for (auto _ : state) {
        // Keeps the compiler from assuming the same text at each iteration, which could let it
        // move or drop the parse.
        benchmark::DoNotOptimize(source);
        if (std::sscanf(source, "%d %d %lf", &a, &b, &c) != 3) {
            state.SkipWithError("sscanf failed");
            break;
        }
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(c);
    }
}

void SscanfWordNumberNxio(State& state) {
    ClearPool();
    uint64_t source = nxhost::data::NewString(u"answer 42");
    uint64_t word = nxhost::data::NewString(u"", 32);
    ScriptCall sscanf{u"io::sscanf",
                      {static_cast<int64_t>(source), PoolString(u"%s %d"), static_cast<int64_t>(word), 0}};
    for (auto _ : state) {
        // Four cells again make the success value: source, format, word and number.
        if (!Expect(state, "io::sscanf", sscanf(), 4)) break;
    }
    if (!state.error_occurred() && (nxhost::data::StringText(word) != u"answer" || sscanf.cells[3] != 42)) {
        state.SkipWithError("io::sscanf stored wrong values");
    }
    nxhost::data::Destroy(word);
    nxhost::data::Destroy(source);
}

// The pool and two object checks: the source and the string target.
void SscanfWordNumberFloor(State& state) {
    ClearPool();
    uint64_t source = nxhost::data::NewString(u"answer 42");
    uint64_t word = nxhost::data::NewString(u"", 32);
    FloorPlan plan;
    // Cell 2 is the handle of the word target; cell 3 takes a number and needs no object check.
    plan.objectCells = {0, 2};
    plan.result = 4;
    RunFloor(state, plan, {static_cast<int64_t>(source), PoolString(u"%s %d"), static_cast<int64_t>(word), 0});
    nxhost::data::Destroy(word);
    nxhost::data::Destroy(source);
}

void SscanfWordNumberLibc(State& state) {
    const char* source = "answer 42";
    char word[32];
    int number = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source);
        // The width 31 leaves the last of the 32 bytes for the terminating NUL.
        if (std::sscanf(source, "%31s %d", word, &number) != 2) {
            state.SkipWithError("sscanf failed");
            break;
        }
        benchmark::DoNotOptimize(word);
        benchmark::DoNotOptimize(number);
    }
}

// ---- io::sscanf at increasing offsets into a long source ---------------------------

constexpr int kOffsets = 200;
// Must equal the length of the literal that LongSource appends, since Offsets relies on it to land
// on the first digit of a number.
constexpr int kTokenLength = 6;  // "12345 "

// The offsets of the 200 numbers read, spread evenly over the source.
std::vector<int32_t> Offsets(int32_t length) {
    std::vector<int32_t> offsets;
    const int32_t tokens = length / kTokenLength;
    // Dividing before multiplying by the token length keeps each offset a multiple of 6. For 16384
    // characters there are 2730 tokens: k = 1 gives 2730 / 200 = 13, offset 78, and k = 199 gives
    // token 2716, offset 16296. The product is formed in 64 bits, so it cannot overflow for any
    // length.
    for (int k = 0; k < kOffsets; ++k) offsets.push_back(static_cast<int32_t>(int64_t{tokens} * k / kOffsets) * kTokenLength);
    return offsets;
}

// Holds whole tokens only, so the text may fall short of `length`: 16384 gives 2730 tokens, 16380
// characters. Offsets counts tokens by the same rounding down, so the last offset still has a full
// number behind it.
std::string LongSource(int32_t length) {
    std::string text;
    text.reserve(static_cast<size_t>(length));
    while (text.size() + kTokenLength <= static_cast<size_t>(length)) text += "12345 ";
    return text;
}

// One iteration: 200 calls "%&%d", each reading one number at its offset.
void SscanfOffsetsNxio(State& state) {
    ClearPool();
    const int32_t length = static_cast<int32_t>(state.range(0));
    const std::vector<int32_t> offsets = Offsets(length);
    uint64_t source = nxhost::data::NewString(nxhost::FromUtf8(LongSource(length)));
    ScriptCall sscanf{u"io::sscanf", {static_cast<int64_t>(source), PoolString(u"%&%d"), 0, 0}};
    for (auto _ : state) {
        bool failed = false;
        for (int32_t offset : offsets) {
            // Cell 2 feeds "%&" and is the only cell changed between calls; source and format stay
            // the same for all 200.
            sscanf.cells[2] = offset;
            // The result is tested as well as the value, because cell 3 still holds 12345 from the
            // call before unless it is written again. `|=` does not stop at a failure, so an
            // iteration makes its 200 calls either way.
            failed |= sscanf() != 4 || sscanf.cells[3] != 12345;
        }
        if (failed) {
            state.SkipWithError("io::sscanf did not read the number at an offset (failed or not built yet)");
            break;
        }
    }
    nxhost::data::Destroy(source);
}

// The host operations of the 200 calls: the pool and the source's check.
void SscanfOffsetsFloor(State& state) {
    ClearPool();
    const int32_t length = static_cast<int32_t>(state.range(0));
    uint64_t source = nxhost::data::NewString(nxhost::FromUtf8(LongSource(length)));
    FloorPlan plan;
    plan.objectCells = {0};
    plan.result = 4;
    // FloorCall is used directly rather than RunFloor, which makes just one call per iteration;
    // `plan` stays alive in this function for as long as the calls are made.
    ScriptCall floor = FloorCall(plan, {static_cast<int64_t>(source), PoolString(u"%&%d"), 0, 0});
    const std::vector<int32_t> offsets = Offsets(length);
    for (auto _ : state) {
        bool failed = false;
        for (int32_t offset : offsets) {
            floor.cells[2] = offset;
            failed |= floor() != plan.result;
        }
        if (failed) {
            state.SkipWithError("the host floor's stand-in failed");
            break;
        }
    }
    nxhost::data::Destroy(source);
}

void SscanfOffsetsLibc(State& state) {
    const int32_t length = static_cast<int32_t>(state.range(0));
    const std::vector<int32_t> offsets = Offsets(length);
    const std::string source = LongSource(length);
    for (auto _ : state) {
        bool failed = false;
        for (int32_t offset : offsets) {
            int number = 0;
            // The offset is applied by moving the pointer, the C counterpart of "%&". `number`
            // starts at 0 for each call, so a value left from the previous one cannot pass.
            failed |= std::sscanf(source.c_str() + offset, "%d", &number) != 1 || number != 12345;
        }
        if (failed) {
            state.SkipWithError("sscanf failed");
            break;
        }
    }
}

// ---- io::fscanf over files ----------------------------------------------------------

// Writes a file with the C library: `lines` lines made by `line(i, buffer)`.
template <typename Line>
bool WriteFile(const std::string& path, int64_t lines, Line line) {
    FILE* stream = std::fopen(path.c_str(), "w");
    if (stream == nullptr) return false;
    // `line` gets the stream and an index counted from 0, and prints the whole line itself,
    // newline included.
    for (int64_t i = 0; i < lines; ++i) line(stream, i);
    // Closing flushes the buffer, so a write that fails at that point, for instance on a full
    // disk, is reported here as false.
    return std::fclose(stream) == 0;
}

// Spreads the values over 0 to 1000002 in a fixed order: i = 1 gives 7919, i = 127 gives 1005713 %
// 1000003 = 5710. The two constants share no factor, so no value repeats within the 1000000 lines
// of the full run. The product passes 32 bits there, hence the 64-bit index.
void IntegerLine(FILE* stream, int64_t i) { std::fprintf(stream, "%d\n", static_cast<int>(i * 7919 % 1000003)); }
// The word cycles through 1000 values while the number keeps counting: i = 1234 gives "word234
// 1234". Words have at most 7 characters, well within the 64-byte buffers of the C readers.
void WordLine(FILE* stream, int64_t i) {
    std::fprintf(stream, "word%d %d\n", static_cast<int>(i % 1000), static_cast<int>(i));
}

// What the halves of a file case have in common: the base name of the input, the writer of one
// line, and the line counts between which Size chooses. Sharing it makes the halves work on equal
// contents and equal counts.
struct FscanfCase {
    const char* file;
    void (*line)(FILE*, int64_t);
    int64_t fullLines;
    int64_t quickLines;
};

const FscanfCase kIntegers{"fscanf_integers.txt", IntegerLine, 1000000, 10000};
const FscanfCase kWords{"fscanf_words.txt", WordLine, 100000, 1000};

// One iteration opens the file, reads every line with one io::fscanf call and
// closes it. `wordTarget` selects "%s %d" (a string object and a number) over "%d".
void FscanfNxio(State& state, const FscanfCase& c, bool wordTarget) {
    ClearPool();
    const int64_t lines = Size(c.fullLines, c.quickLines);
    const std::string path = ScratchPath(c.file);
    if (!WriteFile(path, lines, c.line)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    uint64_t file = NewFile();
    uint64_t word = nxhost::data::NewString(u"", 1);  // grows to the rest of the file at the first call
    ScriptCall fscanf{u"io::fscanf", {static_cast<int64_t>(file)}};
    if (wordTarget) {
        // Completes the layout file, format, word, number; the other branch has no word and gives
        // three cells.
        fscanf.cells.insert(fscanf.cells.end(), {PoolString(u"%s %d"), static_cast<int64_t>(word), 0});
    } else {
        fscanf.cells.insert(fscanf.cells.end(), {PoolString(u"%d"), 0});
    }
    // Taken from the layout instead of being written out: 4 for "%s %d", 3 for "%d".
    const int64_t complete = static_cast<int64_t>(fscanf.cells.size());  // n + 1
    for (auto _ : state) {
        if (!ScriptOpen(file, path, u"r")) {
            state.SkipWithError("io::fopen failed");
            break;
        }
        // The bound is tested first, so a complete run makes exactly `lines` calls and no extra
        // one at the end of the file. A call that stores less than everything ends the loop early,
        // and the short count is reported below.
        int64_t read = 0;
        while (read < lines && fscanf() == complete) ++read;
        // Closed before the count is checked, so that the file is closed on the failing path too,
        // ahead of its removal.
        ScriptClose(file);
        if (!Expect(state, "io::fscanf (lines read)", read, lines)) break;
    }
    nxhost::data::Destroy(word);
    nxhost::data::Destroy(file);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * lines);
}

// The host operations of the lines: per line the file's object check and the
// pool, and the string target's check for "%s %d".
void FscanfFloor(State& state, const FscanfCase& c, bool wordTarget) {
    ClearPool();
    const int64_t lines = Size(c.fullLines, c.quickLines);
    uint64_t file = NewFile();
    uint64_t word = nxhost::data::NewString(u"", 1);
    FloorPlan plan;
    std::vector<int64_t> cells{static_cast<int64_t>(file)};
    if (wordTarget) {
        cells.insert(cells.end(), {PoolString(u"%s %d"), static_cast<int64_t>(word), 0});
        // Indices into `cells` as built just above: 0 is the file, 2 the word. They must follow
        // any change of that layout.
        plan.objectCells = {0, 2};
    } else {
        cells.insert(cells.end(), {PoolString(u"%d"), 0});
        plan.objectCells = {0};
    }
    plan.result = static_cast<int64_t>(cells.size());
    ScriptCall floor = FloorCall(plan, cells);
    for (auto _ : state) {
        int64_t read = 0;
        while (read < lines && floor() == plan.result) ++read;
        if (!Expect(state, "the host floor's stand-in (lines)", read, lines)) break;
    }
    nxhost::data::Destroy(word);
    nxhost::data::Destroy(file);
    state.SetItemsProcessed(state.iterations() * lines);
}

// The C library reading the same file: `readLines` reads up to `lines` lines
// from the stream, opened anew at each iteration, and returns how many it read.
template <typename ReadLines>
void FscanfBaseline(State& state, const FscanfCase& c, const char* prefix, ReadLines readLines) {
    const int64_t lines = Size(c.fullLines, c.quickLines);
    // The prefix gives each baseline its own file, such as "fair_fscanf_words.txt", apart from the
    // unprefixed one of the NxIO half, so one half's removal does not touch another's input.
    const std::string path = ScratchPath(std::string(prefix) + c.file);
    if (!WriteFile(path, lines, c.line)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    for (auto _ : state) {
        // Opening and closing are inside the timed loop because the NxIO half times them as well.
        FILE* stream = std::fopen(path.c_str(), "r");
        if (stream == nullptr) {
            state.SkipWithError("fopen failed");
            break;
        }
        int64_t read = readLines(stream, lines);
        std::fclose(stream);
        if (!Expect(state, "fscanf (lines read)", read, lines)) break;
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * lines);
}

// The fair baseline of the "%s %d" lines: fscanf plus the size query per
// string conversion that a string target's room forces (the rest of the
// file: its size from fstat less the position from ftell).
void FscanfWordsFair(State& state, const FscanfCase& c) {
    state.SetLabel("fscanf plus the size query (fstat, ftell) per string conversion");
    FscanfBaseline(state, c, "fair_", [](FILE* stream, int64_t lines) {
        char word[64];
        int number = 0;
        int64_t read = 0;
        // Sums the computed sizes only so that they have a use; DoNotOptimize below then keeps the
        // arithmetic from being dropped.
        int64_t room = 0;
        while (read < lines) {
            struct stat status;
            if (::fstat(::fileno(stream), &status) != 0) break;
            // Adds one more than the bytes left. In a file of 1000 bytes, after "word0 0" has been
            // read the position is 7 and 1000 - 7 + 1 = 994 is added. ftell is needed because the
            // descriptor's own position runs ahead by what the stream has buffered.
            room += static_cast<int64_t>(status.st_size) - std::ftell(stream) + 1;
            if (std::fscanf(stream, "%63s %d", word, &number) != 2) break;
            ++read;
        }
        benchmark::DoNotOptimize(room);
        return read;
    });
}

void FscanfLibc(State& state, const FscanfCase& c, bool wordTarget) {
    FscanfBaseline(state, c, "libc_", [wordTarget](FILE* stream, int64_t lines) {
        char word[64];
        int number = 0;
        int64_t read = 0;
        // Chosen once outside the loops, so no test of the format is timed per line. In both loops
        // the bound comes first, as in the NxIO half.
        if (wordTarget) {
            while (read < lines && std::fscanf(stream, "%63s %d", word, &number) == 2) ++read;
        } else {
            while (read < lines && std::fscanf(stream, "%d", &number) == 1) ++read;
        }
        return read;
    });
}

}  // namespace

void RegisterInputCases() {
    auto nanoseconds = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kNanosecond); };
    RegisterCase("sscanf_numbers", "io::sscanf \"%d %d %lf\" over \"12 345 6.5\" vs sscanf", SscanfNumbersNxio,
                 SscanfNumbersLibc, nanoseconds);
    RegisterSide("sscanf_numbers", "floor", SscanfNumbersFloor, nanoseconds);
    RegisterCase("sscanf_word_number", "io::sscanf \"%s %d\" over \"answer 42\" vs sscanf", SscanfWordNumberNxio,
                 SscanfWordNumberLibc, nanoseconds);
    RegisterSide("sscanf_word_number", "floor", SscanfWordNumberFloor, nanoseconds);
    // Two lengths, 16384 and 1048576, with the same 200 calls each, show whether the cost of a
    // call grows with the length of the source.
    for (int64_t length : {16 * 1024, 1024 * 1024}) {
        std::string size = std::to_string(length / 1024) + " Ki";
        RegisterCase("sscanf_offsets:" + std::to_string(length),
                     "io::sscanf \"%&%d\" at 200 offsets into a source of " + size + " characters vs sscanf",
                     SscanfOffsetsNxio, SscanfOffsetsLibc,
                     [length](benchmark::internal::Benchmark* b) { b->Arg(length)->Unit(benchmark::kMicrosecond); });
        // The name has to be the one given to RegisterCase, length included, for the floor to
        // belong to that case. Arg passes the length on to the body as state.range(0), so it must
        // match as well.
        RegisterSide("sscanf_offsets:" + std::to_string(length), "floor", SscanfOffsetsFloor,
                     [length](benchmark::internal::Benchmark* b) { b->Arg(length)->Unit(benchmark::kMicrosecond); });
    }
    // Wall-clock time is used because waiting for the file system does not count as CPU time.
    auto fileCase = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    // The label calls Size with the same two counts as the bodies do, so the number shown is the
    // number of lines read.
    RegisterCase("fscanf_integers",
                 "io::fscanf \"%d\" of " + std::to_string(Size(kIntegers.fullLines, kIntegers.quickLines)) +
                     " integers vs fscanf",
                 [](State& s) { FscanfNxio(s, kIntegers, false); }, [](State& s) { FscanfLibc(s, kIntegers, false); },
                 fileCase);
    RegisterSide("fscanf_integers", "floor", [](State& s) { FscanfFloor(s, kIntegers, false); }, fileCase);
    RegisterCase("fscanf_words",
                 "io::fscanf \"%s %d\" of " + std::to_string(Size(kWords.fullLines, kWords.quickLines)) +
                     " lines vs plain fscanf",
                 [](State& s) { FscanfNxio(s, kWords, true); }, [](State& s) { FscanfLibc(s, kWords, true); },
                 fileCase);
    RegisterSide("fscanf_words", "floor", [](State& s) { FscanfFloor(s, kWords, true); }, fileCase);
    // Only the word lines have this half: the size query is made per string conversion, and "%d"
    // has none.
    RegisterSide("fscanf_words", "fair", [](State& s) { FscanfWordsFair(s, kWords); }, fileCase);
}

}  // namespace nxbench
