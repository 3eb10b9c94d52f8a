// The data-object library: the 25 built-in types, the objects that scripts
// pass (arrays, scalars and objects of types that modules register), the four
// operations the engine publishes for modules (RegNxDataType, IsNxData,
// NewNxDataArray, DelNxDataArray), and the library's C++ side for programs.
// A separate library in the system's design, so it keeps its own state and
// meets the engine only through data_library.h.
#include "data_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace nxhost {
namespace data {
namespace {

// Keeps one process-wide table of objects keyed by 32-bit handle, the low half of the object's
// address, and a second table of the array header and data pairs now allocated. The module reaches
// it through the four published operations, programs through the C++ functions, and both end in
// MakeArray, FreeArray and DestroyObject. An object's kind decides how it is freed, and a
// registered type's object needs its destroy callback, looked up by type id at that moment. So
// objects have to be destroyed before ResetLibrary forgets the types.
struct TypeCallbacks {
    NxCreateCallback create;
    NxDestroyCallback destroy;
};

// The kind picks the release in DestroyObject: a record plus its header and data pair, one plain
// block, or a payload that only its type's callback can release.
enum class ObjectKind { kArray, kScalar, kRegistered };

struct Object {
    ObjectKind kind;
    int32_t type;
};

struct Library {
    std::map<uint32_t, Object> objects;          // by handle (record, scalar or payload address)
    // Holds pairs made for the module as well as those inside array objects, so an array may be
    // live here without any handle in objects.
    std::map<void*, void*> liveArrays;          // header -> data
    std::map<int32_t, TypeCallbacks> types;     // registered types by id
    // Types given back while SetLeaveObjectsAtShutdown is set, whose objects
    // were kept; dropped when the module is unloaded.
    std::map<int32_t, TypeCallbacks> returnedTypes;
    bool leaveObjects = false;
    // Starting at 1000 keeps registered ids clear of the built-in 101 to 125. ResetLibrary leaves
    // the counter alone, so an id from before a reset is not handed out again.
    int32_t nextTypeId = 1000;
    // Both array refusals act only in NewNxDataArrayOperation; NewArray and NewString go straight
    // to MakeArray and still succeed.
    bool refuseNewArrays = false;
    int32_t refuseNewArraysFrom = 0;  // the count of NewNxDataArray calls from which it refuses; 0: never
    int32_t newArrayCalls = 0;        // NewNxDataArray calls since that switch
    bool refuseTypeRegistration = false;
    int32_t unknownFrees = 0;
};

// Made at the first use, never destroyed, like the engine: destruction
// callbacks and the module's frees may run at exit.
Library* libraryInstance = nullptr;

inline Library& library() {
    if (__builtin_expect(libraryInstance == nullptr, 0)) libraryInstance = new Library;
    return *libraryInstance;
}

// ---- built-in data types ----------------------------------------------------------

struct BuiltInType {
    const char16_t* name;
    // Bytes per element: for an array type this is the size of one element, not of the array
    // object.
    int32_t elementSize;
    bool array;
};

// In the order in which the module fetches them; ids are 101 onwards.
const BuiltInType kBuiltInTypes[] = {
    {u"int8", 1, false},     {u"Uint8", 1, false},    {u"int16", 2, false},    {u"Uint16", 2, false},
    {u"wchar", 2, false},    {u"int32", 4, false},    {u"Uint32", 4, false},   {u"int64", 8, false},
    {u"Uint64", 8, false},   {u"real32", 4, false},   {u"real64", 8, false},   {u"complex", 16, false},
    {u"int8_s", 1, true},    {u"Uint8_s", 1, true},   {u"int16_s", 2, true},   {u"Uint16_s", 2, true},
    {u"wchar_s", 2, true},   {u"int32_s", 4, true},   {u"Uint32_s", 4, true},  {u"int64_s", 8, true},
    {u"Uint64_s", 8, true},  {u"real32_s", 4, true},  {u"real64_s", 8, true},  {u"complex_s", 16, true},
    {u"class", 8, false},
};
constexpr int32_t kFirstBuiltInId = 101;
constexpr int32_t kBuiltInCount = sizeof kBuiltInTypes / sizeof kBuiltInTypes[0];
// Real storage for the ids, because BuiltInTypeIdAddress hands out pointers into it;
// BuiltInIdsInit fills it during static initialisation.
int32_t builtInIds[kBuiltInCount];

const BuiltInType* BuiltIn(int32_t typeId) {
    // Id 101 gives index 0 and 125 gives 24, the last entry. A registered id such as 1000 gives
    // 899 and so returns null, as does 0.
    int32_t index = typeId - kFirstBuiltInId;
    if (index < 0 || index >= kBuiltInCount) return nullptr;
    return &kBuiltInTypes[index];
}

// Keeps only the low 32 bits, so PointerOf restores the address only for allocations below 4 GiB.
uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* PointerOf(uint64_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle & 0xFFFFFFFFu)); }

