// Formatted output on POSIX systems: the own formatter stands in for
// wsprintfW and fwprintf, and stream text is written the way the Windows run
// time writes wide text: raw UTF-16LE units on a binary stream, the current
// locale's multibyte encoding on a text stream. The common integer specs take
// the own formatter's direct path (crt::FormatCommonInteger).
#include <climits>
#include <cstdio>

#include "platform/platform.h"
#include "crt/printf/printf.h"
#include "platform/posix/encoding.h"
#include "platform/posix/float_text.h"

namespace nxio::platform {

namespace {

using crt::FormatRules;
using crt::FormatSink;

constexpr int32_t kChunk = 128;  // characters formatted before they are encoded

// The gathered bytes go out with one write per call. The engine runs on one
// thread and the module's streams are its own, so the write takes no lock of
// the stream where the C library offers that (two atomic operations per call
// of a formatting function otherwise).
size_t WriteBytes(const unsigned char* bytes, size_t count, FILE* stream) {
#if defined(__GLIBC__)
    return fwrite_unlocked(bytes, 1, count, stream);
#else
    return std::fwrite(bytes, 1, count, stream);
#endif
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
// pair may be split between two chunks of a piece, so a high surrogate waits
// for the next one; at the end of the piece none may be left waiting.
struct PieceEncoder {
    StreamOutput& output;
    NxChar pendingHigh = 0;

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
            if (copyAscii && unit < 0x80 && pendingHigh == 0) {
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
            if (pendingHigh != 0) {
                if (unit < 0xDC00 || unit > 0xDFFF) return false;
                codePoint = 0x10000L + ((static_cast<long>(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
                pendingHigh = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh = unit;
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

    static bool Flush(void* context, const NxChar* text, int32_t count) {
        return static_cast<PieceEncoder*>(context)->Put(text, count);
    }

    // A high surrogate at the very end has no character to form.
    bool Finish() const { return pendingHigh == 0; }
};

}  // namespace

int FormatPiece(NxChar* buffer, int capacity, const NxChar* spec, FormatValue value) {
    if (buffer != nullptr && capacity > 0) {
        int length = crt::FormatCommonInteger(FormatRules::kMessage, spec, value.integer, buffer, capacity - 1);
        if (length >= 0) {
            buffer[length] = 0;
            return length;
        }
    }
    return crt::FormatToBuffer(FormatRules::kMessage, buffer, capacity, spec, value);
}

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    output.stream = stream;
    output.binaryMode = binaryMode;
    output.asciiAsItself = !binaryMode && posix::AsciiEncodesAsItself();
    output.failed = false;
    output.used = 0;
}

int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t length) {
    if (length > INT_MAX) return -1;
    // ASCII text on a text stream whose encoding keeps it, with room for it:
    // the bytes themselves. Other text goes to the encoder from its start.
    if (StreamOutputAscii(output, text, length)) return static_cast<int>(length);
    PieceEncoder encoder{output};
    bool written = encoder.Put(text, static_cast<int32_t>(length)) && encoder.Finish();
    return written ? static_cast<int>(length) : -1;
}

int StreamOutputPrint(StreamOutput& output, const NxChar* spec, FormatValue value) {
    if (output.stream == nullptr) return -1;
    // "%s" of a text: the text as it stands.
    if (spec[0] == u'%' && spec[1] == u's' && spec[2] == 0 && value.text != nullptr) {
        int64_t length = 0;
        while (value.text[length] != 0) ++length;
        return StreamOutputText(output, value.text, length);
    }
    NxChar chunk[kChunk];
    int length = crt::FormatCommonInteger(FormatRules::kStream, spec, value.integer, chunk, kChunk);
    if (length >= 0) return StreamOutputText(output, chunk, length);
    PieceEncoder encoder{output};
    FormatSink sink(chunk, kChunk, &PieceEncoder::Flush, &encoder);
    crt::ConvertSpec(FormatRules::kStream, crt::ParseFormatSpec(FormatRules::kStream, spec), value, sink);
    bool written = sink.Finish() && encoder.Finish();
    return written ? static_cast<int>(sink.count()) : -1;
}

bool FlushStreamOutput(StreamOutput& output) { return WriteGathered(output); }

int StreamPrint(FILE* stream, bool binaryMode, const NxChar* spec, FormatValue value) {
    if (stream == nullptr) return -1;
    StreamOutput output;
    BeginStreamOutput(output, stream, binaryMode);
    int written = StreamOutputPrint(output, spec, value);
    return FlushStreamOutput(output) ? written : -1;
}

int FormatNumber(char* buffer, size_t size, const char* spec, double value) {
    // The Windows run time ignores the size prefixes "h", "l" and "I64" of a
    // floating-point spec; the C library would read "I" as a flag of its own,
    // so they are dropped before the spec is handed over.
    char plain[100];
    size_t length = 0;
    for (const char* p = spec; *p != 0; ++p) {
        if (*p == 'h' || *p == 'l') continue;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            p += 2;
            continue;
        }
        if (length + 1 >= sizeof plain) return -1;
        plain[length++] = *p;
    }
    plain[length] = 0;
    // The own text where it is sure to be the C library's; snprintf for the
    // rest (NaN and infinities, very long texts, other locales' points).
    int result = posix::FormatFloatText(buffer, size, plain, value);
    if (result != posix::kFloatTextDeclined) return result;
    result = std::snprintf(buffer, size, plain, value);
    if (result < 0 || static_cast<size_t>(result) >= size) return -1;
    return result;
}

}  // namespace nxio::platform
