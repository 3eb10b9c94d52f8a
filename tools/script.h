// nxrun's script language: the parsed form of a line, the values that
// variables hold, and the three parts that work on them (parser, checker and
// evaluator, error meanings). The language exists to call the module: one
// statement per line, calls with literals, variables, constants and nested
// calls as arguments, data objects made and read by built-ins.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nxhost.h"

namespace nxrun {

using nxhost::Text;

enum class Flavour { kInteger, kReal };

// A place in the script, for messages: line and column, both from 1.
struct Place {
    int line = 0;
    int column = 0;
};

struct Expression {
    enum class Kind {
        kInteger,    // 5, -3, 0xFF
        kReal,       // 2.5, -1e3
        kString,     // "text": laid out in the string pool when evaluated
        kVariable,   // s
        kReference,  // &n: the variable's value, and what the call leaves in the cell
        kConstant,   // io::SEEK_SET
        kCall,       // name(arguments): a registered function or a built-in
        kBraces,     // int32_s{1, 2, 3}: an array with these elements
        kNew,        // new io::file: an object of a type that a module registered
    };
    Kind kind = Kind::kInteger;
    Place place;
    int64_t integer = 0;
    double real = 0;
    Text text;              // kString
    std::string name;       // variables, constants, calls, braces, new
    std::vector<Expression> arguments;
};

struct Statement {
    enum class Kind { kEvaluate, kAssign, kPrint, kDelete };
    Kind kind = Kind::kEvaluate;
    Place place;
    Flavour flavour = Flavour::kInteger;
    std::string target;     // kAssign, kDelete: the variable
    Place targetPlace;
    std::vector<Expression> expressions;  // kEvaluate, kAssign: one; kPrint: any
};

struct SyntaxError {
    Place place;
    std::string message;  // "expected ... , found ..."
};

// Parses one line (without its newline). Returns false and fills *error when
// the line is not a statement; a blank or comment-only line yields no
// statement (*hasStatement false).
bool ParseLine(const std::string& line, int lineNumber, Statement* statement, bool* hasStatement,
               SyntaxError* error);

// ---- values --------------------------------------------------------------------
// What a variable holds. A handle and a real keep their 8 bytes; an address is
// a string-pool index, which prints as the text found there.
struct Value {
    enum class Kind { kInteger, kReal, kAddress, kHandle };
    Kind kind = Kind::kInteger;
    uint64_t bits = 0;

    static Value Integer(int64_t v) { return {Kind::kInteger, static_cast<uint64_t>(v)}; }
    static Value Real(double v) { return {Kind::kReal, nxhost::RealToBits(v)}; }
    static Value Address(int32_t a) { return {Kind::kAddress, static_cast<uint64_t>(static_cast<int64_t>(a))}; }
    static Value Handle(uint64_t h) { return {Kind::kHandle, h}; }
    int64_t AsInteger() const { return static_cast<int64_t>(bits); }
    double AsReal() const { return nxhost::BitsToReal(bits); }
};

// The data-object library's built-in types, as scripts name them.
struct TypeInfo {
    enum class Element { kSigned, kUnsigned, kReal, kComplex, kClass };
    const char* name;   // "int8" .. "complex_s", "class"
    Element element;
    int32_t size;       // bytes of one element (of the value, for a scalar)
    bool array;
};
const TypeInfo* FindType(const std::string& name);
const TypeInfo* TypeOfObject(uint64_t handle);  // null for no built-in object
// Reads and writes one element of a type; Write returns false with *problem
// set when the value cannot be such an element.
std::string ReadElement(const void* at, const TypeInfo& type);
bool WriteElement(void* at, const TypeInfo& type, const Value& value, std::string* problem);

// Number texts that do not follow the C library's locale: the module may
// change it, the runner's own output must not change with it.
std::string FormatReal(double value);
std::string FormatReal(float value);
std::string Quote(const Text& text);  // a string literal that reads back as the text
// How `print` (forPrint) and the prompt show a value. They differ only in a
// string-pool address: print shows the text there, the prompt quotes it and
// adds the address. Objects show as the call that would make them.
std::string ShowValue(const Value& value, bool forPrint);

// ---- the meanings of the module's error codes ------------------------------------
struct ErrorMeaning {
    const char* function;
    int32_t code;
    const char* meaning;
};
// Every code of every function that reports run-time errors.
const std::vector<ErrorMeaning>& ErrorMeanings();
// The meaning of a code, or null when the table has none.
const char* MeaningOf(const std::string& function, int32_t code);

// ---- checking and running ----------------------------------------------------------
struct Options {
    bool keepGoing = false;
    bool prompt = false;    // show the result of each statement
};

class Evaluator {
public:
    Evaluator(std::string scriptName, Options options) : scriptName_(std::move(scriptName)), options_(options) {}

    // Resolves the names of a statement against the loaded module and the
    // variables assigned so far (`assigned`, which it updates): unknown
    // functions, constants and variables, and wrong argument counts. Prints
    // one message per problem; returns false when there was one.
    bool Check(const Statement& statement, std::set<std::string>* assigned) const;
    // Runs a checked statement. Returns false after a run-time error, which
    // it has printed.
    bool Run(const Statement& statement);

private:
    struct Failure {};  // unwinds one statement after its error was printed

    Value Evaluate(const Expression& expression, Flavour flavour);
    Value CallFunction(const Expression& call, Flavour flavour);
    Value CallBuiltIn(const Expression& call, Flavour flavour);
    Value MakeArray(const Expression& braces, Flavour flavour);
    void Store(const std::string& name, const Value& value);
    bool CheckExpression(const Expression& expression, Flavour flavour, const std::set<std::string>& assigned,
                         bool* ok) const;
    [[noreturn]] void Fail(const Place& place, const std::string& message) const;
    void Problem(const Place& place, const std::string& message) const;

    std::string scriptName_;
    Options options_;
    std::map<std::string, Value> variables_;
};

}  // namespace nxrun
