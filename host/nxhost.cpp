// The reference host engine and its data-object library.
#include "nxhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace nxhost {

// ---- text ----------------------------------------------------------------------

Text FromUtf8(const std::string& text) {
    // Each pass of the loop decodes one sequence and appends one or two UTF-16 units. A byte that
    // starts no sequence, or a lead byte with too few bytes left after it, becomes U+FFFD and
    // moves the index on by one, so the loop ends on malformed input too.
    Text out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3F);
            length = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            // F0 9F 98 80 gives 0x1F000 from the second byte and 0x600 from the third, together
            // U+1F600.
            code = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
                   (text[i + 3] & 0x3F);
            length = 4;
        }
        if (code >= 0x10000) {
            // Code points from 0x10000 need a surrogate pair. For U+1F600 the rest is 0xF600: its
            // upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string ToUtf8(const Text& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast to an unsigned 16-bit value keeps the range comparisons and shifts below free
        // of sign extension.
        uint32_t c = static_cast<uint16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins the pair into one code point and skips the second unit: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes hold eleven bits: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes hold sixteen bits: U+20AC becomes E2 82 AC. U+FFFD, put in for a lone
            // surrogate, takes this branch as well.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- pool ------------------------------------------------------------------------

void Pool::Grow(size_t extra) {
    // The buffer is always exactly as long as its contents, so that a read
    // past max leaves the allocation (and is caught by the sanitizers).
    std::vector<NxChar> next;
    // Reserving the final size first means one allocation; growing buffer_ in place could leave
    // spare capacity, where a stray read would go unnoticed.
    next.reserve(buffer_.size() + extra);
    next.assign(buffer_.begin(), buffer_.end());
    // The added units are zero, and Add relies on this for its terminator. The swap then moves the
    // contents to a new address, so a pointer taken from the pool earlier no longer holds.
    next.resize(buffer_.size() + extra, 0);
    buffer_.swap(next);
}

// Appends the text with a closing zero and returns the index of its first unit. With 5 units in
// the pool, adding a two-character text returns 5 and leaves 8 units, the last of them the zero
// that Grow supplied.
int32_t Pool::Add(const Text& text) {
    int32_t address = size();
    Grow(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer_.begin() + address);
    return address;
}

// Appends `count` zero units and returns where they start. A count of zero or less adds nothing
// and returns the present end of the pool.
int32_t Pool::Reserve(int32_t count) {
    int32_t address = size();
    Grow(count > 0 ? static_cast<size_t>(count) : 0);
    return address;
}

Text Pool::At(int32_t address) const {
    Text out;
    // Stops at the first zero or at the end of the pool, so an unterminated last text is still
    // bounded. A negative address or one past the end gives an empty text.
    for (int32_t i = address; i >= 0 && i < size() && buffer_[i] != 0; ++i) out += buffer_[i];
    return out;
}

// ---- engine state ------------------------------------------------------------------

namespace {

using RegistryKey = std::pair<int32_t, Text>;
using RegistryView = std::pair<int32_t, std::u16string_view>;

// Orders the registry by (kind, name) and lets a lookup by name view find an
// entry without copying the name (a script call looks its function up).
struct RegistryOrder {
    using is_transparent = void;
    // The view borrows the characters of the key and is used just for the comparison, so nothing
    // is copied.
    static RegistryView View(const RegistryKey& key) { return {key.first, key.second}; }
    static const RegistryView& View(const RegistryView& key) { return key; }
    // With the two View overloads this one operator compares stored keys with each other on
    // insertion and a stored key with a view in Find. The pair compares the kind first, then the
    // name by UTF-16 unit.
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const { return View(a) < View(b); }
};

// The address of the engine's single frame is the call handle given to entries; GetForStr
// recognises its own calls by that address.
struct CallFrame {
    Pool* pool;
};

// The key table: a handful of keys, looked up several times per call, so a
// short array compared by length, type and bytes; no key is copied to look
// it up, and replacing a value allocates nothing.
class KeyTable {
public:
    void* Get(const char* key, size_t length, int32_t type) const {
        const Entry* entry = Locate(key, length, type);
        // Null stands for an absent key as well as for a stored null value; the caller cannot tell
        // them apart.
        return entry == nullptr ? nullptr : entry->value;
    }
    void Put(const char* key, size_t length, int32_t type, void* value) {
        // A key occurs at most once for each type. Replacing its value keeps its place in the
        // search order.
        if (Entry* entry = Locate(key, length, type)) {
            entry->value = value;
            return;
        }
        entries_.push_back(Entry{std::string(key, length), type, value});
    }
    void Remove(const char* key, size_t length, int32_t type) {
        // The pointer's distance from the start of the array is turned into an iterator for erase.
        // Later entries move down by one, so their order stays but pointers to them do not.
        // Removing an absent key changes nothing.
        if (const Entry* entry = Locate(key, length, type)) entries_.erase(entries_.begin() + (entry - entries_.data()));
    }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::string key;
        int32_t type;
        void* value;
    };
    const Entry* Locate(const char* key, size_t length, int32_t type) const {
        for (const Entry& entry : entries_) {
            // The length is compared before the bytes, so Same never reads past the end of the
            // stored key. The same name under another type is a different key.
            if (entry.type == type && entry.key.size() == length && Same(entry.key.data(), key, length)) return &entry;
        }
        return nullptr;
    }
    // Keys are a few characters long: compared in place, without a call.
    static bool Same(const char* a, const char* b, size_t length) {
        // The length bounds the comparison, not a terminator, so the caller's key need not end in
        // NUL.
        for (size_t i = 0; i < length; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    Entry* Locate(const char* key, size_t length, int32_t type) {
        // Casting the const away is sound because this overload is chosen for a table that is not
        // const.
        return const_cast<Entry*>(static_cast<const KeyTable*>(this)->Locate(key, length, type));
    }
    std::vector<Entry> entries_;
};

// The functions a registered type supplies. Registration refuses a null `create` but accepts a
// null `destroy`, in which case DestroyObject makes no call for the payload.
struct TypeCallbacks {
    NxCreateCallback create;
    NxDestroyCallback destroy;
};

// Tells what lies at a handle's address and so how it is released: a record made with new, storage
// from calloc, or a payload that belongs to the type's own callbacks.
enum class ObjectKind { kArray, kScalar, kRegistered };

struct Object {
    ObjectKind kind;
    int32_t type;
};

// All state of the host and of its data-object library. Reset puts back nearly all of it but
// leaves the loaded module, its entry, liveArrays and nextTypeId as they are.
struct Engine {
    void* module = nullptr;
    NxDllEntry entry = nullptr;
    bool initialised = false;

    KeyTable keys;
    std::map<RegistryKey, Registered, RegistryOrder> registry;
    std::set<RegistryKey> refused;
    // Holds each deletion asked for, in order, whether or not the name was registered.
    std::vector<std::pair<int32_t, Text>> deletions;

    std::optional<RunError> error;
    // Kept apart from `error` because PresetPendingError raises the flag without recording an
    // error.
    bool pending = false;
    OperationCounts counts;

    OutputMode outputMode = OutputMode::kStandardOutput;
    std::vector<Text> outputPieces;
    // Counts UTF-16 units in every output mode, so a surrogate pair adds two.
    int64_t outputCount = 0;

    Pool pool;
    // Points at the pool of this same engine; that holds because the engine is made once on the
    // heap and not moved.
    CallFrame frame{&pool};

    // The data-object library.
    std::map<uint32_t, Object> objects;          // by handle (record, scalar or payload address)
    // Covers the arrays made for the module as well as those inside objects from NewArray.
    // FreeArray releases nothing that is not listed here.
    std::map<void*, void*> liveArrays;          // header -> data
    std::map<int32_t, TypeCallbacks> types;     // registered types by id
    // Well above the built-in ids 101 to 125, so a registered id cannot be mistaken for a built-in
    // one. It rises with each registration and an id is not given out twice.
    int32_t nextTypeId = 1000;
    bool refuseNewArrays = false;
    bool refuseTypeRegistration = false;
    int32_t unknownFrees = 0;
};

// Made at the first use, never destroyed: operations may run at exit. The
// engine runs on one thread, so a plain pointer does (and the accessor stays
// small enough to be inlined into every host operation).
Engine* engineInstance = nullptr;

inline Engine& engine() {
    if (__builtin_expect(engineInstance == nullptr, 0)) engineInstance = new Engine;
    return *engineInstance;
}

Text CopyName(const NxChar* name) {
    Text out;
    if (name != nullptr) {
        for (const NxChar* p = name; *p != 0; ++p) out += *p;
    }
    return out;
}

// ---- built-in data types ----------------------------------------------------------

struct BuiltInType {
    const char16_t* name;
    int32_t elementSize;
    // Decides which maker accepts the type: MakeArray takes those with true, NewScalar those with
    // false.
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
// The ids are kept in memory because ExMsgWithNuvexa hands out the address of an id rather than
// its value. BuiltInIdsInit fills them.
int32_t builtInIds[kBuiltInCount];

const BuiltInType* BuiltIn(int32_t typeId) {
    // The id is an index with an offset: 117 gives 16, which is wchar_s. Zero and registered ids
    // from 1000 fall outside the table and give null.
    int32_t index = typeId - kFirstBuiltInId;
    if (index < 0 || index >= kBuiltInCount) return nullptr;
    return &kBuiltInTypes[index];
}

// A handle is the low 32 bits of an address, and PointerOf rebuilds the pointer from those bits
// alone. The pair therefore needs objects whose addresses fit in 32 bits.
uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* PointerOf(uint64_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle & 0xFFFFFFFFu)); }

// Arrays are exactly as long as their elements; a zero-length one is still a
// distinct allocation that holds nothing.
bool MakeArray(int32_t typeId, int32_t word0, int32_t count, void** header, void** data) {
    const BuiltInType* type = BuiltIn(typeId);
    // Scalar types, registered types and negative counts are turned down before anything is
    // allocated, and the caller's two output pointers stay untouched.
    if (type == nullptr || !type->array || count < 0) return false;
    auto* words = static_cast<int32_t*>(std::malloc(3 * sizeof(int32_t)));
    // A count of zero asks for one element here, so that a null result means failure and nothing
    // else. For larger counts calloc clears the elements and also checks the multiplication for
    // overflow.
    void* elements = std::calloc(static_cast<size_t>(count) + (count == 0 ? 1 : 0), static_cast<size_t>(type->elementSize));
    if (words == nullptr || elements == nullptr) {
        // One of the two may have succeeded; free accepts the null of the other.
        std::free(words);
        std::free(elements);
        return false;
    }
    if (count == 0) {
        std::free(elements);
        elements = std::malloc(0);
    }
    words[0] = word0;
    // The count is stored twice. Of the two words, StringText reads this one as the array's
    // length.
    words[1] = count;
    words[2] = count;
    // The pair is entered as soon as it is complete; without the entry FreeArray would take the
    // array for a foreign one and not release it.
    engine().liveArrays[words] = elements;
    *header = words;
    *data = elements;
    return true;
}

// Releases an array if the header is listed and belongs to exactly this data address. A second
// release of the same pair finds no entry and is counted in unknownFrees, as are mixed-up pairs.
void FreeArray(void* header, void* data) {
    auto& live = engine().liveArrays;
    auto found = live.find(header);
    if (found == live.end() || found->second != data) {
        ++engine().unknownFrees;  // not ours: leave it alone
        return;
    }
    live.erase(found);
    std::free(header);
    std::free(data);
}

void DestroyObject(uint32_t handle) {
    Engine& e = engine();
    auto found = e.objects.find(handle);
    if (found == e.objects.end()) return;
    // The object is copied and its entry erased before anything is released. A destruction
    // callback that destroys the same handle again then finds nothing, and DestroyAll gets nearer
    // to an empty map with each call.
    Object object = found->second;
    e.objects.erase(found);
    void* address = PointerOf(handle);
    switch (object.kind) {
        case ObjectKind::kArray: {
            auto* record = static_cast<NxArrayRecord*>(address);
            // The addresses are read from the record now, not remembered from creation, so an
            // array that was exchanged in the record is the one released.
            FreeArray(record->header, record->data);
            delete record;
            break;
        }
        case ObjectKind::kScalar:
            std::free(address);
            break;
        case ObjectKind::kRegistered: {
            auto type = e.types.find(object.type);
            // The callback is responsible for the payload's memory; the host does not free it. If
            // the type is no longer registered, just the map entry goes.
            if (type != e.types.end() && type->second.destroy != nullptr) type->second.destroy(address);
            break;
        }
    }
}

// ---- data-object library operations ---------------------------------------------------

int32_t NX_CDECL RegNxDataTypeOperation(int32_t mode, void* p, NxDestroyCallback destroy, int32_t) {
    Engine& e = engine();
    // The meaning of `p` depends on the mode: in mode 1 it is the creation callback, in mode 0 it
    // points to the id to give back. Other modes, and a null `p`, return 0.
    if (mode == 1) {
        if (e.refuseTypeRegistration || p == nullptr) return 0;
        int32_t id = e.nextTypeId++;
        e.types[id] = TypeCallbacks{reinterpret_cast<NxCreateCallback>(p), destroy};
        return id;
    }
    if (mode == 0 && p != nullptr) {
        int32_t id = *static_cast<int32_t*>(p);
        if (e.types.count(id) == 0) return 0;
        // Objects of a type that is given back are destroyed while its
        // callbacks still exist.
        std::vector<uint32_t> doomed;
        // The handles are collected first because DestroyObject erases from the map, which would
        // invalidate the iterator of this loop.
        for (const auto& [handle, object] : e.objects) {
            if (object.kind == ObjectKind::kRegistered && object.type == id) doomed.push_back(handle);
        }
        // A callback may already have destroyed a later handle in the list; DestroyObject ignores
        // a handle it does not find.
        for (uint32_t handle : doomed) DestroyObject(handle);
        e.types.erase(id);
        return 1;
    }
    return 0;
}

bool NX_CDECL IsNxDataOperation(uint32_t low, uint32_t high, int32_t* type) {
    Engine& e = engine();
    // Handles fit in 32 bits, so a value with a nonzero high half is no object, even if its low
    // half matches one.
    auto found = high == 0 ? e.objects.find(low) : e.objects.end();
    bool known = found != e.objects.end();
    if (type != nullptr) *type = known ? found->second.type : 0;  // 0 is no type's id
    return known;
}

bool NX_CDECL NewNxDataArrayOperation(int32_t type, int32_t* descriptor, void** header, void** data) {
    if (engine().refuseNewArrays || descriptor == nullptr || header == nullptr || data == nullptr) return false;
    // The first descriptor word is copied into the header and the second is the element count: {3,
    // 10} gives a header of 3, 10, 10.
    return MakeArray(type, descriptor[0], descriptor[1], header, data);
}

void NX_CDECL DelNxDataArrayOperation(void* header, void* data) { FreeArray(header, data); }

// ---- the output function ----------------------------------------------------------------

int32_t NX_CDECL HostOutput(const NxChar* text) {
    Engine& e = engine();
    if (e.outputMode == OutputMode::kCount) {  // only counts: no copy of the piece
        // Null counts as an empty piece, as it does in the other modes through CopyName.
        if (text == nullptr) return 0;
        const NxChar* end = text;
        while (*end != 0) ++end;
        e.outputCount += end - text;
        return 0;
    }
    Text piece = CopyName(text);
    // Must come before the piece is moved into outputPieces below.
    e.outputCount += static_cast<int64_t>(piece.size());
    switch (e.outputMode) {
        case OutputMode::kStandardOutput: {
            // Pieces are converted one at a time, so a surrogate pair has to arrive within one
            // piece to be written as one character.
            std::string bytes = ToUtf8(piece);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            break;
        }
        case OutputMode::kCapture:
            e.outputPieces.push_back(std::move(piece));
            break;
        case OutputMode::kCount:
            break;
    }
    return 0;
}

// Adds to the key table but removes nothing: an operation whose option is off is absent because
// Reset cleared the table beforehand.
void Publish(const DataLibraryOptions& options) {
    Engine& e = engine();
    auto put = [&](bool publish, const char* name, void* value) {
        if (publish) e.keys.Put(name, std::strlen(name), NX_KEY_DATA_LIBRARY, value);
    };
    put(options.publishRegNxDataType, "RegNxDataType", reinterpret_cast<void*>(&RegNxDataTypeOperation));
    put(options.publishIsNxData, "IsNxData", reinterpret_cast<void*>(&IsNxDataOperation));
    put(options.publishNewNxDataArray, "NewNxDataArray", reinterpret_cast<void*>(&NewNxDataArrayOperation));
    put(options.publishDelNxDataArray, "DelNxDataArray", reinterpret_cast<void*>(&DelNxDataArrayOperation));
    // The output function has no option and is published in any case; 9 is the length of its name.
    e.keys.Put("NxMessage", 9, NX_KEY_MESSAGE, reinterpret_cast<void*>(&HostOutput));
}

struct BuiltInIdsInit {
    BuiltInIdsInit() {
        // Runs during static initialisation, after the zeroed array exists and before main, so the
        // addresses handed out later already hold 101, 102 and so on up to 125.
        for (int32_t i = 0; i < kBuiltInCount; ++i) builtInIds[i] = kFirstBuiltInId + i;
    }
} builtInIdsInit;

}  // namespace

// ---- host operations, exported by name ------------------------------------------------------

extern "C" {

// Gives the same answer as TestRunErr but leaves the counters alone.
NX_EXPORT int32_t NX_CDECL GetRunErr(void) { return engine().pending ? 1 : 0; }

NX_EXPORT int32_t NX_CDECL TestRunErr(void) {
    ++engine().counts.testRunErr;
    return engine().pending ? 1 : 0;
}

NX_EXPORT int32_t NX_CDECL SetRunErr(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* callHandle) {
    Engine& e = engine();
    ++e.counts.setRunErr;
    // The latest error replaces an earlier one. Both the copied text and the caller's pointer are
    // kept: the text stays readable whatever happens to the caller's buffer.
    e.error = RunError{flavour, CopyName(name), name, code, zero, callHandle};
    // Stays raised until ClearError or Reset; reading it does not lower it.
    e.pending = true;
    return 0;
}

NX_EXPORT int32_t NX_CDECL RealCom(void) { return 0; }
NX_EXPORT int32_t NX_CDECL RealCal(void) { return 0; }
NX_EXPORT int32_t NX_CDECL DeleteKey(void) { return 0; }

// Returns 0 when the function is registered and 1 when it is turned down. An existing entry is not
// overwritten; it has to be deleted first.
NX_EXPORT int32_t NX_CDECL SetFunction(int32_t kind, const NxChar* name, void* entry, int32_t paramCode) {
    Engine& e = engine();
    if ((kind != NX_KIND_INTEGER_FUNCTION && kind != NX_KIND_REAL_FUNCTION) || name == nullptr || entry == nullptr)
        return 1;
    RegistryKey key(kind, CopyName(name));
    // The kind is part of the key, so an integer function and a real function may share a name.
    if (e.refused.count(key) != 0 || e.registry.count(key) != 0) return 1;
    e.registry[key] = Registered{kind, key.second, name, entry, paramCode, 0};
    return 0;
}

NX_EXPORT int32_t NX_CDECL SetConst(int32_t kind, const NxChar* name, void* value) {
    Engine& e = engine();
    if ((kind != NX_KIND_INTEGER_CONSTANT && kind != NX_KIND_REAL_CONSTANT) || name == nullptr || value == nullptr)
        return 1;
    RegistryKey key(kind, CopyName(name));
    if (e.refused.count(key) != 0 || e.registry.count(key) != 0) return 1;
    uint64_t bits;
    // Copies eight bytes whatever the kind, so `value` must point to that many. They are kept as
    // raw bits: a real 1.0 is stored as 0x3FF0000000000000. Using memcpy asks for no alignment,
    // and the caller's storage is not needed afterwards.
    std::memcpy(&bits, value, sizeof bits);
    e.registry[key] = Registered{kind, key.second, name, nullptr, 0, bits};
    return 0;
}

NX_EXPORT int32_t NX_CDECL DeleteConstOrFunction(int32_t kind, const NxChar* name) {
    Engine& e = engine();
    Text text = CopyName(name);
    // Logged before the erase, so that failed deletions appear too. A null name is logged as an
    // empty text.
    e.deletions.emplace_back(kind, text);
    return e.registry.erase(RegistryKey(kind, text)) != 0 ? 0 : 1;
}

// Gives an entry direct access to the string pool of its call. The pointer is good until the pool
// next grows, since Grow moves the contents.
NX_EXPORT void NX_CDECL GetForStr(void* callHandle, NxChar** pool, int32_t* min, int32_t* max) {
    Engine& e = engine();
    ++e.counts.getForStr;
    auto* frame = static_cast<CallFrame*>(callHandle);
    // The handle is compared before it is followed, so a foreign pointer is not read. The range 0
    // to -1 contains no index.
    if (frame != &e.frame) {  // not a call of this host: an empty pool
        *pool = nullptr;
        *min = 0;
        *max = -1;
        return;
    }
    *pool = frame->pool->data();
    *min = frame->pool->min();
    *max = frame->pool->max();
}

// The two unnamed parameters are ignored, so the callback passed there is never called. Malformed
// requests are counted before they are turned down with 1.
NX_EXPORT int32_t NX_CDECL InsertKey(const char* key, int32_t length, int32_t type, void* value,
                                     void (NX_CDECL*)(void*), int32_t*) {
    Engine& e = engine();
    ++e.counts.insertKey;
    if (key == nullptr || length < 0) return 1;
    e.keys.Put(key, static_cast<size_t>(length), type, value);
    return 0;
}

// A null result covers a malformed request, an absent key and a stored null alike.
NX_EXPORT void* NX_CDECL SearchKey(const char* key, int32_t length, int32_t type) {
    Engine& e = engine();
    ++e.counts.searchKey;
    if (key == nullptr || length < 0) return nullptr;
    return e.keys.Get(key, static_cast<size_t>(length), type);
}

NX_EXPORT void* NX_CDECL ExMsgWithNuvexa(int32_t code, void* a, void*, void*) {
    if (code != 7 || a == nullptr) return nullptr;
    Text name = CopyName(static_cast<const NxChar*>(a));
    // Recorded before the search, so names that are no built-in type show up in the counts as
    // well.
    engine().counts.typeNameLookups.push_back(name);
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
        // Points into a static array, so the address stays valid for the life of the program.
        if (name == kBuiltInTypes[i].name) return &builtInIds[i];
    }
    return nullptr;
}

}  // extern "C"

