// The narrow interface between the engines and the system they run on. One
// implementation per platform: src/platform/windows/ calls the real Windows
// facilities, src/platform/posix/ provides stand-ins with the same behaviour
// (adapting the own run time in src/crt/). The engines call only what is
// declared here and contain no platform conditionals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "crt/printf/value.h"
#include "crt/scanf/piece.h"
#include "crt/scanf/room.h"
#include "nxio/abi.h"

namespace nxio::platform {

// ---- binding ---------------------------------------------------------------

// GetProcAddress on Windows, dlsym on the handle given to NxDll32W elsewhere.
void* FindHostOperation(void* hostModule, const char* name);

// Message box styles used at load time.
constexpr uint32_t kIconInformation = 0x40;  // MB_ICONINFORMATION, with OK
constexpr uint32_t kIconQuestion = 0x20;     // MB_ICONQUESTION, with OK

// A modal message box. With ownedByFocusWindow the owner is the window that has
// the keyboard focus (GetFocus), otherwise there is no owner. Off Windows it is
// one UTF-8 line on standard error: caption, ": ", text.
void ShowMessageBox(const NxChar* text, const NxChar* caption, uint32_t style, bool ownedByFocusWindow);

// ---- formatted output ------------------------------------------------------

// The value of one conversion (see crt/printf/value.h).
using crt::FormatValue;

// One conversion spec ("%" through its letter, NUL-terminated) formatted into
// `buffer` of `capacity` characters with the rules of the message formatter
// (wsprintfW). Returns the number of characters stored without the NUL, or a
// negative value when the formatter fails or the piece needs more than
// capacity - 1 characters (nothing useful is then in the buffer).
int FormatPiece(NxChar* buffer, int capacity, const NxChar* spec, FormatValue value);

// Whether FormatPiece and StreamOutputPrint are the own formatter's message
// and stream rules (crt/printf), so that an engine may hand a common integer
// spec to crt::FormatCommonInteger itself and get the same piece (then given
// to StreamOutputText on a stream). On Windows the pieces are wsprintfW's and
// fwprintf's.
#if defined(_WIN32)
constexpr bool kPiecesByOwnFormatter = false;
#else
constexpr bool kPiecesByOwnFormatter = true;
#endif

// fwprintf(stream, spec, value) with the rules of the Windows run time's wide
// stream output. binaryMode tells how the stream was opened: in binary mode the
// text travels as raw UTF-16LE units, in text mode in the current locale's
// multibyte encoding (a character the encoding cannot represent makes the write
// fail). Returns the number of characters written (not bytes), or a negative
// value on failure.
int StreamPrint(FILE* stream, bool binaryMode, const NxChar* spec, FormatValue value);

// The output of one formatting call on a stream. Off Windows the text is
// encoded as StreamPrint encodes it (the encoding looked at once, when the
// output begins) and gathered in `bytes`, which is written with one fwrite
// when it is full and when the output is flushed. On Windows every piece goes
// to the run time's fwprintf at once, which does the text-mode conversion
// itself, and the stream's own buffer gathers it.
constexpr size_t kStreamOutputBytes = 4096;
struct StreamOutput {
    FILE* stream;
    bool binaryMode;
    bool asciiAsItself;  // the locale's encoding writes ASCII as itself
    bool failed;         // a write of the gathered bytes failed
    size_t used;
    unsigned char bytes[kStreamOutputBytes];
};

void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode);

// Room for `count` ASCII characters gathered as bytes of themselves: where
// the encoding of a text stream writes ASCII as itself (never on Windows,
// nor in binary mode) and the gathered bytes have that room; null otherwise.
// What is stored there counts once `used` is moved past it.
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

// One piece: the text (NUL-terminated at text[length]) as it stands, or one
// conversion as StreamPrint makes it. Returns the number of characters, or a
// negative value when the piece cannot be encoded or a write failed; the
// bytes of the characters before the failing one stay gathered.
int StreamOutputText(StreamOutput& output, const NxChar* text, int64_t length);
int StreamOutputPrint(StreamOutput& output, const NxChar* spec, FormatValue value);

// Writes what is gathered; false when this or an earlier write failed.
bool FlushStreamOutput(StreamOutput& output);

// sprintf_s / snprintf of one floating-point conversion into a narrow buffer.
// Returns the length of the text, or a negative value on failure or when the
// text with its NUL would not fit `size` bytes.
int FormatNumber(char* buffer, size_t size, const char* spec, double value);

// ---- formatted input -------------------------------------------------------

