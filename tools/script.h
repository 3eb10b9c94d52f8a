// nxrun's script language: the parsed form of a script, the values that
// variables hold, and the parts that work on them (lexer and parser, the
// block builder, checker and evaluator, error meanings). The language exists
// to call the module: statements one per line, expressions with the usual
// operators, blocks for conditions, loops and functions (docs/runner.md).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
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
        kInteger,    // 5, 0xFF
        kReal,       // 2.5, 1e3
        kString,     // "text": laid out in the string pool when first evaluated
        kVariable,   // s
        kReference,  // &n: the variable's value, and what the call leaves in the cell
        kConstant,   // io::SEEK_SET
        kCall,       // name(arguments): a registered function, a built-in or a script function
        kBraces,     // int32_s{1, 2, 3}: an array with these elements
        kNew,        // new io::file: an object of a type that a module registered
        kUnary,      // -x, not x: name is the operator, arguments[0] the operand
        kBinary,     // x + y, x and y, a .. b: name is the operator, arguments the two sides
        kIndex,      // a[i]: arguments[0] the array object, arguments[1] the index; place of the "["
    };
    Kind kind = Kind::kInteger;
    Place place;  // of the operator for kUnary and kBinary
    int64_t integer = 0;
    double real = 0;
    Text text;              // kString
    std::string name;       // variables, constants, calls, braces, new, operators
    std::vector<Expression> arguments;
    // Where a string literal, or the block of a reserve() call, lies in the
    // pool once it was evaluated: a loop finds the same address each time
    // round. -1 until then. (Run-time state kept with the node it belongs to.)
    mutable int32_t poolAddress = -1;
    mutable int32_t poolRoom = 0;  // reserve(): the characters of its block
    int height = 1;  // of the tree below it: the parser bounds it, so evaluation cannot exhaust the stack
};

struct Statement {
    enum class Kind {
        kEvaluate, kAssign, kPrint, kDelete,
        kIf, kElif, kElse, kEnd, kWhile, kFor, kBreak, kContinue, kFunction, kReturn,
        kSetElement,  // NAME[INDEX] = VALUE
        kExit,        // exit [STATUS]
    };
    Kind kind = Kind::kEvaluate;
    Place place;
    Flavour flavour = Flavour::kInteger;
    std::string target;     // kAssign, kDelete, kFor, kSetElement: the variable; kFunction: its name
    Place targetPlace;
    // kEvaluate, kAssign, kIf, kElif, kWhile, kReturn: one (kReturn: none or
    // one); kPrint: any; kFor: first, last and step if given; kSetElement:
    // the index and the value; kExit: none or the status.
    std::vector<Expression> expressions;
    std::vector<std::string> parameters;  // kFunction
    // Filled by the block builder: the statements of an if, elif, else,
    // while, for or function block, and the elif and else parts of an if.
    std::vector<Statement> body;
    std::vector<Statement> branches;
};

struct SyntaxError {
    Place place;
    std::string message;  // "expected ... , found ..."
};

// Parses one line (without its newline). Returns false and fills *error when
// the line is not a statement; a blank or comment-only line yields no
// statement (*hasStatement false). Block lines (if, end, ...) come back as
// statements of their own, without bodies.
bool ParseLine(const std::string& line, int lineNumber, Statement* statement, bool* hasStatement,
               SyntaxError* error);

// Gathers parsed lines into blocks: each if, while, for and function line
// opens a block that its `end` closes; elif and else continue an if. Also
// refuses what is misplaced: an `end` with no block, `break` outside a loop,
// `return` outside a function, a function inside a block.
class BlockBuilder {
public:
    // Adds one line. False (with *error) when the line is misplaced; it is
    // then left out and the builder goes on.
    bool Add(Statement line, SyntaxError* error);
    // True while a block waits for its `end` (the prompt shows "..> ").
    bool Open() const { return !open_.empty(); }
    // The finished top-level statements since the last call.
    std::vector<Statement> Take();
    // At the end of the input: one error per block still open; clears them.
    std::vector<SyntaxError> Unclosed();
    // A line that did not parse (its error was reported). When its first
    // word is a block word (if, elif, else, end, while, for, function), it
    // still counts as that block line, so that the lines after it are not
    // misplaced by its absence and the error comes alone; the top-level
    // statement that it belongs to is dropped when it ends.
    void AddBroken(const std::string& text, int lineNumber);

private:
    std::vector<Statement>& Current();
    std::vector<Statement> done_;
    std::vector<Statement> open_;  // the blocks being built, innermost last
    bool broken_ = false;  // the outermost open block has a line that did not parse
};

