// How nxrun shows values, and how it reads and writes the elements of the
// data-object library's types. Number texts are made with to_chars, which does
// not follow the C library's locale: a script may change that locale with
// io::setlocale, and the runner's own output must stay the same.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "script.h"

namespace nxrun {

namespace {

using Element = TypeInfo::Element;

// In the data-object library's order.
const TypeInfo kTypes[] = {
    {"int8", Element::kSigned, 1, false},      {"Uint8", Element::kUnsigned, 1, false},
    {"int16", Element::kSigned, 2, false},     {"Uint16", Element::kUnsigned, 2, false},
    {"wchar", Element::kUnsigned, 2, false},   {"int32", Element::kSigned, 4, false},
    {"Uint32", Element::kUnsigned, 4, false},  {"int64", Element::kSigned, 8, false},
    {"Uint64", Element::kUnsigned, 8, false},  {"real32", Element::kReal, 4, false},
    {"real64", Element::kReal, 8, false},      {"complex", Element::kComplex, 16, false},
    {"int8_s", Element::kSigned, 1, true},     {"Uint8_s", Element::kUnsigned, 1, true},
    {"int16_s", Element::kSigned, 2, true},    {"Uint16_s", Element::kUnsigned, 2, true},
    {"wchar_s", Element::kUnsigned, 2, true},  {"int32_s", Element::kSigned, 4, true},
    {"Uint32_s", Element::kUnsigned, 4, true}, {"int64_s", Element::kSigned, 8, true},
    {"Uint64_s", Element::kUnsigned, 8, true}, {"real32_s", Element::kReal, 4, true},
    {"real64_s", Element::kReal, 8, true},     {"complex_s", Element::kComplex, 16, true},
    {"class", Element::kClass, 8, false},
};

// The 64 bytes hold the longest text made here: a 64-bit integer takes at most 20 characters and
// the shortest form of a double at most 24, so the error code of the result is not looked at. An
// 8-bit integer comes out as its number, not as a character.
template <typename Number>
std::string Chars(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Works in the value's own precision: the float 0.1f gives "0.1", while the same value widened to
// double would give "0.10000000149011612".
template <typename Real>
std::string RealText(Real value) {
    // NaN is taken first, since the library's own text for it may carry a payload and differ
    // between platforms.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string text = Chars(value);  // the shortest text that reads back as the value
    // An exponent ("1e+30") or "inf" already marks the text as a real, so only a text that looks
    // like an integer gets ".0".
    if (text.find_first_of(".ein") == std::string::npos) text += ".0";  // 5.0, not 5
    return text;
}

}  // namespace

// Searches the registry from its start and returns the first match, or "" when no constant holds
// the id.
std::string RegisteredTypeName(uint64_t handle) {
    int32_t id = nxhost::data::TypeOf(handle);
    // A type that a module registered is known by the integer constant that
    // holds its id ("io::file").
    for (const nxhost::Registered& entry : nxhost::RegistryContents()) {
        // The id is widened with its sign before the comparison, so an id of -2 matches a constant
        // stored as 0xFFFFFFFFFFFFFFFE. An id of 0 matches nothing.
        if (entry.kind == NX_KIND_INTEGER_CONSTANT && id != 0 && entry.value == static_cast<uint64_t>(int64_t{id}))
            return nxhost::ToUtf8(entry.name);
    }
    return "";
}

namespace {

// The order of the tests matters: existence before the type is asked for, then types outside the
// table, then class, all before any data address is used.
std::string ShowObject(uint64_t handle) {
    if (!nxhost::data::Exists(handle)) return "<destroyed object>";
    const TypeInfo* type = TypeOfObject(handle);
    if (type == nullptr) return "<" + RegisteredTypeName(handle) + ">";
    if (type->element == Element::kClass) return "class()";
    if (!type->array) {
        std::string value = ReadElement(nxhost::data::ScalarAddress(handle), *type);
        if (type->element == Element::kComplex) return type->name + value;  // complex(1.5, 2.0)
        return std::string(type->name) + "(" + value + ")";
    }
    // Without this case the string would be listed as numbers, because ReadElement shows a wchar
    // as an unsigned integer. The number after the text is header[1], the element count.
    if (std::strcmp(type->name, "wchar_s") == 0) {
        Text text = nxhost::data::StringText(handle);
        return "wchar_s(" + Quote(text) + ", " + Chars(nxhost::data::Array(handle)->header[1]) + ")";
    }
    NxArrayRecord* record = nxhost::data::Array(handle);
    std::string out = std::string(type->name) + "{";
    for (int32_t i = 0; i < record->header[1]; ++i) {
        if (i > 0) out += ", ";
        // Elements lie type->size bytes apart: the third of an int32_s is read at offset 8. The
        // index is widened first so that the product cannot overflow 32 bits. An array without
        // elements gives "int32_s{}".
        out += ReadElement(static_cast<const char*>(record->data) + int64_t{i} * type->size, *type);
    }
    return out + "}";
}

}  // namespace

// The match is exact, including case. The pointer leads into the static table and stays valid for
// the whole run; an unknown name gives null.
const TypeInfo* FindType(const std::string& name) {
    for (const TypeInfo& type : kTypes) {
        if (name == type.name) return &type;
    }
    return nullptr;
}

const std::vector<std::string>& TypeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const TypeInfo& type : kTypes) out.push_back(type.name);
        return out;
    }();
    return names;
}

