// The module's own wide scanner: swscanf and fwscanf with the conventions of
// the Windows run time ("s" and "[" store wide text, "C" and "S" one byte per
// character, integer letters 32 bits unless "h", "ll" or "I64", floating
// letters a float unless "l", "L" or "h"), over 16-bit text. One routine reads
// from either a NUL-terminated text or a stream: a template over the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "crt/scanf/piece.h"
#include "crt/scanf/room.h"
#include "nxio/abi.h"
#include "stream_buffer.h"  // the platform adapter's, on the include path

namespace nxio::crt {

// Where the scanner takes its characters from: a reader with `Next`, which
// consumes and returns the next 16-bit unit or -1 at the end of the input,
// and `PushBack`, which gives back the last unit that `Next` consumed (also
// when a -1 came after it). The scanner calls `PushBack` at most once between
// two calls of `Next`, and only after something was consumed. The scanner is
// a template over its reader, so that both calls are inlined in its loops.

// A NUL-terminated text; `position` counts the units consumed.
struct TextSource {
    const NxChar* text;
    size_t position;
};

// It reads through a cursor of its own and writes the position back when
// the scan ends (Finish). `Restart` begins the next piece of a whole-format
// scan (nothing to do for a text); `Cursor` is the text still to be read.
class TextReader {
public:
    // The units consumed are told by the cursor (Consumed), not counted.
    static constexpr bool kCountsItself = true;
    static constexpr bool kReadsBlocks = false;  // Next is as fast
    explicit TextReader(TextSource* source)
        : source_(source), start_(source->text + source->position), cursor_(start_) {}
    int32_t Next() {
        NxChar unit = *cursor_;
        if (unit == 0) return -1;
        ++cursor_;
        return unit;
    }
    void PushBack() { --cursor_; }
    void Restart() {}
    // True when a unit surely follows (false says nothing: Next tells).
    bool UnitAhead() const { return *cursor_ != 0; }
    const NxChar* Cursor() const { return cursor_; }
    void MoveTo(const NxChar* cursor) { cursor_ = cursor; }  // a position at or before the text's NUL
    uint32_t Consumed() const { return static_cast<uint32_t>(cursor_ - start_); }
    void Finish() { source_->position = static_cast<size_t>(cursor_ - source_->text); }

private:
    TextSource* source_;
    const NxChar* start_;
    const NxChar* cursor_;
};

// The wide character input of a run time that converts a text stream's
// characters itself: `next` consumes one character (-1 at the end of the
// input), `back` gives back the one consumed last, in the stream itself.
struct WideInput {
    int32_t (*next)(FILE* stream);
    void (*back)(FILE* stream, int32_t unit);
};

// A stream as the Windows run time reads wide text from it: in binary mode
// raw UTF-16LE units, in text mode characters decoded from the current
// locale's multibyte encoding (a byte that does not decode stands for the
// unit of its own value, as in the "C" locale of that run time), or taken
// from the run time's own wide input where the caller gives one (then
// nothing is held by the source: a unit given back goes to the stream). When
// the caller knows that the encoding keeps ASCII as itself, an ASCII byte
// met in the initial shift state is taken as its unit without decoding it
// (with a wide input: every other byte begins a character of that input).
struct StreamSource {
    FILE* stream;
    const WideInput* wide;    // text mode through the run time's wide input, or null
    bool binaryMode;
    bool asciiAsItself;
    bool asciiShortcut;       // asciiAsItself, and `state` is the initial state
    std::mbstate_t state;
    unsigned char ahead[32];  // bytes taken from the stream and not yet decoded
    int aheadCount;
    unsigned char last[32];   // the bytes of the unit `Next` consumed last
    int lastCount;            // kLaneByte: that unit is one ASCII byte, lastUnit, not kept in `last`
    int32_t lastUnit;
    bool pushedBack;          // `lastUnit` was given back and comes again
    int32_t lowSurrogate;     // the second unit of a decoded character, or -1
    // The next unit may be taken by the ASCII lane: a text stream with
    // asciiShortcut, nothing read ahead or given back, no low half pending.
    bool asciiLane;
};
constexpr int kLaneByte = -1;
void OpenStreamSource(StreamSource* source, FILE* stream, bool binaryMode, bool asciiAsItself,
                      const WideInput* wide = nullptr);
// Returns the bytes read ahead to the stream, so that it stands right after
// the last character the scanner consumed.
void CloseStreamSourceSlow(StreamSource* source);
inline void CloseStreamSource(StreamSource* source) {
    if (source->pushedBack || source->aheadCount != 0) CloseStreamSourceSlow(source);  // else nothing is held
}

// The bytes CloseStreamSource would return to the stream: the stream's
// position less these is the position after the last character consumed.
inline int32_t StreamBytesAhead(const StreamSource* source) {
    int32_t back = source->pushedBack ? (source->lastCount == kLaneByte ? 1 : source->lastCount) : 0;
    return back + source->aheadCount;
}

// The source as CloseStreamSource and OpenStreamSource leave it, so that
// the next piece of a whole-format scan reads the stream afresh, as a call
// of fwscanf of its own would: in the initial shift state, the unit given
// back decoded again, the low half of a pair whose high half was consumed
// dropped. Where that changes nothing (a binary stream; or the initial state
// with nothing given back but an ASCII byte) the bytes held stay held.
void RestartStreamSourceSlow(StreamSource* source);
inline void RestartStreamSource(StreamSource* source) {
    if (source->lowSurrogate < 0 &&
        (source->binaryMode || ((source->asciiShortcut || std::mbsinit(&source->state) != 0) &&
                                (!source->pushedBack || source->lastCount == kLaneByte)))) {
        return;
    }
    RestartStreamSourceSlow(source);
}

// One byte of the stream, without the stream's lock (one thread reads the
// stream, and the lock would be taken by each byte otherwise).
inline int GetStreamByte(FILE* stream) { return stream_buffer::GetByte(stream); }

// Gives the byte that GetStreamByte took last back to the stream's buffer,
// where the C library lets that be done in place; false when it cannot.
inline bool PutBackInBuffer(FILE* stream, int byte) { return stream_buffer::PutBack(stream, byte); }

// The unit after `byte`, the first byte that the ASCII lane did not take.
int32_t NextStreamUnitFrom(StreamSource* source, int byte);
// Every other case: a unit given back, the low half of a pair, bytes read
// ahead, a binary stream or a shift state.
int32_t NextStreamUnitSlow(StreamSource* source);

class StreamReader {
public:
    static constexpr bool kCountsItself = false;  // ScanInput counts the units
    // The bytes of the stream's buffer not yet read can be read where they
    // lie while the ASCII lane takes the next unit, where the C library's
    // read pointers are at hand (stream_buffer.h).
    static constexpr bool kReadsBlocks = stream_buffer::kReadsInPlace;
    // The block: the bytes from BlockBegin up to BlockEnd, empty when the
    // ASCII lane is not on. Only ASCII bytes are taken from it (TakeBlock).
    const unsigned char* BlockBegin() const {
        return source_->asciiLane ? stream_buffer::Begin(source_->stream) : nullptr;
    }
    const unsigned char* BlockEnd() const { return source_->asciiLane ? stream_buffer::End(source_->stream) : nullptr; }
    // The ASCII bytes of the block up to `to` (past BlockBegin) were
    // consumed: the stream goes on after them, as after as many calls of
    // Next, the last of them the unit a PushBack gives back.
    void TakeBlock(const unsigned char* to) {
        stream_buffer::TakeTo(source_->stream, to);
        source_->lastCount = kLaneByte;
        source_->lastUnit = to[-1];
    }
    explicit StreamReader(StreamSource* source) : source_(source) {}
    // The ASCII lane: a text stream in the initial state with nothing read
    // ahead or given back takes an ASCII byte as its unit at once.
    __attribute__((always_inline)) int32_t Next() {
        StreamSource* s = source_;
        if (s->asciiLane) {
            int byte = GetStreamByte(s->stream);
            if (byte >= 0 && byte < 0x80) {
                s->lastCount = kLaneByte;
                s->lastUnit = byte;
                return byte;
            }
            if (byte == EOF) return -1;
            return NextStreamUnitFrom(s, byte);
        }
        return NextStreamUnitSlow(s);
    }
    // A byte of the ASCII lane goes back to the stream's buffer where it
    // can (then the source holds nothing), a unit of the run time's wide
    // input to the stream, any other unit to the source.
    void PushBack() {
        StreamSource* s = source_;
        if (s->asciiLane && s->lastCount == kLaneByte && PutBackInBuffer(s->stream, s->lastUnit)) return;
        if (s->wide != nullptr) {
            s->wide->back(s->stream, s->lastUnit);
            return;
        }
        s->pushedBack = true;
        s->asciiLane = false;
    }
    void Restart() { RestartStreamSource(source_); }
    // True when a unit surely follows: the ASCII lane is on and the stream's
    // buffer holds a byte not yet read (false says nothing: Next tells).
    bool UnitAhead() const {
        return stream_buffer::kReadsInPlace && source_->asciiLane &&
               stream_buffer::Begin(source_->stream) < stream_buffer::End(source_->stream);
    }
    int32_t BytesAhead() const { return StreamBytesAhead(source_); }
    void Finish() {}

private:
    StreamSource* source_;
};

// The current locale's decimal point as one unit ("." when it has none).
NxChar LocaleDecimalPoint();

// Scans `format` against the reader, storing through targets[0] ..
// targets[targetCount - 1] in order (a conversion with no target left ends
// the scan). Numbers take `decimalPoint` as their decimal point. Returns the
// number of assignments made, or -1 when the input is empty at the start
// (and the format is not), or before any assignment a floating field breaks
// off or a single-byte string ("hs", "S") meets the end of the input, as the
// Windows scanner does. The stores of "s" and "[" (wide or single-byte) are
// bounded by `room` (see room.h); null leaves them unbounded, for
// a text whose length the caller has measured.
int ScanUnits(TextReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room = nullptr);
int ScanUnits(StreamReader reader, const NxChar* format, void* const* targets, int targetCount,
              NxChar decimalPoint, ScanRoom* room = nullptr);

// The decimal point of a whole-format scan: read with `read` when the first
// floating field is read, or at the first piece that is not plain, then kept
// for the call.
struct ScanDecimalPoint {
    NxChar point;  // 0 until read
    NxChar (*read)(void* context);
    void* context;

    NxChar Get() {
        if (point == 0 && read != nullptr) point = read(context);
        return point;
    }
};

}  // namespace nxio::crt