// ---- values --------------------------------------------------------------------
// What a variable holds. A handle and a real keep their 8 bytes. A string
// (kAddress) is a string-pool index: it travels to the module as that
// address, prints as the text found there, and compares with another string
// by its text (tools/strings.cpp).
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
const std::vector<std::string>& TypeNames();    // every built-in type, for completion
// The name of a registered type's object ("io::file"), or "" when none.
std::string RegisteredTypeName(uint64_t handle);
// Reads and writes one element of a type; Write returns false with *problem
// set when the value cannot be such an element.
std::string ReadElement(const void* at, const TypeInfo& type);
bool WriteElement(void* at, const TypeInfo& type, const Value& value, std::string* problem);

// The text of a string: from its address to the NUL (or the pool's end);
// empty for an address outside the pool.
Text StringAt(const Value& string);
// A value as a message names it: a string as `the string "text"`, other
// values as the prompt shows them.
std::string Described(const Value& value);

// The strings that the runner makes while a statement runs: the results of
// `..` and of text() of a string object. Each has a block of the pool of its
// own, and gives it back when no variable holds it any more, so that a loop
// that makes a string each round reuses the same few blocks. Literals and
// reserve() blocks are not temporaries: they keep their place for the whole
// run.
class TemporaryStrings {
public:
    // Lays out a NUL-terminated copy of the text in a free block (or at the
    // pool's end); its address.
    int32_t Make(const Text& text);
    // A mark: the temporaries made from now on are "since" it.
    uint64_t Mark() const { return made_; }
    // Gives back every temporary made since the mark `since` into which none
    // of the addresses `held` points. Its block is cleared to NUL and reused.
    void GiveBack(uint64_t since, const std::vector<int64_t>& held);

private:
    void Free(int32_t address, int32_t room);
    struct Block {
        int32_t room;     // characters, the NUL included
        uint64_t serial;  // the order in which it was made
    };
    std::map<int32_t, Block> live_;                 // by address
    std::map<int32_t, int32_t> free_;               // address -> room
    std::set<std::pair<int32_t, int32_t>> bySize_;  // (room, address) of the free blocks
    uint64_t made_ = 0;
};

// Number texts that do not follow the C library's locale: the module may
// change it, the runner's own output must not change with it.
std::string FormatReal(double value);
std::string FormatReal(float value);
std::string Quote(const Text& text);  // a string literal that reads back as the text
// How `print` (forPrint) and the prompt show a value. They differ only in a
// string-pool address: print shows the text there, the prompt quotes it and
// adds the address. Objects show as the call that would make them.
std::string ShowValue(const Value& value, bool forPrint);

// ---- the module's functions: error meanings and the help of each ---------------
struct ErrorMeaning {
    const char* function;
    int32_t code;
    const char* meaning;
    // The arguments (1 = the first) that the code can be about, tried in
    // order: the first whose value is wrong in the way the meaning says is
    // named in the message. 0: the code names no argument.
    int argument = 0;
    int otherArgument = 0;
};
// Every code of every function that reports run-time errors.
const std::vector<ErrorMeaning>& ErrorMeanings();
// The entry of a code, or null when the table has none.
const ErrorMeaning* FindMeaning(const std::string& function, int32_t code);

struct FunctionHelp {
    const char* function;
    const char* integerForm;  // a call in the integer flavour
    const char* realForm;     // the same call after "real:"
    const char* result;
    const char* summary;
};
const std::vector<FunctionHelp>& FunctionHelps();
const FunctionHelp* FindHelp(const std::string& function);

