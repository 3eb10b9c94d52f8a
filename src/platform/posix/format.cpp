// Text on POSIX streams, written the way the Windows run time writes wide
// text: raw UTF-16LE units on a binary stream, the current locale's multibyte
// encoding on a text stream, gathered and written with one write per call.
// The digits of floating-point conversions.
#include <climits>
#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/encoding.h"
#include "platform/posix/float_text.h"

namespace nxio::platform {

namespace {

// The gathered bytes go out with one write per call. The engine runs on one
// thread and the module's streams are its own, so the write takes no lock of
// the stream (two atomic operations per call of a formatting function
// otherwise).
size_t WriteBytes(const unsigned char* bytes, size_t count, FILE* stream) {
    return fwrite_unlocked(bytes, 1, count, stream);
}

bool WriteGathered(StreamOutput& output) {
    if (output.failed) return false;
    if (output.used > 0 && WriteBytes(output.bytes, output.used, output.stream) != output.used) {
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

// Encodes the characters of one piece into the gathered bytes. A surrogate
// pair may be split between two parts of a piece, so a high surrogate waits
// for the next one (output.pendingHigh); at the end of the piece none may be
// left waiting.
struct PieceEncoder {
    StreamOutput& output;

    bool PutUnits(const NxChar* text, int32_t count) {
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

    // At a character the encoding cannot represent, what was encoded before
    // it stays gathered and the piece fails.
    bool PutEncoded(const NxChar* text, int32_t count) {
        const bool copyAscii = output.asciiAsItself;
        for (int32_t i = 0; i < count; ++i) {
            NxChar unit = text[i];
            if (copyAscii && unit < 0x80 && output.pendingHigh == 0) {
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
            long codePoint = unit;
            if (output.pendingHigh != 0) {
                if (unit < 0xDC00 || unit > 0xDFFF) return false;
                codePoint = 0x10000L + ((static_cast<long>(output.pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
                output.pendingHigh = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                output.pendingHigh = unit;
                continue;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;  // a low surrogate alone
            }
            if (!MakeRoom(output, MB_LEN_MAX)) return false;
            int length = posix::EncodeMultibyte(codePoint, reinterpret_cast<char*>(output.bytes + output.used));
            if (length < 0) return false;
            output.used += static_cast<size_t>(length);
        }
        return true;
    }

    bool Put(const NxChar* text, int32_t count) {
        if (output.failed) return false;
        return output.binaryMode ? PutUnits(text, count) : PutEncoded(text, count);
    }
};

}  // namespace

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    output.stream = stream;
    output.binaryMode = binaryMode;
    output.asciiAsItself = !binaryMode && posix::AsciiEncodesAsItself();
    output.failed = false;
    output.pendingHigh = 0;
    output.used = 0;
}

bool StreamOutputUnits(StreamOutput& output, const NxChar* text, int32_t count) {
    return PieceEncoder{output}.Put(text, count);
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

int FormatNumber(char* buffer, size_t size, const crt::FormatSpec& spec, double value) {
    // The own text where it is sure to be the C library's; snprintf for the
    // rest (NaN and infinities, very long texts, other locales' points).
    const posix::FloatConversion conversion = posix::FloatConversionOf(spec);
    int result = posix::FormatFloatText(buffer, size, conversion, value);
    if (result != posix::kFloatTextDeclined) return result;
    // The Windows run time ignores the size prefixes "h", "l" and "I64" of a
    // floating-point spec; the C library would read "I" as a flag of its
    // own, so the spec handed over is made of flags, width, precision and
    // letter alone.
    char plain[64];
    if (!posix::WriteFloatFormat(conversion, plain, sizeof plain)) return -1;
    result = std::snprintf(buffer, size, plain, value);
    if (result < 0 || static_cast<size_t>(result) >= size) return -1;
    return result;
}

}  // namespace nxio::platform
