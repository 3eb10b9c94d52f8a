// Lexer and parser of nxrun's script language: one line, one statement.
//
//   line       := [statement] [ "#" comment ]
//   statement  := [ ("real" | "int") ":" ] ( "print" [ expr { "," expr } ]
//                                          | "delete" NAME
//                                          | NAME "=" expr
//                                          | expr )
//   expr       := INTEGER | REAL | STRING | NAME | "&" NAME | "new" NAME
//               | NAME "(" [ expr { "," expr } ] ")"
//               | NAME "{" [ expr { "," expr } ] "}"
//
// Numbers may carry a leading "-"; names may contain "::" (io::printf).
#include <cctype>
#include <charconv>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

struct Token {
    enum class Kind { kName, kInteger, kReal, kString, kPunctuation, kEnd };
    Kind kind = Kind::kEnd;
    Place place;
    std::string spelling;  // as written
    int64_t integer = 0;
    double real = 0;
    Text text;
};

std::string Describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::kEnd: return "end of line";
        case Token::Kind::kString: return "a string";
        case Token::Kind::kInteger:
        case Token::Kind::kReal: return "number " + token.spelling;
        default: return "\"" + token.spelling + "\"";
    }
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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
    Place PlaceAt(size_t position) const {
        int column = 1;
        for (size_t i = 0; i < position; ++i) {
            if ((static_cast<unsigned char>(line_[i]) & 0xC0) != 0x80) ++column;
        }
        return Place{lineNumber_, column};
    }

    // Fails at the current position, or at `at` (the start of a number).
    bool Fail(SyntaxError* error, const std::string& message, size_t at = std::string::npos) {
        error->place = PlaceAt(at == std::string::npos ? position_ : at);
        error->message = message;
        return false;
    }

    bool Next(Token* token, SyntaxError* error) {
        char c = line_[position_];
        if (IsNameStart(c)) return Name(token, error);
        // A number: 5, .5, -5, -.5
        size_t digit = position_ + (c == '-' ? 1 : 0);
        if (digit < line_.size() && line_[digit] == '.') ++digit;
        if (digit < line_.size() && std::isdigit(static_cast<unsigned char>(line_[digit]))) return Number(token, error);
        if (c == '"') return String(token, error);
        if (std::strchr("(){},=&:", c) != nullptr) {
            token->kind = Token::Kind::kPunctuation;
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
        bool negative = line_[position_] == '-';
        if (negative) ++position_;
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
            if (position_ < line_.size() && line_[position_] == '.') {
                real = true;
                ++position_;
                while (position_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[position_])))
                    ++position_;
            }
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
            if (ec != std::errc() || end != last) return Fail(error, "real number out of range: " + token->spelling, start);
            if (negative) token->real = -token->real;
            return true;
        }
        if (hex && last - first == 2) return Fail(error, "expected hexadecimal digits after \"0x\"", start);
        uint64_t magnitude = 0;
        auto [end, ec] = std::from_chars(hex ? first + 2 : first, last, magnitude, hex ? 16 : 10);
        // Hexadecimal gives any 64-bit pattern; decimal must fit a signed 64-bit integer.
        bool fits = ec == std::errc() && end == last &&
                    (hex || magnitude <= (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull));
        if (!fits) return Fail(error, "integer out of range: " + token->spelling, start);
        token->kind = Token::Kind::kInteger;
        token->integer = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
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

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool Statement(nxrun::Statement* statement, SyntaxError* error) {
        error_ = error;
        statement->place = Peek().place;
        if (Peek().kind == Token::Kind::kName && (Peek().spelling == "real" || Peek().spelling == "int") &&
            IsPunctuation(Peek(1), ":")) {
            statement->flavour = Peek().spelling == "real" ? Flavour::kReal : Flavour::kInteger;
            index_ += 2;
        }
        const Token& first = Peek();
        if (first.kind == Token::Kind::kName && first.spelling == "print") {
            ++index_;
            statement->kind = Statement::Kind::kPrint;
            if (Peek().kind != Token::Kind::kEnd && !List(&statement->expressions)) return false;
        } else if (first.kind == Token::Kind::kName && first.spelling == "delete") {
            ++index_;
            statement->kind = Statement::Kind::kDelete;
            if (!VariableName(&statement->target, &statement->targetPlace, "the variable to delete")) return false;
        } else if (first.kind == Token::Kind::kName && IsPunctuation(Peek(1), "=")) {
            statement->kind = Statement::Kind::kAssign;
            if (!VariableName(&statement->target, &statement->targetPlace, "a variable")) return false;
            ++index_;  // "="
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
        } else {
            statement->kind = Statement::Kind::kEvaluate;
            statement->expressions.emplace_back();
            if (!Expression(&statement->expressions.back())) return false;
        }
        if (Peek().kind != Token::Kind::kEnd) {
            const char* what = statement->kind == Statement::Kind::kPrint ? "\",\" or end of line" : "end of line";
            return Expected(what);
        }
        return true;
    }

