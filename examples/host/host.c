/* A small host for NxIO32W, in C: it loads the module by path, provides the
 * 13 host operations, a key table, a string pool and a data-object library
 * that knows string objects ("wchar_s") and the module's io::file type, and
 * calls a few io:: functions as an engine would while it evaluates, in both
 * flavours. Functions that the interface passes as void* are converted with
 * abi.h's NxAs... and NxPointerOf... helpers, so that the host compiles
 * without a warning under -Wpedantic.
 *
 *   host PATH-OF-MODULE [SCRATCH-FILE]
 *
 * Linux: link with -rdynamic, so that the module finds the operations with
 * dlsym(dlopen(NULL)). Windows: the executable exports them itself. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nxio/abi.h"

#ifdef _WIN32
#include <windows.h>
#define OPEN_LIBRARY(path) ((void*)LoadLibraryA(path))
#define FIND_SYMBOL(library, name) NxPointerOfDllEntry((NxDllEntry)GetProcAddress((HMODULE)(library), name))
#define CLOSE_LIBRARY(library) FreeLibrary((HMODULE)(library))
#define OWN_HANDLE() ((void*)GetModuleHandleW(NULL))
#else
#include <dlfcn.h>
#define OPEN_LIBRARY(path) dlopen(path, RTLD_NOW)
#define FIND_SYMBOL(library, name) dlsym(library, name)
#define CLOSE_LIBRARY(library) dlclose(library)
#define OWN_HANDLE() dlopen(NULL, RTLD_NOW)
#endif

/* ---- the key table: a few (name, type) -> value entries ------------------------ */
static struct { char name[32]; int32_t type; void* value; } keys[16];
static int keyCount;

static void* find_key(const char* name, int32_t length, int32_t type) {
    for (int i = 0; i < keyCount; ++i)
        if (keys[i].type == type && (int32_t)strlen(keys[i].name) == length && memcmp(keys[i].name, name, length) == 0)
            return &keys[i].value;
    return NULL;
}
static int32_t put_key(const char* name, int32_t length, int32_t type, void* value) {
    void** slot = find_key(name, length, type);
    if (slot == NULL) {
        if (keyCount == 16 || length >= 32) return 1;
        memcpy(keys[keyCount].name, name, length);
        keys[keyCount].name[length] = 0;
        keys[keyCount].type = type;
        slot = &keys[keyCount++].value;
    }
    *slot = value;
    return 0;
}

/* ---- the registry of script functions and constants ---------------------------- */
static struct { int32_t kind; const NxChar* name; void* entry; int32_t code; } entries[64];
static int entryCount;

static int same_text(const NxChar* a, const NxChar* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}
static int same_name(const NxChar* a, const char* b) {  /* the host's names are ASCII */
    while (*a != 0 && *a == (NxChar)*b) ++a, ++b;
    return *a == 0 && *b == 0;
}
static void* find_entry(int32_t kind, const char* name) {
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].kind == kind && same_name(entries[i].name, name)) return entries[i].entry;
    return NULL;
}

/* ---- the string pool of the expression being evaluated --------------------------- */
static NxChar pool[512];
static int32_t poolSize;

static int32_t pool_add(const char* text) {  /* returns the string's address */
    int32_t address = poolSize;
    do pool[poolSize++] = (NxChar)(unsigned char)*text; while (*text++ != 0);
    return address;
}
/* Room for the module to write into: room characters and a NUL, so that
 * address + room is the last of them and within GetForStr's max. */
static int32_t pool_reserve(int32_t room) {
    int32_t address = poolSize;
    memset(pool + poolSize, 0, (size_t)(room + 1) * sizeof(NxChar));
    poolSize += room + 1;
    return address;
}

/* ---- run-time errors, and how often the key table is used --------------------------- */
static int insertCalls, searchCalls;
static int32_t errorCode;
static const NxChar* errorName;

