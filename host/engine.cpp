// The engine's C++ side, for the programs that drive the host (the script
// runner, the tests, the benchmarks, the fuzzers): Reset, loading the module
// and initialising it, the views of the registry, the error slot, the counts
// and the key table, the output function "NxMessage" and its capture, and
// script calls (CallInteger, CallReal, Function). Script calls and the output
// function run on every call: they stay in this file with what they use.
#include "data_library.h"
#include "diagnose.h"
#include "engine_state.h"

#include <cstdio>
#include <memory>

namespace nxhost {
namespace {

// ---- the output function ----------------------------------------------------------------

// The pieces written out or kept, away from the counting path below.
__attribute__((noinline)) int32_t KeepPiece(Engine& e, const NxChar* text) {
    Text piece = CopyName(text);
    e.outputCount += static_cast<int64_t>(piece.size());
    if (!piece.empty()) e.lastOutput = piece.back();
    switch (e.outputMode) {
        case OutputMode::kStandardOutput: {
            std::string bytes = ToUtf8(piece);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            break;
        }
        case OutputMode::kCapture:
            e.outputPieces.push_back(std::move(piece));
            break;
        case OutputMode::kCount:
            break;
    }
    return 0;
}

int32_t NX_CDECL HostOutput(const NxChar* text) {
    Engine& e = engine();
    if (e.outputMode != OutputMode::kCount) return KeepPiece(e, text);
    // Only counts: no copy of the piece.
    if (text == nullptr) return 0;
    const NxChar* end = text;
    while (*end != 0) ++end;
    e.outputCount += end - text;
    return 0;
}

}  // namespace

// ---- the engine's C++ side ------------------------------------------------------------------

void Reset(const DataLibraryOptions& options) {
    Engine& e = engine();
    data::DestroyAll();
    e.keys.Clear();
    e.registry.clear();
    e.refused.clear();
    e.deletions.clear();
    e.error.reset();
    e.pending = false;
    e.counts = OperationCounts{};
    e.outputMode = OutputMode::kStandardOutput;
    e.outputPieces.clear();
    e.outputCount = 0;
    e.lastOutput = 0;
    e.pool.Clear();
    data::ResetLibrary();
    // The data-object library's operations first, then the output function:
    // the key table is searched in this order.
    data::Publish(e.keys, options);
    e.keys.Put(NX_KEY_NAME_MESSAGE, NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE), NX_KEY_MESSAGE,
               reinterpret_cast<void*>(&HostOutput));
}

bool Load(const std::string& path, std::string* error) {
    Engine& e = engine();
    if (e.module != nullptr) {
        if (error != nullptr) *error = "a module is already loaded";
        return false;
    }
    void* module = OpenLibrary(path, error);
    if (module == nullptr) return false;
    auto entry = reinterpret_cast<NxDllEntry>(FindSymbol(module, NX_ENTRY_NAME));
    if (entry == nullptr) {
        if (error != nullptr) *error = path + ": no NxDll32W export";
        CloseLibrary(module);
        return false;
    }
    e.module = module;
    e.entry = entry;
    e.initialised = false;
    return true;
}

int32_t Initialise(void* hostModule, int32_t reserved) {
    Engine& e = engine();
    if (e.entry == nullptr) return 0;
    void* handle = hostModule != nullptr ? hostModule : OwnHandle();
    int32_t result = e.entry(handle, 1, reserved);
    e.initialised = result != 0;
    NoteInitialisation(result, handle);  // diagnose.h: the reason of a refusal, for RefusalReason()
    return result;
}

int32_t Terminate() {
    Engine& e = engine();
    if (e.entry == nullptr) return 0;
    e.initialised = false;
    return e.entry(OwnHandle(), 0, 0);
}

void Shutdown() {
    Engine& e = engine();
    data::DestroyAll();  // destruction callbacks run while the module is still there
    if (e.initialised) Terminate();
    if (e.module != nullptr) CloseLibrary(e.module);
    e.module = nullptr;
    e.entry = nullptr;
    e.initialised = false;
}

bool IsLoaded() { return engine().module != nullptr; }

NxDllEntry Entry() { return engine().entry; }

const Registered* Find(int32_t kind, const Text& name) {
    auto& registry = engine().registry;
    auto found = registry.find(RegistryView(kind, name));
    return found == registry.end() ? nullptr : &found->second;
}

std::vector<Registered> RegistryContents() {
    std::vector<Registered> out;
    for (const auto& entry : engine().registry) out.push_back(entry.second);
    return out;
}

std::vector<std::pair<int32_t, Text>> DeletionLog() { return engine().deletions; }

void Refuse(int32_t kind, const Text& name) { engine().refused.insert(RegistryKey(kind, name)); }

std::optional<RunError> Error() { return engine().error; }
int32_t SetRunErrCount() { return engine().counts.setRunErr; }
void PresetPendingError() { engine().pending = true; }

