/* A host that exports every operation but DeleteKey (which the module never
 * calls, yet requires). The module must refuse to load into it. */
#include "nxio/abi.h"

#define OPERATION(name) NX_EXPORT int32_t NX_CDECL name(void) { return 0; }
OPERATION(GetRunErr)
OPERATION(TestRunErr)
OPERATION(SetRunErr)
OPERATION(RealCom)
OPERATION(RealCal)
OPERATION(SetFunction)
OPERATION(SetConst)
OPERATION(DeleteConstOrFunction)
OPERATION(GetForStr)
OPERATION(InsertKey)
OPERATION(SearchKey)
OPERATION(ExMsgWithNuvexa)
