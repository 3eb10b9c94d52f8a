// The formatters of the Windows side: wsprintfW for the message pieces, the
// run time's fwprintf for file output and its bounded sprintf for numbers.
// fwprintf is msvcrt's own (msvcrt.h), with the Windows wide conventions.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "platform/platform.h"
#include "platform/windows/msvcrt.h"

namespace nxio::platform {

namespace {

// wsprintfW writes at most 1024 characters and its NUL and takes no size, so it
// always gets a buffer of that size; the piece is copied out when it fits.
constexpr int kMessageFormatterLimit = 1025;

// The letter is the spec's last character. Strings travel as the address of
// their text; every other letter takes the 64-bit value as two 32-bit words,
// low word first, of which a spec without "I64" reads only the low word.
bool TakesText(const NxChar* spec) {
    size_t length = wcslen(spec);
    return length > 0 && (spec[length - 1] == L's' || spec[length - 1] == L'S');
}

// fwprintf of the run time, failing when a character could not be encoded.
// On a text-mode stream the run time converts each character with the
// locale's encoding and sets errno to EILSEQ for one that it cannot
// represent; a text then fails, but a "%lC" of such a character is dropped
// and the call goes on as if it had succeeded (Wine's run time). Taken from
// errno, both are a failed write, as the POSIX encoder makes them. The
// caller's errno is left as it was.
template <typename Value>
int PrintEncoded(FILE* stream, const NxChar* spec, Value value) {
    const int saved = errno;
    errno = 0;
    const int written = MsvcrtFwprintf(stream, spec, value);
    const bool unencodable = errno == EILSEQ;
    errno = saved;
    return unencodable ? -1 : written;
}

}  // namespace

int FormatPiece(NxChar* buffer, int capacity, const NxChar* spec, FormatValue value) {
    wchar_t piece[kMessageFormatterLimit];
    int length = TakesText(spec) ? wsprintfW(piece, spec, value.text) : wsprintfW(piece, spec, value.integer);
    if (length < 0 || length >= capacity) return -1;
    wmemcpy(buffer, piece, static_cast<size_t>(length) + 1);
    return length;
}

int StreamPrint(FILE* stream, bool /*binaryMode*/, const NxChar* spec, FormatValue value) {
    // The stream itself knows whether it was opened in binary or text mode.
    if (TakesText(spec)) return PrintEncoded(stream, spec, value.text);
    return PrintEncoded(stream, spec, value.integer);
}

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode) {
    output.stream = stream;
    output.binaryMode = binaryMode;
    output.asciiAsItself = false;
    output.failed = false;
    output.used = 0;
}

// Each piece goes to fwprintf at once: the run time converts the text for a
// text-mode stream itself, and the stream's buffer gathers the bytes.
int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t /*length*/) {
    return PrintEncoded(output.stream, L"%s", text);
}

int StreamOutputPrint(StreamOutput& output, const NxChar* spec, FormatValue value) {
    return StreamPrint(output.stream, output.binaryMode, spec, value);
}

bool FlushStreamOutput(StreamOutput& /*output*/) { return true; }

int FormatNumber(char* buffer, size_t size, const char* spec, double value) {
    // _TRUNCATE makes a text that does not fit a result of -1 instead of a call
    // of the invalid-parameter handler.
    return _snprintf_s(buffer, size, _TRUNCATE, spec, value);
}

}  // namespace nxio::platform