/* ---- the 13 host operations, exported under their exact names --------------------- */
NX_EXPORT int32_t NX_CDECL GetRunErr(void) { return errorCode != 0; }
NX_EXPORT int32_t NX_CDECL TestRunErr(void) { return errorCode != 0; }
NX_EXPORT int32_t NX_CDECL SetRunErr(int32_t flavour, NxChar* name, int32_t code, int32_t zero, void* call) {
    (void)flavour, (void)zero, (void)call;
    errorCode = code;
    errorName = name;
    return 0;
}
NX_EXPORT int32_t NX_CDECL RealCom(void) { return 0; }
NX_EXPORT int32_t NX_CDECL RealCal(void) { return 0; }
NX_EXPORT int32_t NX_CDECL DeleteKey(void) { return 0; }
NX_EXPORT int32_t NX_CDECL SetFunction(int32_t kind, const NxChar* name, void* entry, int32_t code) {
    if (entryCount == 64) return 1;  /* refused */
    entries[entryCount].kind = kind, entries[entryCount].name = name;
    entries[entryCount].entry = entry, entries[entryCount++].code = code;
    return 0;
}
NX_EXPORT int32_t NX_CDECL SetConst(int32_t kind, const NxChar* name, void* value) {
    return SetFunction(kind, name, value, 0);  /* the value's 8 bytes stay where they are */
}
NX_EXPORT int32_t NX_CDECL DeleteConstOrFunction(int32_t kind, const NxChar* name) {
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].kind == kind && same_text(entries[i].name, name)) entries[i].kind = 0;
    return 0;
}
NX_EXPORT void NX_CDECL GetForStr(void* call, NxChar** pointer, int32_t* min, int32_t* max) {
    (void)call;  /* one expression at a time: one pool */
    *pointer = pool, *min = 0, *max = poolSize - 1;
}
NX_EXPORT int32_t NX_CDECL InsertKey(const char* key, int32_t length, int32_t type, void* value,
                                     NxDeleteValue deleteValue, int32_t* flag) {
    (void)deleteValue, (void)flag;
    ++insertCalls;
    return put_key(key, length, type, value);
}
NX_EXPORT void* NX_CDECL SearchKey(const char* key, int32_t length, int32_t type) {
    void** slot = find_key(key, length, type);
    ++searchCalls;
    return slot != NULL ? *slot : NULL;
}

/* The ids of the 25 built-in types are 1 to 25; ExMsgWithNuvexa(7) names them. */
static const NxChar* const typeNames[NX_DATA_TYPE_COUNT] = {NX_DATA_TYPE_NAMES};
static int32_t typeIds[NX_DATA_TYPE_COUNT];
static int32_t stringType;

NX_EXPORT void* NX_CDECL ExMsgWithNuvexa(int32_t code, void* a, void* b, void* c) {
    (void)b, (void)c;
    for (int i = 0; code == NX_MESSAGE_TYPE_ID && i < NX_DATA_TYPE_COUNT; ++i)
        if (same_text(a, typeNames[i])) return &typeIds[i];
    return NULL;
}

/* ---- the data-object library: objects by handle, and the module's io::file type -- */
static struct { uint32_t handle; int32_t type; } objects[16];
static int objectCount;
static int32_t moduleType = 100;  /* the id given to io::file */
static NxCreateCallback createPayload;
static NxDestroyCallback destroyPayload;

static int32_t NX_CDECL RegNxDataType(int32_t mode, void* p, NxDestroyCallback destroy, int32_t zero) {
    (void)zero;
    if (mode != NX_REGISTER_TYPE) return 0;  /* NX_RELEASE_TYPE: the host destroyed its objects already */
    createPayload = NxAsCreateCallback(p), destroyPayload = destroy;
    return moduleType;
}
static bool NX_CDECL IsNxData(uint32_t low, uint32_t high, int32_t* type) {
    *type = 0;  /* no type has the id 0 */
    for (int i = 0; high == 0 && i < objectCount; ++i)
        if (objects[i].handle == low) *type = objects[i].type;
    return *type != 0;
}
static bool NX_CDECL NewNxDataArray(int32_t type, int32_t* descriptor, void** header, void** data) {
    int32_t* words = malloc(3 * sizeof(int32_t));
    NxChar* chars = type == stringType ? calloc((size_t)descriptor[1] + 1, sizeof(NxChar)) : NULL;  /* never 0 bytes */
    if (words == NULL || chars == NULL) return free(words), free(chars), false;
    words[0] = descriptor[0], words[1] = descriptor[1], words[2] = descriptor[2];
    *header = words, *data = chars;
    return true;
}
static void NX_CDECL DelNxDataArray(void* header, void* data) { free(header), free(data); }

