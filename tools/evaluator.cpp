// Checks statements against the loaded module and runs them through the
// reference host. One string pool serves the whole script: every string
// literal and every reserve() is appended to it, so an address stays valid
// for as long as the script runs (the pool may move in memory when it grows,
// which is why values hold addresses, never pointers).
#include <cstdio>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

bool IsQualified(const std::string& name) { return name.find("::") != std::string::npos; }

int32_t FunctionKind(Flavour flavour) {
    return flavour == Flavour::kInteger ? NX_KIND_INTEGER_FUNCTION : NX_KIND_REAL_FUNCTION;
}
int32_t ConstantKind(Flavour flavour) {
    return flavour == Flavour::kInteger ? NX_KIND_INTEGER_CONSTANT : NX_KIND_REAL_CONSTANT;
}
const char* FlavourName(Flavour flavour) { return flavour == Flavour::kInteger ? "integer" : "real"; }
Flavour Other(Flavour flavour) { return flavour == Flavour::kInteger ? Flavour::kReal : Flavour::kInteger; }

std::string Plural(size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// How many arguments a built-in takes: {least, most}; {-1, -1} for no built-in.
std::pair<int, int> BuiltInArity(const std::string& name) {
    if (name == "reserve" || name == "text") return {1, 1};
    const TypeInfo* type = FindType(name);
    if (type == nullptr) return {-1, -1};
    if (name == "wchar_s") return {1, 2};  // (text), (text, capacity) or (capacity)
    if (type->array) return {1, 1};        // (count)
    if (type->element == TypeInfo::Element::kComplex) return {0, 2};
    if (type->element == TypeInfo::Element::kClass) return {0, 0};
    return {0, 1};
}

// A cell of the call's flavour. Handles and reals keep their 8 bytes; in the
// integer flavour a real therefore travels as its bit pattern, which is how
// the integer engines read %e, %f and %g.
uint64_t CellBits(const Value& value, Flavour flavour) {
    if (flavour == Flavour::kInteger || value.kind == Value::Kind::kReal || value.kind == Value::Kind::kHandle)
        return value.bits;
    return nxhost::RealToBits(static_cast<double>(value.AsInteger()));
}

}  // namespace

void Evaluator::Problem(const Place& place, const std::string& message) const {
    std::fflush(stdout);  // what the script printed so far comes first on a terminal
    std::fprintf(stderr, "%s:%d:%d: %s\n", scriptName_.c_str(), place.line, place.column, message.c_str());
}

void Evaluator::Fail(const Place& place, const std::string& message) const {
    Problem(place, message);
    throw Failure{};
}

// ---- checking ----------------------------------------------------------------------

