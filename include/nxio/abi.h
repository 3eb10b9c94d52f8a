/* Binary interface between a host engine, its data-object library and the
 * NxIO32W module (NxIO32W.so on Linux, NxIO32W.dll on Windows).
 *
 * Everything here is 32-bit x86 and the C calling convention. The header is
 * C (C11 and later; C99 as long as NX_TEXT and the lists built on it are not
 * used, as they need u"" literals on Linux) and C++ (C++11 and later). It
 * declares types, names and codes, and small inline helpers that convert
 * the functions the interface passes as void* (NxAs..., NxPointerOf...); it
 * declares no function a host must define or link: a host defines the
 * operations itself under the names given here. docs/host-guide.md walks
 * through a whole host. */
#ifndef NXIO_ABI_H
#define NXIO_ABI_H

/* The module is a 32-bit x86 library: a host of another width or another
 * processor cannot load it, so say so once and leave the rest of the header
 * out, instead of a warning on every calling-convention attribute below. */
#if !defined(__i386__) && !defined(_M_IX86)
#error "nxio/abi.h: NxIO32W is a 32-bit x86 module; build the host for 32-bit x86 (gcc -m32 on Linux, i686-w64-mingw32-gcc or a 32-bit MSVC on Windows)."
#else

#include <stdint.h>
#include <string.h>   /* memcpy, for the conversions at the end */
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* ---- text, calling convention, exports ------------------------------------- */

/* NxChar: one 16-bit UTF-16 code unit. Every text that crosses the interface
 * is a NUL-terminated string of NxChar (names, format strings, the pool). */
#if defined(_WIN32)
typedef wchar_t NxChar;            /* wchar_t is 16 bits on Windows */
#define NX_TEXT(s) L##s            /* NX_TEXT("io::printf"): a literal of NxChar */
#define NX_EXPORT __declspec(dllexport)
#else
#ifdef __cplusplus
typedef char16_t NxChar;
#else
typedef uint16_t NxChar;           /* what u"" literals are made of in C */
#endif
#define NX_TEXT(s) u##s
#define NX_EXPORT __attribute__((visibility("default")))
#endif

/* NX_CDECL: the C calling convention (caller pops the arguments), spelled
 * for each compiler. Windows compilers (MSVC, MinGW gcc, clang) all know
 * __cdecl; gcc and clang elsewhere take the attribute; cdecl is the default
 * of 32-bit x86 everywhere else. */
#if defined(_WIN32)
#define NX_CDECL __cdecl
#elif defined(__GNUC__) || defined(__clang__)
#define NX_CDECL __attribute__((cdecl))
#else
#define NX_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the module file and its one export ----------------------------------------- */

#if defined(_WIN32)
#define NX_MODULE_FILE_NAME "NxIO32W.dll"
#else
#define NX_MODULE_FILE_NAME "NxIO32W.so"   /* no "lib": a plug-in, loaded by path */
#endif

/* The module's only export, found with dlsym or GetProcAddress under this name. */
#define NX_ENTRY_NAME "NxDll32W"

/* int32_t NxDll32W(void* hostModule, int32_t init, int32_t reserved)
 *   hostModule: where the module finds the 13 host operations by name. Linux:
 *     a dlopen handle (dlopen(NULL, RTLD_NOW) for a host that exports them
 *     from its executable, linked with -rdynamic). Windows: the HMODULE of the
 *     executable or DLL that exports them (GetModuleHandleW(NULL) for an
 *     executable). The module keeps it and searches it only during NX_INIT.
 *   init: only its low 8 bits are tested; NX_INIT or NX_SHUT_DOWN.
 *   reserved: never read.
 *   result: NX_ENTRY_SUCCEEDED or NX_ENTRY_FAILED (see below). */
typedef int32_t (NX_CDECL *NxDllEntry)(void* hostModule, int32_t init, int32_t reserved);

enum {
    NX_SHUT_DOWN = 0,        /* init 0: delete what was registered, give io::file back */
    NX_INIT = 1              /* init nonzero: bind, fetch the type ids, register */
};
enum {
    NX_ENTRY_FAILED = 0,     /* NX_INIT refused: nothing stays registered */
    NX_ENTRY_SUCCEEDED = 1   /* NX_INIT done (single refused entries included); always after NX_SHUT_DOWN */
};

/* ---- script functions ------------------------------------------------------------ */

