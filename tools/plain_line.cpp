// One line from standard input after a prompt, with no editing: the line
// reader of every build when standard input is not a terminal.
#include <cstdio>
#include <iostream>

#include "script.h"
#include "terminal.h"

LineReader::Result ReadPlainLine(const std::string& prompt, std::string* line) {
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    if (!std::getline(std::cin, *line)) {
        // Ctrl-C at a plain prompt (another signal is the session's to take)
        if (nxrun::PendingInterrupt() == nxrun::kSignalInterrupt && !std::cin.eof()) {
            nxrun::TakeInterrupt();
            std::cin.clear();
            std::fputs("\n", stdout);
            return LineReader::Result::kCancelled;
        }
        return LineReader::Result::kEnd;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return LineReader::Result::kLine;
}
