// Text on Windows streams, through the run time's own wide output: in text
// mode its conversion to the locale's multibyte encoding (and of "\n" to
// "\r\n") is the one that fwprintf makes, so the files are the bytes that
// fwprintf writes. The digits of floating-point conversions come from the
// run time's bounded sprintf.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"

namespace nxio::platform {

namespace {

// The units gathered in the output's bytes: ASCII only in text mode, any
// unit in binary mode; one unit is kept free for the NUL that fputws needs.
constexpr size_t kGatheredUnits = kStreamOutputBytes / sizeof(NxChar) - 1;

NxChar* Units(StreamOutput& output) { return reinterpret_cast<NxChar*>(output.bytes); }

// fputws returns 0 when it wrote the whole text; at a character it cannot
// write it stops and returns WEOF (a value that is not negative as an int).
bool PutText(const NxChar* text, FILE* stream) {
    const int result = std::fputws(text, stream);
    return result >= 0 && result != static_cast<int>(WEOF);
}

bool WriteGathered(StreamOutput& output) {
    if (output.failed) return false;
    if (output.used == 0) return true;
    bool written;
    if (output.binaryMode) {
        written = std::fwrite(output.bytes, sizeof(NxChar), output.used, output.stream) == output.used;
    } else {
        Units(output)[output.used] = 0;
        written = PutText(Units(output), output.stream);
    }
    output.used = 0;
    if (!written) output.failed = true;
    return written;
}

// A text piece with a unit beyond ASCII goes to the run time at once, so
// that a character the locale cannot write fails the piece that holds it;
// what was gathered before it goes first. A NUL among the units is written
// as a character of its own (fputws would end there).
bool WriteNow(StreamOutput& output, const NxChar* text, int32_t count) {
    if (!WriteGathered(output)) return false;
    NxChar part[256];
    while (count > 0) {
        if (*text == 0) {
            if (std::fputwc(0, output.stream) == WEOF) return false;
            ++text;
            --count;
            continue;
        }
        int32_t length = 0;
        while (length < count && length < static_cast<int32_t>(sizeof part / sizeof part[0]) - 1 &&
               text[length] != 0) {
            part[length] = text[length];
            ++length;
        }
        part[length] = 0;
        if (!PutText(part, output.stream)) return false;
        text += length;
        count -= length;
    }
    return true;
}

}  // namespace

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    output.stream = stream;
    output.binaryMode = binaryMode;
    output.asciiAsItself = false;  // the run time converts every character itself
    output.failed = false;
    output.pendingHigh = 0;
    output.used = 0;
}

bool StreamOutputUnits(StreamOutput& output, const NxChar* text, int32_t count) {
    if (output.failed || output.stream == nullptr) return false;
    if (!output.binaryMode) {
        for (int32_t i = 0; i < count; ++i) {
            if (text[i] >= 0x80 || text[i] == 0) return WriteNow(output, text, count);
        }
    }
    while (count > 0) {
        if (output.used == kGatheredUnits && !WriteGathered(output)) return false;
        size_t room = kGatheredUnits - output.used;
        size_t step = static_cast<size_t>(count) < room ? static_cast<size_t>(count) : room;
        std::memcpy(Units(output) + output.used, text, step * sizeof(NxChar));
        output.used += step;
        text += step;
        count -= static_cast<int32_t>(step);
    }
    return true;
}

// Each unit is converted on its own by the run time: nothing waits.
bool EndStreamOutputPiece(StreamOutput& /*output*/) { return true; }

int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t length) {
    if (length > 0x7FFFFFFF) return -1;
    return StreamOutputUnits(output, text, static_cast<int32_t>(length)) ? static_cast<int>(length) : -1;
}

bool FlushStreamOutput(StreamOutput& output) { return WriteGathered(output); }

int FormatNumber(char* buffer, size_t size, const crt::FormatSpec& spec, double value) {
    // The conversion's characters as the script wrote them, size prefixes
    // included (the run time ignores them for a floating-point letter); they
    // are ASCII, one byte each.
    char narrow[128];
    const int32_t length = spec.length();
    if (length < 0 || length >= static_cast<int32_t>(sizeof narrow)) return -1;
    for (int32_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(spec.percent[i] & 0xFF);
    narrow[length] = 0;
    // _TRUNCATE makes a text that does not fit a result of -1 instead of a call
    // of the invalid-parameter handler.
    return _snprintf_s(buffer, size, _TRUNCATE, narrow, value);
}

}  // namespace nxio::platform
