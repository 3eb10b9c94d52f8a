// Placeholder until the own scanner lands: nothing is ever matched.
#include "platform/platform.h"

namespace nxio::platform {

int ScanText(const NxChar*, const NxChar*, void* const*, int) { return -1; }
int ScanStream(FILE*, bool, const NxChar*, void* const*, int) { return -1; }

}  // namespace nxio::platform
