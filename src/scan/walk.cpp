#include "scan/walk.h"

#include <cstddef>
#include <cstring>

#include "core/string_object.h"
#include "crt/scanf/whole_format.h"
#include "platform/platform.h"

namespace nxio::scan {

namespace {

using crt::ResultRule;
using crt::ScanDirective;
using crt::ScanStep;
using crt::StoreSize;
using crt::TargetKind;

void ZeroCell(Cell* cell) { std::memset(cell, 0, sizeof *cell); }

// "d" and "i" store a signed 16-, 32- or 64-bit number, by their size, into
// the zeroed cell (ResultRule::kSigned); it is widened with its sign, so that
// -5 reads as -5 and not 4294967291.
int64_t SignedValue(const Cell* cell, StoreSize size) {
    uint64_t bits = CellBits(cell);
    if (size == StoreSize::kInt64) return static_cast<int64_t>(bits);
    if (size == StoreSize::kShort) return static_cast<int16_t>(bits);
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
__attribute__((always_inline)) inline NxArrayRecord* CheckedStringObject(const ScanEngine& engine, Cell* cell,
                                                                        int32_t* error) {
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
__attribute__((noinline)) NxArrayRecord* GiveStringRoom(const ScanEngine& engine, const ScanStep& at,
                                                        NxArrayRecord* object, int32_t* error) {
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
__attribute__((always_inline)) inline NxArrayRecord* PrepareStringObject(const ScanEngine& engine,
                                                                        const ScanStep& at, Cell* cell,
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
NxChar* PreparePoolTarget(const ScanEngine& engine, const ScanStep& at, const StringPool& pool,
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
    // "C" stores one character into this local, whose first unit goes to
    // the cell zero-extended. It has the size of a cell, so that a "%n" the
    // scanner meets in the piece's literal text (after "%*%") stays inside it.
    unsigned char character[sizeof(Cell)];
    // The room of a string target, and the object that grows with it.
    crt::ScanRoom room;
    ObjectRoom objectRoom;

    // The hooks of the scan (see crt::WalkPieces), defined below.
    __attribute__((always_inline)) inline bool Prepare(ScanStep* step);
    __attribute__((always_inline)) inline bool Apply(const ScanStep& step, int result);

private:
    // The result rules of a stored conversion (1) or the end of the scan.
    bool Applied(const ScanDirective& d, int result);
    bool Ready(ScanStep* step, void* target, crt::ScanRoom* targetRoom = nullptr);
    __attribute__((noinline)) bool PrepareOther(ScanStep* step, Cell* cell);
    // "s" and "%[...]": the string object in the cell as the target (its
    // data), with its room for a bounded scan; null when the scan stopped.
    void* StringObjectTarget(ScanStep* step, Cell* cell);
};

bool Stop(Walk* walk, int64_t result) {
    walk->result = result;
    return false;
}

// The conversion of `step` made ready for the scanner: the target and what
// Apply does after the piece, from the conversion's record (a null target:
// the conversion was stored at once, and the walk goes on after its cells).
inline bool Walk::Ready(ScanStep* step, void* target, crt::ScanRoom* targetRoom) {
    step->target = target;
    if (target == nullptr) {
        cellIndex += step->directive.row.cells;
        return true;
    }
    step->room = targetRoom;
    return true;
}

// Before the piece of the conversion of `step` is read: the checks and the
// target, or "%n" stored at once, all by the record's target kind. The
// cells and string objects are made ready here; the others in PrepareOther.
inline bool Walk::Prepare(ScanStep* step) {
    if (cellIndex > n) return Stop(this, Fail(engine.kind->errors.noCell));
    Cell* cell = &cells[cellIndex];
    // (Tests in the order of how common the kinds are.)
    const TargetKind kind = step->directive.row.target;
    if (kind == TargetKind::kZeroedCell) {
        ZeroCell(cell);
        return Ready(step, cell);
    }
    if (kind == TargetKind::kCell) return Ready(step, cell);
    if (kind == TargetKind::kStringObject) {
        void* target = StringObjectTarget(step, cell);
        return target != nullptr && Ready(step, target, engine.kind->boundedStores ? &room : nullptr);
    }
    return PrepareOther(step, cell);
}

// The targets that are neither a cell nor a string object: the local
// character, "n" and the pool targets; a refused conversion is an error.
bool Walk::PrepareOther(ScanStep* step, Cell* cell) {
    const WalkErrors& errors = engine.kind->errors;
    const ScanDirective& d = step->directive;
    int32_t error = 0;
    switch (d.row.target) {
        case TargetKind::kCharacterLocal:
            std::memset(character, 0, sizeof character);
            return Ready(step, character);
        case TargetKind::kCount:
            StoreInteger(cell, engine.kind->position(engine.context, *step), flavour);
            return Ready(step, nullptr);
        case TargetKind::kPoolPair: {
            if (cellIndex + 1 > n) return Stop(this, Fail(errors.noCell));
            NxChar* target = PreparePoolTarget(engine, *step, pool, cell, &error);
            if (target == nullptr) return Stop(this, Fail(error));
            objectRoom = {nullptr, 0};
            room = {d.percent, 0, nullptr, nullptr, false};
            if (engine.kind->keepFormat != nullptr && d.format == engine.format) {
                const NxChar* format = engine.kind->keepFormat(engine.context);
                if (format == nullptr) return Stop(this, Fail(errors.growth));
                const ptrdiff_t moved = format - d.format;
                step->directive.format = format;  // the scanner goes on in the copy
                if (d.setStart >= 0) {
                    step->directive.setBegin += moved;
                    step->directive.setEnd += moved;
                }
            }
            room.units = ReadInt32(cell + 1, flavour);  // T .. T + M - 1, NUL included
            return Ready(step, target, engine.kind->boundedStores ? &room : nullptr);
        }
        default:
            return Stop(this, Fail(errors.letter));
    }
}

// In a text scan a target that holds the rest of the text needs no room
// measured (HoldsTheRest); the room is told then only for a bounded scan.
__attribute__((always_inline)) inline void* Walk::StringObjectTarget(ScanStep* step, Cell* cell) {
    int32_t error = 0;
    NxArrayRecord* object = PrepareStringObject(engine, *step, cell, &error);
    if (object == nullptr) {
        Stop(this, Fail(error));
        return nullptr;
    }
    if (engine.kind->boundedStores) {
        objectRoom = {object, object->header[1] > kGrowthLimit ? object->header[1] : kGrowthLimit};
        room = {step->directive.percent, object->header[1], &GrowObjectRoom, &objectRoom, false};
    }
    return object->data;  // read after any growth
}

// After the piece was read: the result rules.
inline bool Walk::Apply(const ScanStep& step, int result) {
    if (step.room == nullptr && result != crt::kNoPieceMemory) return Applied(step.directive, result);  // the common case
    const WalkErrors& errors = engine.kind->errors;
    if (result == crt::kNoPieceMemory) return Stop(this, Fail(errors.growth));
    // A field cut for want of room is a failure, never a conversion stored:
    // what fitted stays in the target, NUL-terminated.
    if (step.room != nullptr && step.room->cut) {
        return Stop(this, Fail(objectRoom.object != nullptr ? errors.growth : errors.room));
    }
    return Applied(step.directive, result);
}

inline bool Walk::Applied(const ScanDirective& d, int result) {
    if (result != 1) return Stop(this, cellIndex);
    Cell* cell = &cells[cellIndex];
    switch (d.row.result) {
        case ResultRule::kNone:
            break;
        case ResultRule::kCharacter:
            StoreInteger(cell, character[0] | (character[1] << 8), flavour);
            break;
        default:
            StoreInteger(cell, SignedValue(cell, d.size), flavour);
            break;
    }
    cellIndex += d.row.cells;
    return true;
}

}  // namespace

int64_t WalkFormat(const ScanEngine& engine, const StringPool& pool, int32_t n, Cell* cells, int32_t cellIndex) {
    Walk walk(engine, pool, n, cells, cellIndex);
    bool ended;
    if (engine.text != nullptr) {
        crt::TextSource text{engine.text, 0};
        // A text scan asks the locale for its decimal point when it first
        // reads a floating field.
        crt::ScanDecimalPoint point{0, &platform::TextDecimalPoint, nullptr};
        ended = crt::ScanTextFormatWith(&text, engine.format, walk, &point);
    } else {
        // The stream is left right after the last character consumed, also
        // when a hook ended the scan. No lock of the stream is taken where
        // the platform offers that: the engine runs on one thread and the
        // module's streams are its own.
        crt::StreamSource source;
        platform::OpenScanStream(&source, engine.stream, engine.binaryMode);
        crt::ScanDecimalPoint point{0, &platform::StreamDecimalPoint, &source};
        ended = crt::ScanStreamFormatWith(&source, engine.format, walk, &point);
        crt::CloseStreamSource(&source);
    }
    if (!ended) return walk.result;
    if (walk.cellIndex != n + 1) return Fail(engine.kind->errors.leftOver);
    return walk.cellIndex;
}

}  // namespace nxio::scan
