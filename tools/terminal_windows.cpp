// The platform facts nxrun asks about, on Windows.
#include <csignal>
#include <cstdio>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "script.h"
#include "terminal.h"

namespace {

// Windows runs a SIGINT handler on a thread of its own, beside the interrupted code.
void OnInterrupt(int) {
    std::signal(SIGINT, OnInterrupt);  // the Windows run time resets the handler each time
    nxrun::RequestInterrupt();
}

}  // namespace

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

std::string ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The call returns 0 on failure and the full buffer size when the path was cut short, so a
    // truncated path is never used.
    if (length == 0 || length >= MAX_PATH) return "";
    std::string text = nxhost::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(path), length));
    // Either separator counts: "C:\bin\nxrun.exe" gives "C:\bin", with no trailing slash.
    size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat status;
    // A path that stat cannot reach counts as no directory.
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }
