#include "platform/posix/encoding.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

namespace nxio::posix {

long DecodeUtf16(const NxChar* text, int* units) {
    unsigned first = text[0];
    *units = 1;
    if (first < 0xD800 || first > 0xDFFF) return static_cast<long>(first);
    if (first >= 0xDC00) return -1;  // a low surrogate with no high one before it
    unsigned second = text[1];
    if (second < 0xDC00 || second > 0xDFFF) return -1;
    *units = 2;
    return 0x10000L + ((static_cast<long>(first) - 0xD800) << 10) + (second - 0xDC00);
}

bool Utf16ToUtf8(const NxChar* text, size_t limit, std::string& out) {
    size_t i = 0;
    while (i < limit && text[i] != 0) {
        int units = 1;
        long c = (i + 1 < limit) ? DecodeUtf16(text + i, &units)
                                 : (text[i] >= 0xD800 && text[i] <= 0xDFFF ? -1 : text[i]);
        if (c < 0) return false;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        i += static_cast<size_t>(units);
    }
    return true;
}

int EncodeMultibyte(long codePoint, char* out) {
    std::mbstate_t state{};
    size_t n = std::wcrtomb(out, static_cast<wchar_t>(codePoint), &state);
    return n == static_cast<size_t>(-1) ? -1 : static_cast<int>(n);
}

KnownCodeset knownCodeset = {nullptr, false};

bool AsciiEncodesAsItselfFor(const char* codeset) {
    // The answer depends only on the encoding, which the codeset names; it is
    // worked out once per codeset met. setlocale (the only way the module
    // selects a locale) keeps the data of every locale it loads for the life
    // of the process, so the same codeset text at the same place is the same
    // codeset, with no need to compare it again.
    static char knownText[64];
    static bool known = false;  // knownText holds the codeset of knownCodeset.answer
    if (codeset == nullptr) return false;
    if (known && std::strcmp(codeset, knownText) == 0) {
        knownCodeset.place = codeset;
        return knownCodeset.answer;
    }
    bool identical = true;
    for (long c = 0; c < 0x80 && identical; ++c) {
        char out[MB_LEN_MAX];
        identical = EncodeMultibyte(c, out) == 1 && static_cast<unsigned char>(out[0]) == c;
    }
    known = std::strlen(codeset) < sizeof knownText;
    if (known) std::strcpy(knownText, codeset);
    knownCodeset = {known ? codeset : nullptr, identical};
    return identical;
}

bool MultibyteToUtf16(const char* text, std::u16string& out) {
    std::mbstate_t state{};
    size_t length = std::strlen(text);
    while (length > 0) {
        wchar_t c = 0;
        size_t n = std::mbrtowc(&c, text, length, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
        if (n == 0) break;
        unsigned long value = static_cast<unsigned long>(c);
        if (value >= 0x10000) {
            value -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (value >> 10));
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
        text += n;
        length -= n;
    }
    return true;
}

}  // namespace nxio::posix
