// The 13 host operations, exported by name with the C calling convention: the
// module finds them with dlsym (GetProcAddress on Windows) on the host's own
// handle. They act on the engine's state (engine_state.h): the run-time error
// slot, the registry of functions and constants, the string pool of a call
// and the key table. They run on every script call, so they reach the state
// through the inline accessor and the key table's inline lookups.
#include "data_library.h"
#include "engine_state.h"

#include <cstring>

namespace nxhost {

// The engine's state, shared with engine.cpp.
Engine* engineInstance = nullptr;


// ---- host operations, exported by name ------------------------------------------------------

extern "C" {

NX_EXPORT int32_t NX_CDECL GetRunErr(void) { return engine().pending ? 1 : 0; }

NX_EXPORT int32_t NX_CDECL TestRunErr(void) {
    ++engine().counts.testRunErr;
    return engine().pending ? 1 : 0;
}

NX_EXPORT int32_t NX_CDECL SetRunErr(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* callHandle) {
    Engine& e = engine();
    ++e.counts.setRunErr;
    e.error = RunError{flavour, CopyName(name), name, code, zero, callHandle};
    e.pending = true;
    return 0;
}

NX_EXPORT int32_t NX_CDECL RealCom(void) { return 0; }
NX_EXPORT int32_t NX_CDECL RealCal(void) { return 0; }
NX_EXPORT int32_t NX_CDECL DeleteKey(void) { return 0; }

NX_EXPORT int32_t NX_CDECL SetFunction(int32_t kind, const NxChar* name, void* entry, int32_t paramCode) {
    Engine& e = engine();
    if ((kind != NX_KIND_INTEGER_FUNCTION && kind != NX_KIND_REAL_FUNCTION) || name == nullptr || entry == nullptr)
        return 1;
    RegistryKey key(kind, CopyName(name));
    if (e.refused.count(key) != 0 || e.registry.count(key) != 0) return 1;
    e.registry[key] = Registered{kind, key.second, name, entry, paramCode, 0};
    return 0;
}

NX_EXPORT int32_t NX_CDECL SetConst(int32_t kind, const NxChar* name, void* value) {
    Engine& e = engine();
    if ((kind != NX_KIND_INTEGER_CONSTANT && kind != NX_KIND_REAL_CONSTANT) || name == nullptr || value == nullptr)
        return 1;
    RegistryKey key(kind, CopyName(name));
    if (e.refused.count(key) != 0 || e.registry.count(key) != 0) return 1;
    uint64_t bits;
    std::memcpy(&bits, value, sizeof bits);
    e.registry[key] = Registered{kind, key.second, name, nullptr, 0, bits};
    return 0;
}

NX_EXPORT int32_t NX_CDECL DeleteConstOrFunction(int32_t kind, const NxChar* name) {
    Engine& e = engine();
    Text text = CopyName(name);
    e.deletions.emplace_back(kind, text);
    return e.registry.erase(RegistryKey(kind, text)) != 0 ? 0 : 1;
}

NX_EXPORT NXHOST_HOT void NX_CDECL GetForStr(void* callHandle, NxChar** pool, int32_t* min, int32_t* max) {
    Engine& e = engine();
    ++e.counts.getForStr;
    auto* frame = static_cast<CallFrame*>(callHandle);
    if (frame != &e.frame) {  // not a call of this host: an empty pool
        *pool = nullptr;
        *min = 0;
        *max = -1;
        return;
    }
    if (__builtin_expect(e.poolFault != PoolFault::kNone, 0)) {
        GiveFaultyPool(e.poolFault, *frame->pool, pool, min, max);
        return;
    }
    *pool = frame->pool->data();
    *min = frame->pool->min();
    *max = frame->pool->max();
}

NX_EXPORT NXHOST_HOT int32_t NX_CDECL InsertKey(const char* key, int32_t length, int32_t type, void* value,
                                     void (NX_CDECL*)(void*), int32_t*) {
    Engine& e = engine();
    ++e.counts.insertKey;
    if (key == nullptr || length < 0) return 1;
    if (__builtin_expect(e.refuseInsertKeyFrom > 0, 0) && RefusesInsertKey(e)) return 1;  // a hostile host
    e.keys.Put(key, static_cast<size_t>(length), type, value);
    return 0;
}

NX_EXPORT NXHOST_HOT void* NX_CDECL SearchKey(const char* key, int32_t length, int32_t type) {
    Engine& e = engine();
    ++e.counts.searchKey;
    if (key == nullptr || length < 0) return nullptr;
    return e.keys.Get(key, static_cast<size_t>(length), type);
}

NX_EXPORT void* NX_CDECL ExMsgWithNuvexa(int32_t code, void* a, void*, void*) {
    if (code != 7 || a == nullptr) return nullptr;
    Text name = CopyName(static_cast<const NxChar*>(a));
    engine().counts.typeNameLookups.push_back(name);
    return data::BuiltInTypeIdAddress(name);
}

}  // extern "C"

}  // namespace nxhost