// ---- the engine's C++ side ------------------------------------------------------------------

void Reset(const DataLibraryOptions& options) {
    Engine& e = engine();
    // Has to precede the clearing of the types, or the destruction callbacks of registered objects
    // would no longer be found.
    data::DestroyAll();
    e.keys.Clear();
    e.registry.clear();
    e.refused.clear();
    e.deletions.clear();
    e.error.reset();
    e.pending = false;
    e.counts = OperationCounts{};
    e.outputMode = OutputMode::kStandardOutput;
    e.outputPieces.clear();
    e.outputCount = 0;
    e.pool.Clear();
    e.types.clear();
    e.refuseNewArrays = false;
    e.refuseTypeRegistration = false;
    // Cleared after DestroyAll, so that releases it could not match do not carry over into the new
    // state.
    e.unknownFrees = 0;
    // Has to follow the clearing of the key table, which would otherwise drop the operations
    // again.
    Publish(options);
}

// The engine is changed after both the library and its entry are found, so a failed load leaves it
// as it was. A loaded module must go through Shutdown before another can be loaded.
bool Load(const std::string& path, std::string* error) {
    Engine& e = engine();
    if (e.module != nullptr) {
        if (error != nullptr) *error = "a module is already loaded";
        return false;
    }
    void* module = OpenLibrary(path, error);
    if (module == nullptr) return false;
    auto entry = reinterpret_cast<NxDllEntry>(FindSymbol(module, "NxDll32W"));
    if (entry == nullptr) {
        if (error != nullptr) *error = path + ": no NxDll32W export";
        // A library without the entry is closed again, because no engine field remembers its
        // handle.
        CloseLibrary(module);
        return false;
    }
    e.module = module;
    e.entry = entry;
    e.initialised = false;
    return true;
}

