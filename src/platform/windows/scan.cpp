// The scanners of the Windows side: msvcrt's swscanf and fwscanf, with the
// Windows wide conventions ("s" and "[" store wide text, "C" one single-byte
// character, integer letters 32 bits unless "h" or "I64").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"
#include "crt/scanf/piece.h"
#include "platform/windows/msvcrt.h"

namespace nxio::platform {

namespace {

// The engines hand over one conversion at a time (its target and, for the
// string scanner, the count of "%n"). The scanners take a fixed list of this
// many addresses; the ones past targetCount point to scratch storage and, as
// with every scanf, arguments beyond those the format uses are not touched.
constexpr int kTargetLimit = 8;

struct TargetList {
    void* address[kTargetLimit];
    bool valid;
};

TargetList MakeTargetList(void* const* targets, int targetCount, void* scratch) {
    TargetList list{};
    list.valid = targetCount >= 0 && targetCount <= kTargetLimit;
    for (int i = 0; i < kTargetLimit; ++i) list.address[i] = (list.valid && i < targetCount) ? targets[i] : scratch;
    return list;
}

}  // namespace

int ScanText(const NxChar* source, const NxChar* format, void* const* targets, int targetCount) {
    int64_t scratch[2] = {};
    TargetList t = MakeTargetList(targets, targetCount, scratch);
    if (!t.valid) return -1;
    return MsvcrtSwscanf(source, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                   t.address[5], t.address[6], t.address[7]);
}

namespace {

// msvcrt's fwscanf has no bound of its own on "s" and "[": a string
// conversion is handed over in a copy of its piece with a width that its
// target's room holds. When the field filled that width, one more character
// of it is asked for ("%1[...]" of the field's own characters): if there is
// one, the target grows and the field goes on, else the field ends there. For
// "s" those characters are all but the white space that ends it (what the
// run time's iswspace accepts).
const wchar_t kNotSpace[] = L"[^\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]";
constexpr int64_t kWidthLimit = 0x7FFFFFF;

struct StringConversion {
    int32_t width;        // as given, 0 when none
    bool narrow;          // "h": single-byte characters
    bool word;            // "s" (else a set form)
    const wchar_t* set;   // "[...]" of the field's characters
    size_t setLength;
};

// Reads the conversion at format[start]: "%", digits, prefixes, then "s" or
// "[...]", which ends the piece.
bool ParseStringConversion(const NxChar* format, int32_t start, StringConversion* c) {
    const wchar_t* f = reinterpret_cast<const wchar_t*>(format) + start + 1;
    c->width = 0;
    for (; *f >= '0' && *f <= '9'; ++f) {
        if (c->width < 100000) c->width = c->width * 10 + (*f - '0');
    }
    c->narrow = false;
    for (; *f == 'h' || *f == 'l' || *f == 'L' || *f == 'I' || *f == '6' || *f == '4'; ++f) {
        if (*f == 'h') c->narrow = true;
    }
    c->word = *f == 's';
    if (c->word) {
        c->set = kNotSpace;
        c->setLength = sizeof kNotSpace / sizeof kNotSpace[0] - 1;
        return f[1] == 0;
    }
    if (*f != '[') return false;
    c->set = f;
    c->setLength = std::wcslen(f);
    return true;
}

// "%<width>", "h" when narrow, then "s" or the set.
void WriteConversion(wchar_t* out, int64_t width, bool narrow, bool word, const StringConversion& c) {
    int length = std::swprintf(out, 24, L"%%%d%ls", static_cast<int>(width), narrow ? L"h" : L"");
    if (word) {
        out[length] = 's';
        out[length + 1] = 0;
        return;
    }
    std::memcpy(out + length, c.set, c.setLength * sizeof(wchar_t));
    out[length + c.setLength] = 0;
}

// The bytes stored at `target`, its NUL not counted.
int64_t StoredBytes(const unsigned char* target, bool narrow) {
    if (narrow) return static_cast<int64_t>(std::strlen(reinterpret_cast<const char*>(target)));
    return static_cast<int64_t>(std::wcslen(reinterpret_cast<const wchar_t*>(target))) * 2;
}

int BoundedStringScan(FILE* stream, const NxChar* format, void* target, ScanRoom* room) {
    StringConversion c;
    if (room->conversion < 0 || !ParseStringConversion(format, room->conversion, &c)) return -1;
    // The target is 16-bit text either way (room->units of two bytes); a
    // single-byte character may take up to MB_CUR_MAX bytes.
    const int64_t perCharacter = c.narrow ? static_cast<int64_t>(MB_CUR_MAX) : 2;
    const int64_t nulBytes = c.narrow ? 1 : 2;
    auto fitting = [&](int64_t stored) {  // characters that still fit with a NUL after them
        int64_t free = room->units * 2 - stored - nulBytes;
        int64_t count = free > 0 ? free / perCharacter : 0;
        return count < kWidthLimit ? count : kWidthLimit;
    };
    auto* base = static_cast<unsigned char*>(target);
    // An object gets room for one character before the field is read.
    while (fitting(0) == 0 && room->grow != nullptr) {
        void* grown = room->grow(room->context, &room->units);
        if (grown == nullptr) {
            room->cut = true;
            return 0;
        }
        base = static_cast<unsigned char*>(grown);
    }
    const int64_t width = fitting(0);
    const bool probe = width == 0;  // no room for a character: a field that has one is cut
    const bool bounded = !probe && c.width > 0 && c.width <= width;  // the given width bounds it
    const int64_t firstWidth = probe ? 1 : bounded ? c.width : width;

    const size_t prefix = static_cast<size_t>(room->conversion);
    auto* piece = static_cast<wchar_t*>(std::malloc((prefix + c.setLength + 32) * sizeof(wchar_t)));
    if (piece == nullptr) return -1;
    std::memcpy(piece, format, prefix * sizeof(wchar_t));
    WriteConversion(piece + prefix, firstWidth, c.narrow && !probe, c.word, c);
    wchar_t probed[2] = {};
    int result = MsvcrtFwscanf(stream, piece, probe ? static_cast<void*>(probed) : static_cast<void*>(base));
    std::free(piece);
    if (probe) {
        if (result != 1) return result;
        std::ungetwc(probed[0], stream);
        if (room->units >= 1) std::memset(base, 0, static_cast<size_t>(nulBytes));
        room->cut = true;
        return 0;
    }
    if (result != 1 || bounded) return result;
    // A field that ended short of the width ended by itself. (A single-byte
    // character takes one byte or more, so a full field has width bytes.)
    int64_t stored = StoredBytes(base, c.narrow);
    if (stored < (c.narrow ? firstWidth : firstWidth * 2)) return 1;
    int64_t left = c.width > 0 ? c.width - firstWidth : -1;  // characters a given width still allows
    const size_t conversionSize = c.setLength + 32;
    auto* peek = static_cast<wchar_t*>(std::malloc(2 * conversionSize * sizeof(wchar_t)));
    if (peek == nullptr) {
        room->cut = true;
        return 0;
    }
    wchar_t* more = peek + conversionSize;
    WriteConversion(peek, 1, false, false, c);
    while (left != 0) {
        wchar_t next[2] = {};
        if (MsvcrtFwscanf(stream, peek, next) != 1) break;  // white space, no member, or the end
        char bytes[16];
        int count = 2;
        if (c.narrow) {
            count = std::wctomb(bytes, next[0]);
            if (count <= 0 || count > static_cast<int>(sizeof bytes)) {
                bytes[0] = static_cast<char>(next[0]);
                count = 1;
            }
        } else {
            std::memcpy(bytes, next, 2);
        }
        while (!room->cut && stored + count + nulBytes > room->units * 2) {
            void* grown = room->grow != nullptr ? room->grow(room->context, &room->units) : nullptr;
            if (grown == nullptr) room->cut = true;
            else base = static_cast<unsigned char*>(grown);
        }
        if (room->cut) {
            std::ungetwc(next[0], stream);
            break;
        }
        std::memcpy(base + stored, bytes, static_cast<size_t>(count));
        stored += count;
        std::memset(base + stored, 0, static_cast<size_t>(nulBytes));
        if (left > 0) --left;
        if (c.narrow || left == 0) continue;  // single bytes go one character at a time
        // The rest of a wide field in one call, as far as the room goes.
        int64_t roomLeft = fitting(stored);
        if (left > 0 && roomLeft > left) roomLeft = left;
        if (roomLeft == 0) continue;
        WriteConversion(more, roomLeft, false, false, c);
        if (MsvcrtFwscanf(stream, more, base + stored) != 1) break;
        int64_t added = StoredBytes(base + stored, false);
        stored += added;
        if (left > 0) left -= added / 2;
        if (added / 2 < roomLeft) break;  // the field ended inside the room
    }
    std::free(peek);
    return room->cut ? 0 : 1;
}

}  // namespace

int ScanStream(FILE* stream, bool /*binaryMode*/, const NxChar* format, void* const* targets, int targetCount,
               ScanRoom* room) {
    int64_t scratch[2] = {};
    TargetList t = MakeTargetList(targets, targetCount, scratch);
    if (!t.valid) return -1;
    if (room != nullptr && targetCount == 1) return BoundedStringScan(stream, format, targets[0], room);
    return MsvcrtFwscanf(stream, format, t.address[0], t.address[1], t.address[2], t.address[3], t.address[4],
                   t.address[5], t.address[6], t.address[7]);
}

// The scans of the engines keep the per-piece protocol against msvcrt: each
// piece is written out as a text of its own and handed to swscanf or
// fwscanf, which reads the locale itself.

namespace {

// io::sscanf and io::nsscanf: each piece followed by "%n", which tells how
// far the scan got.
struct TextPieces {
    const NxChar* source;
    int32_t consumed;  // characters consumed by the pieces so far