static int64_t new_object(int32_t type, void* address) {
    objects[objectCount].handle = (uint32_t)(uintptr_t)address;
    objects[objectCount++].type = type;
    return (int64_t)(uint32_t)(uintptr_t)address;
}
static int64_t new_string(const char* text) {  /* a "wchar_s" object holding text */
    int32_t descriptor[3] = {NX_STRING_HEADER_WORD0, (int32_t)strlen(text) + 1, (int32_t)strlen(text) + 1};
    NxArrayRecord* record = malloc(sizeof *record);
    NewNxDataArray(stringType, descriptor, (void**)&record->header, &record->data);
    for (int i = 0; text[i] != 0; ++i) ((NxChar*)record->data)[i] = (NxChar)(unsigned char)text[i];
    return new_object(stringType, record);
}
static void destroy_objects(void) {
    for (int i = 0; i < objectCount; ++i) {
        void* address = (void*)(uintptr_t)objects[i].handle;
        if (objects[i].type == moduleType) {
            destroyPayload(address);  /* io::file: closes a stream still open */
        } else {
            NxArrayRecord* record = address;
            DelNxDataArray(record->header, record->data);
            free(record);
        }
    }
    objectCount = 0;
}

/* ---- the engine: output, and calls of script functions by name ------------------ */
static int32_t NX_CDECL Output(const NxChar* text) {  /* the pieces of io::printf */
    while (*text != 0) putchar(*text < 0x80 ? (char)*text : '?'), ++text;
    return 0;
}

/* After a call: shows a run-time error, and clears the pool (each call is
 * an expression of its own). */
static void end_call(void) {
    if (errorCode != 0) {
        printf("run-time error %d in ", (int)errorCode);
        Output(errorName);
        printf("\n");
        errorCode = 0;
    }
    poolSize = 0;
}
/* Calls the integer function `name` with n + 1 cells. */
static int64_t call(const char* name, int32_t n, int64_t* cells) {
    NxIntegerFunction function = NxAsIntegerFunction(find_entry(NX_KIND_INTEGER_FUNCTION, name));
    int64_t result = function(n, cells, pool);
    end_call();
    return result;
}
/* The same for the real function `name`: its cells are doubles. */
static double call_real(const char* name, int32_t n, double* cells) {
    NxRealFunction function = NxAsRealFunction(find_entry(NX_KIND_REAL_FUNCTION, name));
    double result = function(n, cells, pool);
    end_call();
    return result;
}
/* A handle in a real cell: its 8 bytes, never converted as a number. */
static double handle_cell(int64_t handle) {
    double cell;
    memcpy(&cell, &handle, sizeof cell);
    return cell;
}
static const NxChar* text_of(int64_t handle) {  /* a string object's text */
    return ((NxArrayRecord*)(uintptr_t)(uint32_t)handle)->data;
}