int32_t Initialise(void* hostModule, int32_t reserved) {
    Engine& e = engine();
    if (e.entry == nullptr) return 0;
    // A null handle means the host's own. The second argument is 1 to start the module and 0 in
    // Terminate to end it.
    int32_t result = e.entry(hostModule != nullptr ? hostModule : OwnHandle(), 1, reserved);
    e.initialised = result != 0;
    return result;
}

int32_t Terminate() {
    Engine& e = engine();
    if (e.entry == nullptr) return 0;
    // Cleared before the call and whatever the entry returns, so that Shutdown does not end the
    // module a second time.
    e.initialised = false;
    return e.entry(OwnHandle(), 0, 0);
}

void Shutdown() {
    Engine& e = engine();
    // The order matters: objects first, then the module's own ending, then closing the library.
    // Once it is closed, neither its callbacks nor its entry can be called.
    data::DestroyAll();  // destruction callbacks run while the module is still there
    if (e.initialised) Terminate();
    if (e.module != nullptr) CloseLibrary(e.module);
    e.module = nullptr;
    e.entry = nullptr;
    e.initialised = false;
}

bool IsLoaded() { return engine().module != nullptr; }

NxDllEntry Entry() { return engine().entry; }

const Registered* Find(int32_t kind, const Text& name) {
    auto& registry = engine().registry;
    // Searches with a view, so the name is not copied. The pointer returned refers into the map
    // and holds until that entry is deleted or Reset runs.
    auto found = registry.find(RegistryView(kind, name));
    return found == registry.end() ? nullptr : &found->second;
}

