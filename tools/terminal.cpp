// The one platform-dependent question nxrun asks: is standard input a terminal?
#include "terminal.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
#else
#include <unistd.h>
bool StandardInputIsTerminal() { return isatty(fileno(stdin)) != 0; }
#endif
