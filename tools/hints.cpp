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
    // A null second argument makes setlocale report the current locale without changing it. The
    // answer therefore follows whatever setlocale call the process made last, a script's own
    // included.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

}  // namespace

// Picks one hint from the function, its error code and the kinds of the arguments. The rules are
// tried in order and the first match wins; an empty result means no hint. The codes must agree
// with those the functions report, since a renumbered code would silently lose its hint or attach
// it to another error.
std::string HintFor(const std::string& function, int32_t code, const std::vector<Value>& arguments,
                    const std::string& fileMode) {
    const char* literal = "a string literal is a string-pool address, not a string object";
    // Looks at the kind of the first argument, which is the source for io::sscanf and the target
    // for io::sprintf. The emptiness test must come first, because a call may have no arguments.
    bool first = !arguments.empty() && arguments[0].kind == Value::Kind::kAddress;
    // "r" and "rb" count as reading only, while "r+" and "r+b" do not because of the plus. An
    // empty mode means that none is known, and both file rules are then skipped.
    bool forReading = !fileMode.empty() && fileMode[0] == 'r' && fileMode.find('+') == std::string::npos;
    // This rule ignores the error code: once the mode forbids writing, that explains the failure
    // of either function. It must stay ahead of the locale rule, which also matches io::fprintf.
    if ((function == "io::fprintf" || function == "io::fwrite") && forReading)
        return "the file was opened with \"" + fileMode + "\", for reading only; open it with \"w\", \"a\" or "
               "\"r+\" to write";
    // A mode without 'b' is text mode. The locale is checked last, as the hint would mislead once
    // another character locale has been set.
    if (function == "io::fprintf" && code == 9 && !fileMode.empty() && fileMode.find('b') == std::string::npos &&
        CharacterLocaleIsC())
        return "text mode in the \"C\" locale writes ASCII only: call io::setlocale(io::LC_CTYPE, \"C.UTF-8\", "
               "reserve(40), 40) first";
    if ((function == "io::sscanf" && code == 1 && first))
        return std::string(literal) + ": use wchar_s(\"...\") as the source, or io::nsscanf, which reads a pool "
               "address";
    if (function == "io::sprintf" && code == 1 && first)
        return std::string(literal) + ": io::sprintf appends to a string object, such as s = wchar_s(1)";
    // Codes are numbered separately for each function, so the same %s mistake is 6, 8 or 5
    // depending on the call.
    bool percentS = (function == "io::printf" && code == 6) || (function == "io::sprintf" && code == 8) ||
                    (function == "io::fprintf" && code == 5);
    if (percentS && AnyAddress(arguments))
        return std::string(literal) + ": %s takes a string object (use wchar_s(\"...\")), %S a pool address";
    // The scanners differ in the same way: 4 for the two that read from memory and 5 for
    // io::fscanf.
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
    // Counts characters by skipping UTF-8 continuation bytes, whose top bits are 10. In "é="
    // column 2 gives byte 2, because the first character fills bytes 0 and 1. A column past the
    // end gives line.size(), so callers must test the result before indexing with it.
    size_t at = 0;
    for (int seen = 1; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;  // inside a character
        if (seen++ == column) break;
    }
    return at;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    // A blank text has to leave here, because substr throws when its start is npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line without a flavour marker in front: "real: if x" gives "if x".
std::string WithoutMarker(const std::string& line, std::string* marker) {
    // Accepts spaces before the colon, so "real : if x" gives "if x" and sets *marker to "real: ".
    // Without a marker *marker is left alone, so the caller should pass an empty string.
    std::string text = Trimmed(line);
    for (const char* name : {"real", "int"}) {
        std::string word = name;
        if (text.compare(0, word.size(), word) != 0) continue;
        std::string rest = Trimmed(text.substr(word.size()));
        // The colon is what makes the word a marker. "integer = 1" also begins with "int", but its
        // rest is "eger = 1", so the line is kept whole.
        if (!rest.empty() && rest[0] == ':') {
            *marker = word + ": ";
            return Trimmed(rest.substr(1));
        }
    }
    return text;
}

// Returns an empty string when the text starts with anything but a letter, digit or underscore. A
// leading digit is accepted, so "7 // 2" gives "7", and "io::printf" gives "io".
std::string FirstWord(const std::string& text) {
    size_t end = 0;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    return text.substr(0, end);
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Guesses the habit behind a syntax error from the characters at the error's column, the first
// word of the line and the parser's message. The rules run from operators to block words and the
// first match returns; an empty string means no hint.
std::string SyntaxHint(const std::string& line, const SyntaxError& error) {
    if (line.empty()) return "";
    std::string marker;
    std::string text = WithoutMarker(line, &marker);
    // This offset belongs to the raw line, whereas offsets into `text` start after the marker and
    // the indentation. The two must not be mixed.
    size_t at = ByteAt(line, error.place.column);
    char here = at < line.size() ? line[at] : '\0';
    // Zero stands for "no character", at the start of the line here and at its end for `here`. The
    // strchr test below needs its check for zero, since strchr also finds the terminator of its
    // own string.
    char before = at > 0 && at <= line.size() ? line[at - 1] : '\0';
    std::string word = FirstWord(text);
    const std::string& message = error.message;
    static const std::set<std::string> blockWords = {"if", "elif", "else", "while", "for", "function", "end"};

    // x += 1, x -= 1, ...: NAME OP= EXPR
    if (here == '=' && before != 0 && std::strchr("+-*/%", before) != nullptr && !word.empty()) {
        // Requires the operator directly after the first word, so the suggestion can repeat that
        // word as the target. For "a[1] += 2" the next character is "[", and this rule gives no
        // hint.
        size_t op = text.find_first_not_of(" \t", word.size());
        if (op != std::string::npos && text[op] == before && op + 1 < text.size() && text[op + 1] == '=') {
            std::string rest = Trimmed(text.substr(op + 2));
            // Brackets keep the meaning when the right side is itself an expression: "x -= a + b"
            // becomes "x = x - (a + b)". A plain "real: x *= 2" becomes "real: x = x * 2", with
            // the marker put back.
            bool simple = rest.find_first_of("+-*/% ") == std::string::npos;
            return std::string("there is no \"") + before + "=\": write " + marker + word + " = " + word + " " + before +
                   " " + (simple ? rest : "(" + rest + ")");
        }
    }
    // 7 // 2, x ** 2
    if ((here == '/' && before == '/') || (here == '*' && before == '*')) {
        // Both operators match when the error sits on their second character, with the first one
        // in `before`. The "&&" test below looks ahead instead and needs the error on the first.
        if (here == '/')
            return "\"//\" is no operator: \"/\" of two integers already gives the whole quotient (7 / 2 is 3), "
                   "and a comment starts with \"#\"";
        return "\"**\" is no operator: multiply (x * x), or write the power as a loop";
    }
    if (here == '&' && at + 1 < line.size() && line[at + 1] == '&') return "\"&&\" is written \"and\"";
    // A single "|" returns an empty hint at once, so the block rules below are not tried for it.
    if (here == '|') return at + 1 < line.size() && line[at + 1] == '|' ? "\"||\" is written \"or\"" : "";
    // "!=" is an operator of the language, so a "!" followed by "=" is left out.
    if (here == '!' && !(at + 1 < line.size() && line[at + 1] == '=')) return "\"!\" is written \"not\"";
    if (here == '~' && at + 1 < line.size() && line[at + 1] == '=') return "\"~=\" is written \"!=\"";
    // Lua's and Python's words for the blocks
    if (word == "elseif") return "the next condition of an if is written elif: write elif" + text.substr(6);
    // FirstWord takes the whole word, so "elseif" does not get here. For "else if x > 0" the first
    // cut leaves "if x > 0" and the second " x > 0", which makes "write elif x > 0".
    if (word == "else" && FirstWord(Trimmed(text.substr(4))) == "if")
        return "the next condition of an if is written elif: write elif" + Trimmed(text.substr(4)).substr(2);
    if (word == "def") return "a function is written function NAME(PARAMETERS), its lines below, then end";
    if (word == "local") return "there is no \"local\": an assignment in a function always makes a local variable";
    if (blockWords.count(word) != 0) {
        // Takes the token after the last "found " of the parser's message, with its quotes. The
        // npos test is needed because adding 6 to npos would wrap to 5 and cut the message at a
        // wrong place; without the phrase `found` is empty and matches no rule. These hints depend
        // on the message's wording.
        std::string found = message.substr(message.rfind("found ") == std::string::npos ? message.size() : message.rfind("found ") + 6);
        // Cut from the raw line, so a flavour marker stays in the suggestion. For "while x do"
        // with the error at "do" this is "while x".
        std::string head = Trimmed(line.substr(0, at));  // the line before the token found
        if (found == "\":\"" && EndsWith(Trimmed(line), ":"))
            return "a block line has no \":\" at its end: write " + head;
        if (found == "\"then\"" || found == "\"do\"")
            return "a block line has no " + found + ": write " + head + ", and the block's statements on the lines after it";
        // A statement after the block word (function g(x) return x end):
        // a keyword that starts one, or a line that ends with "end".
        static const std::set<std::string> starts = {"\"return\"", "\"print\"", "\"end\"", "\"break\"",
                                                     "\"continue\"", "\"delete\"", "\"if\"", "\"while\"",
                                                     "\"for\"", "\"else\"", "\"elif\""};
        // The leading space in " end" keeps a line that ends in a name such as "backend" from
        // counting. The size test asks for a quoted token with something between its quotes.
        bool oneLine = starts.count(found) != 0 || (found.size() > 2 && found[0] == '"' && EndsWith(Trimmed(line), " end"));
        // For "function g(x) return x end" with "return" as the token found, the head is "function
        // g(x)", and the hint spreads the rest over the following lines.
        if (message.compare(0, 8, "expected") == 0 && oneLine)
            return "each block keyword stands on a line of its own: write " + head +
                   " alone on its line, the block's statements on the lines after it, and end on a line of its own";
    }
    return "";
}

}  // namespace nxrun

// ---- hints before a run: literal formats that cannot make sense in the call's flavour --------

namespace nxrun {

namespace {

// What an argument is known to be before the script runs, from its form
// alone; kUnknown for variables, script functions and whatever else could be
// anything (no hint is given then).
enum class Known { kUnknown, kInteger, kReal, kAddress, kObject };

// Works recursively on the form of the expression, without running anything. A wrong guess would
// produce a misleading hint, so every doubtful case has to stay kUnknown.
Known KnownKind(const Expression& e, Flavour flavour) {
    using Kind = Expression::Kind;
    switch (e.kind) {
        case Kind::kInteger: return Known::kInteger;
        case Kind::kReal: return Known::kReal;
        case Kind::kString: return Known::kAddress;
        case Kind::kConstant: return flavour == Flavour::kInteger ? Known::kInteger : Known::kReal;
        case Kind::kNew:
        case Kind::kBraces: return Known::kObject;
        case Kind::kUnary: {
            // "not" gives an integer whatever its operand is, so the operand is not examined.
            if (e.name == "not") return Known::kInteger;
            Known operand = KnownKind(e.arguments[0], flavour);
            // A sign keeps the kind of a number. An operand that is an address or an object gives
            // kUnknown.
            return operand == Known::kInteger || operand == Known::kReal ? operand : Known::kUnknown;
        }
        case Kind::kBinary: {
            static const std::set<std::string> arithmetic = {"+", "-", "*", "/", "%"};
            static const std::set<std::string> logic = {"==", "!=", "<", "<=", ">", ">=", "and", "or"};
            // Comparisons, "and" and "or" count as integers even between reals, so this test comes
            // before the operand kinds are looked at.
            if (logic.count(e.name) != 0) return Known::kInteger;
            // The size test protects the two indexed accesses below.
            if (arithmetic.count(e.name) == 0 || e.arguments.size() != 2) return Known::kUnknown;
            Known a = KnownKind(e.arguments[0], flavour), b = KnownKind(e.arguments[1], flavour);
            if (a == Known::kInteger && b == Known::kInteger) return Known::kInteger;
            // One real operand makes the result real if the other is a known number: 1 + 2.5 is
            // kReal. With a variable, as in x + 2.5, the result stays kUnknown, because x could
            // hold something else.
            if ((a == Known::kReal && (b == Known::kInteger || b == Known::kReal)) || (b == Known::kReal && a == Known::kInteger))
                return Known::kReal;
            return Known::kUnknown;
        }
        case Kind::kCall:
            // A call of the module gives a number of its flavour, except
            // io::fopen, which gives its io::file (or 0).
            if (e.name.compare(0, 4, "io::") == 0 && e.name != "io::fopen")
                return flavour == Flavour::kInteger ? Known::kInteger : Known::kReal;
            return Known::kUnknown;
        default: return Known::kUnknown;
    }
}

// One conversion of a literal format: its text as written, its size prefix,
// its letter, and the first of its argument cells (an index into the call's
// arguments).
struct Conversion {
    std::string spec;
    std::string prefix;  // "l", "h", "L", "I64", "lI64", ...
    char letter = 0;
    size_t argument = 0;
};

// The size prefix at *i ("l", "h" or "L" where `letters` has it, then an
// optional "I64"), read and stepped over.
std::string SizePrefix(const std::string& format, size_t* i, const char* letters) {
    // Requires *i to be at most format.size(), since compare throws beyond it. From the "l" of
    // "%lI64d" it returns "lI64" and leaves *i on the "d".
    std::string prefix;
    if (*i < format.size() && std::strchr(letters, format[*i]) != nullptr) prefix += format[(*i)++];
    if (format.compare(*i, 3, "I64") == 0) {
        prefix += "I64";
        *i += 3;
    }
    return prefix;
}

// The conversions of a formatting function's format: "%%" takes no
// argument, every other conversion one.
std::vector<Conversion> FormatConversions(const std::string& format, size_t first) {
    // With `first` 1, "%5.1f %% %d" gives "%5.1f" for argument 1 and "%d" for argument 2. After
    // each conversion i rests on its letter, and the loop's own step moves past it.
    std::vector<Conversion> out;
    size_t argument = first;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t start = i++;
        // i is on the second "%" here, so the loop steps over it and it cannot start a conversion
        // of its own.
        if (i < format.size() && format[i] == '%') continue;
        if (i < format.size() && std::strchr("-+ #", format[i]) != nullptr) ++i;  // one flag at most, as the module
        while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) || format[i] == '.')) ++i;
        Conversion c;
        c.prefix = SizePrefix(format, &i, "lh");
        // A format that ends inside a conversion, such as "%5", has no letter, and the unfinished
        // piece is dropped.
        if (i >= format.size()) break;
        c.letter = format[i];
        c.spec = format.substr(start, i - start + 1);
        c.argument = argument++;
        out.push_back(c);
    }
    return out;
}