std::vector<Registered> RegistryContents() {
    std::vector<Registered> out;
    // The copies come out ordered by kind and then by name, not in order of registration.
    for (const auto& entry : engine().registry) out.push_back(entry.second);
    return out;
}

std::vector<std::pair<int32_t, Text>> DeletionLog() { return engine().deletions; }

// Affects later registrations of this kind and name until Reset; an entry already present stays.
void Refuse(int32_t kind, const Text& name) { engine().refused.insert(RegistryKey(kind, name)); }

std::optional<RunError> Error() { return engine().error; }
int32_t SetRunErrCount() { return engine().counts.setRunErr; }
void PresetPendingError() { engine().pending = true; }

void ClearError() {
    Engine& e = engine();
    e.error.reset();
    e.pending = false;
    // Of the counters just this one belongs to the error slot; the others are left to ResetCounts.
    e.counts.setRunErr = 0;
}

const OperationCounts& Counts() { return engine().counts; }
void ResetCounts() { engine().counts = OperationCounts{}; }

void* KeyValue(const std::string& key, int32_t type) {
    return engine().keys.Get(key.data(), key.size(), type);
}
void SetKeyValue(const std::string& key, int32_t type, void* value) {
    engine().keys.Put(key.data(), key.size(), type, value);
}
void RemoveKey(const std::string& key, int32_t type) { engine().keys.Remove(key.data(), key.size(), type); }