void ClearError() {
    Engine& e = engine();
    e.error.reset();
    e.pending = false;
    e.counts.setRunErr = 0;
}

const OperationCounts& Counts() { return engine().counts; }
void ResetCounts() { engine().counts = OperationCounts{}; }

void* KeyValue(const std::string& key, int32_t type) {
    return engine().keys.Get(key.data(), key.size(), type);
}
void SetKeyValue(const std::string& key, int32_t type, void* value) {
    engine().keys.Put(key.data(), key.size(), type, value);
}
void RemoveKey(const std::string& key, int32_t type) { engine().keys.Remove(key.data(), key.size(), type); }

void SetOutputMode(OutputMode mode) { engine().outputMode = mode; }
const std::vector<Text>& OutputPieces() { return engine().outputPieces; }

Text Output() {
    Text out;
    for (const Text& piece : engine().outputPieces) out += piece;
    return out;
}

int64_t OutputCount() { return engine().outputCount; }
NxChar LastOutputCharacter() { return engine().lastOutput; }

void ClearOutput() {
    engine().outputPieces.clear();
    engine().outputCount = 0;
}

void* MessageKeyValue() { return KeyValue(NX_KEY_NAME_MESSAGE, NX_KEY_MESSAGE); }

Pool& CallPool() { return engine().pool; }
void* CallHandle() { return &engine().frame; }

namespace {

bool cellCopy = true;

// Calls an entry with the cells copied into `copy`, an array of exactly
// cells.size() elements, so that a read or write past the last cell leaves the
// allocation; the cells are copied back after the call. With the copy
// switched off the entry gets the caller's cells.
template <typename CellType, typename Function>
auto CallWithCells(Function function, std::vector<CellType>& cells, CellType* copy) {
    size_t count = cells.size();
    if (!cellCopy) return function(static_cast<int32_t>(count) - 1, cells.data(), CallHandle());
    for (size_t i = 0; i < count; ++i) copy[i] = cells[i];  // a few cells: no memmove call
    auto result = function(static_cast<int32_t>(count) - 1, copy, CallHandle());
    for (size_t i = 0; i < count; ++i) cells[i] = copy[i];
    return result;
}

template <typename CellType, typename Function>
auto CallWithCells(Function function, std::vector<CellType>& cells) {
    std::unique_ptr<CellType[]> copy(new CellType[cells.size()]);
    return CallWithCells(function, cells, copy.get());
}

const Registered* Callable(int32_t kind, const Text& name, size_t cellCount, bool* refused) {
    const Registered* entry = Find(kind, name);
    bool ok = entry != nullptr &&
              (entry->parameterCode < 0 || static_cast<size_t>(entry->parameterCode) + 1 == cellCount);
    if (refused != nullptr) *refused = !ok;
    return ok ? entry : nullptr;
}

}  // namespace

void SetCellCopy(bool copy) { cellCopy = copy; }

int64_t CallInteger(const Text& name, std::vector<int64_t>& cells, bool* refused) {
    const Registered* entry = Callable(NX_KIND_INTEGER_FUNCTION, name, cells.size(), refused);
    if (entry == nullptr) return 0;
    return CallWithCells(reinterpret_cast<NxIntegerFunction>(entry->entry), cells);
}

double CallReal(const Text& name, std::vector<double>& cells, bool* refused) {
    const Registered* entry = Callable(NX_KIND_REAL_FUNCTION, name, cells.size(), refused);
    if (entry == nullptr) return 0;
    return CallWithCells(reinterpret_cast<NxRealFunction>(entry->entry), cells);
}

Function::Function(int32_t kind, const Text& name, size_t cellCount) {
    const Registered* entry = cellCount > 0 ? Callable(kind, name, cellCount, nullptr) : nullptr;
    if (entry == nullptr) return;
    kind_ = kind;
    entry_ = entry->entry;
    count_ = cellCount;
    if (kind == NX_KIND_INTEGER_FUNCTION) integerCells_.reset(new int64_t[cellCount]);
    else realCells_.reset(new double[cellCount]);
}

int64_t Function::CallInteger(std::vector<int64_t>& cells, bool* refused) {
    bool ok = kind_ == NX_KIND_INTEGER_FUNCTION && cells.size() == count_;
    if (refused != nullptr) *refused = !ok;
    if (!ok) return 0;
    return CallWithCells(reinterpret_cast<NxIntegerFunction>(entry_), cells, integerCells_.get());
}

double Function::CallReal(std::vector<double>& cells, bool* refused) {
    bool ok = kind_ == NX_KIND_REAL_FUNCTION && cells.size() == count_;
    if (refused != nullptr) *refused = !ok;
    if (!ok) return 0;
    return CallWithCells(reinterpret_cast<NxRealFunction>(entry_), cells, realCells_.get());
}

}  // namespace nxhost
