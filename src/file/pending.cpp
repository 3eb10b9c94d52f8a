// Placeholder: these functions return their failure value until they are built.
#include "binding/functions.h"

namespace nxio {

// The parameters are unnamed, so no cell is read and no error is reported: the result is 0
// whatever the script passes. In the real flavours the same 0 converts to 0.0.
int64_t NX_CDECL FwriteInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FwriteReal(int32_t, double*, void*) { return 0; }
int64_t NX_CDECL FreadInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FreadReal(int32_t, double*, void*) { return 0; }
// 0 is also what the bodies in position.cpp return for a bad file argument, but there ReportError
// is called first.
int64_t NX_CDECL FseekInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FseekReal(int32_t, double*, void*) { return 0; }
int64_t NX_CDECL FeofInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FeofReal(int32_t, double*, void*) { return 0; }
int64_t NX_CDECL FflushInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FflushReal(int32_t, double*, void*) { return 0; }
int64_t NX_CDECL FtellInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL FtellReal(int32_t, double*, void*) { return 0; }
int64_t NX_CDECL RewindInteger(int32_t, int64_t*, void*) { return 0; }
double NX_CDECL RewindReal(int32_t, double*, void*) { return 0; }

}  // namespace nxio
