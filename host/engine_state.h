// The engine's state, shared by the files of the host that act on it: the host
// operations (host_operations.cpp) and the engine's C++ side (engine.cpp).
// Internal to the host library; programs use nxhost.h. The data-object
// library keeps its own state (data_library.cpp).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "internal.h"
#include "key_table.h"
#include "nxhost.h"

namespace nxhost {

using RegistryKey = std::pair<int32_t, Text>;
using RegistryView = std::pair<int32_t, std::u16string_view>;

// Orders the registry by (kind, name) and lets a lookup by name view find an
// entry without copying the name (a script call looks its function up).
struct NXHOST_INTERNAL RegistryOrder {
    using is_transparent = void;
    static RegistryView View(const RegistryKey& key) { return {key.first, key.second}; }
    static const RegistryView& View(const RegistryView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const { return View(a) < View(b); }
};

// What a call handle points to: the pool of the call.
struct NXHOST_INTERNAL CallFrame {
    Pool* pool;
};

struct NXHOST_INTERNAL Engine {
    void* module = nullptr;
    NxDllEntry entry = nullptr;
    bool initialised = false;

    KeyTable keys;
    std::map<RegistryKey, Registered, RegistryOrder> registry;
    std::set<RegistryKey> refused;
    std::vector<std::pair<int32_t, Text>> deletions;

    std::optional<RunError> error;
    bool pending = false;
    OperationCounts counts;

    OutputMode outputMode = OutputMode::kStandardOutput;
    std::vector<Text> outputPieces;
    int64_t outputCount = 0;
    NxChar lastOutput = 0;  // the last character handed over, 0 before any

    Pool pool;
    CallFrame frame{&pool};
};

// Made at the first use, never destroyed: operations may run at exit. The
// engine runs on one thread, so a plain pointer does (and the accessor stays
// small enough to be inlined into every host operation).
extern NXHOST_INTERNAL Engine* engineInstance;

NXHOST_INTERNAL inline Engine& engine() {
    if (__builtin_expect(engineInstance == nullptr, 0)) engineInstance = new Engine;
    return *engineInstance;
}

// A copy of the NUL-terminated text at `name` (empty for null).
NXHOST_INTERNAL inline Text CopyName(const NxChar* name) {
    Text out;
    if (name != nullptr) {
        for (const NxChar* p = name; *p != 0; ++p) out += *p;
    }
    return out;
}

}  // namespace nxhost
