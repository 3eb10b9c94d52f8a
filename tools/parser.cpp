// Lexer and parser of nxrun's script language: one line, one statement.
//
//   line       := [statement] [ "#" comment ]
//   statement  := [ ("real" | "int") ":" ] ( "print" [ expr { "," expr } ]
//                                          | "delete" NAME
//                                          | "if" expr | "elif" expr | "else" | "end"
//                                          | "while" expr | "break" | "continue"
//                                          | "for" NAME "=" expr "," expr [ "," expr ]
//                                          | "function" NAME "(" [ NAME { "," NAME } ] ")"
//                                          | "return" [ expr ]
//                                          | "exit" [ expr ]
//                                          | NAME "=" expr
//                                          | NAME "[" expr "]" "=" expr
//                                          | expr )
//   expr       := or
//   or         := and { "or" and }
//   and        := not { "and" not }
//   not        := "not" not | compare
//   compare    := join [ ("==" | "!=" | "<" | "<=" | ">" | ">=") join ]
//   join       := sum { ".." sum }
//   sum        := product { ("+" | "-") product }
//   product    := unary { ("*" | "/" | "%") unary }
//   unary      := "-" unary | postfix
//   postfix    := primary { "[" expr "]" }
//   primary    := INTEGER | REAL | STRING | NAME | "&" NAME | "new" NAME | "(" expr ")"
//               | NAME "(" [ expr { "," expr } ] ")"
//               | NAME "{" [ expr { "," expr } ] "}"
//
// Names may contain "::" (io::printf). A "-" in front of a number literal is
// folded into it, so that -9223372036854775808 is an integer.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <set>

#include "script.h"

namespace nxrun {

namespace {

// A line becomes a statement in two passes. Lexer cuts the text into these tokens, closing the
// list with one of kind kEnd, and Parser walks that list by recursive descent with a single index,
// filling the caller's Statement. Both passes report a mistake by filling the SyntaxError and
// returning false, and the first mistake ends the work on the line. ParseLine joins the passes and
// keeps nothing from one line to the next, so an "end" is accepted here without knowing which
// block it closes.
struct Token {
    enum class Kind { kName, kInteger, kReal, kString, kPunctuation, kEnd };
    Kind kind = Kind::kEnd;
    Place place;
    std::string spelling;  // as written
    int64_t integer = 0;
    bool onlyNegative = false;  // 9223372036854775808: valid only after "-"
    double real = 0;
    // The decoded contents of a string literal. The spelling of such a token is just a quote mark,
    // so the characters are found only here.
    Text text;
};

// Supplies the "found ..." half of the messages built by Parser::Expected. Names and punctuation
// share the default case and are shown in quotes as they were written.
std::string Describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::kEnd: return "end of line";
        case Token::Kind::kString: return "a string";
        case Token::Kind::kInteger:
        case Token::Kind::kReal: return "number " + token.spelling;
        default: return "\"" + token.spelling + "\"";
    }
}

// The cast matters because char may be signed: a byte of a UTF-8 letter would then be negative,
// and isalpha is defined only for unsigned char values and EOF.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Keeps a reference to the line, not a copy, so the line must outlive the lexer. position_ only
// moves forward and Run does not rewind it, so one object reads one line once.
class Lexer {
public:
    Lexer(const std::string& line, int lineNumber) : line_(line), lineNumber_(lineNumber) {}

    // Reads every token of the line; false on a lexical error.
    bool Run(std::vector<Token>* tokens, SyntaxError* error) {
        for (;;) {
            while (position_ < line_.size() && (line_[position_] == ' ' || line_[position_] == '\t' ||
                                                line_[position_] == '\r'))
                ++position_;
            Token token;
            token.place = Here();
            // A comment ends the line just as its last character does, and the end token's place
            // is where an error about something absent will point. A "#" inside a string does not
            // get here, since String takes the whole literal in one step.
            if (position_ >= line_.size() || line_[position_] == '#') {
                tokens->push_back(token);
                return true;
            }
            if (!Next(&token, error)) return false;
            tokens->push_back(token);
        }
    }

private:
    // Columns count characters, not bytes: UTF-8 continuation bytes are skipped.
    Place Here() const { return PlaceAt(position_); }
    // Counts the bytes before the position that start a character. In "é = 1" the "=" is at byte
    // 3, but the second byte of "é" is a continuation byte and is not counted, so the column is 3
    // and not 4.
    Place PlaceAt(size_t position) const {
        int column = 1;
        for (size_t i = 0; i < position; ++i) {
            if ((static_cast<unsigned char>(line_[i]) & 0xC0) != 0x80) ++column;
        }
        return Place{lineNumber_, column};
    }

