// Checks a script before anything of it runs: every name it uses is resolved
// against the loaded module, the runner's built-ins and the script's own
// functions, and every call has an argument count that the function takes.
// Variables are checked in the order of the text: a variable has a value from
// the line that assigns it (or passes it as &NAME) on. A function sees its
// parameters, the variables it assigns, and every top-level variable.
#include <algorithm>
#include <cstdio>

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

// The names that a statement's &NAME arguments give a value.
void AddReferences(const Expression& e, std::set<std::string>* names) {
    if (e.kind == Expression::Kind::kReference) names->insert(e.name);
    for (const Expression& argument : e.arguments) AddReferences(argument, names);
}

}  // namespace

// How many arguments a built-in takes: {least, most}; {-1, -1} for no built-in.
std::pair<int, int> BuiltInArity(const std::string& name) {
    if (name == "reserve" || name == "text" || name == "len" ||
        name == "scratch") return {1, 1};
    const TypeInfo* type = FindType(name);
    if (type == nullptr) return {-1, -1};
    if (name == "wchar_s") return {1, 2};  // (text), (text, capacity) or (capacity)
    if (type->array) return {1, 1};        // (count)
    if (type->element == TypeInfo::Element::kComplex) return {0, 2};
    if (type->element == TypeInfo::Element::kClass) return {0, 0};
    return {0, 1};
}

void Evaluator::Problem(const Place& place, const std::string& message) const {
    if (pending_ != nullptr) {
        pending_->emplace_back(place, message);
        return;
    }
    EndPartialLine();  // what the script printed so far comes first on a terminal, its line ended at the prompt
    std::fprintf(stderr, "%s:%d:%d: %s\n", scriptName_.c_str(), place.line, place.column, message.c_str());
}

bool Evaluator::Prepare(const std::vector<Statement>& program, std::set<std::string>* assigned) {
    std::vector<std::pair<Place, std::string>> messages;
    pending_ = &messages;
    bool ok = true;
    std::map<std::string, Function> before = functions_;
    std::set<std::string> defined;
    for (const Statement& statement : program) {
        if (statement.kind != Statement::Kind::kFunction) continue;
        const std::string& name = statement.target;
        if (BuiltInArity(name).first >= 0) {
            Problem(statement.targetPlace, "\"" + name + "\" is a built-in; a function needs another name");
            ok = false;
        } else if (!defined.insert(name).second) {
            Problem(statement.targetPlace, "function \"" + name + "\" is defined twice");
            ok = false;
        } else {
            functions_[name] = Function{std::make_shared<const Statement>(statement), scriptName_};
        }
    }
    // The top level first, in order; then the functions, which see every
    // top-level variable (they run when called, after those lines).
    Scope top{assigned, nullptr, 0};
    CheckBlock(program, top, &ok);
    for (const Statement& statement : program) {
        if (statement.kind != Statement::Kind::kFunction) continue;
        std::set<std::string> locals(statement.parameters.begin(), statement.parameters.end());
        Scope inside{&locals, assigned, 0};
        CheckBlock(statement.body, inside, &ok);
    }
    if (!ok) functions_ = before;
    pending_ = nullptr;
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.first.line, a.first.column) < std::make_pair(b.first.line, b.first.column);
    });
    for (const auto& [place, message] : messages) Problem(place, message);
    return ok;
}

void Evaluator::CheckBlock(const std::vector<Statement>& block, Scope& scope, bool* ok) const {
    for (const Statement& statement : block) CheckStatement(statement, scope, ok);
}

void Evaluator::CheckStatement(const Statement& statement, Scope& scope, bool* ok) const {
    using Kind = Statement::Kind;
    if (statement.kind == Kind::kFunction) return;  // checked on its own, with its own scope
    // Values are evaluated left to right, so a variable passed as &name has
    // a value in the expressions after the one that passes it.
    for (const Expression& e : statement.expressions) {
        CheckExpression(e, statement.flavour, scope, ok);
        AddReferences(e, scope.names);
    }
    switch (statement.kind) {
        case Kind::kDelete:
        case Kind::kSetElement:
            if (scope.names->count(statement.target) == 0 &&
                (scope.globals == nullptr || scope.globals->count(statement.target) == 0)) {
                Problem(statement.targetPlace, "variable \"" + statement.target + "\" has no value yet");
                *ok = false;
            }
            break;
        case Kind::kAssign:
            scope.names->insert(statement.target);
            break;
        case Kind::kFor:
        case Kind::kWhile: {
            if (statement.kind == Kind::kFor) scope.names->insert(statement.target);
            ++scope.loops;
            CheckBlock(statement.body, scope, ok);
            --scope.loops;
            break;
        }
        case Kind::kIf:
            CheckBlock(statement.body, scope, ok);
            for (const Statement& branch : statement.branches) {
                for (const Expression& e : branch.expressions) {
                    CheckExpression(e, branch.flavour, scope, ok);
                    AddReferences(e, scope.names);
                }
                CheckBlock(branch.body, scope, ok);
            }
            break;
        default:
            break;
    }
}

void Evaluator::CheckExpression(const Expression& e, Flavour flavour, const Scope& scope, bool* ok) const {
    auto problem = [&](const std::string& message) {
        Problem(e.place, message);
        *ok = false;
    };
    bool hintFormat = false;  // a call of a registered function with the arguments it takes
    switch (e.kind) {
        case Expression::Kind::kVariable:
            if (scope.names->count(e.name) == 0 && (scope.globals == nullptr || scope.globals->count(e.name) == 0))
                problem("variable \"" + e.name + "\" has no value yet");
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
                } else {
                    hintFormat = true;
                }
                break;
            }
            auto [least, most] = BuiltInArity(e.name);
            auto function = functions_.find(e.name);
            if (least >= 0) {
                if (given < static_cast<size_t>(least) || given > static_cast<size_t>(most)) {
                    std::string range = least == most ? Plural(static_cast<size_t>(least), "argument")
                                                      : std::to_string(least) + " to " + Plural(static_cast<size_t>(most), "argument");
                    problem(e.name + " takes " + range + ", given " + std::to_string(given));
                }
            } else if (function != functions_.end()) {
                size_t wanted = function->second.definition->parameters.size();
                if (given != wanted) problem(e.name + " takes " + Plural(wanted, "argument") + ", given " + std::to_string(given));
            } else {
                problem("unknown function \"" + e.name + "\"");
            }
            break;
        }
        default:
            break;
    }
    for (const Expression& argument : e.arguments) CheckExpression(argument, flavour, scope, ok);
    // After the errors of the arguments: hints are no errors, the check goes on.
    if (hintFormat) {
        for (const auto& [place, hint] : FormatHints(e, flavour)) Problem(place, "hint: " + hint);
    }
}

}  // namespace nxrun
