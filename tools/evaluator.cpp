// Runs checked statements through the reference host. One string pool serves
// the whole run: a string literal is laid out in it the first time it is
// evaluated and keeps that address (a loop finds it there again), and each
// reserve() call keeps its block; so such an address stays valid for as long
// as the script runs (the pool may move in memory when it grows, which is why
// values hold addresses, never pointers). The strings that joins and text()
// make are temporaries, given back when no variable holds them
// (tools/strings.cpp).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;  // the signal's number, 0 for none

constexpr size_t kMostNestedCalls = 200;  // script functions calling script functions

bool IsQualified(const std::string& name) { return name.find("::") != std::string::npos; }

int32_t ConstantKind(Flavour flavour) {
    return flavour == Flavour::kInteger ? NX_KIND_INTEGER_CONSTANT : NX_KIND_REAL_CONSTANT;
}

// A cell of the call's flavour. Handles and reals keep their 8 bytes; in the
// integer flavour a real therefore travels as its bit pattern, which is how
// the integer engines read %e, %f and %g.
uint64_t CellBits(const Value& value, Flavour flavour) {
    if (flavour == Flavour::kInteger || value.kind == Value::Kind::kReal || value.kind == Value::Kind::kHandle)
        return value.bits;
    return nxhost::RealToBits(static_cast<double>(value.AsInteger()));
}

bool Truthy(const Value& value) {
    return value.kind == Value::Kind::kReal ? value.AsReal() != 0.0 : value.bits != 0;  // NaN is true
}

bool IsFile(uint64_t handle) { return nxhost::data::Exists(handle) && RegisteredTypeName(handle) == "io::file"; }

// Whether an io::file holds an open file: io::ftell reports "not open" for one
// that does not, and has no other effect.
bool IsOpen(uint64_t handle) {
    std::vector<int64_t> cells{static_cast<int64_t>(handle)};
    nxhost::ClearError();
    nxhost::CallInteger(u"io::ftell", cells);
    bool open = !nxhost::Error().has_value();
    nxhost::ClearError();
    return open;
}

}  // namespace

void RequestInterrupt(int signal) { interruptRequested = signal; }
int TakeInterrupt() {
    int signal = interruptRequested;
    interruptRequested = 0;
    return signal;
}
int PendingInterrupt() { return interruptRequested; }

void Evaluator::Fail(const Place& place, const std::string& message) const {
    Problem(place, message);
    throw Failure{};
}

// Stops the run when a signal asked for it: "interrupted" at the statement
// that would run next, with the signal named unless it was Ctrl-C.
void Evaluator::CheckInterrupt(const Place& place) {
    int signal = TakeInterrupt();
    if (signal == 0) return;
    interruptedBy_ = signal;
    if (options_.prompt) {
        std::printf("\n");  // after the "^C" that the terminal shows
        lineOutput_ = nxhost::OutputCount();
    }
    Problem(place, InterruptedMessage(signal));
    throw Interrupted{};
}

std::string InterruptedMessage(int signal) {
#if defined(_WIN32)
    const char* why = signal == kSignalBreak ? " (Ctrl-Break)" : signal == kSignalHangUp ? " (the console was closed)"
                    : signal == kSignalTerminate ? " (the session ends)" : "";
#else
    const char* why = signal == kSignalTerminate ? " (SIGTERM)" : signal == kSignalHangUp ? " (SIGHUP)" : "";
#endif
    return std::string("interrupted") + why;
}

void Evaluator::EndPartialLine() const {
    if (options_.prompt && nxhost::OutputCount() != lineOutput_ && nxhost::LastOutputCharacter() != u'\n')
        std::fputc('\n', stdout);
    lineOutput_ = nxhost::OutputCount();
    std::fflush(stdout);
}

std::vector<std::string> Evaluator::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : globals_) names.push_back(entry.first);
    for (const auto& entry : functions_) names.push_back(entry.first);
    return names;
}