bool Evaluator::CheckExpression(const Expression& e, Flavour flavour, const std::set<std::string>& assigned,
                                bool* ok) const {
    auto problem = [&](const std::string& message) {
        Problem(e.place, message);
        *ok = false;
    };
    switch (e.kind) {
        case Expression::Kind::kVariable:
            if (assigned.count(e.name) == 0) problem("variable \"" + e.name + "\" has no value yet");
            break;
        case Expression::Kind::kConstant:
            if (nxhost::Find(ConstantKind(flavour), nxhost::FromUtf8(e.name)) != nullptr) break;
            if (nxhost::Find(ConstantKind(Other(flavour)), nxhost::FromUtf8(e.name)) != nullptr)
                problem("\"" + e.name + "\" is a constant of the " + FlavourName(Other(flavour)) + " flavour only");
            else
                problem("unknown constant \"" + e.name + "\"");
            break;
        case Expression::Kind::kNew:
            if (nxhost::Find(NX_KIND_INTEGER_CONSTANT, nxhost::FromUtf8(e.name)) == nullptr || !IsQualified(e.name))
                problem("\"" + e.name + "\" is not a type that the module registered (built-in types are made "
                        "with calls such as int64(5) or wchar_s(\"text\", 10))");
            break;
        case Expression::Kind::kBraces: {
            const TypeInfo* type = FindType(e.name);
            if (type == nullptr || !type->array) problem("\"" + e.name + "{...}\" is not an array type");
            break;
        }
        case Expression::Kind::kCall: {
            size_t given = e.arguments.size();
            if (IsQualified(e.name)) {
                const nxhost::Registered* f = nxhost::Find(FunctionKind(flavour), nxhost::FromUtf8(e.name));
                if (f == nullptr) {
                    problem("unknown function \"" + e.name + "\"");
                } else if (f->parameterCode >= 0 && given != static_cast<size_t>(f->parameterCode) + 1) {
                    problem(e.name + " takes " + Plural(static_cast<size_t>(f->parameterCode) + 1, "argument") +
                            ", given " + std::to_string(given));
                }
            } else {
                auto [least, most] = BuiltInArity(e.name);
                if (least < 0) {
                    problem("unknown function \"" + e.name + "\"");
                } else if (given < static_cast<size_t>(least) || given > static_cast<size_t>(most)) {
                    std::string range = least == most ? Plural(static_cast<size_t>(least), "argument")
                                                      : std::to_string(least) + " to " + Plural(static_cast<size_t>(most), "argument");
                    problem(e.name + " takes " + range + ", given " + std::to_string(given));
                }
            }
            break;
        }
        default:
            break;
    }
    for (const Expression& argument : e.arguments) CheckExpression(argument, flavour, assigned, ok);
    return *ok;
}

bool Evaluator::Check(const Statement& statement, std::set<std::string>* assigned) const {
    bool ok = true;
    // Values are evaluated left to right, so a variable passed as &name has
    // a value in the expressions after the one that passes it.
    for (const Expression& e : statement.expressions) {
        CheckExpression(e, statement.flavour, *assigned, &ok);
        std::vector<const Expression*> open{&e};
        while (!open.empty()) {
            const Expression* next = open.back();
            open.pop_back();
            if (next->kind == Expression::Kind::kReference) assigned->insert(next->name);
            for (const Expression& argument : next->arguments) open.push_back(&argument);
        }
    }
    if (statement.kind == Statement::Kind::kDelete && assigned->count(statement.target) == 0) {
        Problem(statement.targetPlace, "variable \"" + statement.target + "\" has no value yet");
        ok = false;
    }
    if (statement.kind == Statement::Kind::kAssign) assigned->insert(statement.target);
    return ok;
}

// ---- running --------------------------------------------------------------------------

bool Evaluator::Run(const Statement& statement) {
    try {
        switch (statement.kind) {
            case Statement::Kind::kEvaluate: {
                Value value = Evaluate(statement.expressions[0], statement.flavour);
                if (options_.prompt) std::printf("= %s\n", ShowValue(value, false).c_str());
                break;
            }
            case Statement::Kind::kAssign: {
                Value value = Evaluate(statement.expressions[0], statement.flavour);
                Store(statement.target, value);
                if (options_.prompt) std::printf("%s = %s\n", statement.target.c_str(), ShowValue(value, false).c_str());
                break;
            }
            case Statement::Kind::kPrint: {
                std::string line;
                for (size_t i = 0; i < statement.expressions.size(); ++i) {
                    if (i > 0) line += ' ';
                    line += ShowValue(Evaluate(statement.expressions[i], statement.flavour), true);
                }
                std::printf("%s\n", line.c_str());
                break;
            }
            case Statement::Kind::kDelete: {
                auto found = variables_.find(statement.target);
                if (found == variables_.end())
                    Fail(statement.targetPlace, "variable \"" + statement.target + "\" has no value (its assignment failed)");
                const Value& value = found->second;
                if (value.kind != Value::Kind::kHandle) Fail(statement.targetPlace, statement.target + " is not a data object");
                if (!nxhost::data::Exists(value.bits)) Fail(statement.targetPlace, statement.target + " was already deleted");
                nxhost::data::Destroy(value.bits);  // an open io::file is closed by its destruction callback
                break;
            }
        }
    } catch (const Failure&) {
        return false;
    }
    return true;
}