int main(int argc, char** argv) {
    const char* scratch = argc > 2 ? argv[2] : "sample-host.txt";
    void* module = argc > 1 ? OPEN_LIBRARY(argv[1]) : NULL;
    NxDllEntry entry = module != NULL ? NxAsDllEntry(FIND_SYMBOL(module, NX_ENTRY_NAME)) : NULL;
    if (entry == NULL) return fprintf(stderr, "usage: host PATH-OF-" NX_MODULE_FILE_NAME " [SCRATCH-FILE]\n"), 2;

    for (int i = 0; i < NX_DATA_TYPE_COUNT; ++i) typeIds[i] = i + 1;
    stringType = typeIds[16];  /* "wchar_s" */
#define PUT(name, type, value) put_key(name, NX_KEY_LENGTH(name), type, value)
    PUT(NX_KEY_NAME_REG_NX_DATA_TYPE, NX_KEY_DATA_LIBRARY, NxPointerOfRegNxDataType(RegNxDataType));
    PUT(NX_KEY_NAME_IS_NX_DATA, NX_KEY_DATA_LIBRARY, NxPointerOfIsNxData(IsNxData));
    PUT(NX_KEY_NAME_NEW_NX_DATA_ARRAY, NX_KEY_DATA_LIBRARY, NxPointerOfNewNxDataArray(NewNxDataArray));
    PUT(NX_KEY_NAME_DEL_NX_DATA_ARRAY, NX_KEY_DATA_LIBRARY, NxPointerOfDelNxDataArray(DelNxDataArray));
    PUT(NX_KEY_NAME_MESSAGE, NX_KEY_MESSAGE, NxPointerOfOutputFunction(Output));
    void* self = OWN_HANDLE();  /* where the module finds the 13 operations */
    if (entry(self, NX_INIT, 0) != NX_ENTRY_SUCCEEDED) {
        static const char* const names[NX_HOST_OPERATION_COUNT] = {NX_HOST_OPERATION_NAMES};
        for (int i = 0; i < NX_HOST_OPERATION_COUNT; ++i)  /* the usual cause: operations not exported */
            if (FIND_SYMBOL(self, names[i]) == NULL) fprintf(stderr, "host: %s is not exported\n", names[i]);
        fprintf(stderr, "host: the module refused to initialise\n");
        return 1;
    }
    printf("module loaded: %d functions and constants registered\n", entryCount);

    /* io::printf("%S has %d io:: functions\n", "NxIO", 16): "S" takes a pool string */
    int64_t print[3] = {pool_add("%S has %d io:: functions\n"), pool_add("NxIO"), 16};
    call("io::printf", 2, print);

    /* f = new io::file; io::fopen(f, scratch, "w"); io::fprintf(f, ...); io::fclose(f) */
    int64_t file = new_object(moduleType, createPayload());
    int64_t open[3] = {file, pool_add(scratch), pool_add("w")};
    printf("io::fopen: %s\n", call("io::fopen", 2, open) == file ? "open" : "failed");
    int64_t write[4] = {file, pool_add("%d apples and %d pears\n"), 3, 4};
    printf("io::fprintf wrote %d characters\n", (int)call("io::fprintf", 3, write));
    printf("io::fclose: %d\n", (int)call("io::fclose", 0, &file));

    char line[64] = "";
    FILE* back = fopen(scratch, "r");
    if (back != NULL && fgets(line, sizeof line, back) != NULL) printf("the file holds: %s", line);
    if (back != NULL) fclose(back);

    /* io::sscanf(source, "%d %s", count, word): "s" takes a string object, which grows to fit */
    int64_t scan[4] = {new_string("42 bottles"), pool_add("%d %s"), 0, new_string("")};
    printf("io::sscanf returned %d\n", (int)call("io::sscanf", 3, scan));
    int64_t show[3] = {pool_add("count %d, word \"%s\"\n"), scan[2], scan[3]};
    call("io::printf", 2, show);

    /* io::sprintf(s, "%d + %d = %d", 2, 3, 5): for the length of the call the
     * module stores its own output function under NxMessage (InsertKey), and
     * then the one it found there (SearchKey) again. */
    int64_t sum = new_string("");
    int64_t format[5] = {sum, pool_add("%d + %d = %d"), 2, 3, 5};
    insertCalls = searchCalls = 0;
    int written = (int)call("io::sprintf", 4, format);
    int inserts = insertCalls, searches = searchCalls;
    void* output = SearchKey(NX_KEY_NAME_MESSAGE, NX_KEY_LENGTH(NX_KEY_NAME_MESSAGE), NX_KEY_MESSAGE);
    printf("io::sprintf returned %d: \"", written);
    Output(text_of(sum));
    printf("\" (InsertKey %d times, SearchKey %d times; the host's output is back: %s)\n", inserts, searches,
           output == NxPointerOfOutputFunction(Output) ? "yes" : "no");

    /* real: io::sprintf(s, "%.3f%%", 2.5): in the real flavour numbers and
     * string addresses are doubles, and a handle is its 8 bytes. */
    int64_t percent = new_string("");
    double real[3] = {handle_cell(percent), pool_add("%.3f%%"), 2.5};
    double realWritten = call_real("io::sprintf", 2, real);
    printf("real io::sprintf returned %.1f: \"", realWritten);
    Output(text_of(percent));
    printf("\"\n");

    /* io::setlocale(io::LC_ALL, "C", buffer, 15): the module writes the name
     * into the pool, so the buffer is reserved there, within GetForStr's max
     * (buffer + 15). Success returns the buffer's address, which is not 0:
     * the name lies before it. */
    int32_t name = pool_add("C"), buffer = pool_reserve(15);
    int64_t locale[4] = {0 /* io::LC_ALL */, name, buffer, 15};
    printf("io::setlocale returned the buffer: %s, ", call("io::setlocale", 3, locale) == buffer ? "yes" : "no");
    printf("which holds \"");
    Output(pool + buffer);
    printf("\"\n");

    /* A run-time error: io::fclose is fine with anything, io::fopen is not. */
    int64_t bad[3] = {12345, pool_add("x"), pool_add("w")};
    call("io::fopen", 2, bad);

    destroy_objects();  /* before the type goes away */
    entry(self, NX_SHUT_DOWN, 0);
    CLOSE_LIBRARY(module);
    remove(scratch);
    return 0;
}
