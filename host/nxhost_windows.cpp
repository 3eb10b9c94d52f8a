// Loading libraries on Windows: LoadLibraryW, and the host DLL's own HMODULE;
// memory that ends at a guard page (VirtualAlloc, VirtualProtect).
#include <windows.h>

#include "internal.h"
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

namespace {

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

void* MapBeforeGuardPage(size_t bytes) {
    const size_t page = PageSize();
    const size_t pages = (bytes + page - 1) / page;
    void* mapping = VirtualAlloc(nullptr, (pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping == nullptr) return nullptr;
    char* guard = static_cast<char*>(mapping) + pages * page;
    DWORD former = 0;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &former)) {
        VirtualFree(mapping, 0, MEM_RELEASE);
        return nullptr;
    }
    return guard - bytes;
}

void UnmapGuarded(void* memory, size_t bytes) {
    if (memory == nullptr) return;
    const size_t page = PageSize();
    const size_t pages = (bytes + page - 1) / page;
    VirtualFree(static_cast<char*>(memory) + bytes - pages * page, 0, MEM_RELEASE);
}

}  // namespace nxhost