// The conversions of a scanning function's format: "%%" and "%*" take no
// cell, "S" and "%<...>" two, every other conversion one. `offset`: a
// leading "%&" takes the first cell (io::sscanf, io::nsscanf).
std::vector<Conversion> ScanConversions(std::string format, size_t first, bool offset) {
    // `format` is passed by value because a leading "%&" is erased from it. With `first` 2 and
    // `offset` set, "%&%d %S %s" gives %d cell 3, %S cells 4 and 5, and %s cell 6.
    std::vector<Conversion> out;
    size_t cell = first;
    if (offset && format.compare(0, 2, "%&") == 0) {
        format.erase(0, 2);
        ++cell;
    }
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t start = i++;
        // After "%*d" the loop goes on behind the star, so the "d" is read as plain text and uses
        // no cell.
        if (i < format.size() && (format[i] == '%' || format[i] == '*')) continue;
        Conversion c;
        if (i < format.size() && (format[i] == '[' || format[i] == '<')) {
            size_t close = format.find(format[i] == '[' ? ']' : '>', i + 1);
            // Without a closing bracket the extent of the set is unknown, so scanning stops and
            // the conversions found so far are kept.
            if (close == std::string::npos) break;
            i = close;
        } else {
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
            c.prefix = SizePrefix(format, &i, "lhL");
        }
        if (i >= format.size()) break;
        // For a set this is its closing character, "]" or ">", not the opening one. The cell count
        // below relies on that.
        c.letter = format[i];
        c.spec = format.substr(start, i - start + 1);
        c.argument = cell;
        // The second cell is the room that goes with a pool address, as in "%S" or "%<...>".
        cell += c.letter == 'S' || c.letter == '>' ? 2 : 1;
        out.push_back(c);
    }
    return out;
}