const Value* Evaluator::Lookup(const std::string& name) const {
    if (!frames_.empty()) {
        auto local = frames_.back().variables.find(name);
        if (local != frames_.back().variables.end()) return &local->second;
    }
    auto global = globals_.find(name);
    return global != globals_.end() ? &global->second : nullptr;
}

// An assignment in a function makes a local variable, also when a global has
// the same name; at the top level it sets the global.
void Evaluator::Store(const std::string& name, const Value& value) {
    (frames_.empty() ? globals_ : frames_.back().variables)[name] = value;
}

// ---- statements ------------------------------------------------------------------------

bool Evaluator::Run(const Statement& statement) {
    bool ran = true;
    interruptedBy_ = 0;
    try {
        CheckInterrupt(statement.place);
        Execute(statement, options_.prompt);
    } catch (const Failure&) {
        PrintCallChain();
        ran = false;
    } catch (const Interrupted&) {
        PrintCallChain();
        ran = false;
    } catch (const Exiting& exit) {
        exitStatus_ = exit.status;
        ran = false;
        if (!frames_.empty()) scriptName_ = frames_.front().callerScript;  // exit inside a function
    }
    frames_.clear();
    GiveBackTemporaries();
    return ran;
}

// After an error inside a script function: the calls that led there, the
// innermost first, each as the place of the call. Then the frames are
// dropped, and the messages name the top level's script again.
void Evaluator::PrintCallChain() {
    if (frames_.empty()) return;
    std::fflush(stdout);
    auto same = [](const Frame& a, const Frame& b) {
        return a.function == b.function && a.callerScript == b.callerScript && a.called.line == b.called.line &&
               a.called.column == b.called.column;
    };
    for (auto frame = frames_.rbegin(); frame != frames_.rend();) {
        std::fprintf(stderr, "%s:%d:%d: from the call of %s\n", frame->callerScript.c_str(), frame->called.line,
                     frame->called.column, frame->function.c_str());
        auto next = frame + 1;
        while (next != frames_.rend() && same(*next, *frame)) ++next;  // a recursion: one line, and the count
        if (next - frame > 1)
            std::fprintf(stderr, "  (and %d more calls from the same place)\n", static_cast<int>(next - frame - 1));
        frame = next;
    }
    scriptName_ = frames_.front().callerScript;
    frames_.clear();
}

Evaluator::Flow Evaluator::ExecuteBlock(const std::vector<Statement>& block) {
    for (const Statement& statement : block) {
        CheckInterrupt(statement.place);
        Flow flow = Execute(statement, false);
        GiveBackTemporaries();
        if (flow != Flow::kNext) return flow;
    }
    return Flow::kNext;
}

Evaluator::Flow Evaluator::Execute(const Statement& statement, bool show) {
    using Kind = Statement::Kind;
    switch (statement.kind) {
        case Kind::kEvaluate: {
            Value value = Evaluate(statement.expressions[0], statement.flavour);
            if (show) {
                EndPartialLine();
                std::printf("= %s\n", ShowValue(value, false).c_str());
            }
            break;
        }
        case Kind::kAssign: {
            Value value = Evaluate(statement.expressions[0], statement.flavour);
            Store(statement.target, value);
            if (show) {
                EndPartialLine();
                std::printf("%s = %s\n", statement.target.c_str(), ShowValue(value, false).c_str());
            }
            break;
        }
        case Kind::kPrint: {
            std::string line;
            for (size_t i = 0; i < statement.expressions.size(); ++i) {
                if (i > 0) line += ' ';
                line += ShowValue(Evaluate(statement.expressions[i], statement.flavour), true);
            }
            std::printf("%s\n", line.c_str());
            lineOutput_ = nxhost::OutputCount();  // the line is ended
            break;
        }
        case Kind::kDelete:
            Delete(statement);
            break;
        case Kind::kSetElement: {
            int64_t index = 0;
            Value stored = WriteElementAt(statement, &index);
            if (show) std::printf("%s[%lld] = %s\n", statement.target.c_str(), static_cast<long long>(index),
                                  ShowValue(stored, false).c_str());
            break;
        }
        case Kind::kExit:
            ExecuteExit(statement);
            break;
        case Kind::kIf: {
            if (Truthy(Evaluate(statement.expressions[0], statement.flavour))) return ExecuteBlock(statement.body);
            for (const Statement& branch : statement.branches) {
                if (branch.kind == Kind::kElse || Truthy(Evaluate(branch.expressions[0], branch.flavour)))
                    return ExecuteBlock(branch.body);
            }
            break;
        }
        case Kind::kWhile:
            for (;;) {
                bool again = Truthy(Evaluate(statement.expressions[0], statement.flavour));
                GiveBackTemporaries();  // the condition's strings, each round
                if (!again) break;
                Flow flow = ExecuteBlock(statement.body);
                if (flow == Flow::kBreak) break;
                if (flow == Flow::kReturn) return flow;
                CheckInterrupt(statement.place);
            }
            break;
        case Kind::kFor:
            return ExecuteFor(statement);
        case Kind::kBreak: return Flow::kBreak;
        case Kind::kContinue: return Flow::kContinue;
        case Kind::kReturn: {
            // Evaluated first: a call in it pushes and pops frames.
            Value result = statement.expressions.empty() ? Value::Integer(0)
                                                         : Evaluate(statement.expressions[0], statement.flavour);
            frames_.back().result = result;
            return Flow::kReturn;
        }
        case Kind::kFunction:  // learnt by Prepare
        case Kind::kElif:
        case Kind::kElse:
        case Kind::kEnd:       // folded into their blocks
            break;
    }
    return Flow::kNext;
}

