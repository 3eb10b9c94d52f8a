#include "scan/walk.h"

#include <cstddef>
#include <cstring>

#include "core/string_object.h"
#include "crt/scanf/directive.h"
#include "platform/scan_format.h"

namespace nxio::scan {

namespace {

// A conversion as the walk sees it: "%" then "[...]" or "<...>", or digits,
// at most one of "l", "h", "L", an optional "I64", and the letter.
struct Conversion {
    int32_t letter;    // index of the letter (the "]" or ">" of a set form)
    int32_t setStart;  // index of the "[" or "<", or -1
    int32_t width;     // 0 when none is given (saturates)
    bool shortPrefix;  // "h"
    bool int64;        // "I64"
};

Conversion ParseConversion(const NxChar* format, int32_t i) {
    Conversion c{i, -1, 0, false, false};
    // The common case: a small letter right after the "%" that is no prefix
    // ("[", "<", the digits, "I" and "L" all lie below "a").
    if (format[i] >= 'a' && format[i] != 'l' && format[i] != 'h') return c;
    if (format[i] == '[' || format[i] == '<') {
        NxChar close = format[i] == '[' ? ']' : '>';
        c.setStart = i++;
        while (format[i] != 0 && format[i] != close) ++i;  // the first closing one, even right after
        c.letter = i;
        return c;
    }
    for (; format[i] >= '0' && format[i] <= '9'; ++i) {
        if (c.width < 100000) c.width = c.width * 10 + (format[i] - '0');
    }
    if (format[i] == 'l' || format[i] == 'L' || format[i] == 'h') c.shortPrefix = format[i++] == 'h';
    if (format[i] == 'I' && format[i + 1] == '6' && format[i + 2] == '4') c.int64 = true, i += 3;
    c.letter = i;
    return c;
}

// Whether the scanner ends a set form where the walk does. The walk closes it
// at the first "]" (or ">"); the scanner takes a "]" right after "[" or "[^"
// as a member, so "%[]" and "%[^]" would be sets running on past the piece
// (over the "%n" that follows a piece of io::sscanf), and a "]" inside
// "<...>" ends the set once it is read as "[...]", leaving the rest of it to
// be read as format text.
// Either way the scanner would store through targets the walk never prepared.
bool SetEndsAtItsLetter(const NxChar* format, const Conversion& c) {
    int32_t first = c.setStart + 1;
    if (format[first] == '^') ++first;
    if (first == c.letter) return false;  // no member: the closing one is the scanner's first member
    if (format[c.setStart] == '<') {
        for (int32_t i = first + 1; i < c.letter; ++i) {
            if (format[i] == ']') return false;  // a leading "]" is a member, any later one ends the set
        }
    }
    return true;
}

// Whether the scanner, reading the piece format[pieceStart .. letter] by its
// own grammar, meets no conversion that stores other than the walk's own, the
// one that begins at `conversion`. They can differ only in a piece that holds
// "%%" or "%*": the walk steps over those two characters, while the scanner
// reads a suppressed directive whole, so that after "%*%" it takes that "%"
// as the letter and a "%s" right behind it as a conversion of its own, which
// would store through the target the walk prepared for a later letter.
bool ScannerAgreesOnThePiece(const NxChar* format, int32_t pieceStart, int32_t conversion, int32_t letter) {
    int32_t p = pieceStart;
    while (p <= letter) {
        if (format[p] != '%') {
            ++p;
            continue;
        }
        if (p == conversion) return true;  // the walk's own conversion ends the piece
        crt::ScanDirective directive;
        const NxChar* after = crt::ParseDirective(format + p + 1, &directive);
        if (directive.letter == 0) return true;  // the format ends inside it
        const NxChar* letterAt = directive.letter == '[' ? directive.setBegin - (directive.setNegated ? 2 : 1) : after - 1;
        if (letterAt - format > letter) return true;  // the piece ends inside it: the scanner stores nothing
        if (!directive.suppress && crt::IsConversionLetter(directive.letter)) return false;
        p = static_cast<int32_t>(after - format);
    }
    return true;
}

void ZeroCell(Cell* cell) { std::memset(cell, 0, sizeof *cell); }

// "d" and "i" store a signed 16-, 32- or 64-bit number into the zeroed cell;
// it is widened with its sign, so that -5 reads as -5 and not 4294967291.
// What the walk does with a stored conversion's cell.
enum class ResultRule : uint8_t { kNone, kSigned16, kSigned32, kSigned64, kCharacter };

ResultRule SignedRule(const Conversion& c) {
    if (c.int64) return ResultRule::kSigned64;
    return c.shortPrefix ? ResultRule::kSigned16 : ResultRule::kSigned32;
}

int64_t SignedValue(const Cell* cell, ResultRule rule) {
    uint64_t bits = CellBits(cell);
    if (rule == ResultRule::kSigned64) return static_cast<int64_t>(bits);
    if (rule == ResultRule::kSigned16) return static_cast<int16_t>(bits);
    return static_cast<int32_t>(bits);
}

int64_t Fail(int32_t code) {
    ReportContextError(code);
    return -1;
}

// No target: sets *error to the code for the walk to report.
std::nullptr_t Refuse(int32_t* error, int32_t code) {
    *error = code;
    return nullptr;
}

// The checks of a "wchar_s" target before its room: an object of that type,
// and not the source scanned.
inline NxArrayRecord* CheckedStringObject(const ScanEngine& engine, Cell* cell, int32_t* error) {
    const WalkErrors& errors = engine.kind->errors;
    NxArrayRecord* object = StringObject(cell);
    if (object == nullptr) return Refuse(error, errors.notString);
    const NxArrayRecord* source = engine.sourceObject;
    if (source != nullptr && (object == source || object->data == source->data)) {
        return Refuse(error, errors.sameObject);
    }
    return object;
}

// Whether a target of `units` characters holds the rest of a text scan's
// text from `unread` on, and so needs no measuring.
inline bool HoldsTheRest(const ScanEngine& engine, int32_t units, const NxChar* unread) {
    return engine.textEnd != nullptr && units >= engine.textEnd - unread;
}

// The room of a checked target, made as big as the engine names.
NxArrayRecord* GiveStringRoom(const ScanEngine& engine, const platform::ScanConversion& at, NxArrayRecord* object,
                              int32_t* error) {
    const WalkErrors& errors = engine.kind->errors;
    // Measured within the object's capacity first: a text that fits is not
    // read further; one told only as longer (capacity + 1) is measured in
    // whole, for the growth. A room told in whole at once (a stream's rest)
    // is not measured again.
    const int32_t capacity = object->header[1];
    int64_t need = engine.kind->room(engine.context, at, capacity);
    if (need == int64_t{capacity} + 1) need = engine.kind->room(engine.context, at, -1);
    if (need > INT32_MAX) return Refuse(error, errors.growth);
    if (object->header[1] < need && !GrowStringObject(object, static_cast<int32_t>(need))) {
        return Refuse(error, errors.growth);
    }
    return object;
}

// A "wchar_s" target made big enough for the room the engine names; when it
// cannot name one, the object grows as the field arrives (ObjectRoom).
NxArrayRecord* PrepareStringObject(const ScanEngine& engine, const platform::ScanConversion& at, Cell* cell,
                                   int32_t* error) {
    NxArrayRecord* object = CheckedStringObject(engine, cell, error);
    if (object == nullptr || HoldsTheRest(engine, object->header[1], at.unread)) return object;
    return GiveStringRoom(engine, at, object, error);
}

// A string object as a growing target: doubled (at least to two characters)
// up to kGrowthLimit, or up to the capacity it had when that is more.
struct ObjectRoom {
    NxArrayRecord* object;
    int64_t limit;
};

void* GrowObjectRoom(void* context, int64_t* units) {
    auto* room = static_cast<ObjectRoom*>(context);
    int64_t capacity = room->object->header[1];
    if (capacity >= room->limit) return nullptr;
    int64_t grown = capacity < 1 ? 2 : capacity * 2;
    if (grown > room->limit) grown = room->limit;
    // GrowStringObject keeps capacity - 1 characters and a NUL; a full field
    // of single bytes also fills the last one, which is carried over.
    NxChar last = capacity > 0 ? static_cast<NxChar*>(room->object->data)[capacity - 1] : 0;
    if (!GrowStringObject(room->object, static_cast<int32_t>(grown))) return nullptr;
    if (capacity > 0) static_cast<NxChar*>(room->object->data)[capacity - 1] = last;
    *units = room->object->header[1];
    return room->object->data;
}

// A pool target: the address in the cell, the maximum in the next one.
NxChar* PreparePoolTarget(const ScanEngine& engine, const platform::ScanConversion& at, const StringPool& pool,
                          const Cell* cell, int32_t* error) {
    const WalkErrors& errors = engine.kind->errors;
    int32_t flavour = callContext.flavour;
    int32_t address = ReadInt32(cell, flavour);
    int32_t maximum = ReadInt32(cell + 1, flavour);
    if (address < pool.min || address > pool.max || maximum < pool.min ||
        static_cast<int64_t>(address) + maximum > pool.max) {
        return Refuse(error, errors.poolTarget);
    }
    // The text is read no further than the maximum, nor than its own array
    // or pool, which holds its NUL.
    int64_t bound = maximum;
    if (engine.textEnd != nullptr && engine.textEnd - at.unread < bound) bound = engine.textEnd - at.unread;
    int64_t need = engine.kind->room(engine.context, at, bound);
    if (need > maximum) return Refuse(error, errors.room);
    // A target that begins inside the text still to be read, after its first
    // character, is written ahead of the reading: the scanner would copy the
    // text onto itself, overwrite its NUL and run off the pool. A target at
    // or before the text's start only ever writes what was read already.
    NxChar* target = pool.text + address;
    const NxChar* unread = engine.kind->unread != nullptr ? engine.kind->unread(engine.context, at) : nullptr;
    if (unread != nullptr && need >= 0 && target > unread && target <= unread + (need - 1)) {
        return Refuse(error, errors.poolTarget);
    }
    return target;
}

// The walk of one call: the cells, and the conversion whose piece the
// scanner reads between the two hooks.
// (The members after cellIndex are set by the hooks before they are read.)
struct Walk {
    Walk(const ScanEngine& engine_, const StringPool& pool_, int32_t n_, Cell* cells_, int32_t cellIndex_)
        : engine(engine_), pool(pool_), flavour(callContext.flavour), n(n_), cells(cells_), cellIndex(cellIndex_) {}
    const ScanEngine& engine;
    const StringPool& pool;
    int32_t flavour;  // the call's, read once
    int32_t n;
    Cell* cells;
    int32_t cellIndex;
    int64_t result;  // when a hook ended the scan
    ResultRule rule;
    int32_t cellsUsed;
    // "C" stores one character into this local, whose first unit goes to
    // the cell zero-extended. It has the size of a cell, so that a "%n" the
    // scanner meets in the piece's literal text (after "%*%") stays inside it.
    unsigned char character[sizeof(Cell)];
    // The room of a string target, and the object that grows with it.
    platform::ScanRoom room;
    ObjectRoom objectRoom;

