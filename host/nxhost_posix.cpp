// Loading libraries on POSIX systems: dlopen, and the host's own handle;
// memory that ends at a guard page (mmap, mprotect).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include "internal.h"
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

namespace {

// The whole pages that hold `bytes`, and the guard page after them.
size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
size_t DataPages(size_t bytes) { return (bytes + PageSize() - 1) / PageSize(); }

}  // namespace

void* MapBeforeGuardPage(size_t bytes) {
    const size_t page = PageSize();
    const size_t pages = DataPages(bytes);
    void* mapping = mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* guard = static_cast<char*>(mapping) + pages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mapping, (pages + 1) * page);
        return nullptr;
    }
    return guard - bytes;
}

void UnmapGuarded(void* memory, size_t bytes) {
    if (memory == nullptr) return;
    const size_t page = PageSize();
    const size_t pages = DataPages(bytes);
    char* guard = static_cast<char*>(memory) + bytes;
    munmap(guard - pages * page, (pages + 1) * page);
}

}  // namespace nxhost