// strchr also matches the terminating zero, so a letter of 0 has to be refused first.
bool IsOneOf(char letter, const char* letters) { return letter != 0 && std::strchr(letters, letter) != nullptr; }

}  // namespace

// Checks one call of the parse tree before it runs and returns each hint with the place it refers
// to. The result is empty for other functions and for formats that are not literals. Hints are
// advice: nothing here stops the call.
std::vector<std::pair<Place, std::string>> FormatHints(const Expression& call, Flavour flavour) {
    std::vector<std::pair<Place, std::string>> hints;
    const std::string& name = call.name;
    bool printing = name == "io::printf" || name == "io::sprintf" || name == "io::fprintf";
    bool scanning = name == "io::sscanf" || name == "io::nsscanf" || name == "io::fscanf";
    if (!printing && !scanning) return hints;
    // Every other function handled here has its file, target or source in front of the format.
    size_t at = name == "io::printf" ? 0 : 1;  // the format's argument
    // The size test guards the indexing after it. A format held in a variable has no known text
    // yet, so nothing can be said about it.
    if (call.arguments.size() <= at || call.arguments[at].kind != Expression::Kind::kString) return hints;
    const Expression& formatArgument = call.arguments[at];
    // Scanning UTF-8 by bytes works because "%" and the other ASCII characters do not occur inside
    // a multibyte character.
    std::string format = nxhost::ToUtf8(formatArgument.text);
    bool integer = flavour == Flavour::kInteger;
    auto quoted = [](const std::string& spec) { return "\"" + spec + "\""; };

    if (printing) {
        if (call.arguments.size() == at + 1) return hints;  // a format alone is written as it is
        for (const Conversion& c : FormatConversions(format, at + 1)) {
            // Argument indexes rise with each conversion, so once one is missing the later ones
            // are missing too.
            if (c.argument >= call.arguments.size()) break;  // the module reports it
            const Expression& argument = call.arguments[c.argument];
            Known kind = KnownKind(argument, flavour);
            std::string spec = quoted(c.spec);
            // Tested first and by the form of the argument, because a variable's kind is kUnknown
            // and would match none of the flavour rules.
            if (c.letter == 'n' && argument.kind == Expression::Kind::kVariable) {
                hints.emplace_back(argument.place, spec + " stores the count into its argument, and " + argument.name +
                                                       " passes a copy: write &" + argument.name);
            } else if (integer && IsOneOf(c.letter, "eEfgG") && kind == Known::kInteger) {
                // A literal integer can be shown corrected: for "%f" with 3 the hint ends in
                // "(3.0)". Other integer expressions get the hint without an example.
                std::string real = argument.kind == Expression::Kind::kInteger
                                       ? " (" + std::to_string(argument.integer) + ".0)" : "";
                hints.emplace_back(argument.place, spec + " in the integer flavour reads the 8 bytes of an integer as "
                                                       "a double: write real: before the statement, or give a real" + real);
            } else if (integer && IsOneOf(c.letter, "diuC") && kind == Known::kReal) {
                hints.emplace_back(argument.place, spec + " in the integer flavour reads the 8 bytes of a real as an "
                                                       "integer: write real: before the statement, or use %f");
            } else if (!integer && c.letter == 'p' && (kind == Known::kInteger || kind == Known::kReal)) {
                hints.emplace_back(argument.place, spec + " in the real flavour shows the low half of the double's "
                                                       "bytes: leave out real:, or use %d");
            }
        }
        return hints;
    }

    // io::fscanf has no "%&" offset, so the flag is false for it and its first cell follows the
    // format directly.
    for (const Conversion& c : ScanConversions(format, at + 1, name != "io::fscanf")) {
        std::string spec = quoted(c.spec);
        // The text conversions are left out: their variable holds an object or an address, and
        // passing a copy of that still reaches the same text.
        bool cell = IsOneOf(c.letter, "diouxXeEfgGpCn");  // the conversions that store into a value cell
        bool wide = c.prefix.find_first_of("lLh") != std::string::npos;  // %lf, %Lf, %hf: a 64-bit double
        // Unlike printing, this goes by the letter alone, since the letter fixes what is stored.
        // In the integer flavour "%f" needs both "real:" and "%lf", while "%lf" needs just
        // "real:".
        if (integer && IsOneOf(c.letter, "eEfgG")) {
            hints.emplace_back(formatArgument.place,
                               spec + " in the integer flavour stores the bytes of a " +
                                   (wide ? "double" : "32-bit float") + " into the integer: write real: before the "
                                   "statement" + (wide ? "" : " and %l" + std::string(1, c.letter)));
        } else if (!integer && IsOneOf(c.letter, "eEfgG") && !wide) {
            hints.emplace_back(formatArgument.place,
                               spec + " stores a 32-bit float into the low half of the 64-bit real: write %l" +
                                   std::string(1, c.letter));
        } else if (!integer && IsOneOf(c.letter, "ouxXp")) {
            hints.emplace_back(formatArgument.place,
                               spec + " in the real flavour leaves the integer's bytes in the real: leave out real:");
        }
        // A separate test, not another else, because one conversion can deserve both hints: in the
        // integer flavour "%f" with a plain x gets one at the format and one at x. A missing
        // argument skips this part but keeps the flavour hint.
        if (cell && c.argument < call.arguments.size() && call.arguments[c.argument].kind == Expression::Kind::kVariable) {
            const Expression& argument = call.arguments[c.argument];
            hints.emplace_back(argument.place, spec + " stores into its argument, and " + argument.name +
                                                   " passes a copy, which is lost: write &" + argument.name);
        }
    }
    return hints;
}

}  // namespace nxrun
