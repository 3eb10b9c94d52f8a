// Loading libraries on Windows: LoadLibraryW, and the host DLL's own HMODULE.
#include <windows.h>

#include "nxhost.h"

namespace nxhost {

void* OpenLibrary(const std::string& path, std::string* error) {
    Text wide = FromUtf8(path);
    for (char16_t& c : wide) {
        if (c == u'/') c = u'\\';  // LoadLibraryW wants backslashes
    }
    HMODULE library = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    if (library == nullptr && error != nullptr) {
        *error = path + ": LoadLibraryW failed with error " + std::to_string(GetLastError());
    }
    return library;
}

void* FindSymbol(void* library, const char* name) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

void* OwnHandle() {
    // The host's operations are exported by this DLL, so its HMODULE is what
    // the module searches with GetProcAddress.
    static HMODULE handle = [] {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&OwnHandle), &self);
        return self;
    }();
    return handle;
}

}  // namespace nxhost