void SetOutputMode(OutputMode mode) { engine().outputMode = mode; }
// Refers to the live list, which grows with further captured output and is emptied by ClearOutput
// and Reset.
const std::vector<Text>& OutputPieces() { return engine().outputPieces; }

Text Output() {
    Text out;
    // Pieces are kept in capture mode alone, so text written or merely counted in the other modes
    // is not part of the result.
    for (const Text& piece : engine().outputPieces) out += piece;
    return out;
}

int64_t OutputCount() { return engine().outputCount; }

void ClearOutput() {
    engine().outputPieces.clear();
    engine().outputCount = 0;
}

void* MessageKeyValue() { return KeyValue("NxMessage", NX_KEY_MESSAGE); }

Pool& CallPool() { return engine().pool; }
void* CallHandle() { return &engine().frame; }

namespace {

bool cellCopy = true;

// Calls an entry with the cells copied into `copy`, an array of exactly
// cells.size() elements, so that a read or write past the last cell leaves the
// allocation; the cells are copied back after the call. With the copy
// switched off the entry gets the caller's cells.
template <typename CellType, typename Function>
auto CallWithCells(Function function, std::vector<CellType>& cells, CellType* copy) {
    size_t count = cells.size();
    // The entry receives the index of the last cell, not the number of cells: three cells are
    // passed as 2.
    if (!cellCopy) return function(static_cast<int32_t>(count) - 1, cells.data(), CallHandle());
    for (size_t i = 0; i < count; ++i) copy[i] = cells[i];  // a few cells: no memmove call
    auto result = function(static_cast<int32_t>(count) - 1, copy, CallHandle());
    // Entries may change their cells, and the caller sees those changes through this copy back.
    for (size_t i = 0; i < count; ++i) cells[i] = copy[i];
    return result;
}

template <typename CellType, typename Function>
auto CallWithCells(Function function, std::vector<CellType>& cells) {
    // Allocates a buffer for each call; a Function object avoids that by keeping one.
    std::unique_ptr<CellType[]> copy(new CellType[cells.size()]);
    return CallWithCells(function, cells, copy.get());
}

// Finds the entry and checks the number of cells against its parameter code. A code of 2 needs
// three cells; a negative code accepts any number. `refused` may be null when the caller does not
// ask.
const Registered* Callable(int32_t kind, const Text& name, size_t cellCount, bool* refused) {
    const Registered* entry = Find(kind, name);
    bool ok = entry != nullptr &&
              (entry->parameterCode < 0 || static_cast<size_t>(entry->parameterCode) + 1 == cellCount);
    if (refused != nullptr) *refused = !ok;
    return ok ? entry : nullptr;
}

}  // namespace

