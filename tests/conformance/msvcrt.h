// The Windows run time's own wide formatted input and output, which the
// conformance program holds the module's own routines against. The C++
// library's configuration turns the headers' swscanf, fwscanf and fwprintf
// into MinGW's C99 replacements (whatever __USE_MINGW_ANSI_STDIO says), and
// those take "s" as a narrow string. The comparison needs the functions that
// msvcrt.dll exports, with the Windows wide conventions ("s" a wide string,
// "C" a single-byte character, "lC" a wide character, 32-bit integer letters
// unless "I64"), so it names the DLL's entry points directly.
#pragma once

#include <cstdio>

extern "C" {
int __cdecl MsvcrtFwprintf(FILE* stream, const wchar_t* format, ...) __asm__("_fwprintf");
int __cdecl MsvcrtSwscanf(const wchar_t* source, const wchar_t* format, ...) __asm__("_swscanf");
int __cdecl MsvcrtFwscanf(FILE* stream, const wchar_t* format, ...) __asm__("_fwscanf");
}
