// Binary reads and writes (io::fwrite, io::fread against fwrite, fread), the
// cost of one host call, and loading the module.
#include <cstdio>
#include <string>

#include "cases.h"
#include "session.h"

namespace nxbench {

namespace {

using benchmark::State;

int32_t ArrayElements() { return static_cast<int32_t>(Size(8 * 1024 * 1024, 128 * 1024)); }  // 64 MiB, 1 MiB

// A "real64_s" array object of ArrayElements() elements with distinct values.
uint64_t NewRealArray() {
    const int32_t count = ArrayElements();
    uint64_t array = nxhost::data::NewArray(nxhost::data::TypeId(u"real64_s"), count);
    auto* values = static_cast<double*>(nxhost::data::Array(array)->data);
    for (int32_t i = 0; i < count; ++i) values[i] = i * 0.5;
    return array;
}

// One iteration: open, one io::fwrite or io::fread of the whole array, close.
void BinaryNxio(State& state, bool write) {
    ClearPool();
    const std::string path = ScratchPath(write ? "fwrite.bin" : "fread.bin");
    uint64_t array = NewRealArray();
    auto* record = nxhost::data::Array(array);
    const int64_t count = ArrayElements();
    if (!write) {  // the file to read, written by the C library
        FILE* stream = std::fopen(path.c_str(), "wb");
        if (stream == nullptr || std::fwrite(record->data, 8, static_cast<size_t>(count), stream) != static_cast<size_t>(count)) {
            state.SkipWithError("cannot write the input file");
        }
        if (stream != nullptr) std::fclose(stream);
    }
    uint64_t file = NewFile();
    ScriptCall call{write ? u"io::fwrite" : u"io::fread", {static_cast<int64_t>(file), static_cast<int64_t>(array)}};
    for (auto _ : state) {
        if (state.error_occurred()) break;
        if (!ScriptOpen(file, path, write ? u"wb" : u"rb")) {
            state.SkipWithError("io::fopen failed");
            break;
        }
        int64_t moved = call();
        ScriptClose(file);
        if (!Expect(state, write ? "io::fwrite" : "io::fread", moved, count)) break;
    }
    nxhost::data::Destroy(file);
    nxhost::data::Destroy(array);
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * count * 8);
}

void BinaryLibc(State& state, bool write) {
    const std::string path = ScratchPath(write ? "libc_fwrite.bin" : "libc_fread.bin");
    uint64_t array = NewRealArray();
    void* data = nxhost::data::Array(array)->data;
    const size_t count = static_cast<size_t>(ArrayElements());
    if (!write) {
        FILE* stream = std::fopen(path.c_str(), "wb");
        if (stream == nullptr || std::fwrite(data, 8, count, stream) != count) state.SkipWithError("cannot write the input file");
        if (stream != nullptr) std::fclose(stream);
    }
    for (auto _ : state) {
        if (state.error_occurred()) break;
        FILE* stream = std::fopen(path.c_str(), write ? "wb" : "rb");
        if (stream == nullptr) {
            state.SkipWithError("fopen failed");
            break;
        }
        size_t moved = write ? std::fwrite(data, 8, count, stream) : std::fread(data, 8, count, stream);
        std::fclose(stream);
        if (!Expect(state, write ? "fwrite" : "fread", static_cast<int64_t>(moved), static_cast<int64_t>(count))) break;
    }
    nxhost::data::Destroy(array);
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count) * 8);
}

// ---- what a host call costs by itself --------------------------------------------

// io::fclose of a closed file does nothing but check its argument: what is left
// is the host's own work per call (copying the cells into their exact-size
// array and back; the function was resolved once).
void HostCallNxio(State& state) {
    uint64_t file = NewFile();
    ScriptCall close{u"io::fclose", {static_cast<int64_t>(file)}};
    for (auto _ : state) {
        if (!Expect(state, "io::fclose of a closed file", close(), -1)) break;
    }
    nxhost::data::Destroy(file);
}

// ---- NxDll32W: initialisation plus shutdown --------------------------------------

void LoadNxio(State& state) {
    nxhost::Terminate();
    for (auto _ : state) {
        if (!Expect(state, "NxDll32W initialisation", nxhost::Initialise(), 1)) break;
        nxhost::Terminate();
    }
    nxhost::Initialise();
}

}  // namespace

void RegisterFileCases() {
    const std::string size = Quick() ? "1 MiB" : "64 MiB";
    auto fileCase = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    RegisterCase("fwrite_real64", "io::fwrite of a " + size + " \"real64_s\" array vs fwrite",
                 [](State& s) { BinaryNxio(s, true); }, [](State& s) { BinaryLibc(s, true); }, fileCase);
    RegisterCase("fread_real64", "io::fread of a " + size + " \"real64_s\" array vs fread",
                 [](State& s) { BinaryNxio(s, false); }, [](State& s) { BinaryLibc(s, false); }, fileCase);
    RegisterCase("host_call", "one host call: io::fclose of a closed file (the host's own cost per call)",
                 HostCallNxio, {}, [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kNanosecond); });
}

void RegisterLoadCases() {
    RegisterCase("load", "NxDll32W initialisation plus shutdown", LoadNxio, {},
                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); });
}

}  // namespace nxbench
