// The platform facts nxrun asks about, on Windows.
#include <cstdio>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "script.h"
#include "terminal.h"

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: nxrun::RequestInterrupt(nxrun::kSignalInterrupt); return TRUE;
        case CTRL_BREAK_EVENT: nxrun::RequestInterrupt(nxrun::kSignalBreak); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends when this returns: wait (the system allows a
            // few seconds) for the main thread to close the files and exit.
            nxrun::RequestInterrupt(event == CTRL_CLOSE_EVENT ? nxrun::kSignalHangUp : nxrun::kSignalTerminate);
            Sleep(4000);
            return TRUE;
        default: return FALSE;
    }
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

void CatchSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void WaitingForLine(bool) {}  // a closed console ends the input by itself
