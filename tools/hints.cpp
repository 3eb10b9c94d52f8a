// The hint lines after the run-time errors that people meet most, where the
// values of the call make the cause plain.
#include <cctype>
#include <clocale>
#include <cstring>
#include <set>

#include "script.h"

namespace nxrun {

namespace {

bool AnyAddress(const std::vector<Value>& arguments) {
    for (const Value& v : arguments) {
        if (v.kind == Value::Kind::kAddress) return true;
    }
    return false;
}

// The "C" locale's multibyte encoding is ASCII on Linux (and single bytes on
// Windows): text mode under it cannot write the other characters.
bool CharacterLocaleIsC() {
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

}  // namespace

std::string HintFor(const std::string& function, int32_t code, const std::vector<Value>& arguments,
                    const std::string& fileMode) {
    const char* literal = "a string literal is a string-pool address, not a string object";
    bool first = !arguments.empty() && arguments[0].kind == Value::Kind::kAddress;
    bool forReading = !fileMode.empty() && fileMode[0] == 'r' && fileMode.find('+') == std::string::npos;
    if ((function == "io::fprintf" || function == "io::fwrite") && forReading)
        return "the file was opened with \"" + fileMode + "\", for reading only; open it with \"w\", \"a\" or "
               "\"r+\" to write";
    if (function == "io::fprintf" && code == 9 && !fileMode.empty() && fileMode.find('b') == std::string::npos &&
        CharacterLocaleIsC())
        return "text mode in the \"C\" locale writes ASCII only: call io::setlocale(io::LC_CTYPE, \"C.UTF-8\", "
               "reserve(40), 40) first";
    if ((function == "io::sscanf" && code == 1 && first))
        return std::string(literal) + ": use wchar_s(\"...\") as the source, or io::nsscanf, which reads a pool "
               "address";
    if (function == "io::sprintf" && code == 1 && first)
        return std::string(literal) + ": io::sprintf appends to a string object, such as s = wchar_s(1)";
    bool percentS = (function == "io::printf" && code == 6) || (function == "io::sprintf" && code == 8) ||
                    (function == "io::fprintf" && code == 5);
    if (percentS && AnyAddress(arguments))
        return std::string(literal) + ": %s takes a string object (use wchar_s(\"...\")), %S a pool address";
    bool scanTarget = ((function == "io::sscanf" || function == "io::nsscanf") && code == 4) ||
                      (function == "io::fscanf" && code == 5);
    if (scanTarget && AnyAddress(arguments))
        return std::string(literal) + ": %s and %[...] store into a string object (use wchar_s(1), which grows), "
               "%S and %<...> into a pool address with its room";
    return "";
}

}  // namespace nxrun

namespace nxrun {

namespace {

// The byte of `line` at a column counted in characters (from 1).
size_t ByteAt(const std::string& line, int column) {
    size_t at = 0;
    for (int seen = 1; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;  // inside a character
        if (seen++ == column) break;
    }
    return at;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line without a flavour marker in front: "real: if x" gives "if x".
std::string WithoutMarker(const std::string& line, std::string* marker) {
    std::string text = Trimmed(line);
    for (const char* name : {"real", "int"}) {
        std::string word = name;
        if (text.compare(0, word.size(), word) != 0) continue;
        std::string rest = Trimmed(text.substr(word.size()));
        if (!rest.empty() && rest[0] == ':') {
            *marker = word + ": ";
            return Trimmed(rest.substr(1));
        }
    }
    return text;
}

std::string FirstWord(const std::string& text) {
    size_t end = 0;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    return text.substr(0, end);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string SyntaxHint(const std::string& line, const SyntaxError& error) {
    if (line.empty()) return "";
    std::string marker;
    std::string text = WithoutMarker(line, &marker);
    size_t at = ByteAt(line, error.place.column);
    char here = at < line.size() ? line[at] : '\0';
    char before = at > 0 && at <= line.size() ? line[at - 1] : '\0';
    std::string word = FirstWord(text);
    const std::string& message = error.message;
    static const std::set<std::string> blockWords = {"if", "elif", "else", "while", "for", "function", "end"};

    // x += 1, x -= 1, ...: NAME OP= EXPR
    if (here == '=' && std::strchr("+-*/%", before) != nullptr && !word.empty()) {
        size_t op = text.find_first_not_of(" \t", word.size());
        if (op != std::string::npos && text[op] == before && op + 1 < text.size() && text[op + 1] == '=') {
            std::string rest = Trimmed(text.substr(op + 2));
            bool simple = rest.find_first_of("+-*/% ") == std::string::npos;
            return std::string("there is no \"") + before + "=\": write " + marker + word + " = " + word + " " + before +
                   " " + (simple ? rest : "(" + rest + ")");
        }
    }
    // 7 // 2, x ** 2
    if ((here == '/' && before == '/') || (here == '*' && before == '*')) {
        if (here == '/')
            return "\"//\" is no operator: \"/\" of two integers already gives the whole quotient (7 / 2 is 3), "
                   "and a comment starts with \"#\"";
        return "\"**\" is no operator: multiply (x * x), or write the power as a loop";
    }
    if (here == '&' && at + 1 < line.size() && line[at + 1] == '&') return "\"&&\" is written \"and\"";
    if (here == '|') return at + 1 < line.size() && line[at + 1] == '|' ? "\"||\" is written \"or\"" : "";
    if (here == '!' && !(at + 1 < line.size() && line[at + 1] == '=')) return "\"!\" is written \"not\"";
    if (here == '~' && at + 1 < line.size() && line[at + 1] == '=') return "\"~=\" is written \"!=\"";
    // Lua's and Python's words for the blocks
    if (word == "elseif") return "the next condition of an if is written elif: write elif" + text.substr(6);
    if (word == "else" && FirstWord(Trimmed(text.substr(4))) == "if")
        return "the next condition of an if is written elif: write elif" + Trimmed(text.substr(4)).substr(2);
    if (word == "def") return "a function is written function NAME(PARAMETERS), its lines below, then end";
    if (word == "local") return "there is no \"local\": an assignment in a function always makes a local variable";
    if (blockWords.count(word) != 0) {
        std::string found = message.substr(message.rfind("found ") == std::string::npos ? message.size() : message.rfind("found ") + 6);
        std::string head = Trimmed(line.substr(0, at));  // the line before the token found
        if (found == "\":\"" && EndsWith(Trimmed(line), ":"))
            return "a block line has no \":\" at its end: write " + head;
        if (found == "\"then\"" || found == "\"do\"")
            return "a block line has no " + found + ": write " + head + ", and the block's statements on the lines after it";
        if (message.compare(0, 8, "expected") == 0 && found.size() > 2 && found[0] == '"' &&
            std::isalpha(static_cast<unsigned char>(found[1])))
            return "each block keyword stands on a line of its own: write " + head +
                   " alone on its line, the block's statements on the lines after it, and end on a line of its own";
    }
    return "";
}

}  // namespace nxrun