void SetCellCopy(bool copy) { cellCopy = copy; }

int64_t CallInteger(const Text& name, std::vector<int64_t>& cells, bool* refused) {
    const Registered* entry = Callable(NX_KIND_INTEGER_FUNCTION, name, cells.size(), refused);
    // A refused call returns 0, which an entry may return as well; `refused` is what tells the two
    // apart.
    if (entry == nullptr) return 0;
    return CallWithCells(reinterpret_cast<NxIntegerFunction>(entry->entry), cells);
}

double CallReal(const Text& name, std::vector<double>& cells, bool* refused) {
    const Registered* entry = Callable(NX_KIND_REAL_FUNCTION, name, cells.size(), refused);
    if (entry == nullptr) return 0;
    return CallWithCells(reinterpret_cast<NxRealFunction>(entry->entry), cells);
}

Function::Function(int32_t kind, const Text& name, size_t cellCount) {
    // The lookup and the check of the cell count are done once here, and later calls go straight
    // to the stored address. They are therefore not affected when the name is deleted from the
    // registry. Zero cells are turned down even for an entry that accepts any number.
    const Registered* entry = cellCount > 0 ? Callable(kind, name, cellCount, nullptr) : nullptr;
    if (entry == nullptr) return;
    kind_ = kind;
    entry_ = entry->entry;
    count_ = cellCount;
    // The buffer is made once, with exactly the bound number of cells, and reused by each call
    // through this object.
    if (kind == NX_KIND_INTEGER_FUNCTION) integerCells_.reset(new int64_t[cellCount]);
    else realCells_.reset(new double[cellCount]);
}

