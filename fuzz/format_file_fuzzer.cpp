// Fuzz harness: the file formatting engine (io::fprintf), on open and closed files.
#include "script.h"

NXFUZZ_HARNESS("fprintf", "fclose", "rewind")
