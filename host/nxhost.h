// The reference host engine and data-object library. It loads NxIO32W by path
// as any host does, exports the 13 host operations by name, keeps the key
// table, the string pool of a call, the run-time error slot and the registry
// of functions and constants, and owns the data objects that scripts pass.
// The script runner, the tests, the benchmarks and the fuzzers all use it.
// There is one engine per process (its operations are plain C exports).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nxio/abi.h"

namespace nxhost {

// The host's own text: 16-bit units, the same as the module's NxChar, but
// char16_t on every platform so that u"..." literals work everywhere (NxChar
// is wchar_t on Windows). Text meets NxChar only at the module's boundary.
using Text = std::u16string;

// UTF-8 <-> UTF-16 for the host's own messages and tests.
Text FromUtf8(const std::string& text);
std::string ToUtf8(const Text& text);

// ---- the string pool of the calling expression -------------------------------
// Strings are laid out one after another, each with its NUL; a string address
// is the index of its first character. The buffer ends right after its last
// element, so a read past max is a read past the allocation.
class Pool {
public:
    // Appends a NUL-terminated copy of the text; returns its address.
    int32_t Add(const Text& text);
    // Appends `count` characters of room, all NUL; returns its address.
    int32_t Reserve(int32_t count);
    // The text at an address up to its NUL (or the pool's end).
    Text At(int32_t address) const;
    NxChar* data() { return buffer_.data(); }
    const NxChar* data() const { return buffer_.data(); }
    int32_t size() const { return static_cast<int32_t>(buffer_.size()); }
    // The valid address range handed to GetForStr: min .. max, inclusive.
    int32_t min() const { return min_; }
    int32_t max() const { return static_cast<int32_t>(buffer_.size()) - 1; }
    // Addresses below `min` are refused by the module's range tests.
    void SetMin(int32_t min) { min_ = min; }
    void Clear() { buffer_.clear(); buffer_.shrink_to_fit(); min_ = 0; }

private:
    void Grow(size_t extra);
    std::vector<NxChar> buffer_;
    int32_t min_ = 0;
};

// ---- the run-time error slot ---------------------------------------------------
struct RunError {
    int32_t flavour;
    Text name;               // the text at the name address when it was reported
    const NxChar* nameAddress;
    int32_t code;
    int32_t zero;
    void* callHandle;
};

// ---- the registry of functions and constants -----------------------------------
struct Registered {
    int32_t kind;          // 4, 5 functions; 7, 8 constants
    Text name;
    const NxChar* nameAddress;
    void* entry;           // functions
    int32_t parameterCode; // functions
    uint64_t value;        // constants: the 8 bytes
};

enum class OutputMode { kStandardOutput, kCapture, kCount };

// ---- the engine --------------------------------------------------------------
// What the data-object library publishes in the key table at Reset.
struct DataLibraryOptions {
    bool publishRegNxDataType = true;
    bool publishIsNxData = true;
    bool publishNewNxDataArray = true;
    bool publishDelNxDataArray = true;
};

// Puts the engine back to a new state: destroys every object, empties the key
// table, the registry, the error slot, the output and the pool, then publishes
// the data-object library and the output function "NxMessage". A loaded module
// stays loaded (call Shutdown first to unload it).
void Reset(const DataLibraryOptions& options = {});

// Libraries by path, for the host and for tests that load other hosts:
// dlopen/dlsym/dlclose, or LoadLibraryW/GetProcAddress/FreeLibrary on Windows.
// OpenLibrary returns null on failure, with the reason in *error.
void* OpenLibrary(const std::string& path, std::string* error);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

// Loads the module file by path and resolves NxDll32W. On failure *error says why.
bool Load(const std::string& path, std::string* error);
// NxDll32W(handle, 1, reserved); the handle defaults to the host's own.
int32_t Initialise(void* hostModule = nullptr, int32_t reserved = 0);
// NxDll32W(handle, 0, 0).
int32_t Terminate();
// Destroys every object (running their destruction callbacks), shuts the
// module down if it was initialised, and unloads it.
void Shutdown();
bool IsLoaded();
// The host's own module handle (what Initialise passes by default).
void* OwnHandle();
// The entry of the loaded module (for tests that call it directly).
NxDllEntry Entry();

// Registry.
const Registered* Find(int32_t kind, const Text& name);
std::vector<Registered> RegistryContents();
// Every DeleteConstOrFunction call, in order: (kind, name).
std::vector<std::pair<int32_t, Text>> DeletionLog();
// SetFunction / SetConst return nonzero (refuse) for this kind and name.
void Refuse(int32_t kind, const Text& name);

// Errors.
std::optional<RunError> Error();
int32_t SetRunErrCount();     // calls of SetRunErr since Reset or ClearError
void PresetPendingError();    // TestRunErr reports a pending error
void ClearError();

// Output of "NxMessage".
void SetOutputMode(OutputMode mode);
const std::vector<Text>& OutputPieces();  // kCapture: one entry per call
Text Output();                            // kCapture: the pieces joined
int64_t OutputCount();                    // characters handed over (all modes)
NxChar LastOutputCharacter();             // of the last piece (written or kept), 0 before any
void ClearOutput();
// The value the host keeps under "NxMessage" (its own output function at Reset).
void* MessageKeyValue();

// How often the module called some operations since Reset or ResetCounts.
struct OperationCounts {
    int32_t testRunErr = 0;
    int32_t setRunErr = 0;
    int32_t getForStr = 0;
    int32_t searchKey = 0;
    int32_t insertKey = 0;
    std::vector<Text> typeNameLookups;  // names passed to ExMsgWithNuvexa(7, ...), in order
};
const OperationCounts& Counts();
void ResetCounts();

// The key table, for tests: the value under a key, or null; replacing or
// removing a value.
void* KeyValue(const std::string& key, int32_t type);
void SetKeyValue(const std::string& key, int32_t type, void* value);
void RemoveKey(const std::string& key, int32_t type);

// The pool of every call.
Pool& CallPool();

// Calls a registered function with the current pool. A function registered
// with a fixed parameter-count code is called only with that many arguments
// (the host refuses other calls: *refused is set and 0 returned).
int64_t CallInteger(const Text& name, std::vector<int64_t>& cells, bool* refused = nullptr);
double CallReal(const Text& name, std::vector<double>& cells, bool* refused = nullptr);
// The call handle handed to functions (for tests that call entries directly).
void* CallHandle();
// The copy of the cells into an array of their exact size, made for every
// call (a checking aid: a read past the last cell leaves the allocation), is
// on by default. The benchmarks switch it off, so that a call hands the
// entry the caller's cells as an engine does; Reset leaves it as it is.
void SetCellCopy(bool copy);

// A script function found once by name, as an engine resolves a function when
// it compiles an expression; calls through it skip the lookup by name but are
// otherwise those of CallInteger and CallReal: the entry gets the host's call
// handle and pool, and the cells are copied into an array of their exact size
// (kept by the handle, so that a read past the last cell leaves the
// allocation) and back after the call. Valid while the function stays
// registered.
class Function {
public:
    Function() = default;
    // The function `name` of `kind` (NX_KIND_INTEGER_FUNCTION or
    // NX_KIND_REAL_FUNCTION) for calls with `cellCount` cells; empty when there
    // is none or its parameter-count code refuses that many arguments.
    Function(int32_t kind, const Text& name, size_t cellCount);
    explicit operator bool() const { return entry_ != nullptr; }
    size_t cellCount() const { return count_; }
    // Call an integer or a real function with cellCount() cells; any other
    // call is refused (*refused is set and 0 returned).
    int64_t CallInteger(std::vector<int64_t>& cells, bool* refused = nullptr);
    double CallReal(std::vector<double>& cells, bool* refused = nullptr);

private:
    int32_t kind_ = 0;
    void* entry_ = nullptr;
    size_t count_ = 0;
    std::unique_ptr<int64_t[]> integerCells_;  // the one of the function's kind
    std::unique_ptr<double[]> realCells_;
};

// ---- the data-object library -----------------------------------------------------
namespace data {

// Id of one of the 25 built-in types by name, or 0.
int32_t TypeId(const Text& name);
// Element size of a built-in type (scalars: their value size), or 0.
int32_t ElementSize(int32_t typeId);
bool IsArrayType(int32_t typeId);

// A "wchar_s" string object holding `text`, with `capacity` characters (NUL
// included; -1 for text length + 1) and header word 0 `headerWord0`.
uint64_t NewString(const Text& text, int32_t capacity = -1, int32_t headerWord0 = 3);
// An array object of a "_s" type with `count` zeroed elements.
uint64_t NewArray(int32_t typeId, int32_t count);
// A scalar object ("int8" .. "complex", "class") with zeroed storage.
uint64_t NewScalar(int32_t typeId);
// An object of a type registered by a module: its creation callback makes it.
// Returns 0 when the type is unknown or the callback returns null.
uint64_t NewObject(int32_t typeId);
// Destroys one object (a registered type's destruction callback runs).
void Destroy(uint64_t handle);
void DestroyAll();
bool Exists(uint64_t handle);
int32_t TypeOf(uint64_t handle);  // 0 for no object

NxArrayRecord* Array(uint64_t handle);
Text StringText(uint64_t handle);   // up to the first NUL, within the capacity
void* ScalarAddress(uint64_t handle);
void* Payload(uint64_t handle);

// Types registered with RegNxDataType mode 1, by id; 0 when none.
int32_t RegisteredTypeCount();
// NewNxDataArray refuses (returns false) while set.
void RefuseNewArrays(bool refuse);
// RegNxDataType mode 1 returns 0 while set.
void RefuseTypeRegistration(bool refuse);
// Arrays made by the library and not yet freed (header and data pairs).
int32_t LiveArrayCount();
// DelNxDataArray calls with a pair the library never made (not freed).
int32_t UnknownFreeCount();

}  // namespace data

// A handle or any 8 bytes travel bit for bit in a real-flavour cell.
inline double BitsToReal(uint64_t bits) {
    double value;
    static_assert(sizeof value == sizeof bits, "cells are 8 bytes");
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}
inline uint64_t RealToBits(double value) {
    uint64_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace nxhost
