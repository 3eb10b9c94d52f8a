// The module's own wide scanner: swscanf and fwscanf with the conventions of
// the Windows run time ("s" and "[" store wide text, "C" and "S" one byte per
// character, integer letters 32 bits unless "h", "ll" or "I64", floating
// letters a float unless "l", "L" or "h"), over 16-bit text. One routine reads
// from either a NUL-terminated text or a stream, through a ScanReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "crt/scanf/room.h"
#include "nxio/abi.h"

namespace nxio::crt {

// Where the scanner takes its characters from. `next` consumes and returns the
// next 16-bit unit, or -1 at the end of the input; `pushBack` gives back the
// last unit that `next` consumed (also when a -1 came after it). The scanner
// calls `pushBack` at most once between two calls of `next`, and only after
// something was consumed.
struct ScanReader {
    int32_t (*next)(void* source);
    void (*pushBack)(void* source);
    void* source;
};

// A NUL-terminated text; `position` counts the units consumed.
struct TextSource {
    const NxChar* text;
    size_t position;
};
ScanReader TextReader(TextSource* source);

// A stream as the Windows run time reads wide text from it: in binary mode
// raw UTF-16LE units, in text mode characters decoded from the current
// locale's multibyte encoding (a byte that does not decode stands for the
// unit of its own value, as in the "C" locale of that run time). When the
// caller knows that the encoding keeps ASCII as itself, an ASCII byte met in
// the initial shift state is taken as its unit without decoding it.
struct StreamSource {
    FILE* stream;
    bool binaryMode;
    bool asciiAsItself;
    bool asciiShortcut;       // asciiAsItself, and `state` is the initial state
    std::mbstate_t state;
    unsigned char ahead[32];  // bytes taken from the stream and not yet decoded
    int aheadCount;
    unsigned char last[32];   // the bytes of the unit `next` consumed last
    int lastCount;
    int32_t lastUnit;
    bool pushedBack;          // `lastUnit` was given back and comes again
    int32_t lowSurrogate;     // the second unit of a decoded character, or -1
};
void OpenStreamSource(StreamSource* source, FILE* stream, bool binaryMode, bool asciiAsItself);
ScanReader StreamReader(StreamSource* source);
// Returns the bytes read ahead to the stream, so that it stands right after
// the last character the scanner consumed.
void CloseStreamSource(StreamSource* source);

// The current locale's decimal point as one unit ("." when it has none).
NxChar LocaleDecimalPoint();

// Scans `format` against the reader, storing through targets[0] ..
// targets[targetCount - 1] in order (a conversion with no target left ends
// the scan). Numbers take `decimalPoint` as their decimal point. Returns the
// number of assignments made, or -1 when the input is empty at the start
// (and the format is not), or before any assignment a floating field breaks
// off or a single-byte string ("hs", "S") meets the end of the input, as the
// Windows scanner does. The stores of "s" and "[" (wide or single-byte) are
// bounded by `room` (see room.h); null leaves them unbounded, for
// a text whose length the caller has measured.
int ScanUnits(ScanReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room = nullptr);

}  // namespace nxio::crt
