// Fuzz harness: the file functions with arguments of every kind.
#include "script.h"

NXFUZZ_HARNESS("fwrite", "fread", "fseek", "ftell", "feof", "fflush", "rewind", "fopen", "fclose")