    // Fails at the current position, or at `at` (the start of a number).
    bool Fail(SyntaxError* error, const std::string& message, size_t at = std::string::npos) {
        // Without an explicit position the error is placed where reading stopped. The result is
        // false in every case, so a caller can report and give up in one return statement.
        error->place = PlaceAt(at == std::string::npos ? position_ : at);
        error->message = message;
        return false;
    }

    // Reads one token at position_, which Run has already moved past blanks and checked to be
    // inside the line. Numbers are tried before punctuation so that ".5" is a real; in "1...5" the
    // pieces are 1, ".." and .5.
    bool Next(Token* token, SyntaxError* error) {
        char c = line_[position_];
        if (IsNameStart(c)) return Name(token, error);
        // A number: 5, .5 (a sign in front is an operator)
        size_t digit = position_ + (c == '.' ? 1 : 0);
        if (digit < line_.size() && std::isdigit(static_cast<unsigned char>(line_[digit]))) return Number(token, error);
        if (c == '"') return String(token, error);
        token->kind = Token::Kind::kPunctuation;
        // Pairs are tried before single characters, otherwise "<=" would come out as "<" and "=",
        // and the parser could not tell "==" from two assignments.
        for (const char* pair : {"==", "!=", "<=", ">=", ".."}) {
            if (line_.compare(position_, 2, pair) == 0) {
                token->spelling = pair;
                position_ += 2;
                return true;
            }
        }
        if (std::strchr("(){}[],=&:+-*/%<>", c) != nullptr) {
            token->spelling = std::string(1, c);
            ++position_;
            return true;
        }
        return Fail(error, "unexpected character \"" + std::string(1, c) + "\"");
    }

    bool Name(Token* token, SyntaxError* error) {
        size_t start = position_;
        for (;;) {
            while (position_ < line_.size() && IsNameChar(line_[position_])) ++position_;
            // A double colon continues the name, so io::printf is one token, while a single colon
            // is left for the flavour marker: "int: x" gives a name, a colon and a name. At the
            // end of the line compare sees an empty rest and the loop stops.
            if (line_.compare(position_, 2, "::") != 0) break;
            position_ += 2;
            if (position_ >= line_.size() || !IsNameStart(line_[position_]))
                return Fail(error, "expected a name after \"::\"");
        }
        token->kind = Token::Kind::kName;
        token->spelling = line_.substr(start, position_ - start);
        return true;
    }

