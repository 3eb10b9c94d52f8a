// The output of one formatting call on a stream, as the Windows run time
// writes wide text to it: in binary mode raw UTF-16LE units, in text mode the
// characters in the current locale's multibyte encoding (a character the
// encoding cannot represent makes the write fail). What the engines hand over
// is gathered as the bytes of the file and written with one write when the
// room is full and when the output is flushed.
//
// In text mode ASCII is gathered as bytes of itself where the caller knows
// that the encoding keeps it so. Any other character is encoded here, its
// surrogate pairs joined (a pair may be split between two parts of a piece),
// or, where the caller gives the run time's own wide output, handed to it
// unit by unit as it arrives, after what was gathered before it: so that a
// character the locale cannot write fails the piece that holds it, as the
// run time's fwprintf fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "nxio/abi.h"

namespace nxio::crt {

// The wide character output of a run time that converts a text stream's
// characters itself: `put` writes one unit, false when it cannot.
struct WideOutput {
    bool (*put)(FILE* stream, NxChar unit);
};

constexpr size_t kStreamOutputBytes = 4096;
struct StreamOutput {
    FILE* stream;
    const WideOutput* wide;  // text mode through the run time's wide output, or null
    bool binaryMode;
    bool asciiAsItself;      // text mode, and the locale's encoding writes ASCII as itself
    bool failed;             // a write of the gathered bytes failed
    NxChar pendingHigh;      // a high surrogate waiting for the rest of its piece
    size_t used;
    alignas(4) unsigned char bytes[kStreamOutputBytes];
};

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode, bool asciiAsItself,
                       const WideOutput* wide = nullptr);

// Room for `count` ASCII characters gathered as bytes of themselves: where
// the encoding of a text stream writes ASCII as itself (never in binary
// mode) and the gathered bytes have that room; null otherwise. What is
// stored there counts once `used` is moved past it.
inline unsigned char* StreamOutputAsciiRoom(StreamOutput& output, int64_t count) {
    if (!output.asciiAsItself || output.failed || count > static_cast<int64_t>(kStreamOutputBytes - output.used)) {
        return nullptr;
    }
    return output.bytes + output.used;
}

// The ASCII text of `length` characters gathered as its bytes, when there is
// StreamOutputAsciiRoom for it; false, with nothing gathered, when there is
// not or the text holds another character (StreamOutputText then writes it).
inline bool StreamOutputAscii(StreamOutput& output, const NxChar* text, int64_t length) {
    unsigned char* bytes = StreamOutputAsciiRoom(output, length);
    if (bytes == nullptr) return false;
    const auto count = static_cast<int32_t>(length);  // at most the room
    for (int32_t i = 0; i < count; ++i) {
        const NxChar unit = text[i];
        if (unit >= 0x80) return false;
        bytes[i] = static_cast<unsigned char>(unit);
    }
    output.used += static_cast<size_t>(count);
    return true;
}

// `count` units of one piece, which may come in several parts. False when a
// unit cannot be encoded or a write failed; the units before the failing one
// stay written or gathered.
bool StreamOutputUnits(StreamOutput& output, const NxChar* text, int32_t count);
// The end of a piece: false when a high surrogate is left without its pair
// (it has no character to form).
bool EndStreamOutputPiece(StreamOutput& output);

// One whole piece: the number of characters, or -1 when the piece cannot be
// encoded or a write failed.
int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t length);

// Writes what is gathered; false when this or an earlier write failed.
bool FlushStreamOutput(StreamOutput& output);

}  // namespace nxio::crt
