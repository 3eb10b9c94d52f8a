// The few facts that tests look up in the operating system, for both builds:
// open descriptors, the process id and the null device.
#pragma once

#include <string>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nxtest {

#ifdef _WIN32
// Descriptors of the C run time open in this process (a stream that was not
// closed keeps its descriptor).
inline int OpenDescriptorCount() {
    int count = 0;
    for (int fd = 0; fd < 2048; ++fd) {
        if (_get_osfhandle(fd) != -1) ++count;
    }
    return count;
}
inline int ProcessId() { return _getpid(); }
constexpr char kNullDevice[] = "NUL";
#else
// Descriptors open in this process (streams that were not closed show here).
inline int OpenDescriptorCount() {
    int count = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) ++count;
    }
    return count;
}
inline int ProcessId() { return ::getpid(); }
constexpr char kNullDevice[] = "/dev/null";
#endif

}  // namespace nxtest
