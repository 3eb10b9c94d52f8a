// Fuzz harness: the string scanning engine (io::sscanf, io::nsscanf).
#include "script.h"

NXFUZZ_HARNESS("sscanf", "nsscanf")