// ---- checking and running ----------------------------------------------------------
// How many arguments a built-in takes: {least, most}; {-1, -1} for no built-in.
std::pair<int, int> BuiltInArity(const std::string& name);
// scratch(NAME): the path of NAME in nxrun's own temporary folder (scratch.cpp).
bool ScratchPath(const std::string& name, std::string* path, std::string* problem);

// Ctrl-C, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows): the signal
// handler sets the request with the signal's number, the evaluator takes it
// between statements (a call of the module in progress finishes first).
// TakeInterrupt gives the number and clears the request (0: none).
constexpr int kSignalInterrupt = 2;   // Ctrl-C: SIGINT's number, exit status 130
constexpr int kSignalHangUp = 1;      // SIGHUP (a Windows console closed), 129
constexpr int kSignalTerminate = 15;  // SIGTERM, 143
constexpr int kSignalBreak = 21;      // Ctrl-Break on Windows (the C run time's SIGBREAK), 149
void RequestInterrupt(int signal);
int TakeInterrupt();
int PendingInterrupt();  // the number, without taking it
// "interrupted", with the signal named unless it was Ctrl-C.
std::string InterruptedMessage(int signal);

struct Options {
    bool prompt = false;    // show the result of each top-level statement
};

class Evaluator {
public:
    Evaluator(std::string scriptName, Options options) : scriptName_(std::move(scriptName)), options_(options) {}

    // Learns the functions that the top-level statements define (so that a
    // call may come before its definition) and resolves every name against
    // the loaded module, the script's functions and the variables assigned so
    // far (`assigned`, which it updates): unknown functions, constants and
    // variables, wrong argument counts, a function defined twice or named as
    // a built-in. Prints one message per problem; false when there was one,
    // and then no function of the program is kept.
    bool Prepare(const std::vector<Statement>& program, std::set<std::string>* assigned);
    void SetScriptName(const std::string& name) { scriptName_ = name; }
    void SetPrompt(bool prompt) { options_.prompt = prompt; }
    // Runs one checked top-level statement. False after a run-time error or
    // an interruption (Ctrl-C), which it has printed; whether the next one
    // runs is the caller's choice (--keep-going).
    bool Run(const Statement& statement);
    // Closes every io::file still open in a variable, as the end of a script
    // does. False when a close failed; each failure is printed as a warning.
    bool CloseFiles();
    // The names a prompt can complete: variables and the script's functions.
    std::vector<std::string> Names() const;
    // After `exit`: true, with the status it gave. Run returns false then,
    // and nothing more should run (but the files are still closed).
    bool Exited(int* status) const {
        if (exitStatus_ >= 0) *status = exitStatus_;
        return exitStatus_ >= 0;
    }
    // The signal that stopped the last Run that returned false, or 0 when a
    // run-time error stopped it.
    int InterruptedBy() const { return interruptedBy_; }
    // At the prompt: ends a line that the module's output left open (an
    // io::printf without "\n"), so that a message or a result that follows
    // starts on a line of its own. Flushes standard output, always.
    void EndPartialLine() const;

private:
    struct Failure {};      // unwinds after its error was printed
    struct Interrupted {};  // unwinds after Ctrl-C
    struct Exiting {        // unwinds after `exit`
        int status;
    };
    enum class Flow { kNext, kBreak, kContinue, kReturn };
    struct Function {
        std::shared_ptr<const Statement> definition;  // a copy: a prompt line does not live on
        std::string script;  // where it is defined, for the messages of its lines
    };
    struct Frame {
        std::map<std::string, Value> variables;
        Value result;
        // The temporary strings made while it runs are from this mark on:
        // only those can be given back at the end of one of its statements
        // (older ones may be values of its callers' expressions in progress).
        uint64_t firstTemporary = 0;
        // The mark when its statements last gave temporaries back: until a
        // new one is made (here or in a call), there is nothing new to give.
        uint64_t lookedAt = 0;
        // The call, for the call chain after an error: the function, and the
        // place and script of the call.
        std::string function;
        Place called;
        std::string callerScript;
    };

