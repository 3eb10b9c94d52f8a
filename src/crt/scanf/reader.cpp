// The stream reader of the scanner (a stream read as the Windows run time
// reads wide text from it) beyond its ASCII lane in scanf.h.
#include <climits>
#include <clocale>
#include <cstring>

#include "crt/scanf/scanf.h"

namespace nxio::crt {

namespace {

// One byte: first from the bytes read ahead, then from the stream.
int ReadByte(StreamSource* s) {
    if (s->aheadCount > 0) {
        int byte = s->ahead[0];
        --s->aheadCount;
        std::memmove(s->ahead, s->ahead + 1, static_cast<size_t>(s->aheadCount));
        return byte;
    }
    return GetStreamByte(s->stream);
}

// Puts bytes back in front of those read ahead.
void Unread(StreamSource* s, const unsigned char* bytes, int count) {
    std::memmove(s->ahead + count, s->ahead, static_cast<size_t>(s->aheadCount));
    std::memcpy(s->ahead, bytes, static_cast<size_t>(count));
    s->aheadCount += count;
}

// A binary stream carries raw UTF-16LE units; half a unit at the end is no
// character and stays unread.
int32_t NextBinaryUnit(StreamSource* s) {
    int low = ReadByte(s);
    if (low == EOF) return -1;
    int high = ReadByte(s);
    if (high == EOF) {
        unsigned char lone = static_cast<unsigned char>(low);
        Unread(s, &lone, 1);
        return -1;
    }
    s->last[0] = static_cast<unsigned char>(low);
    s->last[1] = static_cast<unsigned char>(high);
    s->lastCount = 2;
    return low | (high << 8);
}

// A text stream carries the locale's multibyte characters. A sequence that
// does not decode gives its first byte as a unit of the same value, and the
// bytes after it are decoded afresh.
int32_t NextTextStreamUnit(StreamSource* s, int byte) {
    if (byte == EOF) return -1;
    if (byte < 0x80 && s->asciiShortcut) {
        s->last[0] = static_cast<unsigned char>(byte);
        s->lastCount = 1;
        return byte;
    }
    unsigned char bytes[sizeof s->last];
    int count = 0;
    while (true) {
        bytes[count++] = static_cast<unsigned char>(byte);
        char c = static_cast<char>(byte);
        wchar_t wide = 0;
        size_t result = std::mbrtowc(&wide, &c, 1, &s->state);
        if (result == static_cast<size_t>(-2)) {  // the character goes on
            if (count == static_cast<int>(sizeof bytes)) break;
            byte = ReadByte(s);
            if (byte == EOF) break;  // cut off by the end of the stream
            continue;
        }
        if (result == static_cast<size_t>(-1)) break;  // not valid
        std::memcpy(s->last, bytes, static_cast<size_t>(count));
        s->lastCount = count;
        s->asciiShortcut = s->asciiAsItself && std::mbsinit(&s->state) != 0;
        unsigned long value = static_cast<unsigned long>(wide);
        if (value < 0x10000) return static_cast<int32_t>(value);
        value -= 0x10000;  // beyond 16 bits: a surrogate pair, the low half comes next
        s->lowSurrogate = static_cast<int32_t>(0xDC00 + (value & 0x3FF));
        return static_cast<int32_t>(0xD800 + ((value >> 10) & 0x3FF));
    }
    std::memset(&s->state, 0, sizeof s->state);
    s->asciiShortcut = s->asciiAsItself;
    if (count > 1) Unread(s, bytes + 1, count - 1);
    s->last[0] = bytes[0];
    s->lastCount = 1;
    return bytes[0];
}

void UpdateLane(StreamSource* s) {
    s->asciiLane = s->asciiShortcut && !s->pushedBack && s->aheadCount == 0 && s->lowSurrogate < 0 && !s->binaryMode;
}

// A character of the run time's wide input, which begins with `byte` when
// one was taken from the stream already (it goes back first, where it lay).
int32_t NextWideUnit(StreamSource* s, int byte) {
    if (byte >= 0 && !PutBackInBuffer(s->stream, byte)) std::ungetc(byte, s->stream);
    s->lastCount = 0;  // the stream holds the bytes: a push-back gives the unit to it
    return s->wide->next(s->stream);
}

}  // namespace

int32_t NextStreamUnitFrom(StreamSource* s, int byte) {
    int32_t unit = s->wide != nullptr ? NextWideUnit(s, byte) : NextTextStreamUnit(s, byte);
    if (unit >= 0) s->lastUnit = unit;  // the end keeps the last unit for a push-back
    UpdateLane(s);
    return unit;
}

int32_t NextStreamUnitSlow(StreamSource* s) {
    if (s->pushedBack) {
        s->pushedBack = false;
        UpdateLane(s);
        return s->lastUnit;
    }
    if (s->lowSurrogate >= 0) {
        s->lastUnit = s->lowSurrogate;
        s->lowSurrogate = -1;
        s->lastCount = 0;  // its bytes went with the high half
        UpdateLane(s);
        return s->lastUnit;
    }
    int32_t unit = s->binaryMode       ? NextBinaryUnit(s)
                   : s->wide != nullptr ? NextWideUnit(s, -1)
                                        : NextTextStreamUnit(s, ReadByte(s));
    if (unit >= 0) s->lastUnit = unit;
    UpdateLane(s);
    return unit;
}

void OpenStreamSource(StreamSource* source, FILE* stream, bool binaryMode, bool asciiAsItself,
                      const WideInput* wide) {
    std::memset(&source->state, 0, sizeof source->state);
    source->aheadCount = 0;
    source->lastCount = 0;
    source->pushedBack = false;
    source->stream = stream;
    source->wide = binaryMode ? nullptr : wide;
    source->binaryMode = binaryMode;
    source->asciiAsItself = asciiAsItself;
    source->asciiShortcut = asciiAsItself;
    source->lastUnit = -1;
    source->lowSurrogate = -1;
    UpdateLane(source);
}

void CloseStreamSourceSlow(StreamSource* source) {
    unsigned char back[sizeof source->last + sizeof source->ahead];
    int count = 0;
    if (source->pushedBack) {
        if (source->lastCount == kLaneByte) {
            back[0] = static_cast<unsigned char>(source->lastUnit);
            count = 1;
        } else {
            std::memcpy(back, source->last, static_cast<size_t>(source->lastCount));
            count = source->lastCount;
        }
    }
    std::memcpy(back + count, source->ahead, static_cast<size_t>(source->aheadCount));
    count += source->aheadCount;
    source->pushedBack = false;
    source->aheadCount = 0;
    UpdateLane(source);
    if (count == 0) return;
    // A single byte, the one read last, goes back with ungetc, which the C
    // library does inside its buffer (a seek always asks the system too).
    if (count == 1 && std::ungetc(back[0], source->stream) != EOF) return;
    // Seeking back works on any file; a stream that cannot seek gets the
    // bytes pushed back one by one, last first.
    if (std::fseek(source->stream, -static_cast<long>(count), SEEK_CUR) == 0) return;
    for (int i = count - 1; i >= 0; --i) std::ungetc(back[i], source->stream);
}

// Gives the bytes held back to the stream and begins afresh: exactly what a
// scan of its own for the next piece would start from.
void RestartStreamSourceSlow(StreamSource* source) {
    CloseStreamSource(source);
    OpenStreamSource(source, source->stream, source->binaryMode, source->asciiAsItself, source->wide);
}

NxChar LocaleDecimalPoint() {
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || point[0] == 0) return '.';
    std::mbstate_t state{};
    wchar_t wide = 0;
    size_t length = std::strlen(point);
    size_t result = std::mbrtowc(&wide, point, length, &state);
    unsigned long value = static_cast<unsigned long>(wide);
    if (result == 0 || result > length || value > 0xFFFF) return static_cast<unsigned char>(point[0]);
    return static_cast<NxChar>(value);
}

}  // namespace nxio::crt
