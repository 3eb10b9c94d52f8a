// Formatted output on POSIX systems: the own formatter stands in for
// wsprintfW and fwprintf, and stream text is written the way the Windows run
// time writes wide text: raw UTF-16LE units on a binary stream, the current
// locale's multibyte encoding on a text stream.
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

constexpr int32_t kChunk = 128;  // characters formatted before they go to the stream

// Receives the formatter's chunks and writes them to the stream. A surrogate
// pair may be split between two chunks, so a high surrogate waits for the
// next one.
struct StreamWriter {
    FILE* stream;
    bool binaryMode;
    NxChar pendingHigh = 0;

    bool WriteBytes(const unsigned char* bytes, size_t count) {
        return count == 0 || std::fwrite(bytes, 1, count, stream) == count;
    }

    bool WriteUnits(const NxChar* text, int32_t count) {
        unsigned char bytes[2 * kChunk];
        for (int32_t i = 0; i < count; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
        }
        return WriteBytes(bytes, 2 * static_cast<size_t>(count));
    }

    // Encodes the chunk; at a character the encoding cannot represent, what
    // was encoded before it is written and the write fails.
    bool WriteEncoded(const NxChar* text, int32_t count) {
        unsigned char bytes[kChunk * MB_LEN_MAX];
        size_t used = 0;
        auto refuse = [&] {
            WriteBytes(bytes, used);  // the text before the character stays written
            return false;
        };
        const bool copyAscii = posix::AsciiEncodesAsItself();
        for (int32_t i = 0; i < count; ++i) {
            NxChar unit = text[i];
            if (copyAscii && unit < 0x80 && pendingHigh == 0) {
                bytes[used++] = static_cast<unsigned char>(unit);
                continue;
            }
            long codePoint = unit;
            if (pendingHigh != 0) {
                if (unit < 0xDC00 || unit > 0xDFFF) return refuse();
                codePoint = 0x10000L + ((static_cast<long>(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
                pendingHigh = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh = unit;
                continue;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return refuse();  // a low surrogate alone
            }
            int length = posix::EncodeMultibyte(codePoint, reinterpret_cast<char*>(bytes + used));
            if (length < 0) return refuse();
            used += static_cast<size_t>(length);
        }
        return WriteBytes(bytes, used);
    }

    static bool Flush(void* context, const NxChar* text, int32_t count) {
        auto* writer = static_cast<StreamWriter*>(context);
        return writer->binaryMode ? writer->WriteUnits(text, count) : writer->WriteEncoded(text, count);
    }

    // A high surrogate at the very end has no character to form.
    bool Finish() const { return pendingHigh == 0; }
};

}  // namespace

int FormatPiece(NxChar* buffer, int capacity, const NxChar* spec, FormatValue value) {
    return crt::FormatToBuffer(FormatRules::kMessage, buffer, capacity, spec, value);
}

// "%s" of a text: the text as it stands, straight to the writer in chunks,
// with the same writes, count and failures as through the formatter.
int StreamText(StreamWriter& writer, const NxChar* text) {
    int64_t count = 0;
    for (;;) {
        int32_t length = 0;
        while (length < kChunk && text[length] != 0) ++length;
        if (length == 0) break;
        if (!StreamWriter::Flush(&writer, text, length)) return -1;
        text += length;
        count += length;
    }
    return writer.Finish() && count <= INT_MAX ? static_cast<int>(count) : -1;
}

int StreamPrint(FILE* stream, bool binaryMode, const NxChar* spec, FormatValue value) {
    if (stream == nullptr) return -1;
    StreamWriter writer{stream, binaryMode};
    if (spec[0] == u'%' && spec[1] == u's' && spec[2] == 0 && value.text != nullptr) return StreamText(writer, value.text);
    NxChar chunk[kChunk];
    FormatSink sink(chunk, kChunk, &StreamWriter::Flush, &writer);
    crt::ConvertSpec(FormatRules::kStream, crt::ParseFormatSpec(FormatRules::kStream, spec), value, sink);
    bool written = sink.Finish() && writer.Finish();
    return written ? static_cast<int>(sink.count()) : -1;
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
