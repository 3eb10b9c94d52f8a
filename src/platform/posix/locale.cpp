// The stand-in for the wide setlocale: the name through the current
// multibyte encoding to setlocale and the resulting name back.
#include <clocale>
#include <string>

#include "platform/platform.h"
#include "platform/posix/encoding.h"

namespace nxio::platform {

const NxChar* SetLocale(int32_t category, const NxChar* name, int32_t nameLength, int64_t* chosenLength) {
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static std::u16string result;

    // The name goes to the C library in the current multibyte encoding; names
    // are ASCII in practice, so a name that cannot be encoded is rejected.
    std::string narrow;
    for (int32_t i = 0; i < nameLength;) {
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
    *chosenLength = static_cast<int64_t>(result.size());
    return reinterpret_cast<const NxChar*>(result.c_str());
}

}  // namespace nxio::platform
