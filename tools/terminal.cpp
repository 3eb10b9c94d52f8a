// The platform part of nxrun. The prompt edits lines with libedit on a POSIX
// terminal when the build found it (NXRUN_LIBEDIT); everywhere else it reads
// plain lines. Both give the same commands.
#include "terminal.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include "script.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <clocale>
#include <locale.h>
#include <unistd.h>
#if defined(NXRUN_LIBEDIT)
#include <histedit.h>
#endif
#endif

namespace {

void OnInterrupt(int) {
#if defined(_WIN32)
    std::signal(SIGINT, OnInterrupt);  // the Windows run time resets the handler each time
#endif
    nxrun::RequestInterrupt();
}

}  // namespace

#if defined(_WIN32)
bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

std::string ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    std::u16string wide(reinterpret_cast<const char16_t*>(path), length);
    std::string text = nxhost::ToUtf8(wide);
    size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }
#else
bool StandardInputIsTerminal() { return isatty(fileno(stdin)) != 0; }

std::string ExecutableDirectory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string text(path, static_cast<size_t>(length));
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

void CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;  // a read or write of the module in progress goes on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
#endif

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

// ---- the line reader ---------------------------------------------------------------------

struct LineReader::State {
    Candidates candidates;
#if defined(NXRUN_LIBEDIT)
    EditLine* editor = nullptr;
    History* history = nullptr;
    HistEvent event;
    std::string historyFile;
    std::string prompt;
    bool cancelled = false;
    locale_t utf8 = static_cast<locale_t>(0);
#endif
};

#if defined(NXRUN_LIBEDIT)
namespace {

LineReader::State* StateOf(EditLine* editor) {
    void* state = nullptr;
    el_get(editor, EL_CLIENTDATA, &state);
    return static_cast<LineReader::State*>(state);
}

char* PromptOf(EditLine* editor) { return &StateOf(editor)->prompt[0]; }

// Ctrl-C while typing: the line is dropped (the terminal's interrupt is off
// while libedit edits, so the key arrives here).
unsigned char CancelLine(EditLine* editor, int) {
    StateOf(editor)->cancelled = true;
    std::fputs("^C\n", stdout);  // as a shell shows it; the prompt then starts afresh
    return CC_NEWLINE;
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

// Tab: completes the word before the cursor as far as it is unambiguous, and
// lists the choices when it cannot go further.
unsigned char Complete(EditLine* editor, int) {
    LineReader::State* state = StateOf(editor);
    const LineInfo* line = el_line(editor);
    const char* start = line->cursor;
    while (start > line->buffer && IsWordCharacter(start[-1])) --start;
    std::string prefix(start, line->cursor);
    if (prefix.empty()) return CC_ERROR;
    std::vector<std::string> matches;
    for (const std::string& name : state->candidates()) {
        if (name.compare(0, prefix.size(), prefix) == 0) matches.push_back(name);
    }
    std::sort(matches.begin(), matches.end());
    matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
    if (matches.empty()) return CC_ERROR;
    std::string common = matches[0];
    for (const std::string& match : matches) {
        size_t same = 0;
        while (same < common.size() && same < match.size() && common[same] == match[same]) ++same;
        common.resize(same);
    }
    if (common.size() > prefix.size()) {
        el_insertstr(editor, common.substr(prefix.size()).c_str());
        return CC_REFRESH;
    }
    std::string list = "\n" + matches[0];
    for (size_t i = 1; i < matches.size(); ++i) list += "  " + matches[i];
    list += "\n";
    std::fputs(list.c_str(), stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
}

// libedit turns characters into the bytes of the current locale; the lines
// are UTF-8 whatever locale the script selected for the module, so the
// editor works in a UTF-8 character locale of its own thread while it runs.
class EditorLocale {
public:
    explicit EditorLocale(locale_t utf8) : previous_(utf8 != static_cast<locale_t>(0) ? uselocale(utf8) : static_cast<locale_t>(0)) {}
    ~EditorLocale() {
        if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
    }

private:
    locale_t previous_;
};

}  // namespace
#endif

LineReader::LineReader(bool terminal, Candidates candidates) : state_(new State) {
    state_->candidates = std::move(candidates);
#if defined(NXRUN_LIBEDIT)
    if (!terminal) return;
    state_->utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    EditorLocale scope(state_->utf8);
    EditLine* editor = el_init("nxrun", stdin, stdout, stderr);
    if (editor == nullptr) return;
    state_->editor = editor;
    el_set(editor, EL_CLIENTDATA, state_.get());
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_PROMPT, PromptOf);
    el_set(editor, EL_SETTY, "-d", "-isig", nullptr);
    // The wide form keeps the names as given (the narrow one copies them and
    // never frees the copies).
    el_wset(editor, EL_ADDFN, L"nxrun-cancel", L"drop the line (Ctrl-C)", CancelLine);
    el_wset(editor, EL_ADDFN, L"nxrun-complete", L"complete the name before the cursor", Complete);
    el_set(editor, EL_BIND, "^C", "nxrun-cancel", nullptr);
    el_set(editor, EL_BIND, "^I", "nxrun-complete", nullptr);
    el_set(editor, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    state_->history = history_init();
    history(state_->history, &state_->event, H_SETSIZE, 1000);
    history(state_->history, &state_->event, H_SETUNIQUE, 1);
    el_set(editor, EL_HIST, history, state_->history);
    if (const char* home = std::getenv("HOME")) {
        state_->historyFile = std::string(home) + "/.nxrun_history";
        history(state_->history, &state_->event, H_LOAD, state_->historyFile.c_str());
    }
    el_source(editor, nullptr);  // the user's ~/.editrc, if any
#else
    (void)terminal;
#endif
}

LineReader::~LineReader() {
#if defined(NXRUN_LIBEDIT)
    if (state_->editor == nullptr) return;
    {
        EditorLocale scope(state_->utf8);
        el_end(state_->editor);
        history_end(state_->history);
    }
    if (state_->utf8 != static_cast<locale_t>(0)) freelocale(state_->utf8);
#endif
}

bool LineReader::Edits() const {
#if defined(NXRUN_LIBEDIT)
    return state_->editor != nullptr;
#else
    return false;
#endif
}

LineReader::Result LineReader::Read(const std::string& prompt, std::string* line) {
#if defined(NXRUN_LIBEDIT)
    if (state_->editor != nullptr) {
        EditorLocale scope(state_->utf8);
        state_->prompt = prompt;
        state_->cancelled = false;
        int count = 0;
        const char* text = el_gets(state_->editor, &count);
        if (state_->cancelled) return Result::kCancelled;
        if (text == nullptr || count <= 0) return Result::kEnd;
        line->assign(text, static_cast<size_t>(count));
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
        if (line->find_first_not_of(" \t") != std::string::npos) {
            history(state_->history, &state_->event, H_ENTER, line->c_str());
            if (!state_->historyFile.empty())
                history(state_->history, &state_->event, H_SAVE, state_->historyFile.c_str());
        }
        return Result::kLine;
    }
#endif
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    if (!std::getline(std::cin, *line)) {
        if (nxrun::TakeInterrupt() && !std::cin.eof()) {  // Ctrl-C at a plain prompt
            std::cin.clear();
            std::fputs("\n", stdout);
            return Result::kCancelled;
        }
        return Result::kEnd;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return Result::kLine;
}
