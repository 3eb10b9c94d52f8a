// The prompt's line editor on a POSIX terminal: libedit (emacs keys), with
// the history in ~/.nxrun_history, Ctrl-R search, Tab completion and Ctrl-C
// that drops the line. Standard input that is not a terminal is read plainly.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <histedit.h>
#include <locale.h>

#include "terminal.h"

struct LineReader::State {
    Candidates candidates;
    EditLine* editor = nullptr;
    History* history = nullptr;
    HistEvent event;
    std::string historyFile;
    std::string prompt;
    bool cancelled = false;
    locale_t utf8 = static_cast<locale_t>(0);
};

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

LineReader::LineReader(bool terminal, Candidates candidates) : state_(new State) {
    state_->candidates = std::move(candidates);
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
}

LineReader::~LineReader() {
    if (state_->editor != nullptr) {
        EditorLocale scope(state_->utf8);
        el_end(state_->editor);
        history_end(state_->history);
    }
    if (state_->utf8 != static_cast<locale_t>(0)) freelocale(state_->utf8);
}

bool LineReader::Edits() const { return state_->editor != nullptr; }

LineReader::Result LineReader::Read(const std::string& prompt, std::string* line) {
    if (state_->editor == nullptr) return ReadPlainLine(prompt, line);
    EditorLocale scope(state_->utf8);
    state_->prompt = prompt;
    state_->cancelled = false;
    int count = 0;
    const char* text = el_gets(state_->editor, &count);
    if (state_->cancelled) return Result::kCancelled;
    if (text == nullptr || count <= 0) return Result::kEnd;
    line->assign(text, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return Result::kLine;
}

void LineReader::Remember(const std::string& entry) {
    if (state_->editor == nullptr) return;
    EditorLocale scope(state_->utf8);
    history(state_->history, &state_->event, H_ENTER, entry.c_str());
    // The file keeps a line end inside an entry as an escape, so a block stays one entry.
    if (!state_->historyFile.empty()) history(state_->history, &state_->event, H_SAVE, state_->historyFile.c_str());
}