    void Stand(ScanConversion* c) { c->unread = source + consumed; }
    int Scan(const ScanConversion& c) {
        crt::PieceText own(c.piece, true);
        if (own.text() == nullptr) return kNoPieceMemory;
        int32_t pieceCount = 0;  // stays 0 if the scanner never reaches the "%n"
        void* targets[2] = {c.target, &pieceCount};
        int result = ScanText(source + consumed, own.text(), targets, 2);
        if (result == 1) consumed += pieceCount;
        return result;
    }
};

// io::fscanf: the stream stands right after the last character consumed
// between the pieces, which hold nothing ahead.
struct StreamPieces {
    FILE* stream;
    bool binaryMode;

    void Stand(ScanConversion* c) { c->bytesAhead = 0; }
    int Scan(const ScanConversion& c) {
        crt::PieceText own(c.piece, false);
        if (own.text() == nullptr) return kNoPieceMemory;
        void* targets[1] = {c.target};
        if (c.room == nullptr) return ScanStream(stream, binaryMode, own.text(), targets, 1);
        ScanRoom pieceRoom = *c.room;
        pieceRoom.conversion -= c.piece.start;  // counted from the piece
        int result = ScanStream(stream, binaryMode, own.text(), targets, 1, &pieceRoom);
        c.room->cut = pieceRoom.cut;
        c.room->units = pieceRoom.units;
        return result;
    }
};

}  // namespace

bool ScanTextFormat(const NxChar* source, const NxChar* format, const ScanHooks& hooks) {
    TextPieces pieces{source, 0};
    return crt::WalkPieces(format, hooks, pieces);
}

bool ScanStreamFormat(FILE* stream, bool binaryMode, const NxChar* format, const ScanHooks& hooks) {
    StreamPieces pieces{stream, binaryMode};
    return crt::WalkPieces(format, hooks, pieces);
}

}  // namespace nxio::platform