// for NAME = FIRST, LAST [, STEP]: FIRST to LAST inclusive; the three are
// evaluated once, and the variable is set from the count each time round (a
// change to it in the body does not change the count).
Evaluator::Flow Evaluator::ExecuteFor(const Statement& loop) {
    std::vector<Value> bounds;
    for (const Expression& e : loop.expressions) {
        bounds.push_back(Evaluate(e, loop.flavour));
        if (bounds.back().kind == Value::Kind::kHandle)
            Fail(e.place, "a for loop counts with numbers, given " + ShowValue(bounds.back(), false));
    }
    if (bounds.size() == 2) bounds.push_back(Value::Integer(1));
    bool real = false;
    for (const Value& v : bounds) real = real || v.kind == Value::Kind::kReal;
    const Place& stepPlace = loop.expressions.size() > 2 ? loop.expressions[2].place : loop.place;
    auto body = [&](const Value& count) {
        Store(loop.target, count);
        Flow flow = ExecuteBlock(loop.body);
        CheckInterrupt(loop.place);
        return flow;
    };
    if (real) {
        auto toReal = [](const Value& v) { return v.kind == Value::Kind::kReal ? v.AsReal() : static_cast<double>(v.AsInteger()); };
        double count = toReal(bounds[0]), last = toReal(bounds[1]), step = toReal(bounds[2]);
        if (step == 0) Fail(stepPlace, "the step of a for loop is 0");
        while (step > 0 ? count <= last : count >= last) {
            Flow flow = body(Value::Real(count));
            if (flow == Flow::kBreak) break;
            if (flow == Flow::kReturn) return flow;
            count += step;
        }
        return Flow::kNext;
    }
    int64_t count = bounds[0].AsInteger(), last = bounds[1].AsInteger(), step = bounds[2].AsInteger();
    if (step == 0) Fail(stepPlace, "the step of a for loop is 0");
    while (step > 0 ? count <= last : count >= last) {
        Flow flow = body(Value::Integer(count));
        if (flow == Flow::kBreak) break;
        if (flow == Flow::kReturn) return flow;
        if (__builtin_add_overflow(count, step, &count)) break;  // past the last 64-bit integer: done
    }
    return Flow::kNext;
}

