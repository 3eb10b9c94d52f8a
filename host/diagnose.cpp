// Why the module refused to initialise (diagnose.h).
#include "diagnose.h"

#include "nxhost.h"

namespace nxhost {
namespace {

// How a host makes its operations visible to the module on this platform.
#ifdef _WIN32
constexpr char kExportHint[] = "export it from the host with __declspec(dllexport) or pass the HMODULE that exports it";
#else
constexpr char kExportHint[] = "link the host with -rdynamic or pass a handle that exports it";
#endif

// The array is sized by the count, so more names than that fail to compile, while fewer would
// leave null pointers for the loop in DiagnoseRefusal.
const char* const kOperationNames[NX_HOST_OPERATION_COUNT] = {NX_HOST_OPERATION_NAMES};
const char* const kDataLibraryKeys[] = {NX_KEY_NAME_REG_NX_DATA_TYPE, NX_KEY_NAME_IS_NX_DATA,
                                        NX_KEY_NAME_NEW_NX_DATA_ARRAY, NX_KEY_NAME_DEL_NX_DATA_ARRAY};

std::string refusal;

}  // namespace

std::string DiagnoseRefusal(void* hostModule) {
    // Without a handle there is nothing to search, so neither the operations nor the keys are
    // examined.
    if (hostModule == nullptr) return std::string("no host handle: ") + kExportHint;
    for (const char* name : kOperationNames) {
        if (FindSymbol(hostModule, name) == nullptr) return std::string(name) + " not found: " + kExportHint;
    }
    for (const char* key : kDataLibraryKeys) {
        // KeyValue gives null both for an absent key and for a key stored with a null value, so
        // either one counts as missing.
        if (KeyValue(key, NX_KEY_DATA_LIBRARY) == nullptr) {
            return std::string("the data-object library is not loaded: no \"") + key +
                   "\" in the key table (key type -256)";
        }
    }
    return std::string();
}

void NoteInitialisation(int32_t result, void* hostModule) {
    if (result != 0) {
        // A retry that succeeds must not leave the reason of an earlier refusal behind.
        refusal.clear();
        return;
    }
    // The finding is made now, because the key table may have changed by the time RefusalReason is
    // asked.
    std::string finding = DiagnoseRefusal(hostModule);
    refusal = "NxDll32W refused to initialise";
    if (!finding.empty()) refusal += ": " + finding;
}

std::string RefusalReason() { return refusal; }

}  // namespace nxhost
