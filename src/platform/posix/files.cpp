// The stand-in for _wfopen.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/encoding.h"

namespace nxio::platform {

FILE* OpenFile(const NxChar* name, int32_t nameLength, const NxChar* mode) {
    std::string narrowName;
    if (!posix::Utf16ToUtf8(name, static_cast<size_t>(nameLength), narrowName)) return nullptr;
    if (narrowName.empty()) return nullptr;
    char narrowMode[8];
    size_t length = 0;
    for (const NxChar* m = mode; *m != 0 && length + 1 < sizeof narrowMode; ++m) {
        if (*m == u't') continue;  // POSIX streams do not tell text from binary
        narrowMode[length++] = static_cast<char>(*m);
    }
    narrowMode[length] = 0;
    FILE* stream = std::fopen(narrowName.c_str(), narrowMode);
    if (stream == nullptr) return nullptr;
    // A POSIX fopen opens a directory for reading; _wfopen refuses it, and a
    // script would only meet read errors on such a stream.
    struct stat status;
    if (::fstat(::fileno(stream), &status) != 0) return stream;
    if (S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    // A seek to where the stream stands changes nothing, but glibc keeps the
    // file offset from then on and answers ftell without asking the system
    // (io::fscanf asks for the position at every string conversion and "%n").
    if (S_ISREG(status.st_mode)) std::fseek(stream, 0, SEEK_CUR);
    return stream;
}

}  // namespace nxio::platform