// exit [STATUS]: ends the run with STATUS (0 without one) once the files
// left open are closed, wherever it stands (in a loop, in a function).
void Evaluator::ExecuteExit(const Statement& statement) {
    if (statement.expressions.empty()) throw Exiting{0};
    const Expression& e = statement.expressions[0];
    Value status = Evaluate(e, statement.flavour);
    double number = status.kind == Value::Kind::kReal ? status.AsReal() : static_cast<double>(status.AsInteger());
    bool whole = status.kind == Value::Kind::kInteger || (status.kind == Value::Kind::kReal && std::trunc(number) == number);
    if (!whole || number < 0 || number > 255)
        Fail(e.place, "exit takes a status from 0 to 255, given " + Described(status));
    throw Exiting{static_cast<int>(number)};
}

void Evaluator::Delete(const Statement& statement) {
    const Value* found = Lookup(statement.target);
    if (found == nullptr)
        Fail(statement.targetPlace, "variable \"" + statement.target + "\" has no value (its assignment failed)");
    Value value = *found;
    if (value.kind != Value::Kind::kHandle) Fail(statement.targetPlace, statement.target + " is not a data object");
    if (!nxhost::data::Exists(value.bits)) Fail(statement.targetPlace, statement.target + " was already deleted");
    // An open io::file is closed first, so that a failed close is seen (its
    // destruction would close it silently).
    bool closed = CloseFile("in " + statement.target, value, &statement.targetPlace);
    nxhost::data::Destroy(value.bits);
    if (!closed) throw Failure{};
}

