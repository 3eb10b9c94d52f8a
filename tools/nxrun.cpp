// nxrun: runs a script of io:: calls through the reference host, which loads
// NxIO32W by path as a real host engine does. With no script and a terminal
// on standard input it is an interactive prompt.
//
// Exit status: 0 when the script ran without a run-time error, 1 after one
// (or when closing a file left open failed), 2 when the script could not be
// read, parsed or checked, the module could not be loaded, or the command
// line was wrong.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <algorithm>

#include "diagnose.h"
#include "script.h"
#include "terminal.h"

namespace {

const char kUsage[] =
    "usage: nxrun [options] [FILE | -]\n"
    "Runs a script of io:: calls through the reference host engine with NxIO32W\n"
    "loaded. FILE - (or no FILE with standard input not a terminal) reads the\n"
    "script from standard input; no FILE on a terminal gives a prompt.\n"
    "\n"
    "options:\n"
    "  -e STMT             run the statement STMT before any FILE (repeatable)\n"
    "  -i, --interactive   the prompt after the statements and the FILE, with\n"
    "                      their variables; also when standard input is not a\n"
    "                      terminal\n"
    "  -m, --module PATH   the module to load (default: NxIO32W next to nxrun, else\n"
    "                      in its installed place; in a build tree, the one built\n"
    "                      with nxrun first)\n"
    "  -k, --keep-going    go on with the next statement after a run-time error\n"
    "      --error-table   print the meaning of every error code, as a table\n"
    "      --function-table  print a call of every function in each flavour and\n"
    "                      its result, as a table\n"
    "      --version       print the version\n"
    "  -h, --help          print this help\n"
    "\n"
    "exit status: 0 ran without a run-time error, 1 after a run-time error or a\n"
    "failed close of a file left open, 2 the script could not be read, parsed\n"
    "or checked, the module could not be loaded, or the command line was wrong.\n"
#if defined(_WIN32)
    "The language is described in runner.md, at the top of the installed folder\n"
    "(docs/runner.md in the sources).\n";
#else
    "The language is described in nxrun(1) and in runner.md: installed in\n"
    "/usr/share/doc/nxio/runner.md, in the sources in docs/runner.md.\n";
#endif

constexpr int kOk = 0;
constexpr int kRunTimeError = 1;
constexpr int kCannotRun = 2;

struct CommandLine {
    std::string module;       // empty: the default
    std::string script;       // empty: standard input
    bool haveScript = false;  // a FILE or "-" was given
    std::vector<std::string> statements;  // -e
    bool keepGoing = false;
    bool interactive = false;
    bool errorTable = false;
    bool functionTable = false;
    bool help = false;
    bool version = false;
};

bool ParseCommandLine(int argc, char** argv, CommandLine* line) {
    bool& haveScript = line->haveScript;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-m" || arg == "--module" || arg == "-e") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nxrun: %s needs %s\n", arg.c_str(), arg == "-e" ? "a statement" : "a path");
                return false;
            }
            (arg == "-e" ? line->statements.emplace_back() : line->module) = argv[++i];
        } else if (arg.rfind("--module=", 0) == 0) {
            line->module = arg.substr(9);
        } else if (arg == "-k" || arg == "--keep-going") {
            line->keepGoing = true;
        } else if (arg == "-i" || arg == "--interactive") {
            line->interactive = true;
        } else if (arg == "--error-table") {
            line->errorTable = true;
        } else if (arg == "--function-table") {
            line->functionTable = true;
        } else if (arg == "--version") {
            line->version = true;
        } else if (arg == "-h" || arg == "--help") {
            line->help = true;
        } else if ((arg.size() > 1 && arg[0] == '-') || haveScript) {
            std::fprintf(stderr, "nxrun: %s %s\n", haveScript ? "more than one script:" : "unknown option", arg.c_str());
            return false;
        } else {
            haveScript = true;
            line->script = arg == "-" ? "" : arg;
        }
    }
    return true;
}

