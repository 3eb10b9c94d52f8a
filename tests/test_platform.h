// The few facts that tests look up in the operating system, and the files
// they make by hand, for both builds: open descriptors, the process id, the
// null device and large files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nxtest {

// The build the tests run in. Where a case table expects something else of
// the two builds, a column of the table says so (the Windows value, or the
// builds a row runs in), not a conditional in the test body.
#ifdef _WIN32
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

// The builds a row of a case table runs in.
enum class Builds { kBoth, kWindowsOnly, kPosixOnly };
constexpr bool RunsHere(Builds builds) {
    return builds == Builds::kBoth || (builds == Builds::kWindowsOnly) == kWindowsBuild;
}

// A locale other than "C" that the C library knows by this name, and one with
// a decimal comma. The Windows run time has no "C.UTF-8" and no
// "de_DE.UTF-8"; its names are of the form "English_United States.1252".
#ifdef _WIN32
constexpr char kOtherLocale[] = "English_United States.1252";
constexpr char kDecimalCommaLocale[] = "German_Germany.1252";
#else
constexpr char kOtherLocale[] = "C.UTF-8";
constexpr char kDecimalCommaLocale[] = "de_DE.UTF-8";
#endif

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

// A pipe of the C run time (binary), a stream on one of its descriptors, and
// the close of a descriptor.
inline bool MakePipe(int ends[2]) { return _pipe(ends, 4096, _O_BINARY) == 0; }
inline FILE* StreamOnDescriptor(int descriptor, const char* mode) { return _fdopen(descriptor, mode); }
inline int CloseDescriptor(int descriptor) { return _close(descriptor); }

// Makes a file of `size` bytes whose last bytes are `tail`, the rest zero and
// sparse where the file system allows.
inline bool MakeFileEndingWith(const std::string& path, int64_t size, const std::string& tail) {
    int descriptor = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor == -1) return false;
    bool ok = _chsize_s(descriptor, size) == 0 &&
              _lseeki64(descriptor, size - static_cast<int64_t>(tail.size()), SEEK_SET) != -1 &&
              _write(descriptor, tail.data(), static_cast<unsigned>(tail.size())) == static_cast<int>(tail.size());
    return _close(descriptor) == 0 && ok;
}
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

inline bool MakePipe(int ends[2]) { return ::pipe(ends) == 0; }
inline FILE* StreamOnDescriptor(int descriptor, const char* mode) { return ::fdopen(descriptor, mode); }
inline int CloseDescriptor(int descriptor) { return ::close(descriptor); }

// Makes a file of `size` bytes whose last bytes are `tail`, the rest zero and
// sparse where the file system allows.
inline bool MakeFileEndingWith(const std::string& path, int64_t size, const std::string& tail) {
    int descriptor = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (descriptor == -1) return false;
    bool ok = ::ftruncate(descriptor, size) == 0 &&
              ::pwrite(descriptor, tail.data(), tail.size(), size - static_cast<int64_t>(tail.size())) ==
                  static_cast<ssize_t>(tail.size());
    return ::close(descriptor) == 0 && ok;
}
#endif

}  // namespace nxtest
