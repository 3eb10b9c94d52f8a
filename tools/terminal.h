#pragma once

// True when standard input is an interactive terminal (nxrun then prompts).
bool StandardInputIsTerminal();
