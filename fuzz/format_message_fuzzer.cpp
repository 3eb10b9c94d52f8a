// Fuzz harness: the message and string formatting engine (io::printf, io::sprintf).
#include "script.h"

NXFUZZ_HARNESS("printf", "sprintf")