bool FileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// The module when -m gives none: NxIO32W next to nxrun, else in the library
// directory beside its bin directory, where the package installs it. Only the
// nxrun of the build tree is compiled with the path of the module built with
// it (NXIO_DEFAULT_MODULE), which it tries first; an installed nxrun holds no
// path of the machine it was built on.
std::string DefaultModule() {
#ifdef NXIO_DEFAULT_MODULE
    if (FileExists(NXIO_DEFAULT_MODULE)) return NXIO_DEFAULT_MODULE;
#endif
    std::string directory = ExecutableDirectory();
#if defined(_WIN32)
    if (directory.empty()) return "NxIO32W.dll";
    std::vector<std::string> places = {directory + "\\NxIO32W.dll", directory + "\\..\\lib\\nxio\\NxIO32W.dll"};
#else
    if (directory.empty()) return "NxIO32W.so";
    std::vector<std::string> places = {directory + "/NxIO32W.so",
                                       directory + "/../lib/i386-linux-gnu/nxio/NxIO32W.so"};
#endif
    for (const std::string& place : places) {
        if (FileExists(place)) return place;
    }
#ifdef NXIO_DEFAULT_MODULE
    return NXIO_DEFAULT_MODULE;  // the message then names where it was looked for first
#else
    return places.back();  // the message then names where the package puts it
#endif
}

// Why a file cannot be the 32-bit module, read from its header before the
// loader tries it, so that the message says more than the loader would.
bool CheckModuleFile(const std::string& path, std::string* reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    unsigned char header[0x200] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    auto word = [&](size_t at) { return at + 4 <= got ? header[at] | header[at + 1] << 8 | header[at + 2] << 16 | unsigned(header[at + 3]) << 24 : 0u; };
    if (got >= 20 && std::memcmp(header, "\x7f" "ELF", 4) == 0) {
        unsigned machine = header[18] | header[19] << 8;
        if (header[4] != 1 || machine != 3) {
            *reason = "not a 32-bit x86 module (NxIO32W is a 32-bit module)";
            return false;
        }
        return true;
    }
    if (got >= 0x40 && header[0] == 'M' && header[1] == 'Z') {
        unsigned pe = word(0x3C);
        if (pe + 6 <= got && std::memcmp(header + pe, "PE\0\0", 4) == 0) {
            if ((header[pe + 4] | header[pe + 5] << 8) != 0x14C) {
                *reason = "not a 32-bit x86 module (NxIO32W is a 32-bit module)";
                return false;
            }
            return true;
        }
    }
    *reason = "not a module (no ELF or PE header)";
    return false;
}

