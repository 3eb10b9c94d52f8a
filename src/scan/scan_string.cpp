// ScanString: io::sscanf reads from a string object, io::nsscanf from a
// string of the calling expression. The scanner runs the whole format from
// the scan start (after any "%&" offset), each piece from where the one
// before it ended; "%n" counts from the scan start. The format is walked
// where it lies in the pool, and from the first conversion that stores into
// the pool on in a private copy, since such a store may land on the format
// itself.
#include <cstdlib>
#include <cstring>

#include "core/error_catalogue.h"
#include "core/script_functions.h"
#include "core/text.h"
#include "platform/platform.h"
#include "scan/walk.h"

namespace nxio {

namespace {

using errors::Code;
using errors::StringScanError;

// Where the source lies: a string object (io::sscanf) or the pool (io::nsscanf).
enum class Source { kObject, kPool };

struct StringScan {
    const NxChar* source;  // the scan start
    Source from;
    const NxChar* format;
    int64_t formatLength;  // -1 until needed: the format ends inside the pool
    NxChar* copy;          // the format's copy, once made
};

int64_t StringPosition(void* context, const crt::ScanStep& at) {
    return at.unread - static_cast<StringScan*>(context)->source;
}

// The room measured here is exact: the text scanned cannot change during the
// call, so the scanner needs no bound of its own. It is read no further than
// the target holds (the walk asks only where the target does not hold the
// rest of the array or pool, so `bound` characters lie inside it): a longer
// rest is told as bound + 1, or measured in whole when the bound is -1.
int64_t StringRoom(void* /*context*/, const crt::ScanStep& at, int64_t bound) {
    if (bound < 0) return TextLength(at.unread) + 1;
    const int64_t length = FindNul(at.unread, bound);
    return length >= 0 ? length + 1 : bound + 1;
}

// The pool text of io::nsscanf still to be read; io::sscanf reads an object.
const NxChar* StringUnread(void* context, const crt::ScanStep& at) {
    return static_cast<StringScan*>(context)->from == Source::kObject ? nullptr : at.unread;
}

const NxChar* KeepFormat(void* context) {
    auto* scan = static_cast<StringScan*>(context);
    if (scan->formatLength < 0) scan->formatLength = TextLength(scan->format);
    uint64_t bytes = (static_cast<uint64_t>(scan->formatLength) + 1) * sizeof(NxChar);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    scan->copy = static_cast<NxChar*>(std::malloc(static_cast<size_t>(bytes)));
    if (scan->copy != nullptr) std::memcpy(scan->copy, scan->format, static_cast<size_t>(bytes));
    return scan->copy;
}

// A text scan's room is exact, so the stores need no bound of their own.
const scan::ScanEngineKind kStringScan = {scan::WalkErrorsOf<StringScanError>(), false, &StringPosition,
                                           &StringRoom, &StringUnread, &KeepFormat};

int64_t Fail(StringScanError code) {
    ReportContextError(Code(code));
    return -1;
}

int64_t ScanString(Source from, int32_t n, Cell* cells, void* callHandle) {
    if (n < 2) return -1;
    const int32_t flavour = callContext.flavour;
    StringPool pool = GetStringPool(callHandle);
    int32_t format = ReadInt32(&cells[1], flavour);
    if (!pool.Contains(format)) return Fail(StringScanError::kBadFormatAddress);
    // Texts in the pool are read no further than its end.
    // The format's length is needed only for its copy; a NUL at max ends
    // every text in the pool.
    int64_t formatLength = pool.text[pool.max] != 0 ? PoolTextLength(pool, format) : -1;
    if (formatLength < 0 && pool.text[pool.max] != 0) return Fail(StringScanError::kBadFormatAddress);
    int32_t cellIndex = 2;

    const NxChar* source = nullptr;
    NxArrayRecord* sourceObject = nullptr;
    int64_t sourceLength = 0;      // known when sourceMeasured
    bool sourceMeasured = false;
    int32_t sourceAddress = 0;
    if (from == Source::kObject) {
        sourceObject = StringObject(&cells[0]);
        if (sourceObject == nullptr) return Fail(StringScanError::kBadSource);
        source = static_cast<const NxChar*>(sourceObject->data);
        // The text must end inside the array. A NUL in its last place settles
        // that without reading the text, so a call reads only what it scans;
        // otherwise the text is measured.
        const int32_t capacity = sourceObject->header[1];
        if (capacity <= 0 || source[capacity - 1] != 0) {
            sourceLength = FindNul(source, capacity);
            if (sourceLength < 0) return Fail(StringScanError::kBadSource);  // no NUL inside the array
            sourceMeasured = true;
        }
    } else {
        sourceAddress = ReadInt32(&cells[0], flavour);
        if (!pool.Contains(sourceAddress)) return Fail(StringScanError::kBadSource);
        source = pool.text + sourceAddress;
    }

    if (pool.text[format] == '%' && pool.text[format + 1] == '&') {
        int32_t offset = ReadInt32(&cells[2], flavour);
        // The start lies inside the object's array or the pool: 0 <= D <
        // capacity, or A + D <= max. The characters skipped are not read.
        bool valid = offset >= 0 && (sourceObject != nullptr
                                         ? offset < sourceObject->header[1]
                                         : static_cast<int64_t>(sourceAddress) + offset <= pool.max);
        if (!valid) return 2;  // silently, nothing allocated
        // An array whose last element is a NUL ends every text in it. In one
        // whose text was measured, a start beyond that text's NUL needs a NUL
        // of its own inside the array, else the scan would read past it.
        if (sourceMeasured && offset > sourceLength) {
            const int32_t capacity = sourceObject->header[1];
            if (FindNul(source + offset, capacity - offset) < 0) return Fail(StringScanError::kBadSource);
        }
        source += offset;
        cellIndex = 3;
        format += 2;
        if (formatLength >= 0) formatLength -= 2;
    }
    if (sourceObject == nullptr && pool.text[pool.max] != 0) {  // else the NUL at max ends the text
        const auto start = static_cast<int32_t>(source - pool.text);
        if (PoolTextLength(pool, start) < 0) return Fail(StringScanError::kBadSource);
    }

    const NxChar* end = sourceObject != nullptr
                            ? static_cast<const NxChar*>(sourceObject->data) + sourceObject->header[1]
                            : pool.text + static_cast<int64_t>(pool.max) + 1;
    StringScan scan{source, from, pool.text + format, formatLength, nullptr};
    const scan::ScanEngine engine{&kStringScan, scan.format, sourceObject, source, end, nullptr, false, &scan};
    int64_t result = scan::WalkFormat(engine, pool, n, cells, cellIndex);
    if (scan.copy != nullptr) std::free(scan.copy);
    return result;
}

// The scanners report the catalogue's codes as they stand: no error base.
int64_t RunScanString(int32_t flavour, NxChar* name, Source from, int32_t n, Cell* cells, void* callHandle) {
    BeginEngineCall(flavour, name, callHandle);
    return ScanString(from, n, cells, callHandle);
}

}  // namespace

int64_t NX_CDECL SscanfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return RunScanString(kInteger, names::sscanfInteger, Source::kObject, n, cells, callHandle);
}

double NX_CDECL SscanfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(
        RunScanString(kReal, names::sscanfReal, Source::kObject, n, reinterpret_cast<Cell*>(cells), callHandle));
}

int64_t NX_CDECL NsscanfInteger(int32_t n, int64_t* cells, void* callHandle) {
    return RunScanString(kInteger, names::nsscanfInteger, Source::kPool, n, cells, callHandle);
}

double NX_CDECL NsscanfReal(int32_t n, double* cells, void* callHandle) {
    return static_cast<double>(
        RunScanString(kReal, names::nsscanfReal, Source::kPool, n, reinterpret_cast<Cell*>(cells), callHandle));
}

}  // namespace nxio
