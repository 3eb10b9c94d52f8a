// Stand-ins for _wfopen and the wide setlocale.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/encoding.h"

namespace nxio::platform {

FILE* OpenFile(const NxChar* name, const NxChar* mode) {
    std::string narrowName;
    if (!posix::Utf16ToUtf8(name, static_cast<size_t>(-1), narrowName)) return nullptr;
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

const NxChar* SetLocale(int32_t category, const NxChar* name, int32_t nameLimit) {
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static std::u16string result;
    if (category < 0 || category > 5 || nameLimit <= 0) return nullptr;
    int32_t length = 0;
    while (length < nameLimit && name[length] != 0) ++length;
    if (length == nameLimit) return nullptr;  // no NUL inside the pool

    // The name goes to the C library in the current multibyte encoding; names
    // are ASCII in practice, so a name that cannot be encoded is rejected.
    std::string narrow;
    for (int32_t i = 0; i < length;) {
        int units = 1;
        long c = posix::DecodeUtf16(name + i, &units);
        char bytes[16];
        int n = c < 0 ? -1 : posix::EncodeMultibyte(c, bytes);
        if (n < 0) return nullptr;
        narrow.append(bytes, static_cast<size_t>(n));
        i += units;
    }
    const char* chosen = std::setlocale(kCategories[category], narrow.c_str());
    if (chosen == nullptr) return nullptr;
    result.clear();
    if (!posix::MultibyteToUtf16(chosen, result)) {
        result.clear();
        for (const char* p = chosen; *p != 0; ++p) result += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return reinterpret_cast<const NxChar*>(result.c_str());
}

}  // namespace nxio::platform