/* The entries that the module hands to SetFunction.
 *   n: the number of arguments minus one (-1 for none).
 *   cells: n + 1 writable 8-byte cells; the scanning functions store into them.
 *   callHandle: the host's own value for this call, handed back to GetForStr
 *     and SetRunErr and nowhere else.
 * A data object travels in a cell as its handle: the low 32 bits are the
 * address of its record, in both flavours (a real cell holds the raw bytes). */
typedef int64_t (NX_CDECL *NxIntegerFunction)(int32_t n, int64_t* cells, void* callHandle);
typedef double  (NX_CDECL *NxRealFunction)(int32_t n, double* cells, void* callHandle);

/* Parameter-count codes (last argument of SetFunction): a code k >= 0 asks the
 * host to call the function with exactly k + 1 arguments only; NX_ANY_ARGUMENTS
 * lets the host pass any number, which the function checks itself. */
enum { NX_ANY_ARGUMENTS = -2 };

/* ---- the 13 host operations ---------------------------------------------------------
 * The host exports each under the exact name of its NX_NAME_ constant, with
 * the C calling convention. The module looks all 13 up during NX_INIT and
 * refuses to load (result 0, no message) if any one is missing, including the
 * four it never calls. All run on the thread that calls the module. */
#define NX_NAME_GET_RUN_ERR "GetRunErr"
#define NX_NAME_TEST_RUN_ERR "TestRunErr"
#define NX_NAME_SET_RUN_ERR "SetRunErr"
#define NX_NAME_REAL_COM "RealCom"
#define NX_NAME_REAL_CAL "RealCal"
#define NX_NAME_SET_FUNCTION "SetFunction"
#define NX_NAME_SET_CONST "SetConst"
#define NX_NAME_DELETE_CONST_OR_FUNCTION "DeleteConstOrFunction"
#define NX_NAME_GET_FOR_STR "GetForStr"
#define NX_NAME_INSERT_KEY "InsertKey"
#define NX_NAME_SEARCH_KEY "SearchKey"
#define NX_NAME_DELETE_KEY "DeleteKey"
#define NX_NAME_EX_MSG_WITH_NUVEXA "ExMsgWithNuvexa"

/* The 13 names in the order the module looks them up, for a table:
 *   static const char* const names[NX_HOST_OPERATION_COUNT] = {NX_HOST_OPERATION_NAMES}; */
#define NX_HOST_OPERATION_COUNT 13
#define NX_HOST_OPERATION_NAMES                                                               \
    NX_NAME_GET_RUN_ERR, NX_NAME_TEST_RUN_ERR, NX_NAME_SET_RUN_ERR, NX_NAME_REAL_COM,         \
    NX_NAME_REAL_CAL, NX_NAME_SET_FUNCTION, NX_NAME_SET_CONST,                                \
    NX_NAME_DELETE_CONST_OR_FUNCTION, NX_NAME_GET_FOR_STR, NX_NAME_INSERT_KEY,                \
    NX_NAME_SEARCH_KEY, NX_NAME_DELETE_KEY, NX_NAME_EX_MSG_WITH_NUVEXA

/* TestRunErr(): nonzero when a run-time error is already pending in the
 * current evaluation; the module then reports nothing more. Called before
 * every report. */
typedef int32_t (NX_CDECL *NxTestRunErr)(void);

/* SetRunErr(flavour, name, code, zero, callHandle): records a run-time error
 * of the call. flavour: NX_FLAVOUR_INTEGER or NX_FLAVOUR_REAL; name: the
 * function's name, static for the module's lifetime (the host may keep the
 * address); code: the function's error code, from 1 (docs/reference.md);
 * zero: always 0; callHandle: the call's handle. At most once per call, and
 * only when TestRunErr returned 0. Result ignored. */
typedef int32_t (NX_CDECL *NxSetRunErr)(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* callHandle);

/* SetFunction(kind, name, entry, paramCode): registers a script function.
 * kind: NX_KIND_INTEGER_FUNCTION (entry is an NxIntegerFunction) or
 * NX_KIND_REAL_FUNCTION (an NxRealFunction); name static, the host may keep
 * it; paramCode: a parameter-count code. Result 0 accepts; anything else
 * refuses, and the module shows a message naming the function and goes on.
 * Called 32 times during NX_INIT (16 names, each flavour). */
typedef int32_t (NX_CDECL *NxSetFunction)(int32_t kind, const NxChar* name, void* entry, int32_t paramCode);

