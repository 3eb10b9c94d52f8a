/* What a host author writes against nxio/abi.h, compiled as C and as C++ by
 * every supported compiler with warnings as errors: the 13 operations
 * defined with the header's types under the header's names, the data
 * library's operations, the name lists, and the layout facts of the binary
 * contract. */
#include "nxio/abi.h"

#include <stddef.h>

#ifdef __cplusplus
/* C++ has static_assert as a keyword, while C before C23 offers that spelling only through
   <assert.h>; _Static_assert needs no header there. */
#define CHECK(condition, why) static_assert(condition, why)
#else
#define CHECK(condition, why) _Static_assert(condition, why)
#endif

CHECK(sizeof(NxChar) == 2, "text is 16-bit code units");
CHECK(sizeof(void*) == 4, "the module is 32-bit");
CHECK(sizeof(bool) == 1, "IsNxData and NewNxDataArray return an 8-bit bool");
/* Four bytes before data and a total of eight leave one 32-bit word on each side, with no padding:
   4 + 4 = 8. */
CHECK(sizeof(NxArrayRecord) == 8 && offsetof(NxArrayRecord, data) == 4, "an array record is two 32-bit words");
CHECK(NX_KEY_LENGTH(NX_KEY_NAME_REG_NX_DATA_TYPE) == 13 && NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE) == 9,
      "key lengths without the NUL");

#ifdef __cplusplus
extern "C" {
#endif
NX_EXPORT int32_t NX_CDECL GetRunErr(void) { return 0; }
NX_EXPORT int32_t NX_CDECL TestRunErr(void) { return 0; }
/* Each parameter enters the result, because an unused one would draw a warning and warnings are
   errors here. Pointers join in as comparisons with 0, which add 0 or 1 in both languages. */
NX_EXPORT int32_t NX_CDECL SetRunErr(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* call) {
    return flavour + (name != 0) + code + zero + (call != 0);
}
NX_EXPORT int32_t NX_CDECL RealCom(void) { return 0; }
NX_EXPORT int32_t NX_CDECL RealCal(void) { return 0; }
NX_EXPORT int32_t NX_CDECL SetFunction(int32_t kind, const NxChar* name, void* entry, int32_t paramCode) {
    return kind + (name != 0) + (entry != 0) + paramCode;
}
NX_EXPORT int32_t NX_CDECL SetConst(int32_t kind, const NxChar* name, void* value) {
    return kind + (name != 0) + (value != 0);
}
NX_EXPORT int32_t NX_CDECL DeleteConstOrFunction(int32_t kind, const NxChar* name) { return kind + (name != 0); }
/* Describes an empty pool: with min 0 and max -1 no address satisfies min <= address <= max, not
   even 0. The cast is needed because C++ does not convert void* implicitly. */
NX_EXPORT void NX_CDECL GetForStr(void* call, NxChar** pool, int32_t* min, int32_t* max) {
    *pool = (NxChar*)call;
    *min = 0;
    *max = -1;
}
NX_EXPORT int32_t NX_CDECL InsertKey(const char* key, int32_t length, int32_t type, void* value,
                                     NxDeleteValue deleteValue, int32_t* flag) {
    return (key != 0) + length + type + (value != 0) + (deleteValue != 0) + (flag != 0);
}
NX_EXPORT void* NX_CDECL SearchKey(const char* key, int32_t length, int32_t type) {
    /* The cast also drops the const of key, which neither language does implicitly. */
    return (void*)(key + length + type);
}
NX_EXPORT int32_t NX_CDECL DeleteKey(void) { return 0; }
NX_EXPORT void* NX_CDECL ExMsgWithNuvexa(int32_t code, void* a, void* b, void* c) {
    /* The outer test picks a; otherwise b is returned unless it is null, and then c, so null comes
       back only when the chosen pointer is null. */
    return code == NX_MESSAGE_TYPE_ID ? a : (b != 0 ? b : c);
}
#ifdef __cplusplus
}
#endif

static int32_t NX_CDECL RegisterType(int32_t mode, void* p, NxDestroyCallback destroy, int32_t zero) {
    return mode == NX_REGISTER_TYPE ? (p != 0) + (destroy != 0) + zero : NX_RELEASE_TYPE;
}
/* The answer is false whatever comes in, yet *type is still written: low 5 and high 3 store 6. So
   type must not be null. */
static bool NX_CDECL IsObject(uint32_t low, uint32_t high, int32_t* type) {
    *type = (int32_t)(low ^ high);
    return false;
}
/* Both results point into the caller's descriptor and nothing is allocated: data lies one int32_t,
   four bytes, after header. */
static bool NX_CDECL NewArray(int32_t type, int32_t* descriptor, void** header, void** data) {
    *header = descriptor;
    *data = descriptor + 1;
    return type == NX_STRING_HEADER_WORD0;
}
static void NX_CDECL DeleteArray(void* header, void* data) { (void)header, (void)data; }
/* Reads the first unit without a test, so text must not be null; an empty text gives 0. */
static int32_t NX_CDECL Output(const NxChar* text) { return text[0]; }