int64_t Function::CallInteger(std::vector<int64_t>& cells, bool* refused) {
    // The count must match exactly, because the buffer filled by CallWithCells has count_
    // elements.
    bool ok = kind_ == NX_KIND_INTEGER_FUNCTION && cells.size() == count_;
    if (refused != nullptr) *refused = !ok;
    if (!ok) return 0;
    return CallWithCells(reinterpret_cast<NxIntegerFunction>(entry_), cells, integerCells_.get());
}

double Function::CallReal(std::vector<double>& cells, bool* refused) {
    bool ok = kind_ == NX_KIND_REAL_FUNCTION && cells.size() == count_;
    if (refused != nullptr) *refused = !ok;
    if (!ok) return 0;
    return CallWithCells(reinterpret_cast<NxRealFunction>(entry_), cells, realCells_.get());
}

// ---- the data-object library's C++ side ------------------------------------------------------

namespace data {

int32_t TypeId(const Text& name) {
    // Compares whole names in table order, so wchar and wchar_s stay distinct: 105 and 117. An
    // unknown name gives 0, which is no type's id.
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
        if (name == kBuiltInTypes[i].name) return kFirstBuiltInId + i;
    }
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
    if (!MakeArray(typeId, 3, count, &header, &elements)) return 0;
    // The handle refers to this record, not to the header or the elements. DestroyObject releases
    // all three.
    auto* record = new NxArrayRecord{static_cast<int32_t*>(header), elements};
    engine().objects[AddressOf(record)] = Object{ObjectKind::kArray, typeId};
    return AddressOf(record);
}

