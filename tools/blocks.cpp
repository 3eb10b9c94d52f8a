// Gathers the lines of a script into blocks. A block line (if, while, for,
// function) opens a block; elif and else open the next part of an if; end
// closes the innermost block with all its parts. Misplaced lines are refused
// here, before anything runs.
#include <cctype>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

using Kind = Statement::Kind;

// Blocks are run and destroyed recursively: their nesting is bounded, so
// that no script can exhaust the stack.
constexpr size_t kDeepest = 100;

// The column of a block line that stands for a line that did not parse (a
// line's own statements start at column 1 or later).
constexpr int kBrokenColumn = 0;

bool Opens(Kind kind) {
    return kind == Kind::kIf || kind == Kind::kElif || kind == Kind::kElse || kind == Kind::kWhile ||
           kind == Kind::kFor || kind == Kind::kFunction;
}

const char* Keyword(Kind kind) {
    switch (kind) {
        case Kind::kIf: return "if";
        case Kind::kElif: return "elif";
        case Kind::kElse: return "else";
        case Kind::kWhile: return "while";
        case Kind::kFor: return "for";
        case Kind::kFunction: return "function";
        default: return "";
    }
}

}  // namespace

std::vector<Statement>& BlockBuilder::Current() { return open_.empty() ? done_ : open_.back().body; }

bool BlockBuilder::Add(Statement line, SyntaxError* error) {
    auto refuse = [&](const std::string& message) {
        error->place = line.place;
        error->message = message;
        return false;
    };
    bool inLoop = false, inFunction = false;
    for (const Statement& block : open_) {
        if (block.kind == Kind::kFunction) inFunction = true;
        if (block.kind == Kind::kWhile || block.kind == Kind::kFor) inLoop = true;
        if (block.kind == Kind::kFunction) inLoop = false;  // a loop outside does not reach into a function
    }
    switch (line.kind) {
        case Kind::kElif:
        case Kind::kElse:
            if (open_.empty() || (open_.back().kind != Kind::kIf && open_.back().kind != Kind::kElif))
                return refuse(std::string("\"") + Keyword(line.kind) + "\" without an \"if\" before it" +
                              (!open_.empty() && open_.back().kind == Kind::kElse ? " (the \"else\" was the last part)" : ""));
            break;
        case Kind::kEnd: {
            if (open_.empty()) return refuse("\"end\" without a block to close");
            // The parts of an if are folded into it, last part first.
            std::vector<Statement> parts;
            while (open_.back().kind == Kind::kElif || open_.back().kind == Kind::kElse) {
                parts.insert(parts.begin(), std::move(open_.back()));
                open_.pop_back();
            }
            Statement block = std::move(open_.back());
            open_.pop_back();
            block.branches = std::move(parts);
            if (block.kind == Kind::kFunction && !open_.empty()) return true;  // refused when it opened
            if (open_.empty() && broken_) {  // a line of it did not parse: it is not run
                broken_ = false;
                return true;
            }
            Current().push_back(std::move(block));
            return true;
        }
        case Kind::kBreak:
        case Kind::kContinue:
            if (!inLoop) return refuse(std::string("\"") + (line.kind == Kind::kBreak ? "break" : "continue") +
                                       "\" outside a loop");
            break;
        case Kind::kReturn:
            if (!inFunction) return refuse("\"return\" outside a function");
            break;
        case Kind::kFunction:
            if (!open_.empty()) {
                open_.push_back(std::move(line));  // kept open, so that its `end` closes it, then dropped
                error->place = open_.back().place;
                error->message = "a function is defined at the top level, not inside a block";
                return false;
            }
            break;
        default:
            break;
    }
    if (Opens(line.kind) && open_.size() >= kDeepest && line.kind != Kind::kElif && line.kind != Kind::kElse)
        return refuse("blocks are nested too deeply (more than " + std::to_string(kDeepest) + " levels)");
    if (Opens(line.kind)) {
        open_.push_back(std::move(line));
    } else {
        Current().push_back(std::move(line));
    }
    return true;
}

std::vector<Statement> BlockBuilder::Take() {
    std::vector<Statement> out = std::move(done_);
    done_.clear();
    return out;
}

std::vector<SyntaxError> BlockBuilder::Unclosed() {
    std::vector<SyntaxError> errors;
    for (const Statement& block : open_) {
        if (block.kind == Kind::kElif || block.kind == Kind::kElse) continue;  // their if is reported
        if (block.place.column == kBrokenColumn) continue;  // its line's error was the first
        errors.push_back({block.place, std::string("\"") + Keyword(block.kind) + "\" has no \"end\""});
    }
    open_.clear();
    broken_ = false;
    return errors;
}

void BlockBuilder::AddBroken(const std::string& text, int lineNumber) {
    size_t at = text.find_first_not_of(" \t");
    for (const char* marker : {"real", "int"}) {  // a flavour marker before the word
        size_t length = std::strlen(marker);
        if (at != std::string::npos && text.compare(at, length, marker) == 0) {
            size_t colon = text.find_first_not_of(" \t", at + length);
            if (colon != std::string::npos && text[colon] == ':') at = text.find_first_not_of(" \t", colon + 1);
        }
    }
    std::string word;
    while (at != std::string::npos && at < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
        word += text[at++];
    static const Kind kinds[] = {Kind::kIf, Kind::kElif, Kind::kElse, Kind::kWhile, Kind::kFor, Kind::kFunction};
    Statement line;
    line.place = Place{lineNumber, kBrokenColumn};
    bool blockWord = word == "end";
    if (blockWord) line.kind = Kind::kEnd;
    for (Kind kind : kinds) {
        if (word == Keyword(kind)) {
            line.kind = kind;
            blockWord = true;
        }
    }
    if (!open_.empty()) broken_ = true;
    if (!blockWord) return;
    SyntaxError ignored;  // a misplaced broken line says nothing more: its error was the first
    Add(std::move(line), &ignored);
    if (!open_.empty()) broken_ = true;
}

}  // namespace nxrun
