// a[i] and a[i] = v: the elements of the array objects int8_s to real64_s,
// and of wchar_s, whose elements are the 16-bit character codes of its
// capacity (the NUL and what follows it included). Indexes count from 0, as
// file offsets and string addresses do; an index outside the array is a
// run-time error that names it and the array's count.
#include <cmath>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

// An element as a value: integers (a Uint64_s element above the largest
// signed integer keeps its 64 bits, as a cell does) or reals.
Value LoadElement(const void* at, const TypeInfo& type) {
    auto load = [at](auto value) {
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    if (type.element == TypeInfo::Element::kReal)
        return Value::Real(type.size == 4 ? static_cast<double>(load(float{})) : load(double{}));
    bool sign = type.element == TypeInfo::Element::kSigned;
    switch (type.size) {
        case 1: return Value::Integer(sign ? int64_t{load(int8_t{})} : int64_t{load(uint8_t{})});
        case 2: return Value::Integer(sign ? int64_t{load(int16_t{})} : int64_t{load(uint16_t{})});
        case 4: return Value::Integer(sign ? int64_t{load(int32_t{})} : int64_t{load(uint32_t{})});
        default: return Value::Integer(load(int64_t{}));
    }
}

}  // namespace

// Where element `index` of `array` lies, and the array's type; fails unless
// the array holds single numbers and the index is within it.
void* Evaluator::Element(const Place& arrayPlace, const Value& array, const Place& indexPlace, const Value& index,
                         const TypeInfo** type) {
    const TypeInfo* found = array.kind == Value::Kind::kHandle && nxhost::data::Exists(array.bits)
                                ? TypeOfObject(array.bits) : nullptr;
    if (found == nullptr || !found->array)
        Fail(arrayPlace, "\"[\" needs an array object (int8_s to real64_s, or wchar_s), given " + Described(array));
    if (found->element == TypeInfo::Element::kComplex)
        Fail(arrayPlace, "a complex_s element is a pair of reals: \"[\" reads and writes the arrays of single "
                         "numbers (int8_s to real64_s, or wchar_s)");
    int64_t at = index.AsInteger();
    if (index.kind == Value::Kind::kReal && std::trunc(index.AsReal()) == index.AsReal() &&
        std::fabs(index.AsReal()) < 9.2e18) {
        at = static_cast<int64_t>(index.AsReal());  // 3.0 from a real-flavour call is index 3
    } else if (index.kind != Value::Kind::kInteger) {
        Fail(indexPlace, "an index is an integer, given " + Described(index));
    }
    NxArrayRecord* record = nxhost::data::Array(array.bits);
    int32_t count = record->header[1];
    if (at < 0 || at >= count) {
        std::string elements = count == 0 ? "no elements"
                             : std::to_string(count) + (count == 1 ? " element (index 0)"
                                                                   : " elements (0 to " + std::to_string(count - 1) + ")");
        Fail(indexPlace, "index " + std::to_string(at) + " is out of range: the " + found->name + " has " + elements);
    }
    *type = found;
    return static_cast<char*>(record->data) + at * found->size;
}

Value Evaluator::ReadElementAt(const Expression& e, Flavour flavour) {
    Value array = Evaluate(e.arguments[0], flavour);
    Value index = Evaluate(e.arguments[1], flavour);
    const TypeInfo* type = nullptr;
    void* at = Element(e.arguments[0].place, array, e.arguments[1].place, index, &type);
    return LoadElement(at, *type);
}

// NAME[INDEX] = VALUE: the index, then the value, then the store (cut to the
// element's size, reals truncated for integer elements, as int32_s{...}
// does). Returns the element as it now reads, and its index.
Value Evaluator::WriteElementAt(const Statement& statement, int64_t* index) {
    const Value* found = Lookup(statement.target);
    if (found == nullptr)
        Fail(statement.targetPlace, "variable \"" + statement.target + "\" has no value (its assignment failed)");
    Value array = *found;
    Value at = Evaluate(statement.expressions[0], statement.flavour);
    Value value = Evaluate(statement.expressions[1], statement.flavour);
    const TypeInfo* type = nullptr;
    void* element = Element(statement.targetPlace, array, statement.expressions[0].place, at, &type);
    if (value.kind == Value::Kind::kAddress)
        Fail(statement.expressions[1].place, std::string("an element of ") + type->name + " is a number, given " + Described(value));
    std::string problem;
    if (!WriteElement(element, *type, value, &problem)) Fail(statement.expressions[1].place, problem);
    *index = (static_cast<char*>(element) - static_cast<char*>(nxhost::data::Array(array.bits)->data)) / type->size;
    return LoadElement(element, *type);
}

}  // namespace nxrun
