// Placeholder: these functions return their failure value until they are built.
#include "binding/functions.h"

namespace nxio {

int64_t NX_CDECL PrintfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL PrintfReal(int32_t, double*, void*) { return -1; }
int64_t NX_CDECL SprintfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL SprintfReal(int32_t, double*, void*) { return -1; }
int64_t NX_CDECL FprintfInteger(int32_t, int64_t*, void*) { return -1; }
double NX_CDECL FprintfReal(int32_t, double*, void*) { return -1; }

}  // namespace nxio
