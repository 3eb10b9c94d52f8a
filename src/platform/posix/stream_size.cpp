// The rest of a stream's file from the size of the file (fstat): glibc's fseek
// always makes a system call and drops the stream's buffer. Sizes and
// positions are 64-bit (off_t, ftello), so a file beyond 2 GiB is measured too.
#include <stdio_ext.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

bool BytesToEnd(FILE* stream, int64_t* bytes) {
    // Output still in the buffer would make the file's size short of the end
    // that a seek (which writes it first) finds.
    if (stream == nullptr || __fpending(stream) != 0) return false;
    struct stat status;
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    off_t here = ::ftello(stream);
    if (here < 0) return false;
    *bytes = static_cast<int64_t>(status.st_size) - here;
    return true;
}

}  // namespace nxio::platform