// Closes the file of an io::file that is open; false (with a warning that
// names it by `which`: "in f") when the close fails. `place` is the
// statement's, or null at the end of a run.
bool Evaluator::CloseFile(const std::string& which, const Value& value, const Place* place) {
    if (value.kind != Value::Kind::kHandle || !IsFile(value.bits) || !IsOpen(value.bits)) return true;
    std::vector<int64_t> cells{static_cast<int64_t>(value.bits)};
    nxhost::ClearError();
    int64_t result = nxhost::CallInteger(u"io::fclose", cells);
    nxhost::ClearError();
    if (result == 0) return true;
    std::string message = "warning: closing the io::file " + which +
                          " failed (io::fclose returned -1); what was written to it may be lost";
    EndPartialLine();
    if (place != nullptr)
        std::fprintf(stderr, "%s:%d:%d: %s\n", scriptName_.c_str(), place->line, place->column, message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", scriptName_.c_str(), message.c_str());
    return false;
}

bool Evaluator::CloseFiles() {
    bool ok = true;
    for (const MadeFile& made : files_) {
        if (!nxhost::data::Exists(made.handle)) continue;
        std::string holder;
        for (const auto& [name, value] : globals_) {
            if (value.kind == Value::Kind::kHandle && value.bits == made.handle) {
                holder = "in " + name;
                break;
            }
        }
        if (holder.empty()) holder = "made on line " + std::to_string(made.place.line) + " (in no variable now)";
        std::string name = scriptName_;
        scriptName_ = made.script;  // the warning names the script that made the file
        ok = CloseFile(holder, Value::Handle(made.handle), nullptr) && ok;
        scriptName_ = name;
    }
    return ok;
}

// ---- expressions -----------------------------------------------------------------------

Value Evaluator::Evaluate(const Expression& e, Flavour flavour) {
    switch (e.kind) {
        case Expression::Kind::kInteger: return Value::Integer(e.integer);
        case Expression::Kind::kReal: return Value::Real(e.real);
        case Expression::Kind::kString:
            if (e.poolAddress < 0) e.poolAddress = nxhost::CallPool().Add(e.text);
            return Value::Address(e.poolAddress);
        case Expression::Kind::kVariable: {
            const Value* found = Lookup(e.name);
            if (found == nullptr) Fail(e.place, "variable \"" + e.name + "\" has no value (its assignment failed)");
            return *found;
        }
        case Expression::Kind::kReference: {
            const Value* found = Lookup(e.name);
            return found != nullptr ? *found : Value::Integer(0);
        }
        case Expression::Kind::kConstant: {
            const nxhost::Registered* c = nxhost::Find(ConstantKind(flavour), nxhost::FromUtf8(e.name));
            return flavour == Flavour::kInteger ? Value::Integer(static_cast<int64_t>(c->value)) : Value{Value::Kind::kReal, c->value};
        }
        case Expression::Kind::kNew: {
            const nxhost::Registered* c = nxhost::Find(NX_KIND_INTEGER_CONSTANT, nxhost::FromUtf8(e.name));
            uint64_t handle = nxhost::data::NewObject(static_cast<int32_t>(c->value));
            if (handle == 0) Fail(e.place, "the data-object library could not make a " + e.name);
            if (IsFile(handle)) files_.push_back({handle, scriptName_, e.place});
            return Value::Handle(handle);
        }
        case Expression::Kind::kBraces: return MakeArray(e, flavour);
        case Expression::Kind::kIndex: return ReadElementAt(e, flavour);
        case Expression::Kind::kUnary:
        case Expression::Kind::kBinary: return Operate(e, flavour);
        case Expression::Kind::kCall:
            if (IsQualified(e.name)) return CallFunction(e, flavour);
            if (BuiltInArity(e.name).first >= 0) return CallBuiltIn(e, flavour);
            return CallScriptFunction(e, flavour);
    }
    return Value{};
}

// The operators. Integers give 64-bit integers that wrap around in two's
// complement; a real on either side gives a real. Comparisons and logic give
// 1 or 0. Two strings compare by their texts and join with ".."; a string
// with a number counts as the integer of its address, and s + n, n + s and
// s - n are the string n characters further on.
Value Evaluator::Operate(const Expression& e, Flavour flavour) {
    const std::string& op = e.name;
    if (op == "and" || op == "or") {  // the right side is evaluated only when it decides
        bool left = Truthy(Evaluate(e.arguments[0], flavour));
        if (left == (op == "or")) return Value::Integer(left ? 1 : 0);
        return Value::Integer(Truthy(Evaluate(e.arguments[1], flavour)) ? 1 : 0);
    }
    if (op == "not") return Value::Integer(Truthy(Evaluate(e.arguments[0], flavour)) ? 0 : 1);

    std::vector<Value> sides;
    for (const Expression& side : e.arguments) sides.push_back(Evaluate(side, flavour));
    if (op == "..") return Join(e, sides[0], sides[1]);
    bool equality = op == "==" || op == "!=";
    bool handles = false;
    for (size_t i = 0; i < sides.size(); ++i) {
        if (sides[i].kind != Value::Kind::kHandle) continue;
        handles = true;
        if (!equality)
            Fail(e.arguments[i].place, "\"" + op + "\" needs a number, given the data object " + ShowValue(sides[i], false));
    }
    if (handles) return Value::Integer((sides[0].bits == sides[1].bits) == (op == "==") ? 1 : 0);

    if (sides.size() == 1) {  // unary minus
        const Value& v = sides[0];
        if (v.kind == Value::Kind::kReal) return Value::Real(-v.AsReal());
        return Value::Integer(static_cast<int64_t>(0 - v.bits));
    }
    using Kind = Value::Kind;
    if (sides[0].kind == Kind::kAddress && sides[1].kind == Kind::kAddress) return OperateOnStrings(e, sides[0], sides[1]);
    bool offset = (op == "+" && (sides[0].kind == Kind::kAddress) != (sides[1].kind == Kind::kAddress) &&
                   (sides[0].kind == Kind::kInteger || sides[1].kind == Kind::kInteger)) ||
                  (op == "-" && sides[0].kind == Kind::kAddress && sides[1].kind == Kind::kInteger);
    if (offset)  // wraps as integers do; an address outside the pool has no text, and the module refuses it
        return Value{Kind::kAddress, op == "+" ? sides[0].bits + sides[1].bits : sides[0].bits - sides[1].bits};
    bool real = sides[0].kind == Value::Kind::kReal || sides[1].kind == Value::Kind::kReal;
    if (real) {
        auto toReal = [](const Value& v) { return v.kind == Value::Kind::kReal ? v.AsReal() : static_cast<double>(v.AsInteger()); };
        double a = toReal(sides[0]), b = toReal(sides[1]);
        switch (op[0]) {
            case '+': return Value::Real(a + b);
            case '-': return Value::Real(a - b);
            case '*': return Value::Real(a * b);
            case '/': return Value::Real(a / b);
            case '%': return Value::Real(std::fmod(a, b));
        }
        bool result = op == "==" ? a == b : op == "!=" ? a != b : op == "<" ? a < b
                    : op == "<=" ? a <= b : op == ">" ? a > b : a >= b;
        return Value::Integer(result ? 1 : 0);
    }
    int64_t a = sides[0].AsInteger(), b = sides[1].AsInteger();
    uint64_t ua = sides[0].bits, ub = sides[1].bits;
    switch (op[0]) {
        case '+': return Value::Integer(static_cast<int64_t>(ua + ub));
        case '-': return Value::Integer(static_cast<int64_t>(ua - ub));
        case '*': return Value::Integer(static_cast<int64_t>(ua * ub));
        case '/':
        case '%':
            if (b == 0) Fail(e.place, op == "/" ? "division by zero" : "remainder by zero");
            if (b == -1) return Value::Integer(op == "/" ? static_cast<int64_t>(0 - ua) : 0);  // INT64_MIN / -1 wraps
            return Value::Integer(op == "/" ? a / b : a % b);  // truncated toward zero
    }
    bool result = op == "==" ? a == b : op == "!=" ? a != b : op == "<" ? a < b
                : op == "<=" ? a <= b : op == ">" ? a > b : a >= b;
    return Value::Integer(result ? 1 : 0);
}

Value Evaluator::CallScriptFunction(const Expression& call, Flavour flavour) {
    const Function& function = functions_.at(call.name);
    std::shared_ptr<const Statement> definition = function.definition;  // lives on if redefined meanwhile
    Frame frame;
    for (size_t i = 0; i < call.arguments.size(); ++i)
        frame.variables[definition->parameters[i]] = Evaluate(call.arguments[i], flavour);
    if (frames_.size() >= kMostNestedCalls)
        Fail(call.place, "calls of script functions nested more than " + std::to_string(kMostNestedCalls) + " deep");
    frame.firstTemporary = frame.lookedAt = temporaries_.Mark();
    frame.function = call.name;
    frame.called = call.place;
    frame.callerScript = scriptName_;
    frames_.push_back(std::move(frame));
    scriptName_ = function.script;  // its lines are those of the script that defined it
    ExecuteBlock(definition->body);  // a failure unwinds to Run, which prints the chain and drops every frame
    Value result = frames_.back().result;
    scriptName_ = frames_.back().callerScript;
    frames_.pop_back();
    return result;
}

Value Evaluator::CallFunction(const Expression& call, Flavour flavour) {
    std::vector<Value> arguments;
    for (const Expression& argument : call.arguments) arguments.push_back(Evaluate(argument, flavour));
    std::vector<uint64_t> before;
    for (const Value& argument : arguments) before.push_back(CellBits(argument, flavour));

    Text name = nxhost::FromUtf8(call.name);
    nxhost::ClearError();
    bool refused = false;
    uint64_t result = 0;
    std::vector<uint64_t> after(before);
    if (flavour == Flavour::kInteger) {
        std::vector<int64_t> cells(before.begin(), before.end());
        result = static_cast<uint64_t>(nxhost::CallInteger(name, cells, &refused));
        after.assign(cells.begin(), cells.end());
    } else {
        std::vector<double> cells;
        for (uint64_t bits : before) cells.push_back(nxhost::BitsToReal(bits));
        result = nxhost::RealToBits(nxhost::CallReal(name, cells, &refused));
        for (size_t i = 0; i < cells.size(); ++i) after[i] = nxhost::RealToBits(cells[i]);
    }
    if (refused) Fail(call.place, "the host refused the call of " + call.name);  // the check rules this out
    if (nxhost::Error()) ReportModuleError(call, arguments);

    // &name arguments receive what the function left in their cells (the
    // scanning functions store there, io::printf's %n and io::fread too).
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        if (call.arguments[i].kind != Expression::Kind::kReference) continue;
        if (after[i] == before[i])
            Store(call.arguments[i].name, arguments[i]);  // unchanged: a handle stays a handle
        else
            Store(call.arguments[i].name, flavour == Flavour::kInteger ? Value::Integer(static_cast<int64_t>(after[i]))
                                                                       : Value{Value::Kind::kReal, after[i]});
    }
    // A function that hands back one of its data objects (io::fopen) returns
    // the object's bits; the result then stays that object.
    for (const Value& argument : arguments) {
        if (argument.kind == Value::Kind::kHandle && argument.bits == result && result != 0) {
            if (call.name == "io::fopen" && arguments.size() == 3 && arguments[2].kind == Value::Kind::kAddress)
                modes_[result] = nxhost::ToUtf8(nxhost::CallPool().At(static_cast<int32_t>(arguments[2].AsInteger())));
            return argument;
        }
    }
    return flavour == Flavour::kInteger ? Value::Integer(static_cast<int64_t>(result)) : Value{Value::Kind::kReal, result};
}

