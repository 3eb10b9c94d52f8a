// Placeholder: these functions return their failure value until they are built.
#include "binding/functions.h"

namespace nxio {

int64_t NX_CDECL SscanfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL SscanfReal(int32_t, double*, void*) { return -1; }
int64_t NX_CDECL NsscanfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL NsscanfReal(int32_t, double*, void*) { return -1; }
int64_t NX_CDECL FscanfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL FscanfReal(int32_t, double*, void*) { return -1; }

}  // namespace nxio
