// _wfopen of the Windows run time.
#include <cstdio>

#include "platform/platform.h"

namespace nxio::platform {

FILE* OpenFile(const NxChar* name, int32_t, const NxChar* mode) { return _wfopen(name, mode); }

}  // namespace nxio::platform