// One line for the error the module reported: the place of the call, the
// function and flavour it reported, the code, the argument it is about where
// the code says, and its meaning; then a hint where the cause is plain.
void Evaluator::ReportModuleError(const Expression& call, const std::vector<Value>& arguments) {
    nxhost::RunError error = *nxhost::Error();
    nxhost::ClearError();
    std::string reported = nxhost::ToUtf8(error.name);
    const ErrorMeaning* entry = FindMeaning(reported, error.code);
    const char* flavourName = error.flavour == NX_FLAVOUR_INTEGER ? "integer"
                            : error.flavour == NX_FLAVOUR_REAL    ? "real" : "unknown flavour";
    EndPartialLine();
    std::string about;
    if (entry != nullptr && entry->argument != 0) {
        int chosen = entry->argument;
        if (entry->otherArgument != 0) {
            // Two addresses can be meant: name the one outside the pool.
            const nxhost::Pool& pool = nxhost::CallPool();
            auto outside = [&](int position) {
                if (position > static_cast<int>(arguments.size())) return false;
                const Value& v = arguments[position - 1];
                double address = v.kind == Value::Kind::kReal ? std::trunc(v.AsReal()) : static_cast<int32_t>(v.bits);
                return !(address >= pool.min() && address <= pool.max());
            };
            chosen = outside(entry->argument) ? entry->argument : outside(entry->otherArgument) ? entry->otherArgument : 0;
        }
        if (chosen != 0) about = " (argument " + std::to_string(chosen) + ")";
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d:%d: %s (%s): error %d: %s%s\n", scriptName_.c_str(), call.place.line,
                 call.place.column, reported.c_str(), flavourName, error.code,
                 entry != nullptr ? entry->meaning : "no meaning known", about.c_str());
    std::string mode;
    if (!arguments.empty() && arguments[0].kind == Value::Kind::kHandle) {
        auto found = modes_.find(arguments[0].bits);
        if (found != modes_.end()) mode = found->second;
    }
    std::string hint = HintFor(reported, error.code, arguments, mode);
    if (!hint.empty()) std::fprintf(stderr, "hint: %s\n", hint.c_str());
    throw Failure{};
}