bool LoadModule(const std::string& path) {
    nxhost::Reset();
    nxhost::SetOutputMode(nxhost::OutputMode::kStandardOutput);
    std::string reason;
    if (CheckModuleFile(path, &reason)) {
        if (!nxhost::Load(path, &reason)) {
            if (reason.find("NxDll32W") != std::string::npos) reason = "it does not export NxDll32W";
        } else if (nxhost::Initialise() != 1) {
            reason = nxhost::RefusalReason();  // names a missing host operation or key
            nxhost::Shutdown();
        } else {
            // Address 0 holds a NUL of the runner's own, so that no string or
            // reserve() is at 0: io::setlocale returns its buffer's address,
            // which must not look like its failure value 0.
            nxhost::CallPool().Reserve(1);
            return true;
        }
    }
    std::fprintf(stderr, "nxrun: cannot load the module %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream file;
    if (!path.empty()) {
        if (IsDirectory(path)) {
            std::fprintf(stderr, "nxrun: cannot run %s: it is a directory\n", path.c_str());
            return false;
        }
        file.open(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "nxrun: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
    }
    std::istream& in = path.empty() ? std::cin : file;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();  // a script saved with "\r\n"
        if (lines->empty() && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        lines->push_back(text);
    }
    if (in.bad()) {
        std::fprintf(stderr, "nxrun: cannot read %s: %s\n", path.empty() ? "standard input" : path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// A syntax error, and a hint after it where the line looks like a habit of
// another language (x += 1, if x > 0:).
void PrintSyntaxError(const std::string& name, const nxrun::SyntaxError& error, const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d:%d: %s\n", name.c_str(), error.place.line, error.place.column, error.message.c_str());
    std::string hint = nxrun::SyntaxHint(line, error);
    if (!hint.empty()) std::fprintf(stderr, "hint: %s\n", hint.c_str());
}

// Parses lines into blocks; false after a syntax error (each printed).
bool Parse(const std::string& name, const std::vector<std::string>& lines, int firstLine,
           std::vector<nxrun::Statement>* program) {
    nxrun::BlockBuilder builder;
    bool parsed = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        nxrun::Statement statement;
        nxrun::SyntaxError error;
        bool has = false;
        int number = firstLine + static_cast<int>(i);
        if (!nxrun::ParseLine(lines[i], number, &statement, &has, &error)) {
            PrintSyntaxError(name, error, lines[i]);
            builder.AddBroken(lines[i], number);  // its block ends still match
            parsed = false;
        } else if (has && !builder.Add(std::move(statement), &error)) {
            PrintSyntaxError(name, error, lines[i]);
            parsed = false;
        }
    }
    for (const nxrun::SyntaxError& error : builder.Unclosed()) {
        PrintSyntaxError(name, error, "");
        parsed = false;
    }
    *program = builder.Take();
    return parsed;
}

// A session: the statements of -e, the script, then the prompt, all with
// one evaluator, so that each part sees the variables of the parts before.
class Session {
public:
    explicit Session(const CommandLine& line)
        : line_(line), evaluator_("", nxrun::Options{false}) {}

    // A whole program: parsed and checked before its first statement runs, so
    // that a mistake on its last line does not come after the effects of the
    // first. Returns the exit status.
    int RunProgram(const std::string& name, const std::vector<std::string>& lines, int firstLine) {
        std::vector<nxrun::Statement> program;
        evaluator_.SetScriptName(name);
        if (!Parse(name, lines, firstLine, &program)) return kCannotRun;
        std::set<std::string> tried = assigned_;
        if (!evaluator_.Prepare(program, &tried)) return kCannotRun;
        assigned_ = tried;
        int status = kOk;
        for (const nxrun::Statement& statement : program) {
            if (evaluator_.Run(statement)) continue;
            if (evaluator_.Exited(&status)) break;  // exit N: the status is N
            if (evaluator_.InterruptedBy() != 0) {  // a signal stops the run, --keep-going or not
                interruptedBy_ = evaluator_.InterruptedBy();
                return Interrupted(interruptedBy_);
            }
            status = kRunTimeError;
            if (!line_.keepGoing) break;
        }
        std::fflush(stdout);
        return status;
    }

    // The signal that stopped a program, or 0.
    int InterruptedBy() const { return interruptedBy_; }
    // The exit status after a signal: 128 and its number, as a shell shows
    // a process that the signal ended.
    static int Interrupted(int signal) { return 128 + signal; }

    int RunPrompt();
    // After `exit` in a statement, a script or at the prompt: nothing more runs.
    bool Exited(int* status) const { return evaluator_.Exited(status); }

    // Closes the files left open; the exit status after `status`.
    int Finish(int status) {
        bool closed = evaluator_.CloseFiles();
        std::fflush(stdout);
        nxhost::Shutdown();  // destroys the objects left and unloads the module
        return !closed && status == kOk ? kRunTimeError : status;
    }

private:
    std::vector<std::string> Candidates() const;
    bool Command(const std::string& text, bool* leave);
    int RunPromptLine(const std::string& name, const std::string& text, int number, nxrun::BlockBuilder* builder);
    static int StoppedWaiting(const std::string& name, int number, int signal);

    const CommandLine& line_;
    nxrun::Evaluator evaluator_;
    std::set<std::string> assigned_;
    int interruptedBy_ = 0;
};

std::vector<std::string> Session::Candidates() const {
    std::vector<std::string> names = nxrun::Keywords();
    for (const nxhost::Registered& entry : nxhost::RegistryContents()) names.push_back(nxhost::ToUtf8(entry.name));
    for (const std::string& name : evaluator_.Names()) names.push_back(name);
    return names;
}

// The prompt's own commands: help, help NAME, exit, quit.
bool Session::Command(const std::string& text, bool* leave) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    size_t last = text.find_last_not_of(" \t");
    std::string words = text.substr(first, last - first + 1);
    if (words == "exit" || words == "quit") {
        *leave = true;
        return true;
    }
    if (words != "help" && words.compare(0, 5, "help ") != 0) return false;
    std::string topic = words.size() > 4 ? words.substr(words.find_first_not_of(" \t", 4)) : "";
    std::string help;
    if (nxrun::HelpText(topic, &help))
        std::fputs(help.c_str(), stdout);
    else
        std::printf("no help for \"%s\": help lists the functions, help io::NAME shows one\n", topic.c_str());
    return true;
}

// Statements as they are typed, each result shown; a block runs once its
// `end` is typed. Mistakes are reported and the prompt goes on.
int Session::RunPrompt() {
    const std::string name = "<stdin>";
    evaluator_.SetScriptName(name);
    bool terminal = StandardInputIsTerminal();
    LineReader reader(terminal, [this] { return Candidates(); });
    if (terminal) {
        std::printf("nxrun %s with %s; \"help\" for a guide, \"exit\" to leave\n", NXRUN_VERSION,
                    line_.module.c_str());
    }
    evaluator_.SetPrompt(true);
    nxrun::BlockBuilder builder;
    std::string text;
    // The history keeps each top-level statement as one entry, a block with
    // all its lines; a block recalled from it comes back as one text, whose
    // lines after the first wait in `queued`.
    std::string entry;
    std::deque<std::string> queued;
    bool leave = false;
    for (int number = 1; !leave; ++number) {
        if (!queued.empty()) {
            text = queued.front();
            queued.pop_front();
        } else {
            WaitingForLine(true);
            LineReader::Result got = reader.Read(builder.Open() ? "..> " : "nx> ", &text);
            WaitingForLine(false);
            if (got == LineReader::Result::kEnd) {
                // SIGTERM, or SIGHUP of a terminal that hung up, ended the
                // input: the files are closed at the end as ever, the status
                // tells the signal.
                int signal = nxrun::PendingInterrupt();
                if (signal == nxrun::kSignalHangUp || signal == nxrun::kSignalTerminate) {
                    nxrun::TakeInterrupt();
                    return StoppedWaiting(name, number, signal);
                }
                std::printf("\n");
                break;
            }
            int signal = nxrun::TakeInterrupt();  // a Ctrl-C while typing is the reader's
            if (signal != 0 && signal != nxrun::kSignalInterrupt) return StoppedWaiting(name, number, signal);
            if (got == LineReader::Result::kCancelled) {
                builder.Unclosed();  // the block being typed is dropped, and not kept in the history
                entry.clear();
                continue;
            }
            for (size_t newline; (newline = text.rfind('\n')) != std::string::npos; text.erase(newline))
                queued.push_front(text.substr(newline + 1));
        }
        bool inBlock = builder.Open();
        entry = inBlock ? entry + "\n" + text : text;
        int status = kOk;
        if (inBlock || !Command(text, &leave)) status = RunPromptLine(name, text, number, &builder);
        if (evaluator_.Exited(&status)) return status;  // exit N at the prompt: not kept either
        // `exit` and `quit` are not kept: recalled, they would end the next session.
        if (!builder.Open() && !leave && entry.find_first_not_of(" \t\n") != std::string::npos) reader.Remember(entry);
        if (status != kOk) return status;
    }
    return kOk;
}

// SIGTERM or SIGHUP while the prompt waited for line `number`: said as in a
// script, at the line that did not come; the exit status.
int Session::StoppedWaiting(const std::string& name, int number, int signal) {
    std::printf("\n");  // after the prompt
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d:1: %s\n", name.c_str(), number, nxrun::InterruptedMessage(signal).c_str());
    return Interrupted(signal);
}

// One line typed at the prompt: parsed into the block being typed, or run
// when it completes a top-level statement. kOk, or the exit status when a
// signal other than Ctrl-C stopped it.
int Session::RunPromptLine(const std::string& name, const std::string& text, int number,
                           nxrun::BlockBuilder* builder) {
    nxrun::Statement statement;
    nxrun::SyntaxError error;
    bool has = false;
    if (!nxrun::ParseLine(text, number, &statement, &has, &error)) {
        PrintSyntaxError(name, error, text);
        builder->AddBroken(text, number);  // a broken block line still opens its block, which is not run
        return kOk;
    }
    if (has && !builder->Add(std::move(statement), &error)) {
        PrintSyntaxError(name, error, text);
        return kOk;
    }
    std::vector<nxrun::Statement> program = builder->Take();
    std::set<std::string> tried = assigned_;  // a refused line assigns nothing
    if (program.empty() || !evaluator_.Prepare(program, &tried)) return kOk;
    assigned_ = tried;
    for (const nxrun::Statement& each : program) {
        if (evaluator_.Run(each)) continue;
        int exitStatus = 0;
        if (evaluator_.Exited(&exitStatus)) break;  // exit N: nothing after it runs; the prompt loop ends
        if (evaluator_.InterruptedBy() == 0) continue;
        if (evaluator_.InterruptedBy() != nxrun::kSignalInterrupt) return Interrupted(evaluator_.InterruptedBy());
        break;  // Ctrl-C: back to the prompt
    }
    std::fflush(stdout);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!ParseCommandLine(argc, argv, &line)) {
        std::fprintf(stderr, "Try nxrun --help.\n");
        return kCannotRun;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        return kOk;
    }
    if (line.version) {
        std::printf("nxrun %s\n", NXRUN_VERSION);
        return kOk;
    }
    if (line.errorTable) {
        std::printf("| Function | Code | Meaning |\n|---|---|---|\n");
        for (const nxrun::ErrorMeaning& entry : nxrun::ErrorMeanings())
            std::printf("| `%s` | %d | %s |\n", entry.function, entry.code, entry.meaning);
        return kOk;
    }
    if (line.functionTable) {
        std::printf("| Function | Integer flavour | Real flavour | Result |\n|---|---|---|---|\n");
        for (const nxrun::FunctionHelp& entry : nxrun::FunctionHelps())
            std::printf("| `%s` | `%s` | `%s` | %s |\n", entry.function, entry.integerForm, entry.realForm, entry.result);
        return kOk;
    }
    bool prompt = line.interactive || (!line.haveScript && line.statements.empty() && StandardInputIsTerminal());
    bool readScript = line.haveScript || (!prompt && line.statements.empty());
    std::vector<std::string> lines;
    if (readScript && !ReadLines(line.script, &lines)) return kCannotRun;
    if (line.module.empty()) line.module = DefaultModule();
    if (!LoadModule(line.module)) return kCannotRun;

    Session session(line);
    // Ctrl-C, SIGTERM and SIGHUP stop what runs after the call in progress;
    // at the prompt Ctrl-C returns to it, otherwise the files left open are
    // closed and the status tells the signal.
    CatchSignals();
    int status = kOk;
    auto goOn = [&] { return session.InterruptedBy() == 0 && (status == kOk || line.keepGoing); };
    for (size_t i = 0; i < line.statements.size() && goOn(); ++i) {
        std::vector<std::string> one = {line.statements[i]};
        int result = session.RunProgram("-e", one, static_cast<int>(i + 1));
        if (session.Exited(&status)) return session.Finish(status);
        if (result != kOk) status = std::max(status, result);
    }
    if (readScript && goOn()) {
        int result = session.RunProgram(line.script.empty() ? "<stdin>" : line.script, lines, 1);
        if (session.Exited(&status)) return session.Finish(status);
        status = std::max(status, result);
    }
    int signal = session.InterruptedBy();
    if (prompt && signal == 0 && (nxrun::PendingInterrupt() == nxrun::kSignalTerminate ||
                                  nxrun::PendingInterrupt() == nxrun::kSignalHangUp))
        signal = nxrun::TakeInterrupt();  // came after the script's last statement: no prompt then
    if (prompt && (signal == 0 || signal == nxrun::kSignalInterrupt)) status = session.RunPrompt();  // -i: Ctrl-C gives the prompt
    else if (signal != 0) status = Session::Interrupted(signal);
    return session.Finish(status);
}
