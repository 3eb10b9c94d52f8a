// Fuzz harness: io::setlocale and its buffer arithmetic.
#include "script.h"

NXFUZZ_HARNESS("setlocale")