Value Evaluator::CallBuiltIn(const Expression& call, Flavour flavour) {
    std::vector<Value> arguments;
    for (const Expression& argument : call.arguments) arguments.push_back(Evaluate(argument, flavour));
    nxhost::Pool& pool = nxhost::CallPool();
    auto count = [&](size_t i, const char* what) {
        const Value& v = arguments[i];
        if (v.kind != Value::Kind::kInteger || v.AsInteger() < 0 || v.AsInteger() > 0x1000000)
            Fail(call.arguments[i].place, call.name + " needs " + what + " from 0 to 16777216, given " + ShowValue(v, false));
        return static_cast<int32_t>(v.AsInteger());
    };

    if (call.name == "reserve") {
        // Room for N characters and a NUL after them, all NUL: a buffer of
        // maximum length N ends within the pool (address + N <= max). The
        // same call evaluated again (in a loop) clears and reuses its block
        // when it is large enough.
        int32_t room = count(0, "a count") + 1;
        if (call.poolAddress < 0 || call.poolRoom < room) {
            call.poolAddress = pool.Reserve(room);
            call.poolRoom = room;
        } else {
            std::fill(pool.data() + call.poolAddress, pool.data() + call.poolAddress + call.poolRoom, NxChar{0});
        }
        return Value::Address(call.poolAddress);
    }
    if (call.name == "scratch") {
        const Value& v = arguments[0];
        if (v.kind != Value::Kind::kAddress)
            Fail(call.arguments[0].place, "scratch() needs a file name, given " + ShowValue(v, false));
        std::string path, problem;
        if (!ScratchPath(nxhost::ToUtf8(pool.At(static_cast<int32_t>(v.AsInteger()))), &path, &problem))
            Fail(call.arguments[0].place, problem);
        return Value::Address(temporaries_.Make(nxhost::FromUtf8(path)));  // given back when unreachable
    }
    if (call.name == "text") {
        const Value& v = arguments[0];
        if (v.kind == Value::Kind::kHandle && TypeOfObject(v.bits) != nullptr &&
            std::strcmp(TypeOfObject(v.bits)->name, "wchar_s") == 0)  // a new copy each time: a variable
            return Value::Address(temporaries_.Make(nxhost::data::StringText(v.bits)));  // may keep one
        if ((v.kind == Value::Kind::kAddress || v.kind == Value::Kind::kInteger) && v.AsInteger() >= 0 &&
            v.AsInteger() < pool.size())
            return Value::Address(static_cast<int32_t>(v.AsInteger()));
        Fail(call.arguments[0].place, "text() needs a string object or a string-pool address, given " + ShowValue(v, false));
    }
    if (call.name == "len") return Length(call, arguments[0]);

    const TypeInfo& type = *FindType(call.name);
    int32_t id = nxhost::data::TypeId(nxhost::FromUtf8(type.name));
    if (type.array) {
        const Value& first = arguments[0];
        if (std::strcmp(type.name, "wchar_s") == 0 && first.kind == Value::Kind::kAddress) {
            Text text = pool.At(static_cast<int32_t>(first.AsInteger()));
            int32_t capacity = arguments.size() > 1 ? count(1, "a capacity") : static_cast<int32_t>(text.size()) + 1;
            if (capacity == 0) Fail(call.arguments[1].place, "a string object needs a capacity of 1 or more for its NUL");
            return Value::Handle(nxhost::data::NewString(text, capacity));  // a longer text is cut to capacity - 1
        }
        if (arguments.size() > 1) Fail(call.arguments[0].place, "wchar_s(text, capacity) needs a string as its text");
        return Value::Handle(nxhost::data::NewArray(id, count(0, "an element count")));
    }
    uint64_t handle = nxhost::data::NewScalar(id);
    void* storage = nxhost::data::ScalarAddress(handle);
    std::string problem;
    if (type.element == TypeInfo::Element::kComplex) {
        static const TypeInfo part{"real64", TypeInfo::Element::kReal, 8, false};
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (!WriteElement(static_cast<char*>(storage) + 8 * i, part, arguments[i], &problem))
                Fail(call.arguments[i].place, problem);
        }
    } else if (!arguments.empty() && !WriteElement(storage, type, arguments[0], &problem)) {
        Fail(call.arguments[0].place, problem);
    }
    return Value::Handle(handle);
}

Value Evaluator::MakeArray(const Expression& braces, Flavour flavour) {
    const TypeInfo& type = *FindType(braces.name);
    std::vector<Value> elements;
    for (const Expression& e : braces.arguments) elements.push_back(Evaluate(e, flavour));
    uint64_t handle = nxhost::data::NewArray(nxhost::data::TypeId(nxhost::FromUtf8(type.name)),
                                             static_cast<int32_t>(elements.size()));
    char* data = static_cast<char*>(nxhost::data::Array(handle)->data);
    std::string problem;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!WriteElement(data + i * static_cast<size_t>(type.size), type, elements[i], &problem))
            Fail(braces.arguments[i].place, problem);
    }
    return Value::Handle(handle);
}

}  // namespace nxrun
