// The platform facts nxrun asks about, on POSIX systems.
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "script.h"
#include "terminal.h"

namespace {

void OnInterrupt(int) { nxrun::RequestInterrupt(); }

}  // namespace

bool StandardInputIsTerminal() { return isatty(fileno(stdin)) != 0; }

std::string ExecutableDirectory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string text(path, static_cast<size_t>(length));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;  // a read or write of the module in progress goes on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