    Flow Execute(const Statement& statement, bool show);
    Flow ExecuteBlock(const std::vector<Statement>& block);
    Flow ExecuteFor(const Statement& loop);
    void Delete(const Statement& statement);
    Value Evaluate(const Expression& expression, Flavour flavour);
    Value Operate(const Expression& operation, Flavour flavour);
    Value CallFunction(const Expression& call, Flavour flavour);
    Value CallBuiltIn(const Expression& call, Flavour flavour);
    Value CallScriptFunction(const Expression& call, Flavour flavour);
    Value MakeArray(const Expression& braces, Flavour flavour);
    // tools/strings.cpp: a .. b, comparisons and arithmetic of two strings,
    // len(), and giving back the temporaries no variable holds.
    Value Join(const Expression& join, const Value& left, const Value& right);
    Value OperateOnStrings(const Expression& operation, const Value& left, const Value& right);
    Value Length(const Expression& call, const Value& value);
    void GiveBackTemporaries();
    // tools/elements.cpp: a[i] and a[i] = v of the array objects.
    void* Element(const Place& arrayPlace, const Value& array, const Place& indexPlace, const Value& index,
                  const TypeInfo** type);
    Value ReadElementAt(const Expression& indexing, Flavour flavour);
    Value WriteElementAt(const Statement& statement, int64_t* index);
    [[noreturn]] void ExecuteExit(const Statement& statement);
    void ReportModuleError(const Expression& call, const std::vector<Value>& arguments);
    bool CloseFile(const std::string& which, const Value& value, const Place* place);
    const Value* Lookup(const std::string& name) const;
    void Store(const std::string& name, const Value& value);
    void CheckInterrupt(const Place& place);
    void PrintCallChain();

    // Checking: what a block may name. `globals` are the top-level variables.
    struct Scope {
        std::set<std::string>* names;
        const std::set<std::string>* globals;  // null at the top level
        int loops = 0;
    };
    void CheckBlock(const std::vector<Statement>& block, Scope& scope, bool* ok) const;
    void CheckStatement(const Statement& statement, Scope& scope, bool* ok) const;
    void CheckExpression(const Expression& expression, Flavour flavour, const Scope& scope, bool* ok) const;
    [[noreturn]] void Fail(const Place& place, const std::string& message) const;
    void Problem(const Place& place, const std::string& message) const;

    std::string scriptName_;
    Options options_;
    std::map<std::string, Value> globals_;
    std::vector<Frame> frames_;  // the calls of script functions in progress
    std::map<std::string, Function> functions_;
    // While Prepare runs, its messages wait here, to come out in the order
    // of the script.
    mutable std::vector<std::pair<Place, std::string>>* pending_ = nullptr;
    std::map<uint64_t, std::string> modes_;  // the mode each io::file was opened with, for hints
    struct MadeFile {
        uint64_t handle;
        std::string script;
        Place place;
    };
    std::vector<MadeFile> files_;  // every `new io::file`, closed at the end if still open
    TemporaryStrings temporaries_;
    uint64_t lookedAt_ = 0;  // Frame::lookedAt of the top level
    int exitStatus_ = -1;  // set by `exit`
    int interruptedBy_ = 0;
    mutable int64_t lineOutput_ = 0;  // the module's output count when a line of ours last ended
};

// A line of advice after a run-time error whose cause is plain, or "": the
// error of `function` with `code`, the values of the call's arguments, and
// the mode its io::file argument was opened with ("" when none).
std::string HintFor(const std::string& function, int32_t code, const std::vector<Value>& arguments,
                    const std::string& fileMode);

// The hints that a call with a literal format gets before the script runs,
// each with its place: a conversion that cannot make sense in the call's
// flavour (for an argument whose kind its form shows), and a conversion that
// stores into an argument given as a plain variable, without "&".
std::vector<std::pair<Place, std::string>> FormatHints(const Expression& call, Flavour flavour);

// A line of advice after a syntax error where the line shows a habit of
// another language (x += 1, 7 // 2, if x > 0:, a block on one line), or "".
std::string SyntaxHint(const std::string& line, const SyntaxError& error);

// ---- help ---------------------------------------------------------------------------
// The text of `help` (topic empty) or `help NAME`; false for a NAME without help.
bool HelpText(const std::string& topic, std::string* text);
// The language's keywords and the runner's built-ins, for completion.
const std::vector<std::string>& Keywords();

}  // namespace nxrun
