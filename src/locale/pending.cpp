// Placeholder: these functions return their failure value until they are built.
#include "binding/functions.h"

namespace nxio {

int64_t NX_CDECL SetlocaleInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL SetlocaleReal(int32_t, double*, void*) { return 0; }

}  // namespace nxio
