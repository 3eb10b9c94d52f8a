// The benchmark program: NxIO's script functions, called through the reference
// host as a script calls them, each beside the C library doing the same work in
// the same run. Every case is a pair "<case>/nxio" and "<case>/libc"; bench/run
// turns the pairs into a table of ratios.
//
//   nxio_bench [--nxio_quick] [--nxio_module=PATH] [Google Benchmark flags]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases.h"
#include "floor.h"
#include "session.h"

namespace nxbench {

namespace {
bool quickRun = false;
}

bool Quick() { return quickRun; }
void SetQuick(bool quick) { quickRun = quick; }
int64_t Size(int64_t full, int64_t quick) { return quickRun ? quick : full; }

std::string ScratchPath(const std::string& name) {
    const char* directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && *directory != 0 ? directory : "/tmp";
    return path + "/nxio_bench_" + std::to_string(::getpid()) + "_" + name;
}

void ClearPool() { nxhost::CallPool().Clear(); }
int64_t PoolString(const Text& text) { return nxhost::CallPool().Add(text); }

int32_t FileTypeId() {
    const nxhost::Registered* constant = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file");
    return constant == nullptr ? 0 : static_cast<int32_t>(constant->value);
}

uint64_t NewFile() { return nxhost::data::NewObject(FileTypeId()); }

bool ScriptOpen(uint64_t file, const std::string& path, const Text& mode) {
    int64_t name = PoolString(nxhost::FromUtf8(path));
    int64_t modeAddress = PoolString(mode);
    ScriptCall open{u"io::fopen", {static_cast<int64_t>(file), name, modeAddress}};
    return open() == static_cast<int64_t>(file);
}

void ScriptClose(uint64_t file) {
    ScriptCall close{u"io::fclose", {static_cast<int64_t>(file)}};
    close();
}

NxChar* StringData(uint64_t handle) { return static_cast<NxChar*>(nxhost::data::Array(handle)->data); }
int32_t StringCapacity(uint64_t handle) { return nxhost::data::Array(handle)->header[1]; }

bool Expect(benchmark::State& state, const char* what, int64_t got, int64_t want) {
    if (got == want) return true;
    std::string message = std::string(what) + " returned " + std::to_string(got) + ", expected " +
                          std::to_string(want) + " (failed or not built yet)";
    state.SkipWithError(message.c_str());
    return false;
}

void RegisterCase(const std::string& name, const std::string& label, Body nxio, Body libc,
                  const Options& options) {
    auto* measured = benchmark::RegisterBenchmark((name + "/nxio").c_str(), [nxio, label](benchmark::State& state) {
        state.SetLabel(label);
        nxio(state);
    });
    if (options) options(measured);
    if (!libc) return;
    auto* baseline = benchmark::RegisterBenchmark((name + "/libc").c_str(), libc);
    if (options) options(baseline);
}

void RegisterSide(const std::string& name, const std::string& side, Body body, const Options& options) {
    auto* half = benchmark::RegisterBenchmark((name + "/" + side).c_str(), body);
    if (options) options(half);
}

}  // namespace nxbench

int main(int argc, char** argv) {
    std::string module = NXIO_MODULE_PATH;
    // Our own flags first; the rest goes to Google Benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--nxio_quick") == 0) {
            nxbench::SetQuick(true);
        } else if (std::strncmp(argv[i], "--nxio_module=", 14) == 0) {
            module = argv[i] + 14;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;

    nxhost::Reset();
    nxhost::SetOutputMode(nxhost::OutputMode::kCount);
    // Calls get the caller's cells, as from an engine: the host's copy of
    // them is a checking aid of the tests.
    nxhost::SetCellCopy(false);
    std::string error;
    if (!nxhost::Load(module, &error) || nxhost::Initialise() != 1) {
        std::fprintf(stderr, "nxio_bench: cannot load and initialise %s: %s\n", module.c_str(), error.c_str());
        return 2;
    }
    if (!nxbench::RegisterFloorFunction()) {
        std::fprintf(stderr, "nxio_bench: cannot register the host floor's stand-in\n");
        return 2;
    }

    nxbench::RegisterOutputCases();
    nxbench::RegisterInputCases();
    nxbench::RegisterFileCases();
#if defined(NXIO_BENCH_COUNT_ALLOCATIONS)
    nxbench::RegisterAllocationCases();
#endif
    nxbench::RegisterLoadCases();  // last: it shuts the module down and starts it again

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    nxhost::Shutdown();
    nxhost::Reset();
    return 0;
}
