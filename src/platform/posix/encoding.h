// Conversions between the module's UTF-16 text and the narrow encodings of a
// POSIX system: UTF-8 for file names, the current locale's multibyte encoding
// for locale names and text-mode streams.
#pragma once

#include <langinfo.h>

#include <cstddef>
#include <string>

#include "nxio/abi.h"

namespace nxio::posix {

// Decodes the code point starting at text[0] (a surrogate pair takes two
// units). Stores the number of units used in *units. Returns -1 for a lone
// surrogate.
long DecodeUtf16(const NxChar* text, int* units);

// Appends the UTF-8 form of the UTF-16 text (up to its NUL, at most `limit`
// units). Returns false for text that is not valid UTF-16.
bool Utf16ToUtf8(const NxChar* text, size_t limit, std::string& out);

// Encodes one code point in the current locale's multibyte encoding into
// `out` (at least MB_LEN_MAX bytes). Returns the byte count, or -1 when the
// encoding cannot represent it.
int EncodeMultibyte(long codePoint, char* out);

// The answer of AsciiEncodesAsItself for the codeset text at `place`, the
// last one it worked out (see there).
struct KnownCodeset {
    const char* place;
    bool answer;
};
extern KnownCodeset knownCodeset;
bool AsciiEncodesAsItselfFor(const char* codeset);

// True when the current locale's multibyte encoding writes every ASCII
// character as that one byte (EncodeMultibyte would give the same), so that a
// writer may copy ASCII text without converting it. The codeset met last is
// answered here, inline; another one is worked out (and remembered).
inline bool AsciiEncodesAsItself() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && codeset == knownCodeset.place) return knownCodeset.answer;
    return AsciiEncodesAsItselfFor(codeset);
}

// Converts a multibyte string of the current locale to UTF-16, replacing
// nothing: returns false when the text is not valid in that encoding.
bool MultibyteToUtf16(const char* text, std::u16string& out);

}  // namespace nxio::posix
