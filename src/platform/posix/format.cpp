// Placeholder until the own formatter lands: every conversion fails.
#include "platform/platform.h"

namespace nxio::platform {

int FormatPiece(NxChar*, int, const NxChar*, FormatValue) { return -1; }
int StreamPrint(FILE*, bool, const NxChar*, FormatValue) { return -1; }
int FormatNumber(char*, size_t, const char*, double) { return -1; }

}  // namespace nxio::platform