// Arrays are exactly as long as their elements; a zero-length one is still a
// distinct allocation that holds nothing.
bool MakeArray(int32_t typeId, int32_t word0, int32_t count, void** header, void** data) {
    const BuiltInType* type = BuiltIn(typeId);
    if (type == nullptr || !type->array || count < 0) return false;
    // The header is three int32 words: word 0 from the caller, then the count twice. For int32_s
    // with word 0 of 3 and a count of 10, it reads 3, 10, 10 and the data block is 40 zeroed
    // bytes.
    auto* words = static_cast<int32_t*>(std::malloc(3 * sizeof(int32_t)));
    void* elements = count == 0 ? std::malloc(0)
                                : std::calloc(static_cast<size_t>(count), static_cast<size_t>(type->elementSize));
    // Either allocation may have failed alone; free ignores a null, so both can be passed. The
    // outputs are not written on failure.
    if (words == nullptr || elements == nullptr) {
        std::free(words);
        std::free(elements);
        return false;
    }
    words[0] = word0;
    words[1] = count;
    words[2] = count;
    library().liveArrays[words] = elements;
    *header = words;
    *data = elements;
    return true;
}

void FreeArray(void* header, void* data) {
    auto& live = library().liveArrays;
    auto found = live.find(header);
    // Header and data must match as a pair. A mismatched pair, a null header or a pair already
    // freed is only counted, and no memory is touched.
    if (found == live.end() || found->second != data) {
        ++library().unknownFrees;  // not ours: leave it alone
        return;
    }
    live.erase(found);
    std::free(header);
    std::free(data);
}

void DestroyObject(uint32_t handle) {
    Library& l = library();
    auto found = l.objects.find(handle);
    if (found == l.objects.end()) return;
    // Copied out first, since erasing the entry ends its lifetime. Erasing before the release
    // means that a destroy callback which asks for the same handle again finds nothing and
    // returns.
    Object object = found->second;
    l.objects.erase(found);
    void* address = PointerOf(handle);
    switch (object.kind) {
        case ObjectKind::kArray: {
            auto* record = static_cast<NxArrayRecord*>(address);
            // The pair is read from the record now, so if the record was given another array since
            // it was made, that one is freed.
            FreeArray(record->header, record->data);
            delete record;
            break;
        }
        case ObjectKind::kScalar:
            std::free(address);
            break;
        case ObjectKind::kRegistered: {
            auto type = l.types.find(object.type);
            auto returned = l.returnedTypes.find(object.type);
            // A current type wins over a returned one. With neither, or with a null callback, the
            // payload is left as it is and only its handle disappears.
            NxDestroyCallback destroy = type != l.types.end()             ? type->second.destroy
                                        : returned != l.returnedTypes.end() ? returned->second.destroy
                                                                            : nullptr;
            if (destroy != nullptr) destroy(address);
            break;
        }
    }
}

// ---- the operations published for modules ---------------------------------------------

int32_t NX_CDECL RegNxDataTypeOperation(int32_t mode, void* p, NxDestroyCallback destroy, int32_t) {
    Library& l = library();
    // Mode 1 registers a type, with p as the create callback, and returns the new id; 0 means
    // refused.
    if (mode == 1) {
        if (l.refuseTypeRegistration || p == nullptr) return 0;
        int32_t id = l.nextTypeId++;
        l.types[id] = TypeCallbacks{reinterpret_cast<NxCreateCallback>(p), destroy};
        return id;
    }
    // Mode 0 gives a type back, with p pointing to its id. The result is 1 when the id was
    // registered and 0 otherwise, so giving it back twice fails the second time.
    if (mode == 0 && p != nullptr) {
        int32_t id = *static_cast<int32_t*>(p);
        if (l.types.count(id) == 0) return 0;
        if (l.leaveObjects) {  // the objects stay, with the callbacks they need
            l.returnedTypes[id] = l.types[id];
            l.types.erase(id);
            return 1;
        }
        // Objects of a type that is given back are destroyed while its
        // callbacks still exist.
        std::vector<uint32_t> doomed;
        for (const auto& [handle, object] : l.objects) {
            if (object.kind == ObjectKind::kRegistered && object.type == id) doomed.push_back(handle);
        }
        // The handles were gathered first because DestroyObject erases from the map that the loop
        // above walks. One that a callback has already destroyed is simply not found.
        for (uint32_t handle : doomed) DestroyObject(handle);
        l.types.erase(id);
        return 1;
    }
    return 0;
}