    bool Number(Token* token, SyntaxError* error) {
        size_t start = position_;
        size_t digits = position_;
        bool hex = line_.compare(position_, 2, "0x") == 0 || line_.compare(position_, 2, "0X") == 0;
        bool real = false;
        if (hex) {
            position_ += 2;
            while (position_ < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[position_])))
                ++position_;
        } else {
            while (position_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[position_])))
                ++position_;
            // "1..2" is 1 .. 2: a "." followed by another is the join operator.
            if (position_ < line_.size() && line_[position_] == '.' && line_.compare(position_, 2, "..") != 0) {
                real = true;
                ++position_;
                while (position_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[position_])))
                    ++position_;
            }
            // An exponent makes the number real even without a point: 1e3 is a real. Hexadecimal
            // digits are read in the other branch, so 0x1e3 remains the integer 483.
            if (position_ < line_.size() && (line_[position_] == 'e' || line_[position_] == 'E')) {
                real = true;
                ++position_;
                if (position_ < line_.size() && (line_[position_] == '+' || line_[position_] == '-')) ++position_;
                size_t exponent = position_;
                while (position_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[position_])))
                    ++position_;
                if (position_ == exponent) return Fail(error, "expected the digits of an exponent");
            }
        }
        // A number must not run straight into a name: "5x" is refused here instead of becoming the
        // number 5 followed by the variable x.
        if (position_ < line_.size() && IsNameChar(line_[position_]))
            return Fail(error, "unexpected character \"" + std::string(1, line_[position_]) + "\" in a number");
        token->spelling = line_.substr(start, position_ - start);
        const char* first = line_.data() + digits;
        const char* last = line_.data() + position_;
        if (real) {
            // from_chars, unlike strtod, does not follow the locale that
            // io::setlocale may have chosen.
            token->kind = Token::Kind::kReal;
            auto [end, ec] = std::from_chars(first, last, token->real);
            // The error is placed at the start of the number, because position_ is already behind
            // its last digit. 1e999 fails here with a range error from from_chars.
            if (ec != std::errc() || end != last) return Fail(error, "real number out of range: " + token->spelling, start);
            return true;
        }
        if (hex && last - first == 2) return Fail(error, "expected hexadecimal digits after \"0x\"", start);
        uint64_t magnitude = 0;
        // The value is read as unsigned, since neither 2^63 nor the upper half of the hexadecimal
        // patterns fits a signed integer. Anything wider than 64 bits already fails in from_chars;
        // decimal 18446744073709551615 passes it but is refused by the comparison with 2^63 below.
        auto [end, ec] = std::from_chars(hex ? first + 2 : first, last, magnitude, hex ? 16 : 10);
        // Hexadecimal gives any 64-bit pattern; decimal must fit a signed
        // 64-bit integer, or be 2^63 with a "-" in front (the parser checks).
        bool fits = ec == std::errc() && end == last && (hex || magnitude <= 0x8000000000000000ull);
        if (!fits) return Fail(error, "integer out of range: " + token->spelling, start);
        token->kind = Token::Kind::kInteger;
        // The bit pattern is kept as it is: 0xFFFFFFFFFFFFFFFF becomes -1, and decimal
        // 9223372036854775808 becomes the lowest integer. The flag set next lets the parser refuse
        // the latter where no "-" precedes it.
        token->integer = static_cast<int64_t>(magnitude);
        token->onlyNegative = !hex && magnitude == 0x8000000000000000ull;
        return true;
    }

    bool String(Token* token, SyntaxError* error) {
        ++position_;  // the opening quote
        std::string bytes;
        Text text;
        auto flush = [&] {
            text += nxhost::FromUtf8(bytes);
            bytes.clear();
        };
        while (position_ < line_.size() && line_[position_] != '"') {
            char c = line_[position_];
            if (c != '\\') {
                bytes += c;
                ++position_;
                continue;
            }
            if (position_ + 1 >= line_.size()) break;
            char escape = line_[position_ + 1];
            char simple = escape == 'n' ? '\n' : escape == 't' ? '\t' : escape == 'r' ? '\r'
                        : escape == '"' || escape == '\\' ? escape : 0;
            if (simple != 0) {
                bytes += simple;
                position_ += 2;
            } else if (escape == 'u') {
                unsigned code = 0;
                auto [end, ec] = std::from_chars(line_.data() + position_ + 2,
                                                 line_.data() + std::min(line_.size(), position_ + 6), code, 16);
                if (ec != std::errc() || end != line_.data() + position_ + 6)
                    return Fail(error, "expected four hexadecimal digits after \\u");
                flush();
                text += static_cast<NxChar>(code);  // any 16-bit unit, a lone surrogate too
                position_ += 6;
            } else {
                return Fail(error, "unknown escape \\" + std::string(1, escape) +
                                       "; expected one of \\n \\t \\r \\\" \\\\ \\uXXXX");
            }
        }
        if (position_ >= line_.size()) return Fail(error, "expected \" to end the string");
        ++position_;
        flush();
        token->kind = Token::Kind::kString;
        token->spelling = "\"";
        token->text = text;
        return true;
    }

    const std::string& line_;
    int lineNumber_;
    size_t position_ = 0;
};

// The words that VariableName refuses and that Primary, except for "new", does not take as a
// value. "real" and "int" are not among them: they act as markers only in front of ":", so "real =
// 1" assigns to a variable of that name.
bool IsKeyword(const std::string& name) {
    static const std::set<std::string> keywords = {"print", "delete", "new", "if", "elif", "else", "end",
                                                   "while", "for", "break", "continue", "function", "return",
                                                   "exit", "and", "or", "not"};
    return keywords.count(name) != 0;
}