void Evaluator::Store(const std::string& name, const Value& value) { variables_[name] = value; }

Value Evaluator::Evaluate(const Expression& e, Flavour flavour) {
    switch (e.kind) {
        case Expression::Kind::kInteger: return Value::Integer(e.integer);
        case Expression::Kind::kReal: return Value::Real(e.real);
        case Expression::Kind::kString: return Value::Address(nxhost::CallPool().Add(e.text));
        case Expression::Kind::kVariable: {
            auto found = variables_.find(e.name);
            if (found == variables_.end()) Fail(e.place, "variable \"" + e.name + "\" has no value (its assignment failed)");
            return found->second;
        }
        case Expression::Kind::kReference: {
            auto found = variables_.find(e.name);
            return found != variables_.end() ? found->second : Value::Integer(0);
        }
        case Expression::Kind::kConstant: {
            const nxhost::Registered* c = nxhost::Find(ConstantKind(flavour), nxhost::FromUtf8(e.name));
            return flavour == Flavour::kInteger ? Value::Integer(static_cast<int64_t>(c->value)) : Value{Value::Kind::kReal, c->value};
        }
        case Expression::Kind::kNew: {
            const nxhost::Registered* c = nxhost::Find(NX_KIND_INTEGER_CONSTANT, nxhost::FromUtf8(e.name));
            uint64_t handle = nxhost::data::NewObject(static_cast<int32_t>(c->value));
            if (handle == 0) Fail(e.place, "the data-object library could not make a " + e.name);
            return Value::Handle(handle);
        }
        case Expression::Kind::kBraces: return MakeArray(e, flavour);
        case Expression::Kind::kCall:
            return IsQualified(e.name) ? CallFunction(e, flavour) : CallBuiltIn(e, flavour);
    }
    return Value{};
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
    if (refused) Fail(call.place, "the host refused the call of " + call.name);  // Check rules this out

    if (std::optional<nxhost::RunError> error = nxhost::Error()) {
        nxhost::ClearError();
        std::string reported = nxhost::ToUtf8(error->name);
        const char* meaning = MeaningOf(reported, error->code);
        const char* flavourName = error->flavour == NX_FLAVOUR_INTEGER ? "integer"
                                : error->flavour == NX_FLAVOUR_REAL    ? "real" : "unknown flavour";
        std::fflush(stdout);
        std::fprintf(stderr, "%s:%d: %s (%s): error %d: %s\n", scriptName_.c_str(), call.place.line,
                     reported.c_str(), flavourName, error->code, meaning != nullptr ? meaning : "no meaning known");
        throw Failure{};
    }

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
        if (argument.kind == Value::Kind::kHandle && argument.bits == result && result != 0) return argument;
    }
    return flavour == Flavour::kInteger ? Value::Integer(static_cast<int64_t>(result)) : Value{Value::Kind::kReal, result};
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
        // maximum length N ends within the pool (address + N <= max).
        return Value::Address(pool.Reserve(count(0, "a count") + 1));
    }
    if (call.name == "text") {
        const Value& v = arguments[0];
        if (v.kind == Value::Kind::kHandle && TypeOfObject(v.bits) != nullptr &&
            std::strcmp(TypeOfObject(v.bits)->name, "wchar_s") == 0)
            return Value::Address(pool.Add(nxhost::data::StringText(v.bits)));
        if ((v.kind == Value::Kind::kAddress || v.kind == Value::Kind::kInteger) && v.AsInteger() >= 0 &&
            v.AsInteger() < pool.size())
            return Value::Address(static_cast<int32_t>(v.AsInteger()));
        Fail(call.arguments[0].place, "text() needs a string object or a string-pool address, given " + ShowValue(v, false));
    }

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