/* SetConst(kind, name, value): registers a constant. kind:
 * NX_KIND_INTEGER_CONSTANT (value points to an int64_t) or
 * NX_KIND_REAL_CONSTANT (to a double); name and value are static. Result 0
 * accepts; a refusal shows a message and the module goes on, except for
 * "io::file", whose refusal fails NX_INIT. Called 23 times during NX_INIT
 * (11 constants each flavour, and "io::file" in the integer flavour). */
typedef int32_t (NX_CDECL *NxSetConst)(int32_t kind, const NxChar* name, void* value);

/* DeleteConstOrFunction(kind, name): removes an entry the host accepted.
 * Called during NX_SHUT_DOWN for each accepted entry (real functions, real
 * constants, integer functions, integer constants), then for
 * (NX_KIND_INTEGER_CONSTANT, "io::file"). Result ignored. */
typedef int32_t (NX_CDECL *NxDeleteConstOrFunction)(int32_t kind, const NxChar* name);

/* GetForStr(callHandle, pool, min, max): fills the string pool of the call's
 * expression: *pool the first NxChar, *min and *max the inclusive range of
 * valid string addresses. A string address is an index into the pool: the
 * string at address a starts at (*pool)[a] and runs to its NUL. The module
 * reads the pool and also writes into it (io::setlocale, the pool targets of
 * the scanners), and only within the range: an io::setlocale buffer b with
 * room r needs b + r <= *max, a "%S" or "%<...>" target at address a with
 * maximum m needs a + m <= *max. Called once per script call that takes a
 * string argument. */
typedef void    (NX_CDECL *NxGetForStr)(void* callHandle, NxChar** pool, int32_t* min, int32_t* max);

/* InsertKey(key, length, type, value, deleteValue, flag): stores value under
 * (key, type) in the key table, in place of the value there, so that the next
 * SearchKey returns it. key: 8-bit text, length without a NUL; deleteValue:
 * a callback for the host to free the value when it drops it, null from the
 * module (its values are static); flag: the address of an int32_t holding 1,
 * which the host may write and the module does not read. io::sprintf calls it
 * twice per call, on NX_KEY_NAME_MESSAGE. Result ignored. */
typedef void    (NX_CDECL *NxDeleteValue)(void* value);
typedef int32_t (NX_CDECL *NxInsertKey)(const char* key, int32_t length, int32_t type, void* value,
                                        NxDeleteValue deleteValue, int32_t* flag);

/* SearchKey(key, length, type): the value stored under (key, type), or null.
 * The module asks for the four data-library keys during NX_INIT, and for
 * NX_KEY_NAME_MESSAGE once per io::printf call and twice per io::sprintf
 * call (the value it puts back at the end, then its own, as io::printf). */
typedef void*   (NX_CDECL *NxSearchKey)(const char* key, int32_t length, int32_t type);

/* ExMsgWithNuvexa(code, a, b, c): the engine's message channel; the module
 * sends code NX_MESSAGE_TYPE_ID only, with a = a type name (NxChar*), b = c =
 * the address of a scratch int32_t. Result: the address of an int32_t holding
 * the type's id (null for a name the host does not know; the id then reads as
 * 0). Called 25 times during NX_INIT, once per NX_DATA_TYPE_NAMES entry. */
typedef void*   (NX_CDECL *NxExMsgWithNuvexa)(int32_t code, void* a, void* b, void* c);
enum { NX_MESSAGE_TYPE_ID = 7 };

/* GetRunErr, RealCom, RealCal, DeleteKey: never called by the module, but
 * they must be exported (under any C signature; this one will do). */
typedef int32_t (NX_CDECL *NxUnusedOperation)(void);

/* Kind codes: first argument of SetFunction, SetConst and DeleteConstOrFunction. */
enum {
    NX_KIND_INTEGER_FUNCTION = 4,   /* entry is an NxIntegerFunction */
    NX_KIND_REAL_FUNCTION = 5,      /* entry is an NxRealFunction */
    NX_KIND_INTEGER_CONSTANT = 7,   /* value is an int64_t */
    NX_KIND_REAL_CONSTANT = 8       /* value is a double */
};

/* Flavours: first argument of SetRunErr. */
enum {
    NX_FLAVOUR_INTEGER = 1,   /* an integer-flavour call, and the real io::fopen, io::fwrite,
                                 io::fread, io::fseek, io::feof, io::fflush, io::ftell, io::rewind */
    NX_FLAVOUR_REAL = 2       /* the other real-flavour calls */
};