NXHOST_HOT bool NX_CDECL IsNxDataOperation(uint32_t low, uint32_t high, int32_t* type) {
    Library& l = library();
    // Handles fit in 32 bits, so a cell with anything in its high half, such as most doubles,
    // cannot be an object.
    auto found = high == 0 ? l.objects.find(low) : l.objects.end();
    bool known = found != l.objects.end();
    if (type != nullptr) *type = known ? found->second.type : 0;  // 0 is no type's id
    return known;
}

bool NX_CDECL NewNxDataArrayOperation(int32_t type, int32_t* descriptor, void** header, void** data) {
    Library& l = library();
    if (l.refuseNewArrays || descriptor == nullptr || header == nullptr || data == nullptr) return false;
    // The call is counted only once the checks above have passed. With a limit of 3, two calls go
    // through and the third and later ones are refused.
    if (l.refuseNewArraysFrom > 0 && ++l.newArrayCalls >= l.refuseNewArraysFrom) return false;
    // Descriptor word 0 is copied to the header unchanged and word 1 is the element count;
    // MakeArray rejects a negative count or a type that is not an array.
    return MakeArray(type, descriptor[0], descriptor[1], header, data);
}

void NX_CDECL DelNxDataArrayOperation(void* header, void* data) { FreeArray(header, data); }

struct BuiltInIdsInit {
    BuiltInIdsInit() {
        for (int32_t i = 0; i < kBuiltInCount; ++i) builtInIds[i] = kFirstBuiltInId + i;
    }
} builtInIdsInit;

}  // namespace

// ---- what the engine uses ------------------------------------------------------------------

void Publish(KeyTable& keys, const DataLibraryOptions& options) {
    auto put = [&](bool publish, const char* name, void* value) {
        // The key length excludes the terminating NUL. An operation that is not published gets no
        // key at all, which lets a host imitate a missing one.
        if (publish) keys.Put(name, std::strlen(name), NX_KEY_DATA_LIBRARY, value);
    };
    put(options.publishRegNxDataType, NX_KEY_NAME_REG_NX_DATA_TYPE, reinterpret_cast<void*>(&RegNxDataTypeOperation));
    put(options.publishIsNxData, NX_KEY_NAME_IS_NX_DATA, reinterpret_cast<void*>(&IsNxDataOperation));
    put(options.publishNewNxDataArray, NX_KEY_NAME_NEW_NX_DATA_ARRAY,
        reinterpret_cast<void*>(&NewNxDataArrayOperation));
    put(options.publishDelNxDataArray, NX_KEY_NAME_DEL_NX_DATA_ARRAY,
        reinterpret_cast<void*>(&DelNxDataArrayOperation));
}

// Leaves objects and liveArrays as they are, so arrays that the module still holds stay counted
// and can still be freed.
void ResetLibrary() {
    Library& l = library();
    l.types.clear();
    l.returnedTypes.clear();
    l.leaveObjects = false;
    l.refuseNewArrays = false;
    l.refuseNewArraysFrom = 0;
    l.newArrayCalls = 0;
    l.refuseTypeRegistration = false;
    l.unknownFrees = 0;
}

int32_t* BuiltInTypeIdAddress(const Text& name) {
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
        if (name == kBuiltInTypes[i].name) return &builtInIds[i];
    }
    return nullptr;
}

// ---- the C++ side for programs ---------------------------------------------------------------

int32_t TypeId(const Text& name) {
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
        if (name == kBuiltInTypes[i].name) return kFirstBuiltInId + i;
    }
    // No type has id 0, so passing this result on to NewArray or NewScalar makes them fail with 0
    // too.
    return 0;
}

int32_t ElementSize(int32_t typeId) {
    const BuiltInType* type = BuiltIn(typeId);
    return type == nullptr ? 0 : type->elementSize;
}

bool IsArrayType(int32_t typeId) {
    const BuiltInType* type = BuiltIn(typeId);
    return type != nullptr && type->array;
}

uint64_t NewArray(int32_t typeId, int32_t count) {
    void* header = nullptr;
    void* elements = nullptr;
    // Word 0 is 3 by default; NewString overwrites it afterwards. A failure gives 0, which is no
    // object's handle.
    if (!MakeArray(typeId, 3, count, &header, &elements)) return 0;
    auto* record = new NxArrayRecord{static_cast<int32_t*>(header), elements};
    library().objects[AddressOf(record)] = Object{ObjectKind::kArray, typeId};
    return AddressOf(record);
}

