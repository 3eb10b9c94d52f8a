/* Binary interface between a host engine, its data-object library and the
 * NxIO32W module. Everything here is 32-bit x86, C calling convention. */
#ifndef NXIO_ABI_H
#define NXIO_ABI_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
typedef wchar_t NxChar;            /* 16 bits on Windows */
#define NX_TEXT(s) L##s
#define NX_EXPORT __declspec(dllexport)
#else
#ifdef __cplusplus
typedef char16_t NxChar;
#else
typedef uint16_t NxChar;
#endif
#define NX_TEXT(s) u##s
#define NX_EXPORT __attribute__((visibility("default")))
#endif

#define NX_CDECL __attribute__((cdecl))

#ifdef __cplusplus
extern "C" {
#endif

/* The module's only export. Only the low 8 bits of init are tested.
 * Linux: hostModule is a dlopen handle in which the host operations are found
 * with dlsym. Windows: the host's HMODULE, searched with GetProcAddress. */
typedef int32_t (NX_CDECL *NxDllEntry)(void* hostModule, int32_t init, int32_t reserved);

/* Script functions: n is the argument count minus one, cells points to n + 1
 * writable 8-byte cells. */
typedef int64_t (NX_CDECL *NxIntegerFunction)(int32_t n, int64_t* cells, void* callHandle);
typedef double  (NX_CDECL *NxRealFunction)(int32_t n, double* cells, void* callHandle);

/* Output function kept under the key "NxMessage" (key type 256). */
typedef int32_t (NX_CDECL *NxOutputFunction)(const NxChar* text);

/* Host operations, exported by the host under these names. */
typedef int32_t (NX_CDECL *NxTestRunErr)(void);
typedef int32_t (NX_CDECL *NxSetRunErr)(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* callHandle);
typedef int32_t (NX_CDECL *NxSetFunction)(int32_t kind, const NxChar* name, void* entry, int32_t paramCode);
typedef int32_t (NX_CDECL *NxSetConst)(int32_t kind, const NxChar* name, void* value);
typedef int32_t (NX_CDECL *NxDeleteConstOrFunction)(int32_t kind, const NxChar* name);
typedef void    (NX_CDECL *NxGetForStr)(void* callHandle, NxChar** pool, int32_t* min, int32_t* max);
typedef int32_t (NX_CDECL *NxInsertKey)(const char* key, int32_t length, int32_t type, void* value,
                                        void (NX_CDECL *deleteValue)(void*), int32_t* flag);
typedef void*   (NX_CDECL *NxSearchKey)(const char* key, int32_t length, int32_t type);
typedef void*   (NX_CDECL *NxExMsgWithNuvexa)(int32_t code, void* a, void* b, void* c);
typedef int32_t (NX_CDECL *NxUnusedOperation)(void);   /* GetRunErr, RealCom, RealCal, DeleteKey */

/* Data-object library operations, kept under their names with key type -256. */
typedef void* (NX_CDECL *NxCreateCallback)(void);
typedef void  (NX_CDECL *NxDestroyCallback)(void* payload);
typedef int32_t (NX_CDECL *NxRegNxDataType)(int32_t mode, void* p, NxDestroyCallback destroy, int32_t zero);
typedef bool    (NX_CDECL *NxIsNxData)(uint32_t low, uint32_t high, int32_t* type);
typedef bool    (NX_CDECL *NxNewNxDataArray)(int32_t type, int32_t* descriptor, void** header, void** data);
typedef void    (NX_CDECL *NxDelNxDataArray)(void* header, void* data);

/* Kind codes of SetFunction, SetConst and DeleteConstOrFunction. */
enum {
    NX_KIND_INTEGER_FUNCTION = 4,
    NX_KIND_REAL_FUNCTION = 5,
    NX_KIND_INTEGER_CONSTANT = 7,
    NX_KIND_REAL_CONSTANT = 8
};

/* Key types of the host key table. */
enum { NX_KEY_DATA_LIBRARY = -256, NX_KEY_MESSAGE = 256 };

/* Flavours, first argument of SetRunErr. */
enum { NX_FLAVOUR_INTEGER = 1, NX_FLAVOUR_REAL = 2 };

/* Parameter-count code of functions that take any number of arguments. */
enum { NX_ANY_ARGUMENTS = -2 };

/* Record of an array object ("int8_s" .. "complex_s", "wchar_s"):
 * header[1] is the element count (for "wchar_s" the capacity in characters,
 * NUL included). A scalar object keeps its value at the handle's address; an
 * io::file object's handle holds the address of the module's payload. */
typedef struct NxArrayRecord {
    int32_t* header;
    void* data;
} NxArrayRecord;

#ifdef __cplusplus
}
#endif

#endif /* NXIO_ABI_H */