const TypeInfo* TypeOfObject(uint64_t handle) {
    // The library's ids of the built-in types, looked up by name once (a loop
    // that reads a string object's text asks for its type every round).
    static int32_t ids[std::size(kTypes)] = {};
    int32_t id = nxhost::data::TypeOf(handle);
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        // Zero marks an id not yet known, so a name whose lookup gave 0 is asked for again on a
        // later call. Entries after the match are left until some object needs them.
        if (ids[i] == 0) ids[i] = nxhost::data::TypeId(nxhost::FromUtf8(kTypes[i].name));
        if (id != 0 && ids[i] == id) return &kTypes[i];
    }
    return nullptr;
}

std::string ReadElement(const void* at, const TypeInfo& type) {
    // The argument only selects the type to read; copying the bytes makes the read valid at an
    // unaligned address.
    auto load = [at](auto value) {
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    switch (type.element) {
        case Element::kSigned:
            switch (type.size) {
                case 1: return Chars(load(int8_t{}));
                case 2: return Chars(load(int16_t{}));
                case 4: return Chars(load(int32_t{}));
                default: return Chars(load(int64_t{}));
            }
        case Element::kUnsigned:
            switch (type.size) {
                case 1: return Chars(load(uint8_t{}));
                case 2: return Chars(load(uint16_t{}));
                case 4: return Chars(load(uint32_t{}));
                default: return Chars(load(uint64_t{}));
            }
        case Element::kReal:
            return type.size == 4 ? RealText(load(float{})) : RealText(load(double{}));
        case Element::kComplex: {
            double parts[2];
            std::memcpy(parts, at, sizeof parts);
            return "(" + RealText(parts[0]) + ", " + RealText(parts[1]) + ")";
        }
        case Element::kClass:
            break;
    }
    return "";
}

// On success exactly type.size bytes are written at `at`. On failure the element is left as it was
// and *problem says why.
bool WriteElement(void* at, const TypeInfo& type, const Value& value, std::string* problem) {
    if (value.kind == Value::Kind::kHandle) {
        *problem = "a data object cannot be an element of " + std::string(type.name);
        return false;
    }
    bool isReal = value.kind == Value::Kind::kReal;
    if (type.element == Element::kReal) {
        double number = isReal ? value.AsReal() : static_cast<double>(value.AsInteger());
        if (type.size == 4) {
            float single = static_cast<float>(number);
            std::memcpy(at, &single, sizeof single);
        } else {
            std::memcpy(at, &number, sizeof number);
        }
        return true;
    }
    if (type.element == Element::kComplex || type.element == Element::kClass) {
        *problem = std::string(type.name) + " elements are not written from single values";
        return false;
    }
    int64_t number = value.AsInteger();
    if (isReal) {
        // The fraction is dropped towards zero: -2.7 is stored as -2.
        double real = std::trunc(value.AsReal());
        // Written as a negated range so that NaN is refused too. The upper bound is exclusive
        // because 2^63 itself does not fit int64_t, and converting a real outside the range is
        // undefined.
        if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0)) {
            *problem = "the real " + RealText(value.AsReal()) + " does not fit an integer element";
            return false;
        }
        number = static_cast<int64_t>(real);
    }
    // Only the 64-bit range was tested, so a narrower element wraps: 300 in an int8 becomes 44,
    // and -1 in a Uint16 becomes 65535.
    std::memcpy(at, &number, static_cast<size_t>(type.size));  // the low bytes: cells are little-endian
    return true;
}

std::string FormatReal(double value) { return RealText(value); }
std::string FormatReal(float value) { return RealText(value); }

std::string Quote(const Text& text) {
    std::string out = "\"";
    Text plain;
    // Ordinary characters gather in `plain` and are converted as a run. It must be emptied before
    // an escape is added, or the escape would come ahead of the text preceding it.
    auto flush = [&] {
        out += nxhost::ToUtf8(plain);
        plain.clear();
    };
    for (NxChar c : text) {
        const char* escape = c == u'\n' ? "\\n" : c == u'\t' ? "\\t" : c == u'\r' ? "\\r"
                           : c == u'"' ? "\\\"" : c == u'\\' ? "\\\\" : nullptr;
        if (escape == nullptr && (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))) {
            // Control characters and surrogates (which ToUtf8 would pair or
            // replace) are spelt as \uXXXX, so that the text reads back exactly.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            flush();
            out += hex;
        } else if (escape != nullptr) {
            flush();
            out += escape;
        } else {
            plain += c;
        }
    }
    flush();
    return out + "\"";
}

// forPrint changes addresses only: the bare text is returned for printing, otherwise the quoted
// text and the address in decimal. A string object stays quoted either way.
std::string ShowValue(const Value& value, bool forPrint) {
    switch (value.kind) {
        case Value::Kind::kInteger: return Chars(value.AsInteger());
        case Value::Kind::kReal: return RealText(value.AsReal());
        case Value::Kind::kAddress: {
            Text text = StringAt(value);
            return forPrint ? nxhost::ToUtf8(text) : Quote(text) + " at " + Chars(value.AsInteger());
        }
        case Value::Kind::kHandle: return ShowObject(value.bits);
    }
    return "";
}

}  // namespace nxrun
