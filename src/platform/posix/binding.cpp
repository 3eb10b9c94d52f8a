// Stand-ins for GetProcAddress and MessageBoxW.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/encoding.h"

namespace nxio::platform {

void* FindHostOperation(void* hostModule, const char* name) {
    if (hostModule == nullptr) return nullptr;
    return dlsym(hostModule, name);
}

void ShowMessageBox(const NxChar* text, const NxChar* caption, uint32_t, bool) {
    // There is no window to own the box: one line on standard error instead.
    std::string line;
    posix::Utf16ToUtf8(caption, static_cast<size_t>(-1), line);
    line += ": ";
    posix::Utf16ToUtf8(text, static_cast<size_t>(-1), line);
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace nxio::platform
