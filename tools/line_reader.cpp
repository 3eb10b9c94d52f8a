// The plain line reader: the prompt of the Windows build, and of a build
// without libedit. It has the commands of the prompt, not its editing.
#include "terminal.h"

struct LineReader::State {};

LineReader::LineReader(bool, Candidates) : state_(new State) {}
LineReader::~LineReader() = default;
bool LineReader::Edits() const { return false; }
void LineReader::Remember(const std::string&) {}
LineReader::Result LineReader::Read(const std::string& prompt, std::string* line) { return ReadPlainLine(prompt, line); }