uint64_t NewString(const Text& text, int32_t capacity, int32_t headerWord0) {
    // A negative capacity means just enough room for the text and its terminator.
    if (capacity < 0) capacity = static_cast<int32_t>(text.size()) + 1;
    uint64_t handle = NewArray(TypeId(u"wchar_s"), capacity);
    if (handle == 0) return 0;
    NxArrayRecord* record = Array(handle);
    record->header[0] = headerWord0;
    auto* chars = static_cast<NxChar*>(record->data);
    // One unit is kept back for the terminator: a five-character text with capacity 4 keeps three
    // characters and a zero. With capacity 10 all five are kept and the remaining units are zero
    // from MakeArray. Capacity 0 stores nothing, not even a terminator.
    size_t keep = capacity > 0 ? std::min(text.size(), static_cast<size_t>(capacity) - 1) : 0;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(keep), chars);
    if (capacity > 0) chars[keep] = 0;
    return handle;
}

uint64_t NewScalar(int32_t typeId) {
    const BuiltInType* type = BuiltIn(typeId);
    // Array types are left to NewArray; registered ids are not in the built-in table and belong to
    // NewObject.
    if (type == nullptr || type->array) return 0;
    void* storage = std::calloc(1, static_cast<size_t>(type->elementSize));
    if (storage == nullptr) return 0;
    engine().objects[AddressOf(storage)] = Object{ObjectKind::kScalar, typeId};
    return AddressOf(storage);
}

uint64_t NewObject(int32_t typeId) {
    Engine& e = engine();
    auto type = e.types.find(typeId);
    if (type == e.types.end() || type->second.create == nullptr) return 0;
    // The payload's memory comes from the type's own callback. If it returns null, no object is
    // entered and the result is 0.
    void* payload = type->second.create();
    if (payload == nullptr) return 0;
    e.objects[AddressOf(payload)] = Object{ObjectKind::kRegistered, typeId};
    return AddressOf(payload);
}

void Destroy(uint64_t handle) {
    // Without this check the cast below would drop the high half and could destroy another object:
    // 0x100001000 would become 0x1000.
    if ((handle >> 32) != 0) return;
    DestroyObject(static_cast<uint32_t>(handle));
}

void DestroyAll() {
    // The first object is looked up afresh each time, because a destruction callback may itself
    // add or remove objects and so invalidate an iterator held across the call.
    Engine& e = engine();
    while (!e.objects.empty()) DestroyObject(e.objects.begin()->first);
}

bool Exists(uint64_t handle) { return (handle >> 32) == 0 && engine().objects.count(static_cast<uint32_t>(handle)) != 0; }

int32_t TypeOf(uint64_t handle) {
    // Asked first because operator[] would otherwise add an empty entry for an unknown handle.
    if (!Exists(handle)) return 0;
    return engine().objects[static_cast<uint32_t>(handle)].type;
}

NxArrayRecord* Array(uint64_t handle) {
    // Checks the kind as well as the handle, so a scalar or a payload is not read as an array
    // record.
    if (!Exists(handle) || engine().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kArray) return nullptr;
    return static_cast<NxArrayRecord*>(PointerOf(handle));
}

Text StringText(uint64_t handle) {
    NxArrayRecord* record = Array(handle);
    Text out;
    if (record == nullptr) return out;
    const auto* chars = static_cast<const NxChar*>(record->data);
    // Bounded by the length in the header as well as by a zero, so an array filled to its last
    // unit without a terminator is read correctly.
    for (int32_t i = 0; i < record->header[1] && chars[i] != 0; ++i) out += chars[i];
    return out;
}

void* ScalarAddress(uint64_t handle) {
    if (!Exists(handle) || engine().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kScalar) return nullptr;
    return PointerOf(handle);
}

void* Payload(uint64_t handle) {
    // Null for arrays and scalars; their memory is reached through Array and ScalarAddress.
    if (!Exists(handle) || engine().objects[static_cast<uint32_t>(handle)].kind != ObjectKind::kRegistered)
        return nullptr;
    return PointerOf(handle);
}

int32_t RegisteredTypeCount() { return static_cast<int32_t>(engine().types.size()); }
// Applies to arrays the module asks for through the published operation; NewArray and NewString go
// to MakeArray directly and still work.
void RefuseNewArrays(bool refuse) { engine().refuseNewArrays = refuse; }
// Giving a type back still works while registration is refused.
void RefuseTypeRegistration(bool refuse) { engine().refuseTypeRegistration = refuse; }
// Includes arrays the module made and has not yet released, so the number can exceed that of the
// array objects.
int32_t LiveArrayCount() { return static_cast<int32_t>(engine().liveArrays.size()); }
int32_t UnknownFreeCount() { return engine().unknownFrees; }

}  // namespace data
}  // namespace nxhost
