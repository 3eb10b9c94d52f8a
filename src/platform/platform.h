// The narrow interface between the engines and the system they run on: only
// what differs between the platforms. The engines format and scan with the
// module's own run time (src/crt/) on every platform; what a platform gives
// is the binding and the message box, opening files and the wide setlocale,
// the encoding of text on streams (written and read), the digits of
// floating-point conversions and the measure of a stream's rest. One
// implementation per platform: src/platform/windows/ calls the Windows
// facilities, src/platform/posix/ provides the same behaviour on a POSIX
// system. The engines call only what is declared here and contain no
// platform conditionals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "crt/printf/stream_output.h"
#include "crt/printf/printf.h"
#include "crt/printf/value.h"
#include "crt/scanf/scanf.h"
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

// ---- text on streams --------------------------------------------------------

// The value of one conversion (see crt/printf/value.h).
using crt::FormatValue;

// The output of one formatting call on a stream, as the Windows run time's
// wide stream output writes it (see crt/printf/stream_output.h): raw
// UTF-16LE units in binary mode, the current locale's multibyte encoding in
// text mode, gathered and written with one write per call.
using crt::StreamOutput;
using crt::StreamOutputAsciiRoom;
using crt::StreamOutputAscii;
using crt::StreamOutputUnits;
using crt::EndStreamOutputPiece;
using crt::StreamOutputText;
using crt::FlushStreamOutput;

// Begins the output on `stream`. On POSIX the characters of a text stream
// are encoded by the run time's writer, ASCII gathered as itself where the
// locale's encoding keeps it (looked at once, here). On Windows ASCII is
// gathered as itself (every code page of the run time writes it so, and the
// run time's write makes "\n" "\r\n"), any other unit goes to the run time's
// own text-mode conversion (fputwc) as it arrives.
void BeginStreamOutput(StreamOutput& output, FILE* stream, bool binaryMode);

// ---- the digits of floating-point conversions ---------------------------------

// The text of one floating-point conversion ("e E f g G", read into its
// record by crt::ParseFormatSpec) into a narrow buffer: the Windows run
// time's bounded formatter given the conversion's characters, or on POSIX
// the same text made from the record. Returns the length of the text, or a
// negative value on failure or when the text with its NUL would not fit
// `size` bytes.
int FormatNumber(char* buffer, size_t size, const crt::FormatSpec& spec, double value);

// ---- text read from streams and the decimal point of a scan --------------------

// Begins the scanner's reading of a stream as the Windows run time reads
// wide text from it: raw UTF-16LE units in binary mode, in text mode the
// characters of the current locale's multibyte encoding (on POSIX decoded
// by the scanner's reader, with ASCII taken as itself where the encoding
// keeps it; on Windows through the run time's own wide character input,
// fgetwc and ungetwc, which also make "\r\n" one "\n").
void OpenScanStream(crt::StreamSource* source, FILE* stream, bool binaryMode);

// The current locale's decimal point for a scan of a text (the context is
// unused) or of a stream (the context is its crt::StreamSource), asked for
// when a scan first needs it.
NxChar TextDecimalPoint(void* context);
NxChar StreamDecimalPoint(void* context);

// ---- files and locale ------------------------------------------------------

// _wfopen(name, mode); `name` holds nameLength characters and its NUL. Off
// Windows the name is converted to UTF-8 (a name that is not valid UTF-16
// fails the open) and the "t" letter of the mode dropped. A directory fails
// the open, as it does with _wfopen.
FILE* OpenFile(const NxChar* name, int32_t nameLength, const NxChar* mode);

// ferror(stream). The engine runs on one thread and the module's streams are
// its own, so the test takes no lock of the stream (stream_buffer.h).
inline bool StreamHasError(FILE* stream) { return stream_buffer::HasError(stream); }

// The bytes from the stream's position to the end of its file, taken from the
// size of the file, so that neither the position nor the stream's buffer
// changes: what ftell, fseek(SEEK_END), ftell, fseek back would measure.
// Returns false, and leaves the measuring to those seeks, when the stream is
// not on a regular file, holds output that the file has not received yet, or
// its position or size cannot be had. Positions beyond what a long holds are
// measured with the system's 64-bit facilities where it has them. On Windows
// the position is taken from the handle's and the stream's buffer, not from
// ftell (which tells nothing once the file changed under a text-mode
// stream); on a `textMode` stream each "\n" in the buffer counts as the
// "\r\n" it was read from, as the run time's ftell counts it. A file cut
// below the position gives a negative rest.
//
// `known`, when given, is what an earlier measure of the same open stream
// learnt of its file, kept by the caller with the stream and set back to
// kUnknown whenever the stream is opened: a regular file found below 2 GiB
// is measured from then on by the cheaper query of the rest alone (on
// Windows: a disk file is not asked for its type again).
enum class StreamFile : uint8_t { kUnknown, kSmallRegular, kOther };
bool BytesToEnd(FILE* stream, int64_t* bytes, StreamFile* known = nullptr, bool textMode = false);

// The wide setlocale for one of the module's categories 0..5 (LC_ALL,
// LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME; the caller rejects
// any other). `name` holds nameLength characters and its NUL. Returns the
// resulting locale name (valid until the next call) and stores its length
// without the NUL in *chosenLength, or returns null when the request was
// rejected.
const NxChar* SetLocale(int32_t category, const NxChar* name, int32_t nameLength, int64_t* chosenLength);

}  // namespace nxio::platform
