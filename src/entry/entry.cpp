// NxDll32W: binds the module to the host engine and the data-object library,
// registers the io::file type, the functions and the constants, and removes
// them again at shutdown.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/script_functions.h"
#include "core/host_api.h"
#include "file/file_object.h"
#include "nxio/abi.h"
#include "platform/platform.h"

namespace nxio {

namespace {

bool initialised;  // from a successful initialisation to the next shutdown

struct FunctionEntry {
    const NxChar* name;
    int32_t parameterCode;  // parameters minus one; -2 for any number
    void* entry;
};

struct IntegerConstant {
    const NxChar* name;
    int64_t value;
};

struct RealConstant {
    const NxChar* name;
    double value;
};

#define NXIO_FUNCTIONS(flavour)                                                   \
    {                                                                             \
        {NX_TEXT("io::printf"), -2, reinterpret_cast<void*>(&Printf##flavour)},   \
        {NX_TEXT("io::sprintf"), -2, reinterpret_cast<void*>(&Sprintf##flavour)}, \
        {NX_TEXT("io::fprintf"), -2, reinterpret_cast<void*>(&Fprintf##flavour)}, \
        {NX_TEXT("io::sscanf"), -2, reinterpret_cast<void*>(&Sscanf##flavour)},   \
        {NX_TEXT("io::nsscanf"), -2, reinterpret_cast<void*>(&Nsscanf##flavour)}, \
        {NX_TEXT("io::fscanf"), -2, reinterpret_cast<void*>(&Fscanf##flavour)},   \
        {NX_TEXT("io::setlocale"), 3, reinterpret_cast<void*>(&Setlocale##flavour)}, \
        {NX_TEXT("io::fopen"), 2, reinterpret_cast<void*>(&Fopen##flavour)},      \
        {NX_TEXT("io::fclose"), 0, reinterpret_cast<void*>(&Fclose##flavour)},    \
        {NX_TEXT("io::fwrite"), -2, reinterpret_cast<void*>(&Fwrite##flavour)},   \
        {NX_TEXT("io::fread"), -2, reinterpret_cast<void*>(&Fread##flavour)},     \
        {NX_TEXT("io::fseek"), 2, reinterpret_cast<void*>(&Fseek##flavour)},      \
        {NX_TEXT("io::feof"), 0, reinterpret_cast<void*>(&Feof##flavour)},        \
        {NX_TEXT("io::fflush"), 0, reinterpret_cast<void*>(&Fflush##flavour)},    \
        {NX_TEXT("io::ftell"), 0, reinterpret_cast<void*>(&Ftell##flavour)},      \
        {NX_TEXT("io::rewind"), 0, reinterpret_cast<void*>(&Rewind##flavour)},    \
        {NX_TEXT(""), 0, nullptr},                                                \
    }

const FunctionEntry integerFunctions[] = NXIO_FUNCTIONS(Integer);
const FunctionEntry realFunctions[] = NXIO_FUNCTIONS(Real);
#undef NXIO_FUNCTIONS

const IntegerConstant integerConstants[] = {
    {NX_TEXT("io::SEEK_CUR"), 1},     {NX_TEXT("io::SEEK_END"), 2},   {NX_TEXT("io::SEEK_SET"), 0},
    {NX_TEXT("io::EOF"), -1},         {NX_TEXT("io::UTEXT"), 0xFEFF}, {NX_TEXT("io::LC_ALL"), 0},
    {NX_TEXT("io::LC_COLLATE"), 1},   {NX_TEXT("io::LC_CTYPE"), 2},   {NX_TEXT("io::LC_MONETARY"), 3},
    {NX_TEXT("io::LC_NUMERIC"), 4},   {NX_TEXT("io::LC_TIME"), 5},    {NX_TEXT(""), 0},
};

const RealConstant realConstants[] = {
    {NX_TEXT("io::SEEK_CUR"), 1.0},   {NX_TEXT("io::SEEK_END"), 2.0},     {NX_TEXT("io::SEEK_SET"), 0.0},
    {NX_TEXT("io::EOF"), -1.0},       {NX_TEXT("io::UTEXT"), 65279.0},    {NX_TEXT("io::LC_ALL"), 0.0},
    {NX_TEXT("io::LC_COLLATE"), 1.0}, {NX_TEXT("io::LC_CTYPE"), 2.0},     {NX_TEXT("io::LC_MONETARY"), 3.0},
    {NX_TEXT("io::LC_NUMERIC"), 4.0}, {NX_TEXT("io::LC_TIME"), 5.0},      {NX_TEXT(""), 0.0},
};

// The entries of a registration table, its empty-name sentinel left out.
template <typename Entry, size_t size>
constexpr size_t EntriesOf(const Entry (&)[size]) {
    return size - 1;
}

// One byte per table entry: 1 when the host accepted it.
uint8_t integerFunctionRegistered[EntriesOf(integerFunctions)];
uint8_t integerConstantRegistered[EntriesOf(integerConstants)];
uint8_t realFunctionRegistered[EntriesOf(realFunctions)];
uint8_t realConstantRegistered[EntriesOf(realConstants)];

const NxChar kFunctionRefused[] = NX_TEXT("NxIO注册函数失败！");
const NxChar kConstantRefused[] = NX_TEXT("NxIO注册常量失败！");
const NxChar kNeedsDataLibrary[] = NX_TEXT("该库需要NxData32W.dll的支持！请先加载NxData32W.dll。");
const NxChar kCaption[] = NX_TEXT("NxIO");

// The header's list, in the order of the DataType enum (core/host_api.h).
static_assert(kDataTypeCount == NX_DATA_TYPE_COUNT, "one id per built-in type name");
const NxChar* const kDataTypeNames[kDataTypeCount] = {NX_DATA_TYPE_NAMES};

template <typename Pointer>
void Bind(Pointer& slot, void* address) {
    slot = reinterpret_cast<Pointer>(address);
}

// An operation the module binds: the name it is found by and the slot of
// `host` or `data` that receives its address.
struct OperationSlot {
    const char* name;
    void (*store)(void* address);
};

template <auto Slot>
void StoreHostOperation(void* address) {
    Bind(host.*Slot, address);
}
template <auto Slot>
void StoreDataOperation(void* address) {
    Bind(data.*Slot, address);
}
#define NXIO_HOST_SLOT(operation) {#operation, &StoreHostOperation<&HostOperations::operation>}
#define NXIO_DATA_SLOT(operation) {#operation, &StoreDataOperation<&DataOperations::operation>}

// The host's operations, exported by the host module under these names.
const OperationSlot kHostOperations[] = {
    NXIO_HOST_SLOT(GetRunErr),   NXIO_HOST_SLOT(TestRunErr),  NXIO_HOST_SLOT(SetRunErr),
    NXIO_HOST_SLOT(RealCom),     NXIO_HOST_SLOT(RealCal),     NXIO_HOST_SLOT(SetFunction),
    NXIO_HOST_SLOT(SetConst),    NXIO_HOST_SLOT(DeleteConstOrFunction),
    NXIO_HOST_SLOT(GetForStr),   NXIO_HOST_SLOT(InsertKey),   NXIO_HOST_SLOT(SearchKey),
    NXIO_HOST_SLOT(DeleteKey),   NXIO_HOST_SLOT(ExMsgWithNuvexa),
};

// The data-object library's operations, published in the host key table;
// RegNxDataType comes first, since a library without it is not asked further.
const OperationSlot kDataOperations[] = {
    NXIO_DATA_SLOT(RegNxDataType),
    NXIO_DATA_SLOT(IsNxData),
    NXIO_DATA_SLOT(NewNxDataArray),
    NXIO_DATA_SLOT(DelNxDataArray),
};
#undef NXIO_HOST_SLOT
#undef NXIO_DATA_SLOT

// Looks up and binds every operation, then tells whether all were found.
bool BindHostOperations(void* hostModule) {
    bool complete = true;
    for (const OperationSlot& operation : kHostOperations) {
        void* address = platform::FindHostOperation(hostModule, operation.name);
        operation.store(address);
        if (address == nullptr) complete = false;
    }
    return complete;
}

// The module needs all four data operations; a library that lacks any of them
// is refused as if it were not loaded at all.
bool BindDataOperations() {
    bool complete = true;
    for (const OperationSlot& operation : kDataOperations) {
        const auto length = static_cast<int32_t>(std::strlen(operation.name));
        void* address = host.SearchKey(operation.name, length, NX_KEY_DATA_LIBRARY);
        operation.store(address);
        if (address == nullptr) complete = false;
        if (address == nullptr && &operation == &kDataOperations[0]) break;
    }
    if (!complete) {
        data = DataOperations{};
        platform::ShowMessageBox(kNeedsDataLibrary, kCaption, platform::kIconInformation, true);
        return false;
    }
    return true;
}

void FetchDataTypeIds() {
    for (int i = 0; i < kDataTypeCount; ++i) {
        int32_t scratch = 0;
        void* name = const_cast<NxChar*>(kDataTypeNames[i]);
        auto* id = static_cast<int32_t*>(host.ExMsgWithNuvexa(7, name, &scratch, &scratch));
        dataTypeIds[i] = id != nullptr ? *id : 0;
    }
}

void RegisterFunctions(int32_t kind, const FunctionEntry* table, uint8_t* registered) {
    for (int i = 0; table[i].name[0] != 0; ++i) {
        bool accepted = host.SetFunction(kind, table[i].name, table[i].entry, table[i].parameterCode) == 0;
        registered[i] = accepted ? 1 : 0;
        if (!accepted) platform::ShowMessageBox(table[i].name, kFunctionRefused, platform::kIconQuestion, false);
    }
}

template <typename Constant>
void RegisterConstants(int32_t kind, const Constant* table, uint8_t* registered) {
    for (int i = 0; table[i].name[0] != 0; ++i) {
        void* value = const_cast<void*>(static_cast<const void*>(&table[i].value));
        bool accepted = host.SetConst(kind, table[i].name, value) == 0;
        registered[i] = accepted ? 1 : 0;
        if (!accepted) platform::ShowMessageBox(table[i].name, kConstantRefused, platform::kIconQuestion, false);
    }
}

template <typename Entry>
void DeleteRegistered(int32_t kind, const Entry* table, const uint8_t* registered) {
    for (int i = 0; table[i].name[0] != 0; ++i) {
        if (registered[i] != 0) host.DeleteConstOrFunction(kind, table[i].name);
    }
}

// An initialisation while the module is initialised (a host that loads the
// library twice) does nothing and returns 1: the module is bound and usable.
// Running the steps again would overwrite the io::file type id with the one
// of a second registration, and the open io::file objects of the first would
// stop being recognised; the host's refusals of the duplicate names would
// also reach the user as message boxes and a result of 0, after which the
// host would never shut the module down.
int32_t Initialise(void* hostModule) {
    if (initialised) return 1;
    if (!BindHostOperations(hostModule)) return 0;
    if (!BindDataOperations()) return 0;
    FetchDataTypeIds();
    if (!RegisterFileType()) return 0;
    RegisterFunctions(NX_KIND_INTEGER_FUNCTION, integerFunctions, integerFunctionRegistered);
    RegisterConstants(NX_KIND_INTEGER_CONSTANT, integerConstants, integerConstantRegistered);
    RegisterFunctions(NX_KIND_REAL_FUNCTION, realFunctions, realFunctionRegistered);
    RegisterConstants(NX_KIND_REAL_CONSTANT, realConstants, realConstantRegistered);
    initialised = true;
    return 1;
}

void ShutDown() {
    // Only what was bound is used: a shutdown without a successful load calls
    // no operation that was never found.
    if (host.DeleteConstOrFunction != nullptr) {
        DeleteRegistered(NX_KIND_REAL_FUNCTION, realFunctions, realFunctionRegistered);
        DeleteRegistered(NX_KIND_REAL_CONSTANT, realConstants, realConstantRegistered);
        DeleteRegistered(NX_KIND_INTEGER_FUNCTION, integerFunctions, integerFunctionRegistered);
        DeleteRegistered(NX_KIND_INTEGER_CONSTANT, integerConstants, integerConstantRegistered);
    }
    UnregisterFileType();
    initialised = false;
}

}  // namespace
}  // namespace nxio

extern "C" NX_EXPORT int32_t NX_CDECL NxDll32W(void* hostModule, int32_t init, int32_t /*reserved*/) {
    if ((init & 0xFF) != 0) return nxio::Initialise(hostModule);
    nxio::ShutDown();
    return 1;
}
