#include "crt/printf/stream_output.h"

#include <climits>
#include <cwchar>

#include "stream_buffer.h"

namespace nxio::crt {

namespace {

bool WriteGathered(StreamOutput& output) {
    if (output.failed) return false;
    if (output.used > 0 && !stream_buffer::WriteBytes(output.stream, output.bytes, output.used)) {
        output.failed = true;
        return false;
    }
    output.used = 0;
    return true;
}

// Room for `count` more bytes, writing what is gathered when there is none.
bool MakeRoom(StreamOutput& output, size_t count) {
    return output.used + count <= kStreamOutputBytes || WriteGathered(output);
}

// The units as they are, UTF-16LE.
bool PutUnits(StreamOutput& output, const NxChar* text, int32_t count) {
    while (count > 0) {
        if (!MakeRoom(output, 2)) return false;
        size_t room = (kStreamOutputBytes - output.used) / 2;
        int32_t step = count < static_cast<int64_t>(room) ? count : static_cast<int32_t>(room);
        unsigned char* bytes = output.bytes + output.used;
        for (int32_t i = 0; i < step; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
        }
        output.used += 2 * static_cast<size_t>(step);
        text += step;
        count -= step;
    }
    return true;
}

// One unit beyond the ASCII run: through the run time's wide output after
// what was gathered, or encoded into the gathered bytes with wcrtomb, whose
// wchar_t holds every code point where no wide output is given (the POSIX
// build). A high surrogate waits for the next unit (output.pendingHigh),
// which must be its low half.
bool PutCharacter(StreamOutput& output, NxChar unit) {
    if (output.wide != nullptr) return WriteGathered(output) && output.wide->put(output.stream, unit);
    long codePoint = unit;
    if (output.pendingHigh != 0) {
        if (unit < 0xDC00 || unit > 0xDFFF) return false;
        codePoint = 0x10000L + ((static_cast<long>(output.pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
        output.pendingHigh = 0;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        output.pendingHigh = unit;
        return true;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return false;  // a low surrogate alone
    }
    if (!MakeRoom(output, MB_LEN_MAX)) return false;
    std::mbstate_t state{};
    const size_t length =
        std::wcrtomb(reinterpret_cast<char*>(output.bytes + output.used), static_cast<wchar_t>(codePoint), &state);
    if (length == static_cast<size_t>(-1)) return false;
    output.used += length;
    return true;
}

// The characters of a text stream. At a character the encoding cannot
// represent, what was encoded before it stays gathered and the piece fails.
bool PutEncoded(StreamOutput& output, const NxChar* text, int32_t count) {
    const bool copyAscii = output.asciiAsItself;
    for (int32_t i = 0; i < count; ++i) {
        if (copyAscii && text[i] < 0x80 && output.pendingHigh == 0) {
            // A run of ASCII characters, as bytes, as far as the room goes.
            if (output.used == kStreamOutputBytes && !WriteGathered(output)) return false;
            size_t room = kStreamOutputBytes - output.used;
            int32_t end = count - i < static_cast<int64_t>(room) ? count : i + static_cast<int32_t>(room);
            unsigned char* bytes = output.bytes + output.used;
            int32_t j = i;
            do {
                bytes[j - i] = static_cast<unsigned char>(text[j]);
            } while (++j < end && text[j] < 0x80);
            output.used += static_cast<size_t>(j - i);
            i = j - 1;
            continue;
        }
        if (!PutCharacter(output, text[i])) return false;
    }
    return true;
}

}  // namespace

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode, bool asciiAsItself,
                       const WideOutput* wide) {
    output.stream = stream;
    output.wide = binaryMode ? nullptr : wide;
    output.binaryMode = binaryMode;
    output.asciiAsItself = !binaryMode && asciiAsItself;
    output.failed = false;
    output.pendingHigh = 0;
    output.used = 0;
}

bool StreamOutputUnits(StreamOutput& output, const NxChar* text, int32_t count) {
    if (output.failed || output.stream == nullptr) return false;
    return output.binaryMode ? PutUnits(output, text, count) : PutEncoded(output, text, count);
}

bool EndStreamOutputPiece(StreamOutput& output) {
    const bool whole = output.pendingHigh == 0;
    output.pendingHigh = 0;
    return whole;
}

int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t length) {
    if (length > INT_MAX) return -1;
    // ASCII text on a text stream whose encoding keeps it, with room for it:
    // the bytes themselves. Other text goes to the encoder from its start.
    if (StreamOutputAscii(output, text, length)) return static_cast<int>(length);
    const bool put = StreamOutputUnits(output, text, static_cast<int32_t>(length));
    return EndStreamOutputPiece(output) && put ? static_cast<int>(length) : -1;
}

bool FlushStreamOutput(StreamOutput& output) { return WriteGathered(output); }

}  // namespace nxio::crt
