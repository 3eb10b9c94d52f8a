// The format walk shared by ScanString (io::sscanf, io::nsscanf) and
// ScanFile (io::fscanf): the preparation of each target from the record of
// its conversion and the rules for the result. The module's own scanner
// runs the whole format in one call (crt::ScanTextFormatWith,
// ScanStreamFormatWith), parses each conversion once into its record
// (crt::ScanDirective) and calls the walk's two hooks, inlined in its loop,
// at each conversion that stores: before its piece is read (the checks, the
// target) and after (the result). The format is read where it lies and
// never changed. The engines differ in where the format lies, which scan
// they run, what "%n" stores and how much room a string target needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "core/call.h"
#include "core/error_catalogue.h"
#include "crt/scanf/piece.h"

namespace nxio::scan {

// The codes that the walk reports for an engine, one per failure it finds,
// made from the engine's list in the error catalogue by the constants'
// names (WalkErrorsOf): every scanner's list names its codes alike.
struct WalkErrors {
    int32_t noCell;      // kNoCell: a conversion, or the second cell of "S" and "%<...>", has no cell
    int32_t notString;   // kNotString: the target of "s" or "%[...]" is not a "wchar_s" object
    int32_t sameObject;  // kSameObject: that target is the source object (kNoSuchCode: none)
    int32_t growth;      // kGrowthFailed: GrowStringObject failed, a field outgrew kGrowthLimit, or no memory
    int32_t poolTarget;  // kPoolTarget: a pool target lies outside the pool, or inside the text still to be read
    int32_t room;        // kNoRoom: a pool target's maximum is below the room needed or the field read
    int32_t letter;      // kBadLetter: no conversion letter
    int32_t leftOver;    // kCellsLeft: cells are left when the format ends
};

// The walk's codes for the function whose catalogue list is `List`
// (errors::FscanfError, errors::StringScanError): a list that lacks one of
// the names does not compile, kSameObject aside (io::fscanf scans no string
// object, so its target is never the source: errors::kNoSuchCode).
template <class List>
constexpr WalkErrors WalkErrorsOf() {
    WalkErrors codes{};
    codes.noCell = errors::Code(List::kNoCell);
    codes.notString = errors::Code(List::kNotString);
    codes.sameObject = NXIO_CODE_IF_NAMED(List, kSameObject);
    codes.growth = errors::Code(List::kGrowthFailed);
    codes.poolTarget = errors::Code(List::kPoolTarget);
    codes.room = errors::Code(List::kNoRoom);
    codes.letter = errors::Code(List::kBadLetter);
    codes.leftOver = errors::Code(List::kCellsLeft);
    return codes;
}

// What an engine is, the same in every call: the codes it reports, how it
// bounds string stores and the callbacks that tell the walk about its
// source (each called with the call's ScanEngine::context).
struct ScanEngineKind {
    WalkErrors errors;
    // The scan bounds string stores by their room (a stream); a text scan
    // does not: its room is measured exactly and cannot change.
    bool boundedStores;
    // The value "%n" stores, with the scan standing at `at`.
    int64_t (*position)(void* context, const crt::ScanStep& at);
    // The characters a string target may receive, NUL included; negative
    // when it cannot be told (then the target's own room bounds the field).
    // Measured no further than it matters: a room of more than `bound`
    // characters (bound >= 0, the characters the target holds) may be told
    // as bound + 1, which needs no more reading than the bound.
    int64_t (*room)(void* context, const crt::ScanStep& at, int64_t bound);
    // The text still to be scanned when it lies in the pool, else null.
    const NxChar* (*unread)(void* context, const crt::ScanStep& at);
    // Called before the first conversion that stores into the pool ("S",
    // "<...>"), which may write over the format: returns a copy of the whole
    // format that the walk goes on in (null when there is no memory for it).
    // Null for an engine that walks the pool's format as it stands.
    const NxChar* (*keepFormat)(void* context);
};

// One call's scan.
struct ScanEngine {
    const ScanEngineKind* kind;
    const NxChar* format;
    const NxArrayRecord* sourceObject;  // the string object scanned, or null
    // What the scan reads: the text at `text` (crt::ScanTextFormatWith), or
    // when that is null the stream (crt::ScanStreamFormatWith).
    const NxChar* text;
    // The end of the array or pool that holds the text, or null: the room
    // of a string target is at most the characters from where the scan
    // stands to there, and a target that holds that many already needs no
    // measuring.
    const NxChar* textEnd;
    FILE* stream;
    bool binaryMode;
    void* context;
};

// The characters (NUL included) up to which a string object grows while a
// field goes on beyond the room measured for it, or in a stream whose rest
// cannot be measured; an object that already holds more keeps its capacity
// as the limit.
constexpr int32_t kGrowthLimit = 1 << 20;

// Walks the format from its start with the cells from `cellIndex` on.
// Returns n + 1 when every conversion was stored and the cells were used up,
// the index of the cell whose conversion the scanner did not store, or -1
// after reporting an error.
int64_t WalkFormat(const ScanEngine& engine, const StringPool& pool, int32_t n, Cell* cells, int32_t cellIndex);

}  // namespace nxio::scan