/* ---- the key table -----------------------------------------------------------------
 * Key types (third argument of InsertKey and SearchKey) and the key names the
 * module reads. The key length passed is the name's length without its NUL:
 * NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE) is 9. */
enum {
    NX_KEY_DATA_LIBRARY = -256,   /* the data-object library's four operations */
    NX_KEY_MESSAGE = 256          /* the host's output function */
};
#define NX_KEY_LENGTH(name) ((int32_t)(sizeof(name) - 1))

/* Under NX_KEY_MESSAGE: the NxOutputFunction that io::printf writes to;
 * io::sprintf replaces it for the length of its call and puts it back. */
#define NX_KEY_NAME_MESSAGE "NxMessage"

/* Under NX_KEY_DATA_LIBRARY: the data-object library's operations. The
 * module needs all four; without any of them NX_INIT shows that the library
 * is missing (a message box on Windows, a line on standard error on Linux)
 * and fails. */
#define NX_KEY_NAME_REG_NX_DATA_TYPE "RegNxDataType"     /* an NxRegNxDataType */
#define NX_KEY_NAME_IS_NX_DATA "IsNxData"                /* an NxIsNxData */
#define NX_KEY_NAME_NEW_NX_DATA_ARRAY "NewNxDataArray"   /* an NxNewNxDataArray */
#define NX_KEY_NAME_DEL_NX_DATA_ARRAY "DelNxDataArray"   /* an NxDelNxDataArray */

/* The output function: receives one NUL-terminated piece of text per call
 * (a literal run or one converted argument), in order, during io::printf.
 * Result ignored. */
typedef int32_t (NX_CDECL *NxOutputFunction)(const NxChar* text);

/* ---- the data-object library ------------------------------------------------------ */

/* Type callbacks of a type that a module registers (io::file): Create makes
 * a payload whose address becomes the object's handle; Destroy frees it (for
 * io::file: closes a stream that is still open). */
typedef void* (NX_CDECL *NxCreateCallback)(void);
typedef void  (NX_CDECL *NxDestroyCallback)(void* payload);

/* RegNxDataType(mode, p, destroy, zero); zero is always 0.
 *   NX_REGISTER_TYPE: p is the NxCreateCallback; result the new type's id,
 *     0 refusing (NX_INIT then fails). Called once during NX_INIT.
 *   NX_RELEASE_TYPE: p is the address of the int32_t holding the id; the type
 *     is given back; result ignored. Called once during NX_SHUT_DOWN. */
typedef int32_t (NX_CDECL *NxRegNxDataType)(int32_t mode, void* p, NxDestroyCallback destroy, int32_t zero);
enum {
    NX_RELEASE_TYPE = 0,
    NX_REGISTER_TYPE = 1
};

/* IsNxData(low, high, type): the two halves of a cell; writes into *type the
 * id of the object the cell refers to, and for a cell that is no object a
 * value equal to no id (0 will do). The result is not used. Called for every
 * object argument. */
typedef bool    (NX_CDECL *NxIsNxData)(uint32_t low, uint32_t high, int32_t* type);

/* NewNxDataArray(type, descriptor, header, data): makes an array of
 * descriptor[1] elements of the type; descriptor is {3, n, n}. On success
 * returns true and stores the new header address in *header and the data
 * address in *data, with header word 0 = descriptor[0] and word 1 = n.
 * The module calls it with the "wchar_s" id only, to grow a string object. */
typedef bool    (NX_CDECL *NxNewNxDataArray)(int32_t type, int32_t* descriptor, void** header, void** data);
enum { NX_STRING_HEADER_WORD0 = 3 };  /* word 0 of a string object io::sprintf accepts; descriptor[0] */

/* DelNxDataArray(header, data): frees an array's header and data that
 * NewNxDataArray made (the old pair, after a string object was grown). */
typedef void    (NX_CDECL *NxDelNxDataArray)(void* header, void* data);

/* The 25 built-in type names, in the order the module asks ExMsgWithNuvexa
 * for their ids. "wchar_s" is the string object; the module uses the other
 * ids in io::fwrite and io::fread, and the id of "class" not at all. */