uint64_t NewString(const Text& text, int32_t capacity, int32_t headerWord0) {
    // A negative capacity means just enough room: five characters get 6 elements, the last for the
    // NUL.
    if (capacity < 0) capacity = static_cast<int32_t>(text.size()) + 1;
    uint64_t handle = NewArray(TypeId(u"wchar_s"), capacity);
    if (handle == 0) return 0;
    NxArrayRecord* record = Array(handle);
    record->header[0] = headerWord0;
    auto* chars = static_cast<NxChar*>(record->data);
    // One element is reserved for the NUL, so "hello" with capacity 3 is stored as "he" and a NUL.
    // Capacity 0 makes an empty array into which nothing is written.
    size_t keep = capacity > 0 ? std::min(text.size(), static_cast<size_t>(capacity) - 1) : 0;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(keep), chars);
    if (capacity > 0) chars[keep] = 0;
    return handle;
}

uint64_t NewScalar(int32_t typeId) {
    const BuiltInType* type = BuiltIn(typeId);
    if (type == nullptr || type->array) return 0;
    void* storage = std::calloc(1, static_cast<size_t>(type->elementSize));
    if (storage == nullptr) return 0;
    library().objects[AddressOf(storage)] = Object{ObjectKind::kScalar, typeId};
    return AddressOf(storage);
}

uint64_t NewObject(int32_t typeId) {
    Library& l = library();
    auto type = l.types.find(typeId);
    // Only registered types have a create callback; built-in ids are not in this map and give 0.
    if (type == l.types.end() || type->second.create == nullptr) return 0;
    void* payload = type->second.create();
    if (payload == nullptr) return 0;
    l.objects[AddressOf(payload)] = Object{ObjectKind::kRegistered, typeId};
    return AddressOf(payload);
}

void Destroy(uint64_t handle) {
    if ((handle >> 32) != 0) return;
    DestroyObject(static_cast<uint32_t>(handle));
}

// Takes the first entry afresh each time, because a destroy callback may itself add or remove
// objects and would upset a held iterator.
void DestroyAll() {
    Library& l = library();
    while (!l.objects.empty()) DestroyObject(l.objects.begin()->first);
}

bool Exists(uint64_t handle) { return (handle >> 32) == 0 && library().objects.count(static_cast<uint32_t>(handle)) != 0; }

int32_t TypeOf(uint64_t handle) {
    // Checked before the lookup, because operator[] would insert an entry for an unknown handle
    // and so make it exist.
    if (!Exists(handle)) return 0;
    return library().objects[static_cast<uint32_t>(handle)].type;
}

NxArrayRecord* Array(uint64_t handle) {
    if (!Exists(handle) || library().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kArray) return nullptr;
    return static_cast<NxArrayRecord*>(PointerOf(handle));
}

Text StringText(uint64_t handle) {
    NxArrayRecord* record = Array(handle);
    Text out;
    if (record == nullptr) return out;
    const auto* chars = static_cast<const NxChar*>(record->data);
    // The count in header word 1 bounds the read, so a string without a NUL stops at its capacity.
    for (int32_t i = 0; i < record->header[1] && chars[i] != 0; ++i) out += chars[i];
    return out;
}

void* ScalarAddress(uint64_t handle) {
    if (!Exists(handle) || library().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kScalar) return nullptr;
    return PointerOf(handle);
}

void* Payload(uint64_t handle) {
    if (!Exists(handle) || library().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kRegistered)
        return nullptr;
    return PointerOf(handle);
}

bool LeavesObjectsAtShutdown() { return library().leaveObjects; }
// After this, destroying an object of such a type drops its handle without calling into the
// unloaded module.
void AbandonReturnedTypes() { library().returnedTypes.clear(); }

int32_t RegisteredTypeCount() { return static_cast<int32_t>(library().types.size()); }
void RefuseNewArrays(bool refuse) { library().refuseNewArrays = refuse; }
void RefuseNewArraysFrom(int32_t call) {
    library().refuseNewArraysFrom = call > 0 ? call : 0;
    // Restarting the count makes the limit relative to this call, not to the start of the process.
    library().newArrayCalls = 0;
}
void RefuseTypeRegistration(bool refuse) { library().refuseTypeRegistration = refuse; }
int32_t LiveArrayCount() { return static_cast<int32_t>(library().liveArrays.size()); }
int32_t UnknownFreeCount() { return library().unknownFrees; }

}  // namespace data

// Matters at the moment a type is given back: it chooses between keeping that type's objects and
// destroying them. ResetLibrary switches it off.
void SetLeaveObjectsAtShutdown(bool leave) { data::library().leaveObjects = leave; }

}  // namespace nxhost