    // The hooks of the scan (see crt::WalkPieces), defined below; a plain
    // number conversion takes the quick pair, a plain "%s" QuickString (in a
    // text scan QuickTextString).
    static constexpr bool kQuickPieces = true;
    inline bool Prepare(platform::ScanConversion* at);
    inline bool Finish(const platform::ScanConversion& at, int result);
    inline void* QuickTarget(NxChar letter);
    inline bool QuickFinish(int result) { return Applied(result); }
    inline bool QuickString(platform::ScanConversion* at);
    inline void* QuickTextString(const NxChar* format, int32_t start, int32_t conversion, const NxChar* unread);

private:
    // The target of a number letter: the cell, zeroed for an integer.
    Cell* NumberCell(NxChar letter);
    // The result rules of a stored conversion (1) or the end of the scan.
    bool Applied(int result);
    bool Ready(platform::ScanConversion* at, NxChar letter, const Conversion& c, void* target,
               ResultRule resultRule, int32_t cellCount);
    __attribute__((noinline)) bool PrepareOther(platform::ScanConversion* at, const Conversion& c, NxChar letter,
                                                Cell* cell);
    // "s" and "%[...]": the string object in the cell as the target (its
    // data), with its room for a bounded scan; null when the scan stopped.
    void* StringObjectTarget(platform::ScanConversion* at, Cell* cell);
    bool ReadyStringObject(platform::ScanConversion* at, const Conversion& c, NxChar letter, Cell* cell);
};

bool Stop(Walk* walk, int64_t result) {
    walk->result = result;
    return false;
}

// The conversion at `at` made ready for the scanner: the piece's letter, the
// target and what Finish applies after the piece (a null target: the
// conversion was stored at once, and the walk goes on after its cells).
inline bool Walk::Ready(platform::ScanConversion* at, NxChar letter, const Conversion& c, void* target,
                        ResultRule resultRule, int32_t cellCount) {
    at->piece.letter = c.letter;
    if (target == nullptr) {
        cellIndex += cellCount;
        return true;
    }
    // The scanner reads "S" as "s" and "<...>" as "[...]".
    at->piece.letterAs = letter == 'S' ? 's' : letter == '>' ? ']' : letter;
    at->piece.setStart = c.setStart;
    at->target = target;
    const bool stringTarget = letter == 's' || letter == ']' || letter == 'S' || letter == '>';
    at->room = stringTarget && engine.kind->boundedStores ? &room : nullptr;
    rule = resultRule;
    cellsUsed = cellCount;
    return true;
}

inline Cell* Walk::NumberCell(NxChar letter) {
    Cell* cell = &cells[cellIndex];
    switch (letter) {
        case 'e': case 'E': case 'f': case 'g': case 'G': case 'p':
            return cell;
        default:
            ZeroCell(cell);
            return cell;
    }
}

// A plain number conversion ("%d", "%lf"...) made ready without a piece of
// its own to describe: the checks and rules of Prepare for it, its letter
// alone or after one "l".
void* Walk::QuickTarget(NxChar letter) {
    if (cellIndex > n) {
        Stop(this, Fail(engine.kind->errors.noCell));
        return nullptr;
    }
    rule = letter == 'd' || letter == 'i' ? ResultRule::kSigned32 : ResultRule::kNone;
    cellsUsed = 1;
    return NumberCell(letter);
}

// Before the piece of the conversion at `at` is read: the grammar's checks
// and the target, or "%n" stored at once. The number letters, whose target
// is the cell, are made ready here; the others in PrepareOther.
bool Walk::Prepare(platform::ScanConversion* at) {
    const WalkErrors& errors = engine.kind->errors;
    const NxChar* format = at->piece.format;
    if (cellIndex > n) return Stop(this, Fail(errors.noCell));
    Conversion c = ParseConversion(format, at->piece.conversion + 1);
    Cell* cell = &cells[cellIndex];
    const NxChar letter = format[c.letter];
    // "]" and ">" close a set form; without the "[" or "<" that opens it
    // there is no set form, and they are no letter.
    if ((letter == ']' || letter == '>') && c.setStart < 0) return Stop(this, Fail(errors.letter));
    // ("%n" hands no piece to the scanner.)
    if (!at->piece.plain && letter != 'n' &&
        !ScannerAgreesOnThePiece(format, at->piece.start, at->piece.conversion, c.letter)) {
        return Stop(this, Fail(errors.letter));
    }
    switch (letter) {
        case 'd': case 'i':
            return Ready(at, letter, c, NumberCell(letter), SignedRule(c), 1);
        case 'o': case 'u': case 'x': case 'X':
        case 'e': case 'E': case 'f': case 'g': case 'G': case 'p':
            return Ready(at, letter, c, NumberCell(letter), ResultRule::kNone, 1);
        default:
            return PrepareOther(at, c, letter, cell);
    }
}

// The letters whose target is not the cell as it stands: "C", "n", the
// string objects and the pool targets; any other letter is an error.
bool Walk::PrepareOther(platform::ScanConversion* at, const Conversion& c, NxChar letter, Cell* cell) {
    const WalkErrors& errors = engine.kind->errors;
    const NxChar* format = at->piece.format;
    const int32_t conversionStart = at->piece.conversion;
    int32_t error = 0;
    switch (letter) {
        case 'C':
            // A width would make the scanner store that many characters.
            if (c.width > 1) return Stop(this, Fail(errors.letter));
            std::memset(character, 0, sizeof character);
            return Ready(at, letter, c, character, ResultRule::kCharacter, 1);
        case 'n':
            StoreInteger(cell, engine.kind->position(engine.context, *at), flavour);
            return Ready(at, letter, c, nullptr, ResultRule::kNone, 1);
        case 's': case ']':
            if (letter == ']' && !SetEndsAtItsLetter(format, c)) return Stop(this, Fail(errors.letter));
            return ReadyStringObject(at, c, letter, cell);
        case 'S': case '>': {
            if (letter == '>' && !SetEndsAtItsLetter(format, c)) return Stop(this, Fail(errors.letter));
            if (cellIndex + 1 > n) return Stop(this, Fail(errors.noCell));
            NxChar* target = PreparePoolTarget(engine, *at, pool, cell, &error);
            if (target == nullptr) return Stop(this, Fail(error));
            objectRoom = {nullptr, 0};
            room = {conversionStart, 0, nullptr, nullptr, false};
            if (engine.kind->keepFormat != nullptr && format == engine.format) {
                format = engine.kind->keepFormat(engine.context);
                if (format == nullptr) return Stop(this, Fail(errors.growth));
                at->piece.format = format;  // the scanner goes on in the copy
            }
            room.units = ReadInt32(cell + 1, flavour);  // T .. T + M - 1, NUL included
            return Ready(at, letter, c, target, ResultRule::kNone, 2);
        }
        default:
            return Stop(this, Fail(errors.letter));
    }
}

inline void* Walk::StringObjectTarget(platform::ScanConversion* at, Cell* cell) {
    int32_t error = 0;
    NxArrayRecord* object = PrepareStringObject(engine, *at, cell, &error);
    if (object == nullptr) {
        Stop(this, Fail(error));
        return nullptr;
    }
    if (engine.kind->boundedStores) {
        objectRoom = {object, object->header[1] > kGrowthLimit ? object->header[1] : kGrowthLimit};
        room = {at->piece.conversion, object->header[1], &GrowObjectRoom, &objectRoom, false};
    }
    return object->data;  // read after any growth
}

inline bool Walk::ReadyStringObject(platform::ScanConversion* at, const Conversion& c, NxChar letter, Cell* cell) {
    void* target = StringObjectTarget(at, cell);
    if (target == nullptr) return false;
    return Ready(at, letter, c, target, ResultRule::kNone, 1);
}

// A plain "%s" made ready without its grammar (see crt::WalkPieces): the
// checks of Prepare and PrepareOther for it, and what Ready sets that the
// scanner has not set already (its piece names the letter).
bool Walk::QuickString(platform::ScanConversion* at) {
    if (cellIndex > n) return Stop(this, Fail(engine.kind->errors.noCell));
    void* target = StringObjectTarget(at, &cells[cellIndex]);
    if (target == nullptr) return false;
    at->target = target;
    at->room = engine.kind->boundedStores ? &room : nullptr;
    rule = ResultRule::kNone;
    cellsUsed = 1;
    return true;
}

// A plain "%s" of a text scan standing at `unread` (see crt::WalkPieces):
// what QuickString does, with the conversion record made only for a target
// that does not hold the rest of the text already. Returns the target, or
// null when the scan stopped.
void* Walk::QuickTextString(const NxChar* format, int32_t start, int32_t conversion, const NxChar* unread) {
    if (cellIndex > n) {
        Stop(this, Fail(engine.kind->errors.noCell));
        return nullptr;
    }
    int32_t error = 0;
    NxArrayRecord* object = CheckedStringObject(engine, &cells[cellIndex], &error);
    if (object != nullptr && !HoldsTheRest(engine, object->header[1], unread)) {
        const platform::ScanConversion at{{format, start, conversion, conversion + 1, -1, 's', true},
                                          nullptr, nullptr, unread, 0};
        object = GiveStringRoom(engine, at, object, &error);
    }
    if (object == nullptr) {
        Stop(this, Fail(error));
        return nullptr;
    }
    rule = ResultRule::kNone;
    cellsUsed = 1;
    return object->data;  // read after any growth
}

// After the piece was read: the result rules.
bool Walk::Finish(const platform::ScanConversion& at, int result) {
    Walk* walk = this;
    const WalkErrors& errors = walk->engine.kind->errors;
    if (result == platform::kNoPieceMemory) return Stop(walk, Fail(errors.growth));
    // A field cut for want of room is a failure, never a conversion stored:
    // what fitted stays in the target, NUL-terminated.
    if (at.room != nullptr && at.room->cut) {
        return Stop(walk, Fail(walk->objectRoom.object != nullptr ? errors.growth : errors.room));
    }
    return Applied(result);
}

inline bool Walk::Applied(int result) {
    if (result != 1) return Stop(this, cellIndex);
    Cell* cell = &cells[cellIndex];
    switch (rule) {
        case ResultRule::kNone:
            break;
        case ResultRule::kCharacter:
            StoreInteger(cell, character[0] | (character[1] << 8), flavour);
            break;
        default:
            StoreInteger(cell, SignedValue(cell, rule), flavour);
            break;
    }
    cellIndex += cellsUsed;
    return true;
}

}  // namespace

int64_t WalkFormat(const ScanEngine& engine, const StringPool& pool, int32_t n, Cell* cells, int32_t cellIndex) {
    Walk walk(engine, pool, n, cells, cellIndex);
    const bool ended = engine.text != nullptr
                           ? platform::ScanTextFormatWith(engine.text, engine.format, walk)
                           : platform::ScanStreamFormatWith(engine.stream, engine.binaryMode, engine.format, walk);
    if (!ended) return walk.result;
    if (walk.cellIndex != n + 1) return Fail(engine.kind->errors.leftOver);
    return walk.cellIndex;
}

}  // namespace nxio::scan
