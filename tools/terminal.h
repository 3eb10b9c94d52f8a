// What nxrun needs of the platform: the terminal, the prompt's line reader,
// Ctrl-C, and where the executable lies. One file per platform
// (terminal_posix.cpp, terminal_windows.cpp) and per line reader
// (line_editor.cpp with libedit, line_reader.cpp plain).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// True when standard input is an interactive terminal (nxrun then prompts).
bool StandardInputIsTerminal();

// The directory of the running executable, or "" when it cannot be told.
std::string ExecutableDirectory();

// Whether a path names a directory.
bool IsDirectory(const std::string& path);

// From now on Ctrl-C, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and
// the closing of the console) ask the evaluator to stop
// (nxrun::RequestInterrupt) instead of ending the process, so that the files
// left open are closed as at the end of a run.
void CatchSignals();

// Set while the prompt waits for a line: SIGTERM and SIGHUP then end the wait
// as the end of the input would (standard input is set to read nothing), so
// that the session closes its files and ends instead of waiting for a line.
void WaitingForLine(bool waiting);

// Reads the lines typed at the prompt. On a terminal of a build with libedit:
// line editing, history in ~/.nxrun_history, Ctrl-R search and Tab
// completion from `candidates`; otherwise plain lines from standard input.
class LineReader {
public:
    using Candidates = std::function<std::vector<std::string>()>;
    enum class Result { kLine, kCancelled, kEnd };

    LineReader(bool terminal, Candidates candidates);
    ~LineReader();
    // One line without its line end (an entry recalled from the history may
    // hold several, joined by "\n"). kCancelled: Ctrl-C while typing.
    Result Read(const std::string& prompt, std::string* line);
    // Whether it edits lines (libedit on a terminal).
    bool Edits() const;
    // Keeps an entry in the history (and its file): a statement as it was
    // typed, a block with its lines joined by "\n". A reader without
    // history keeps nothing.
    void Remember(const std::string& entry);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The plain reading of one line after the prompt (plain_line.cpp), which
// every line reader uses when standard input is not a terminal.
LineReader::Result ReadPlainLine(const std::string& prompt, std::string* line);