#define NX_DATA_TYPE_COUNT 25
#define NX_DATA_TYPE_NAMES                                                                     \
    NX_TEXT("int8"), NX_TEXT("Uint8"), NX_TEXT("int16"), NX_TEXT("Uint16"), NX_TEXT("wchar"),  \
    NX_TEXT("int32"), NX_TEXT("Uint32"), NX_TEXT("int64"), NX_TEXT("Uint64"),                  \
    NX_TEXT("real32"), NX_TEXT("real64"), NX_TEXT("complex"), NX_TEXT("int8_s"),               \
    NX_TEXT("Uint8_s"), NX_TEXT("int16_s"), NX_TEXT("Uint16_s"), NX_TEXT("wchar_s"),           \
    NX_TEXT("int32_s"), NX_TEXT("Uint32_s"), NX_TEXT("int64_s"), NX_TEXT("Uint64_s"),          \
    NX_TEXT("real32_s"), NX_TEXT("real64_s"), NX_TEXT("complex_s"), NX_TEXT("class")
#define NX_STRING_TYPE_NAME NX_TEXT("wchar_s")
/* The integer constant that holds the id RegNxDataType gave io::file. */
#define NX_FILE_TYPE_CONSTANT NX_TEXT("io::file")

/* Record of an array object ("int8_s" .. "complex_s", "wchar_s"); the
 * object's handle is the record's address.
 *   header: int32_t words. Word 0: 3 for a string object io::sprintf accepts
 *     (NX_STRING_HEADER_WORD0); word 1: the element count (for "wchar_s", the
 *     capacity in characters, NUL included); further words belong to the
 *     library.
 *   data: the elements, packed (a "wchar_s" holds a NUL-terminated text).
 * When the module grows a string object it stores a new pair made by
 * NewNxDataArray into the record and frees the old one with DelNxDataArray.
 * A scalar object ("int8" .. "complex") keeps its value at the handle's
 * address; an io::file object's handle is the address Create returned. */
typedef struct NxArrayRecord {
    int32_t* header;   /* header words; [1] is the element count */
    void* data;        /* the elements */
} NxArrayRecord;

/* ---- functions passed as void* ---------------------------------------------------
 * The interface passes some functions as void*: the module's entry as dlsym
 * or GetProcAddress gives it, SetFunction's entry, RegNxDataType's Create
 * callback, and the values a host stores under the data-library keys and
 * NX_KEY_NAME_MESSAGE. ISO C and C++ have no conversion between a pointer to
 * an object and a pointer to a function, so a cast between them is a warning
 * under -Wpedantic. These helpers copy the pointer's 4 bytes instead (both
 * kinds are 32-bit addresses on x86), which every compiler accepts without
 * a warning and turns into a plain move:
 *   NxAsIntegerFunction(entry)            void* -> NxIntegerFunction
 *   NxPointerOfRegNxDataType(MyRegister)  NxRegNxDataType -> void*
 * and so on for each function type below. */
#define NX_FUNCTION_POINTER_HELPERS(Name)                                   \
    static inline Nx##Name NxAs##Name(void* pointer) {                      \
        Nx##Name function;                                                  \
        memcpy(&function, &pointer, sizeof function);                       \
        return function;                                                    \
    }                                                                       \
    static inline void* NxPointerOf##Name(Nx##Name function) {              \
        void* pointer;                                                      \
        memcpy(&pointer, &function, sizeof pointer);                        \
        return pointer;                                                     \
    }
NX_FUNCTION_POINTER_HELPERS(DllEntry)          /* dlsym / GetProcAddress of NX_ENTRY_NAME */
NX_FUNCTION_POINTER_HELPERS(IntegerFunction)   /* SetFunction's entry, NX_KIND_INTEGER_FUNCTION */
NX_FUNCTION_POINTER_HELPERS(RealFunction)      /* SetFunction's entry, NX_KIND_REAL_FUNCTION */
NX_FUNCTION_POINTER_HELPERS(CreateCallback)    /* RegNxDataType's p, NX_REGISTER_TYPE */
NX_FUNCTION_POINTER_HELPERS(OutputFunction)    /* the value under NX_KEY_NAME_MESSAGE */
NX_FUNCTION_POINTER_HELPERS(RegNxDataType)     /* the values under the data-library keys */
NX_FUNCTION_POINTER_HELPERS(IsNxData)
NX_FUNCTION_POINTER_HELPERS(NewNxDataArray)
NX_FUNCTION_POINTER_HELPERS(DelNxDataArray)
#undef NX_FUNCTION_POINTER_HELPERS

#ifdef __cplusplus
}
#endif

#endif /* 32-bit x86 */
#endif /* NXIO_ABI_H */