// swscanf(source, format, targets[0], targets[1], ...) with the Windows wide
// conventions ("s" and "[" store wide text, "C" stores one single-byte
// character, integer letters store 32 bits unless "h" or "I64", floating
// letters store a float unless "l", "L" or "h"). Returns the number of
// assignments made, or -1 when the input was empty at the start (or a number
// broke off before the first assignment), as the Windows scanner does.
int ScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount);

// The room of a string target of a stream scan (see crt/scanf/room.h).
using crt::ScanRoom;

// fwscanf(stream, format, targets...) with the same conventions; the stream's
// text is read as in StreamPrint (raw UTF-16LE in binary mode, the locale's
// multibyte encoding in text mode) and the stream is left right after the last
// character consumed. The format holds one conversion that stores; when it is
// a string conversion, `room` bounds it (null: unbounded, for other letters).
int ScanStream(FILE* stream, bool binaryMode, const NxChar* format, void* const* targets, int targetCount,
               ScanRoom* room = nullptr);

// A piece of a format, a conversion that stores as the walk over a whole
// format meets it, and the hooks through which the engine prepares each such
// conversion and applies its result (see crt/scanf/piece.h).
using crt::ScanConversion;
using crt::ScanHooks;
using crt::ScanPiece;
using crt::kNoPieceMemory;

// The engines run these through platform/scan_format.h, which on Windows
// hands the engine's hooks to the two below as ScanHooks; elsewhere it runs
// the own whole-format scanner with the hooks inlined, and the two are not
// needed.
#if defined(_WIN32)
// io::sscanf and io::nsscanf: walks the whole format (crt::WalkPieces) over
// `source`, each piece scanned as swscanf(text still to be read, piece
// followed by "%n", target, count) scans it, from where the piece before it
// ended; ScanConversion::unread tells where that is. The stores of string
// conversions are not bounded: the engine has made the target big enough
// for the rest of the text, which cannot change during the call. Returns
// true when the format ended, false when a hook ended the scan.
bool ScanTextFormat(const NxChar* source, const NxChar* format, const ScanHooks& hooks);

// io::fscanf: the same over the stream, each piece as fwscanf(stream, piece,
// target) scans it, a string conversion bounded by its room (counted from
// the format's start); ScanConversion::bytesAhead tells how many bytes the
// scan holds beyond the last character consumed (ftell less these is the
// position of the scan; what it measures to the end of the file is short by
// them). The stream is left right after the last character consumed, also
// when a hook ended the scan.
bool ScanStreamFormat(FILE* stream, bool binaryMode, const NxChar* format, const ScanHooks& hooks);
#endif

// ---- files and locale ------------------------------------------------------

// _wfopen(name, mode); `name` holds nameLength characters and its NUL. Off
// Windows the name is converted to UTF-8 (a name that is not valid UTF-16
// fails the open) and the "t" letter of the mode dropped. A directory fails
// the open, as it does with _wfopen.
FILE* OpenFile(const NxChar* name, int32_t nameLength, const NxChar* mode);

// ferror(stream). The engine runs on one thread and the module's streams are
// its own, so the test takes no lock of the stream where the C library offers
// that.
inline bool StreamHasError(FILE* stream) {
#if defined(__GLIBC__)
    return ferror_unlocked(stream) != 0;
#else
    return std::ferror(stream) != 0;
#endif
}

// The bytes from the stream's position to the end of its file, taken from the
// size of the file, so that neither the position nor the stream's buffer
// changes: what ftell, fseek(SEEK_END), ftell, fseek back would measure.
// Returns false, and leaves the measuring to those seeks, when the stream is
// not on a regular file, holds output that the file has not received yet, or
// its position or size cannot be had. Positions beyond what a long holds are
// measured with the system's 64-bit facilities where it has them.
//
// `known`, when given, is what an earlier measure of the same open stream
// learnt of its file, kept by the caller with the stream and set back to
// kUnknown whenever the stream is opened: a regular file found below 2 GiB
// is measured from then on by the cheaper query of the rest alone.
enum class StreamFile : uint8_t { kUnknown, kSmallRegular, kOther };
bool BytesToEnd(FILE* stream, int64_t* bytes, StreamFile* known = nullptr);

// The wide setlocale for one of the module's categories 0..5 (LC_ALL,
// LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME); any other category
// is rejected. `name` holds nameLength characters and its NUL. Returns the
// resulting locale name (valid until the next call) and stores its length
// without the NUL in *chosenLength, or returns null when the request was
// rejected.
const NxChar* SetLocale(int32_t category, const NxChar* name, int32_t nameLength, int64_t* chosenLength);

}  // namespace nxio::platform
