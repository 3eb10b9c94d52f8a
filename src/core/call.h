// Script calling convention: cell readings, string addresses, data-object
// checks, the call context of the engines and the one way errors are reported.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/host_api.h"
#include "nxio/abi.h"

namespace nxio {

constexpr int32_t kInteger = NX_FLAVOUR_INTEGER;
constexpr int32_t kReal = NX_FLAVOUR_REAL;

// A value cell is 8 raw bytes: a signed 64-bit integer in the integer flavour,
// a double in the real flavour, or a data-object handle in either. The
// engines take the cells as int64_t and read them through these helpers.
using Cell = int64_t;

inline double CellAsDouble(const Cell* cell) {
    double value;
    std::memcpy(&value, cell, sizeof value);
    return value;
}
inline void StoreDouble(Cell* cell, double value) { std::memcpy(cell, &value, sizeof value); }
inline uint64_t CellBits(const Cell* cell) {
    uint64_t bits;
    std::memcpy(&bits, cell, sizeof bits);
    return bits;
}
inline uint32_t LowHalf(const Cell* cell) { return static_cast<uint32_t>(CellBits(cell)); }
inline uint32_t HighHalf(const Cell* cell) { return static_cast<uint32_t>(CellBits(cell) >> 32); }

// Real-flavour readings: truncation toward zero; NaN and values outside the
// target range give the smallest value of that range.
inline int32_t TruncateToInt32(double value) {
    // The comparisons are false for NaN, which takes the smallest value too.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}
inline int64_t TruncateToInt64(double value) {
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return static_cast<int64_t>(value);
    return INT64_MIN;
}

// The 32-bit reading of a cell (string addresses, counts, lengths,
// categories): the low half in the integer flavour, TruncateToInt32 in the real.
inline int32_t ReadInt32(const Cell* cell, int32_t flavour) {
    if (flavour == kReal) return TruncateToInt32(CellAsDouble(cell));
    return static_cast<int32_t>(LowHalf(cell));
}

// The 64-bit reading: the whole integer, or TruncateToInt64 of the double.
inline int64_t ReadInt64(const Cell* cell, int32_t flavour) {
    if (flavour == kReal) return TruncateToInt64(CellAsDouble(cell));
    return *cell;
}

// Stores an integer result into a cell of the given flavour (the real flavour
// holds it as a double).
inline void StoreInteger(Cell* cell, int64_t value, int32_t flavour) {
    if (flavour == kReal) StoreDouble(cell, static_cast<double>(value));
    else *cell = value;
}

// The string pool of the call in progress.
struct StringPool {
    NxChar* text;
    int32_t min;
    int32_t max;

    bool Contains(int32_t address) const { return address >= min && address <= max; }
    // Whether the pool's last element is a NUL, which then ends every text
    // that begins inside the pool; only for a pool that contains an address.
    bool EndsWithNul() const { return text[max] == 0; }
};
// The pool from GetForStr. A null pool comes with an empty range (min 0,
// max -1), as does a host that fills in nothing: no address is valid then.
StringPool GetStringPool(void* callHandle);

// The type id that IsNxData reports for the object a cell refers to.
int32_t ObjectType(const Cell* cell);
// The record that a data-object handle addresses (its low 32 bits).
template <typename Record>
Record* ObjectRecord(const Cell* cell) {
    return reinterpret_cast<Record*>(static_cast<uintptr_t>(LowHalf(cell)));
}
// A "wchar_s" string object, or null when the cell holds something else.
NxArrayRecord* StringObject(const Cell* cell);

// Reports a run-time error unless one is already pending (TestRunErr), at most
// once per call.
void ReportError(int32_t flavour, NxChar* name, int32_t code, void* callHandle);

// The codes of a formatting function (format/walk.h).
struct FormatCodes;

// The call in progress of the six engine-based functions. Each engine
// reports its failures with its function's codes from the error catalogue;
// channel is the codes of io::printf or io::sprintf while one of them runs,
// whose output channel (io::sprintf's output function AppendToTarget) may
// report, and null at any other time.
struct CallContext {
    int32_t flavour;
    NxChar* funcName;
    const FormatCodes* channel;
    void* callHandle;
};
extern CallContext callContext;

// Sets every field of the context, so that nothing of an earlier call is
// left in it.
inline void BeginEngineCall(int32_t flavour, NxChar* name, void* callHandle, const FormatCodes* channel = nullptr) {
    callContext.flavour = flavour;
    callContext.funcName = name;
    callContext.channel = channel;
    callContext.callHandle = callHandle;
}

// Ends the output channel of the call, so that the module's output function,
// called by a host at any other time, has no call to report to.
inline void EndChannel() { callContext.channel = nullptr; }

// Reports a code with the context's flavour, name and call handle.
void ReportContextError(int32_t code);

// Modifiable copies of the function names handed to SetRunErr; the host may
// keep their addresses. One per reporting body: 15 integer, 7 real.
namespace names {
extern NxChar printfInteger[], sprintfInteger[], fprintfInteger[], sscanfInteger[],
    nsscanfInteger[], fscanfInteger[], setlocaleInteger[], fopenInteger[], fwriteInteger[],
    freadInteger[], fseekInteger[], feofInteger[], fflushInteger[], ftellInteger[],
    rewindInteger[];
extern NxChar printfReal[], sprintfReal[], fprintfReal[], sscanfReal[], nsscanfReal[],
    fscanfReal[], setlocaleReal[];
}  // namespace names

}  // namespace nxio
