// The bindings that NxDll32W fills in at load and every engine reads.
#include "core/host_api.h"

namespace nxio {

HostOperations host;
DataOperations data;
int32_t dataTypeIds[kDataTypeCount];

}  // namespace nxio
