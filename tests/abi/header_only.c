/* The header alone: off 32-bit x86 it must stop with its one error. */
#include "nxio/abi.h"
