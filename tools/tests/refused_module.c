/* Modules that nxrun must refuse to load: built once without the entry
 * (NXRUN_NO_ENTRY) and once with an entry that refuses to initialise. */
#include "nxio/abi.h"

#ifdef NXRUN_NO_ENTRY
NX_EXPORT int32_t NX_CDECL SomethingElse(void) { return 0; }
#else
NX_EXPORT int32_t NX_CDECL NxDll32W(void* hostModule, int32_t init, int32_t reserved) {
    (void)hostModule;
    (void)reserved;
    return (init & 0xFF) != 0 ? 0 : 1;  /* refuses to initialise, shuts down gladly */
}
#endif