// index_ is the next unread token. Each parsing method starts there, moves past what it accepts,
// and on false has already filled the error. What was being built is then incomplete and must not
// be used.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool Statement(nxrun::Statement* statement, SyntaxError* error) {
        using Kind = nxrun::Statement::Kind;
        // Must come before any parsing, as Expected, TooDeep and the other checks write through
        // this pointer.
        error_ = error;
        statement->place = Peek().place;
        bool marked = false;
        if (Peek().kind == Token::Kind::kName && (Peek().spelling == "real" || Peek().spelling == "int") &&
            IsPunctuation(Peek(1), ":")) {
            statement->flavour = Peek().spelling == "real" ? Flavour::kReal : Flavour::kInteger;
            index_ += 2;
            marked = true;
        }
        const Token& first = Peek();
        // Empty for anything that is not a name, so that no other kind of token can match a
        // keyword below.
        const std::string word = first.kind == Token::Kind::kName ? first.spelling : "";
        static const std::map<std::string, Kind> kBlockWords = {
            {"if", Kind::kIf}, {"elif", Kind::kElif}, {"else", Kind::kElse}, {"end", Kind::kEnd},
            {"while", Kind::kWhile}, {"for", Kind::kFor}, {"break", Kind::kBreak},
            {"continue", Kind::kContinue}, {"function", Kind::kFunction}, {"return", Kind::kReturn}};
        auto block = kBlockWords.find(word);
        if (block != kBlockWords.end()) {
            statement->kind = block->second;
            ++index_;
            bool hasExpressions = statement->kind != Kind::kElse && statement->kind != Kind::kEnd &&
                                  statement->kind != Kind::kBreak && statement->kind != Kind::kContinue &&
                                  statement->kind != Kind::kFunction;
            // A marker chooses the flavour for the expressions of its line, so "int: else" is
            // refused rather than ignored. "return" counts as having expressions even when none
            // follows, so "real: return" is accepted.
            if (marked && !hasExpressions) {
                error_->place = first.place;
                error_->message = "\"" + word + "\" takes no flavour marker (it has no expressions)";
                return false;
            }
            if (!BlockLine(statement)) return false;
        } else if (word == "print") {
            ++index_;
            statement->kind = Kind::kPrint;
            if (Peek().kind != Token::Kind::kEnd && !List(&statement->expressions)) return false;
        } else if (word == "delete") {
            ++index_;
            statement->kind = Kind::kDelete;
            if (!VariableName(&statement->target, &statement->targetPlace, "the variable to delete")) return false;
        } else if (word == "exit") {
            ++index_;
            statement->kind = Kind::kExit;
            // The status is optional: a bare "exit" leaves the list of expressions empty, and
            // whoever runs the statement has to allow for that.
            if (Peek().kind != Token::Kind::kEnd) {
                statement->expressions.emplace_back();
                if (!Expression(&statement->expressions.back())) return false;
            }
        } else if (first.kind == Token::Kind::kName && IsPunctuation(Peek(1), "[") && ElementAssignment()) {
            // The order of the expressions is fixed: first the index, then the new value. For "a[i
            // + 1] = 5" the target is a, expressions[0] is i + 1 and expressions[1] is 5. "a[1] ==
            // 5" does not come here and is evaluated as a comparison.
            statement->kind = Kind::kSetElement;
            if (!VariableName(&statement->target, &statement->targetPlace, "a variable")) return false;
            ++index_;  // "["
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
            if (!IsPunctuation(Peek(), "]")) return Expected("an operator or \"]\"");
            // The "=" needs no check of its own. Expression takes inner brackets only in pairs, so
            // the "]" it stopped at is the one ElementAssignment matched and found an "=" behind.
            index_ += 2;  // "]" "="
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
        } else if (first.kind == Token::Kind::kName && IsPunctuation(Peek(1), "=")) {
            statement->kind = Kind::kAssign;
            if (!VariableName(&statement->target, &statement->targetPlace, "a variable")) return false;
            ++index_;  // "="
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
        } else {
            statement->kind = Kind::kEvaluate;
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
        }
        // Each branch above stops at the first token it cannot use, so whatever is left over is an
        // error. The wording depends on what could have continued the line: "x 5" asks for an
        // operator or the end of the line, "end 5" only for the end.
        if (Peek().kind != Token::Kind::kEnd) {
            bool list = statement->kind == Kind::kPrint || statement->kind == Kind::kEvaluate ||
                        statement->kind == Kind::kAssign || statement->kind == Kind::kSetElement ||
                        statement->kind == Kind::kExit;
            bool condition = statement->kind == Kind::kIf || statement->kind == Kind::kElif ||
                             statement->kind == Kind::kWhile;
            if (condition && IsPunctuation(Peek(), "="))
                return Expected("an operator or end of line (equality is written \"==\")");
            return Expected(list && statement->kind == Kind::kPrint ? "\",\" or end of line"
                            : list || condition ? "an operator or end of line" : "end of line");
        }
        return true;
    }