private:
    const Token& Peek(size_t ahead = 0) const {
        size_t at = std::min(index_ + ahead, tokens_.size() - 1);  // the last token is the end
        return tokens_[at];
    }
    static bool IsPunctuation(const Token& token, const char* spelling) {
        return token.kind == Token::Kind::kPunctuation && token.spelling == spelling;
    }
    bool Expected(const std::string& what) {
        error_->place = Peek().place;
        error_->message = "expected " + what + ", found " + Describe(Peek());
        return false;
    }

    bool VariableName(std::string* name, Place* place, const char* what) {
        const Token& token = Peek();
        if (token.kind != Token::Kind::kName || token.spelling.find("::") != std::string::npos ||
            token.spelling == "new" || token.spelling == "print" || token.spelling == "delete")
            return Expected(what);
        *name = token.spelling;
        *place = token.place;
        ++index_;
        return true;
    }

    // expr { "," expr }
    bool List(std::vector<nxrun::Expression>* list) {
        for (;;) {
            list->emplace_back();
            if (!Expression(&list->back())) return false;
            if (!IsPunctuation(Peek(), ",")) return true;
            ++index_;
        }
    }

    bool Expression(nxrun::Expression* expression) {
        const Token& token = Peek();
        expression->place = token.place;
        switch (token.kind) {
            case Token::Kind::kInteger:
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
                return Expected("a value");
            case Token::Kind::kEnd:
                return Expected("a value");
            case Token::Kind::kName:
                break;
        }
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
            bool qualified = token.spelling.find("::") != std::string::npos;
            expression->kind = qualified ? Expression::Kind::kConstant : Expression::Kind::kVariable;
            return true;
        }
        expression->kind = call ? Expression::Kind::kCall : Expression::Kind::kBraces;
        const char* close = call ? ")" : "}";
        ++index_;
        if (Peek().kind == Token::Kind::kEnd) return Expected(std::string("a value or \"") + close + "\"");
        if (!IsPunctuation(Peek(), close) && !List(&expression->arguments)) return false;
        if (!IsPunctuation(Peek(), close)) return Expected(std::string("\",\" or \"") + close + "\"");
        ++index_;
        return true;
    }

    std::vector<Token> tokens_;
    size_t index_ = 0;
    SyntaxError* error_ = nullptr;
};

}  // namespace

bool ParseLine(const std::string& line, int lineNumber, Statement* statement, bool* hasStatement,
               SyntaxError* error) {
    std::vector<Token> tokens;
    *hasStatement = false;
    if (!Lexer(line, lineNumber).Run(&tokens, error)) return false;
    if (tokens.size() == 1) return true;  // blank, or only a comment
    *statement = Statement{};
    if (!Parser(std::move(tokens)).Statement(statement, error)) return false;
    *hasStatement = true;
    return true;
}

}  // namespace nxrun
