// The rest of a stream's file from the size of the file (fstat): glibc's fseek
// always makes a system call and drops the stream's buffer.
#include <stdio_ext.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

bool BytesToEnd(FILE* stream, int64_t* bytes) {
    // Output still in the buffer would make the file's size short of the end
    // that a seek (which writes it first) finds.
    if (stream == nullptr || __fpending(stream) != 0) return false;
    struct stat status;
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_size > LONG_MAX) return false;  // ftell of the end would fail
    long here = std::ftell(stream);
    if (here < 0) return false;
    *bytes = static_cast<int64_t>(status.st_size) - here;
    return true;
}

}  // namespace nxio::platform