private:
    // What follows the keyword of a block line.
    bool BlockLine(nxrun::Statement* statement) {
        using Kind = nxrun::Statement::Kind;
        // Statement has already set the kind and stepped over the keyword. The kinds that take
        // nothing more fall to the default, and anything written after them is caught by
        // Statement's check for leftover tokens.
        switch (statement->kind) {
            case Kind::kIf:
            case Kind::kElif:
            case Kind::kWhile:
                statement->expressions.emplace_back();
                return Expression(&statement->expressions.back());
            case Kind::kReturn:
                if (Peek().kind == Token::Kind::kEnd) return true;
                statement->expressions.emplace_back();
                return Expression(&statement->expressions.back());
            case Kind::kFor:
                if (!VariableName(&statement->target, &statement->targetPlace, "the loop variable")) return false;
                if (!IsPunctuation(Peek(), "=")) return Expected("\"=\"");
                ++index_;
                // Reads two or three expressions. "for i = 1, 10" stops after the second because
                // no comma follows, and "for i = 1" leaves only one and fails the size check
                // below. With a fourth value the loop still stops at the third, and the extra
                // comma is reported by Statement.
                for (int part = 0; part < 3; ++part) {
                    statement->expressions.emplace_back();
                    if (!Expression(&statement->expressions.back())) return false;
                    if (part == 2 || !IsPunctuation(Peek(), ",")) break;
                    ++index_;
                }
                if (statement->expressions.size() < 2) return Expected("\",\" and the last value");
                return true;
            case Kind::kFunction: {
                if (!VariableName(&statement->target, &statement->targetPlace, "the function's name")) return false;
                if (!IsPunctuation(Peek(), "(")) return Expected("\"(\"");
                ++index_;
                // An unfinished list cannot loop forever: the end token is neither ")" nor a name,
                // so VariableName reports it.
                while (!IsPunctuation(Peek(), ")")) {
                    std::string parameter;
                    Place place;
                    if (!VariableName(&parameter, &place, "a parameter name or \")\"")) return false;
                    for (const std::string& other : statement->parameters) {
                        if (other == parameter) {
                            error_->place = place;
                            error_->message = "parameter \"" + parameter + "\" is named twice";
                            return false;
                        }
                    }
                    statement->parameters.push_back(parameter);
                    if (IsPunctuation(Peek(), ",")) {
                        ++index_;
                    } else if (!IsPunctuation(Peek(), ")")) {
                        return Expected("\",\" or \")\"");
                    }
                }
                ++index_;
                return true;
            }
            default:
                return true;
        }
    }

    const Token& Peek(size_t ahead = 0) const {
        // The clamp lets callers look ahead without checking the length. It relies on the list
        // holding at least the end token, which Lexer::Run adds whenever it succeeds; for an empty
        // list the subtraction would wrap.
        size_t at = std::min(index_ + ahead, tokens_.size() - 1);  // the last token is the end
        return tokens_[at];
    }
    static bool IsPunctuation(const Token& token, const char* spelling) {
        return token.kind == Token::Kind::kPunctuation && token.spelling == spelling;
    }
    bool IsWord(const char* spelling) const {
        return Peek().kind == Token::Kind::kName && Peek().spelling == spelling;
    }
    // Whether the line is NAME "[" ... "]" "=" ...: the "]" that closes the
    // first "[" is followed by "=" (equality is the token "==").
    bool ElementAssignment() const {
        // Only looks ahead and consumes nothing. For "a[b[0]] = 1" the depth goes 1, 2, 1, 0, and
        // the token after the last "]" decides. If the bracket is not closed the answer is false,
        // so the line is parsed as an expression and Postfix reports the missing "]".
        int depth = 0;
        for (size_t i = index_ + 1; i < tokens_.size(); ++i) {
            if (IsPunctuation(tokens_[i], "[")) ++depth;
            if (IsPunctuation(tokens_[i], "]") && --depth == 0)
                return i + 1 < tokens_.size() && IsPunctuation(tokens_[i + 1], "=");
        }
        return false;
    }

    bool Expected(const std::string& what) {
        // The place and the "found" part both come from the next unread token, so a caller must
        // not step past the offending token before calling this.
        error_->place = Peek().place;
        error_->message = "expected " + what + ", found " + Describe(Peek());
        return false;
    }

    bool VariableName(std::string* name, Place* place, const char* what) {
        const Token& token = Peek();
        // A name with "::" is refused, so a script can neither assign to, delete nor take the
        // address of a qualified name, nor use one for a parameter or a function of its own.
        if (token.kind != Token::Kind::kName || token.spelling.find("::") != std::string::npos ||
            IsKeyword(token.spelling))
            return Expected(what);
        *name = token.spelling;
        *place = token.place;
        ++index_;
        return true;
    }

    // expr { "," expr }
    bool List(std::vector<nxrun::Expression>* list) {
        // Needs at least one expression, and stops in front of the first token that is not a
        // comma. Checking that this token is the right closing mark is left to the caller.
        for (;;) {
            list->emplace_back();
            if (!Expression(&list->back())) return false;
            if (!IsPunctuation(Peek(), ",")) return true;
            ++index_;
        }
    }

    // Expressions are parsed, evaluated and destroyed recursively: their
    // nesting and their height are bounded, so that no line can exhaust the
    // stack.
    static constexpr int kHighest = 256;
    bool TooDeep(const Place& place) {
        error_->place = place;
        error_->message = "the expression is nested too deeply (more than " + std::to_string(kHighest) + " levels)";
        return false;
    }
    bool Grow(nxrun::Expression* e, const Place& place) {
        // Height has to be bounded apart from nesting: "1 + 1 + 1 ..." is parsed in a loop without
        // going deeper, yet each operator puts the tree so far one level lower. Evaluating or
        // destroying such a chain recurses through all of it.
        for (const nxrun::Expression& below : e->arguments) e->height = std::max(e->height, below.height + 1);
        return e->height <= kHighest || TooDeep(place);
    }
    // One level of the parser's own recursion (parentheses, argument lists,
    // "not" and "-"), for as long as it lives.
    class Nesting {
    public:
        // The count goes up on construction and down on every way out, failures included. The
        // object must therefore be a named local that lives across the recursive call; a temporary
        // would give its level back at once.
        explicit Nesting(Parser* parser) : parser_(parser) { ++parser_->open_; }
        ~Nesting() { --parser_->open_; }
        bool Allowed(const Place& place) { return parser_->open_ <= kHighest || parser_->TooDeep(place); }

    private:
        Parser* parser_;
    };

    // Makes *left the operation `spelling` of *left and the next operand.
    template <typename Operand>
    bool Combine(nxrun::Expression* left, const Token& op, Operand operand) {
        // The tree so far becomes the first argument of the new node, which makes operators of one
        // level group to the left: 10 - 4 - 3 is built as (10 - 4) - 3. `operand` is the method of
        // the next tighter level. If it fails, *left has already been moved away.
        nxrun::Expression combined;
        combined.kind = Expression::Kind::kBinary;
        combined.place = op.place;
        combined.name = op.spelling;
        combined.arguments.push_back(std::move(*left));
        combined.arguments.emplace_back();
        if (!(this->*operand)(&combined.arguments.back())) return false;
        *left = std::move(combined);
        return Grow(left, op.place);
    }

    // The entry to the precedence ladder, where each level first calls the tighter one and then
    // looks for its own operators. Inside this class the method hides the type of the same name,
    // so variables are declared as nxrun::Expression; in front of "::" functions are not
    // considered, so Expression::Kind still means the type.
    bool Expression(nxrun::Expression* e) { return Or(e); }

    bool Or(nxrun::Expression* e) {
        if (!And(e)) return false;
        while (IsWord("or")) {
            Token op = Peek();
            ++index_;
            if (!Combine(e, op, &Parser::And)) return false;
        }
        return true;
    }

    bool And(nxrun::Expression* e) {
        if (!Not(e)) return false;
        while (IsWord("and")) {
            Token op = Peek();
            ++index_;
            if (!Combine(e, op, &Parser::Not)) return false;
        }
        return true;
    }

    bool Not(nxrun::Expression* e) {
        // Sits between "and" and the comparisons, so "not a == b" negates the whole comparison.
        // For the same reason "1 + not x" is an error: below this level the word is just a
        // keyword, which Primary refuses.
        if (!IsWord("not")) return Compare(e);
        e->kind = Expression::Kind::kUnary;
        e->place = Peek().place;
        e->name = "not";
        ++index_;
        e->arguments.emplace_back();
        Nesting nesting(this);
        return nesting.Allowed(e->place) && Not(&e->arguments.back()) && Grow(e, e->place);
    }

    bool Compare(nxrun::Expression* e) {
        if (!Join(e)) return false;
        for (const char* op : {"==", "!=", "<", "<=", ">", ">="}) {
            if (IsPunctuation(Peek(), op)) {
                Token token = Peek();
                ++index_;
                // Returns after one comparison instead of looping, so comparisons do not chain: in
                // "a < b < c" the second "<" is left over and Statement reports it.
                return Combine(e, token, &Parser::Join);
            }
        }
        return true;
    }

    // Joins bind looser than arithmetic: "1 + 2 .. 3" joins the sum 3 with 3.
    bool Join(nxrun::Expression* e) {
        if (!Sum(e)) return false;
        while (IsPunctuation(Peek(), "..")) {
            Token op = Peek();
            ++index_;
            if (!Combine(e, op, &Parser::Sum)) return false;
        }
        return true;
    }

    bool Sum(nxrun::Expression* e) {
        if (!Product(e)) return false;
        while (IsPunctuation(Peek(), "+") || IsPunctuation(Peek(), "-")) {
            Token op = Peek();
            ++index_;
            if (!Combine(e, op, &Parser::Product)) return false;
        }
        return true;
    }

    bool Product(nxrun::Expression* e) {
        if (!Unary(e)) return false;
        while (IsPunctuation(Peek(), "*") || IsPunctuation(Peek(), "/") || IsPunctuation(Peek(), "%")) {
            Token op = Peek();
            ++index_;
            if (!Combine(e, op, &Parser::Unary)) return false;
        }
        return true;
    }

    bool Unary(nxrun::Expression* e) {
        if (!IsPunctuation(Peek(), "-")) return Postfix(e);
        Place place = Peek().place;
        ++index_;
        const Token& next = Peek();
        // Only a "-" that starts an operand gets here. In "0 - 9223372036854775808" Sum has
        // already taken the sign as a subtraction, so nothing is folded and the number is refused
        // as out of range.
        if (next.kind == Token::Kind::kInteger || next.kind == Token::Kind::kReal) {
            // A negative literal is folded into one number (-9223372036854775808 fits).
            if (!Primary(e, true)) return false;
            // Negated as unsigned because negating the lowest signed integer would overflow. For
            // 9223372036854775808 the sum is 0 - 2^63, which wraps to 2^63 and is the lowest
            // integer again, as intended.
            if (e->kind == Expression::Kind::kInteger) e->integer = static_cast<int64_t>(0 - static_cast<uint64_t>(e->integer));
            else e->real = -e->real;
            e->place = place;
            return true;
        }
        e->arguments.emplace_back();
        Nesting nesting(this);
        if (!nesting.Allowed(place) || !Unary(&e->arguments.back())) return false;
        e->kind = Expression::Kind::kUnary;
        e->place = place;
        e->name = "-";
        return Grow(e, place);
    }

    // A value followed by indexes: a[i], f(x)[0], a[i][j] (refused when it runs).
    bool Postfix(nxrun::Expression* e) {
        if (!Primary(e, false)) return false;
        while (IsPunctuation(Peek(), "[")) {
            Token open = Peek();
            ++index_;
            // Each pair of brackets wraps everything read so far, so a[i][j] is an index into
            // a[i]. The nesting level covers only the expression between the brackets and is
            // released on each round, which leaves a long row of indexes to be limited by Grow.
            nxrun::Expression indexing;
            indexing.kind = Expression::Kind::kIndex;
            indexing.place = open.place;
            indexing.arguments.push_back(std::move(*e));
            indexing.arguments.emplace_back();
            Nesting nesting(this);
            if (!nesting.Allowed(open.place) || !Expression(&indexing.arguments.back())) return false;
            if (!IsPunctuation(Peek(), "]")) return Expected("an operator or \"]\"");
            ++index_;
            *e = std::move(indexing);
            if (!Grow(e, open.place)) return false;
        }
        return true;
    }

    bool Primary(nxrun::Expression* expression, bool negated) {
        const Token& token = Peek();
        expression->place = token.place;
        switch (token.kind) {
            case Token::Kind::kInteger:
                // `negated` is true only when Unary calls with a "-" in front, the one case in
                // which 2^63 is allowed.
                if (token.onlyNegative && !negated) {
                    error_->place = token.place;
                    error_->message = "integer out of range: " + token.spelling;
                    return false;
                }
                expression->kind = Expression::Kind::kInteger;
                expression->integer = token.integer;
                ++index_;
                return true;
            case Token::Kind::kReal:
                expression->kind = Expression::Kind::kReal;
                expression->real = token.real;
                ++index_;
                return true;
            case Token::Kind::kString:
                expression->kind = Expression::Kind::kString;
                expression->text = token.text;
                ++index_;
                return true;
            case Token::Kind::kPunctuation:
                if (token.spelling == "&") {
                    ++index_;
                    expression->kind = Expression::Kind::kReference;
                    Place place;
                    return VariableName(&expression->name, &place, "a variable after \"&\"");
                }
                if (token.spelling == "(") {
                    ++index_;
                    // Parentheses make no node of their own: the inner expression is parsed
                    // straight into *expression and sets its place. Grow therefore cannot see
                    // them, and this count alone limits a row of "(".
                    Nesting nesting(this);
                    if (!nesting.Allowed(token.place) || !Expression(expression)) return false;
                    if (!IsPunctuation(Peek(), ")")) return Expected("an operator or \")\"");
                    ++index_;
                    return true;
                }
                return Expected("a value");
            case Token::Kind::kEnd:
                return Expected("a value");
            case Token::Kind::kName:
                break;
        }
        if (IsKeyword(token.spelling) && token.spelling != "new") return Expected("a value");
        ++index_;
        expression->name = token.spelling;
        if (token.spelling == "new") {
            expression->kind = Expression::Kind::kNew;
            if (Peek().kind != Token::Kind::kName) return Expected("a type name after \"new\"");
            expression->name = Peek().spelling;
            ++index_;
            return true;
        }
        bool call = IsPunctuation(Peek(), "(");
        bool braces = IsPunctuation(Peek(), "{");
        if (!call && !braces) {
            // Without "(" or "{" the spelling alone decides: a name with "::" is a constant, any
            // other a variable. Whether it exists is not checked here.
            bool qualified = token.spelling.find("::") != std::string::npos;
            expression->kind = qualified ? Expression::Kind::kConstant : Expression::Kind::kVariable;
            return true;
        }
        expression->kind = call ? Expression::Kind::kCall : Expression::Kind::kBraces;
        const char* close = call ? ")" : "}";
        ++index_;
        // Tested ahead of List so that the message for "f(" also offers the closing mark; List
        // would only ask for a value.
        if (Peek().kind == Token::Kind::kEnd) return Expected(std::string("a value or \"") + close + "\"");
        Nesting nesting(this);
        if (!nesting.Allowed(token.place)) return false;
        if (!IsPunctuation(Peek(), close) && !List(&expression->arguments)) return false;
        if (!IsPunctuation(Peek(), close)) return Expected(std::string("\",\" or \"") + close + "\"");
        ++index_;
        return Grow(expression, expression->place);
    }

    std::vector<Token> tokens_;
    size_t index_ = 0;
    // Changed only by Nesting, which also covers "not", "-", indexes and braces, so it returns to
    // 0 after a statement whether or not the parse succeeded.
    int open_ = 0;  // parentheses and argument lists open
    SyntaxError* error_ = nullptr;
};

}  // namespace

// There are three outcomes: false with *error filled, true with *hasStatement false for a line
// without a statement, and true with both set. After false, *statement may be partly filled. The
// line number is used only for places in messages and statements.
bool ParseLine(const std::string& line, int lineNumber, Statement* statement, bool* hasStatement,
               SyntaxError* error) {
    std::vector<Token> tokens;
    *hasStatement = false;
    if (!Lexer(line, lineNumber).Run(&tokens, error)) return false;
    // The single token is the end token, which the lexer adds even to an empty line.
    if (tokens.size() == 1) return true;  // blank, or only a comment
    *statement = Statement{};
    if (!Parser(std::move(tokens)).Statement(statement, error)) return false;
    *hasStatement = true;
    return true;
}

}  // namespace nxrun