/* Each operation as the type the module calls it through. */
struct Operations {
    /* OperationTable fills the members by position, so a change of order here must be made there
       too. These four share one type, so a swap among them would still compile. */
    NxUnusedOperation getRunErr, realCom, realCal, deleteKey;
    NxTestRunErr testRunErr;
    NxSetRunErr setRunErr;
    NxSetFunction setFunction;
    NxSetConst setConst;
    NxDeleteConstOrFunction deleteConstOrFunction;
    NxGetForStr getForStr;
    NxInsertKey insertKey;
    NxSearchKey searchKey;
    NxExMsgWithNuvexa exMsgWithNuvexa;
    NxRegNxDataType regNxDataType;
    NxIsNxData isNxData;
    NxNewNxDataArray newNxDataArray;
    NxDelNxDataArray delNxDataArray;
    NxOutputFunction output;
};
/* Functions with external linkage, so that nothing here is unused. */
const struct Operations* OperationTable(void) {
    /* The check is the initialization itself: without casts, a function whose signature differs
       from its member's type is rejected. Static storage keeps the table valid after the return. */
    static const struct Operations operations = {
        GetRunErr, RealCom, RealCal, DeleteKey, TestRunErr, SetRunErr, SetFunction, SetConst,
        DeleteConstOrFunction, GetForStr, InsertKey, SearchKey, ExMsgWithNuvexa,
        RegisterType, IsObject, NewArray, DeleteArray, Output,
    };
    return &operations;
}
const char* OperationName(int i) {
    /* With the size given, a surplus name does not compile, but a missing one would leave a null
       pointer at the end. The index is not checked: i must lie in 0 .. NX_HOST_OPERATION_COUNT -
       1. */
    static const char* const names[NX_HOST_OPERATION_COUNT] = {NX_HOST_OPERATION_NAMES};
    return names[i];
}
const NxChar* TypeName(int i) {
    /* The extra place is for NX_FILE_TYPE_CONSTANT, so i may go up to NX_DATA_TYPE_COUNT itself. */
    static const NxChar* const names[NX_DATA_TYPE_COUNT + 1] = {NX_DATA_TYPE_NAMES, NX_FILE_TYPE_CONSTANT};
    return names[i];
}

int32_t CallEntry(NxDllEntry entry, void* host) {
    /* Shutting down is tried only after a successful start, and its result is then the one
       returned. */
    return entry(host, NX_INIT, 0) == NX_ENTRY_SUCCEEDED ? entry(host, NX_SHUT_DOWN, 0) : NX_ENTRY_FAILED;
}
/* The constants are added only to show that each works in an integer expression. The real result
   is truncated toward zero, so 2.9 adds 2. */
int64_t CallFunctions(NxIntegerFunction integer, NxRealFunction real, int64_t* cells, double* realCells) {
    return integer(NX_ANY_ARGUMENTS + 2, cells, 0) + (int64_t)real(0, realCells, 0) + NX_KIND_INTEGER_FUNCTION +
           NX_KIND_REAL_FUNCTION + NX_KIND_INTEGER_CONSTANT + NX_KIND_REAL_CONSTANT + NX_FLAVOUR_INTEGER +
           NX_FLAVOUR_REAL + NX_KEY_DATA_LIBRARY + NX_KEY_MESSAGE;
}

/* The conversions of the functions the interface passes as void*: each way,
 * for every type, with no cast and so no -Wpedantic warning; a round trip
 * gives the function back. */
int ConversionsRoundTrip(void* entry, void* integer, void* real, void* create) {
    /* This trip starts from a void* but compares function pointers. The following three compare
       the void* itself, and the last five start from a function of this file. */
    int same = NxAsDllEntry(entry) == NxAsDllEntry(NxPointerOfDllEntry(NxAsDllEntry(entry)));
    /* With &= one failed comparison keeps same at 0, while the later conversions are still carried
       out. */
    same &= NxPointerOfIntegerFunction(NxAsIntegerFunction(integer)) == integer;
    same &= NxPointerOfRealFunction(NxAsRealFunction(real)) == real;
    same &= NxPointerOfCreateCallback(NxAsCreateCallback(create)) == create;
    same &= NxAsOutputFunction(NxPointerOfOutputFunction(Output)) == Output;
    same &= NxAsRegNxDataType(NxPointerOfRegNxDataType(RegisterType)) == RegisterType;
    same &= NxAsIsNxData(NxPointerOfIsNxData(IsObject)) == IsObject;
    same &= NxAsNewNxDataArray(NxPointerOfNewNxDataArray(NewArray)) == NewArray;
    same &= NxAsDelNxDataArray(NxPointerOfDelNxDataArray(DeleteArray)) == DeleteArray;
    return same;
}
