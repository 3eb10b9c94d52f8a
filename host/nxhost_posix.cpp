// Loading libraries on POSIX systems: dlopen, and the host's own handle.
#include <dlfcn.h>

#include "nxhost.h"

namespace nxhost {

void* OpenLibrary(const std::string& path, std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error != nullptr) *error = dlerror();
    return library;
}

void* FindSymbol(void* library, const char* name) { return library == nullptr ? nullptr : dlsym(library, name); }

void CloseLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

void* OwnHandle() {
    // The host's operations live in this shared library; a handle to it lets
    // the module find them with dlsym, as a host that exports them from its
    // executable would pass dlopen(NULL).
    static void* handle = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&OwnHandle), &info) == 0 || info.dli_fname == nullptr) return (void*)nullptr;
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return handle;
}

}  // namespace nxhost
