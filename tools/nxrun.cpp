// nxrun: runs a script of io:: calls through the reference host, which loads
// NxIO32W by path as a real host engine does. With no script and a terminal
// on standard input it is an interactive prompt.
//
// Exit status: 0 when the script ran without a run-time error, 1 after one,
// 2 when the script could not be parsed or checked, the module could not be
// loaded, or the command line was wrong.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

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
    "  -m, --module PATH   the module to load (default: " NXIO_DEFAULT_MODULE ")\n"
    "  -k, --keep-going    go on with the next statement after a run-time error\n"
    "  -i, --interactive   prompt and show each result, also when standard input\n"
    "                      is not a terminal\n"
    "      --error-table   print the meaning of every error code, as a table\n"
    "  -h, --help          print this help\n"
    "\n"
    "exit status: 0 ran without a run-time error, 1 after a run-time error,\n"
    "2 the script could not be parsed or the module could not be loaded.\n"
    "The language is described in docs/runner.md.\n";

constexpr int kOk = 0;
constexpr int kRunTimeError = 1;
constexpr int kCannotRun = 2;

struct CommandLine {
    std::string module = NXIO_DEFAULT_MODULE;
    std::string script;  // empty: standard input
    bool haveScript = false;  // a FILE or "-" was given
    bool keepGoing = false;
    bool interactive = false;
    bool errorTable = false;
    bool help = false;
};

bool ParseCommandLine(int argc, char** argv, CommandLine* line) {
    bool& haveScript = line->haveScript;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-m" || arg == "--module") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nxrun: %s needs a path\n", arg.c_str());
                return false;
            }
            line->module = argv[++i];
        } else if (arg.rfind("--module=", 0) == 0) {
            line->module = arg.substr(9);
        } else if (arg == "-k" || arg == "--keep-going") {
            line->keepGoing = true;
        } else if (arg == "-i" || arg == "--interactive") {
            line->interactive = true;
        } else if (arg == "--error-table") {
            line->errorTable = true;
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
            return true;
        }
    }
    std::fprintf(stderr, "nxrun: cannot load the module %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool ReadLines(const CommandLine& line, std::vector<std::string>* lines) {
    std::ifstream file;
    if (!line.script.empty()) {
        file.open(line.script, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "nxrun: cannot open %s: %s\n", line.script.c_str(), std::strerror(errno));
            return false;
        }
    }
    std::istream& in = line.script.empty() ? std::cin : file;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();  // a script saved with "\r\n"
        if (lines->empty() && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        lines->push_back(text);
    }
    return true;
}

void PrintSyntaxError(const std::string& name, const nxrun::SyntaxError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d:%d: %s\n", name.c_str(), error.place.line, error.place.column, error.message.c_str());
}

// A whole script: parsed and checked before anything runs, so that a mistake
// on its last line does not come after the effects of the first.
int RunScript(const CommandLine& line, const std::string& name) {
    std::vector<std::string> lines;
    if (!ReadLines(line, &lines)) return kCannotRun;
    std::vector<nxrun::Statement> statements;
    bool parsed = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        nxrun::Statement statement;
        nxrun::SyntaxError error;
        bool has = false;
        if (!nxrun::ParseLine(lines[i], static_cast<int>(i + 1), &statement, &has, &error)) {
            PrintSyntaxError(name, error);
            parsed = false;
        } else if (has) {
            statements.push_back(std::move(statement));
        }
    }
    if (!parsed || !LoadModule(line.module)) return kCannotRun;

    nxrun::Evaluator evaluator(name, nxrun::Options{line.keepGoing, false});
    std::set<std::string> assigned;
    bool checked = true;
    for (const nxrun::Statement& statement : statements) checked = evaluator.Check(statement, &assigned) && checked;
    int status = checked ? kOk : kCannotRun;
    for (size_t i = 0; checked && i < statements.size(); ++i) {
        if (evaluator.Run(statements[i])) continue;
        status = kRunTimeError;
        if (!line.keepGoing) break;
    }
    std::fflush(stdout);
    nxhost::Shutdown();  // destroys the objects left (closing their files) and unloads the module
    return status;
}

// One statement per line, each result shown; mistakes are reported and the
// prompt goes on. Ends with status 0 at the end of the input.
int RunPrompt(const CommandLine& line) {
    if (!LoadModule(line.module)) return kCannotRun;
    const std::string name = "<stdin>";
    nxrun::Evaluator evaluator(name, nxrun::Options{true, true});
    std::set<std::string> assigned;
    std::string text;
    for (int number = 1;; ++number) {
        std::printf("nx> ");
        std::fflush(stdout);
        if (!std::getline(std::cin, text)) break;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        nxrun::Statement statement;
        nxrun::SyntaxError error;
        bool has = false;
        if (!nxrun::ParseLine(text, number, &statement, &has, &error)) {
            PrintSyntaxError(name, error);
        } else if (has) {
            std::set<std::string> tried = assigned;  // a refused line assigns nothing
            if (evaluator.Check(statement, &tried)) {
                assigned = tried;
                evaluator.Run(statement);
            }
        }
        std::fflush(stdout);
    }
    std::printf("\n");
    nxhost::Shutdown();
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
    if (line.errorTable) {
        std::printf("| Function | Code | Meaning |\n|---|---|---|\n");
        for (const nxrun::ErrorMeaning& entry : nxrun::ErrorMeanings())
            std::printf("| `%s` | %d | %s |\n", entry.function, entry.code, entry.meaning);
        return kOk;
    }
    if (line.interactive || (!line.haveScript && StandardInputIsTerminal())) return RunPrompt(line);
    return RunScript(line, line.script.empty() ? "<stdin>" : line.script);
}
