// Fuzz harness: the file scanning engine (io::fscanf), on open and closed files.
#include "script.h"

NXFUZZ_HARNESS("fscanf", "fclose", "rewind")
