// The platform facts nxrun asks about, on POSIX systems.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "script.h"
#include "terminal.h"

namespace {

volatile std::sig_atomic_t waitingForLine = 0;

void OnSignal(int signal) {
    nxrun::RequestInterrupt(signal);
    if (waitingForLine != 0 && (signal == SIGTERM || signal == SIGHUP)) {
        // The read in progress (restarted, or tried again by the line
        // editor) then meets the end of the input. open and dup2 may be
        // called in a signal handler.
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            close(nothing);
        }
    }
}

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

void WaitingForLine(bool waiting) { waitingForLine = waiting ? 1 : 0; }

void CatchSignals() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;  // a read or write of the module in progress goes on
    sigemptyset(&action.sa_mask);
    static_assert(SIGINT == nxrun::kSignalInterrupt && SIGTERM == nxrun::kSignalTerminate &&
                  SIGHUP == nxrun::kSignalHangUp, "the exit status is 128 and the signal's number");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before = {};
        sigaction(signal, nullptr, &before);
        // A signal that the starting process ignores (nohup's SIGHUP) stays ignored.
        if (before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}
