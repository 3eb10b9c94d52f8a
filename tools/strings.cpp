// The string kind of nxrun's language: string literals, text() and reserve()
// give strings, which travel to the module as their pool addresses but
// compare by their texts and join with "..". The strings that a statement
// makes (joins, text() of a string object) are temporaries: each has a
// block of the pool, and the block is given back, cleared and reused, once
// no variable holds the string, so that a loop of a million joins keeps
// the pool as small as the strings it holds at one time.
//
// When a temporary is given back: at the end of every statement (and of
// every evaluation of a while condition), each temporary made while the
// current function call runs (at the top level: each one) that no variable
// of any call in progress holds, nor a string further into it (s + n), nor a
// function's return value on its way out. Older temporaries are left alone:
// a caller's expression in progress may hold them in no variable at all
// ("a" .. f() holds the result of "a" while f runs); its own statement gives
// them back when it ends. A statement after which no string was made since
// the last look has nothing to give back and costs nothing.
#include <algorithm>
#include <climits>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

// The longest text that a join may make: the most that reserve() gives.
constexpr size_t kLongestText = 0x1000000;

bool IsStringObject(const Value& value) {
    if (value.kind != Value::Kind::kHandle || !nxhost::data::Exists(value.bits)) return false;
    const TypeInfo* type = TypeOfObject(value.bits);
    return type != nullptr && std::strcmp(type->name, "wchar_s") == 0;
}

bool IsComparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

}  // namespace

std::string Described(const Value& value) {
    if (value.kind == Value::Kind::kAddress) return "the string " + Quote(StringAt(value));
    return ShowValue(value, false);
}

Text StringAt(const Value& string) {
    const nxhost::Pool& pool = nxhost::CallPool();
    int64_t address = string.AsInteger();
    if (address < 0 || address >= pool.size()) return Text();
    return pool.At(static_cast<int32_t>(address));
}

// ---- the temporaries' blocks ---------------------------------------------------------

int32_t TemporaryStrings::Make(const Text& text) {
    nxhost::Pool& pool = nxhost::CallPool();
    int32_t room = static_cast<int32_t>(text.size()) + 1;
    int32_t address = -1;
    auto fit = bySize_.lower_bound({room, INT32_MIN});  // the smallest free block that is large enough
    if (fit != bySize_.end()) {
        auto [size, at] = *fit;
        bySize_.erase(fit);
        free_.erase(at);
        if (size > room) {  // the rest stays free
            free_[at + room] = size - room;
            bySize_.insert({size - room, at + room});
        }
        address = at;
    } else if (!free_.empty() && std::prev(free_.end())->first + std::prev(free_.end())->second == pool.size()) {
        // The last free block ends the pool: grow it by what it lacks.
        auto last = std::prev(free_.end());
        address = last->first;
        bySize_.erase({last->second, last->first});
        pool.Reserve(room - last->second);
        free_.erase(last);
    } else {
        address = pool.Reserve(room);
    }
    std::copy(text.begin(), text.end(), pool.data() + address);
    pool.data()[address + room - 1] = 0;
    live_[address] = Block{room, made_};
    ++made_;
    return address;
}

void TemporaryStrings::Free(int32_t address, int32_t room) {
    nxhost::Pool& pool = nxhost::CallPool();
    std::fill(pool.data() + address, pool.data() + address + room, NxChar{0});  // reads as "" from now on
    // Joined with the free blocks on either side.
    auto next = free_.lower_bound(address);
    if (next != free_.end() && address + room == next->first) {
        room += next->second;
        bySize_.erase({next->second, next->first});
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == address) {
            bySize_.erase({before->second, before->first});
            address = before->first;
            room += before->second;
        }
    }
    free_[address] = room;
    bySize_.insert({room, address});
}

void TemporaryStrings::GiveBack(uint64_t since, const std::vector<int64_t>& held) {
    std::set<int32_t> kept;  // the blocks that a held address points into
    for (int64_t address : held) {
        auto block = live_.upper_bound(static_cast<int32_t>(std::clamp<int64_t>(address, INT32_MIN, INT32_MAX)));
        if (block == live_.begin()) continue;
        --block;
        if (address >= block->first && address < int64_t{block->first} + block->second.room) kept.insert(block->first);
    }
    for (auto block = live_.begin(); block != live_.end();) {
        if (block->second.serial >= since && kept.count(block->first) == 0) {
            Free(block->first, block->second.room);
            block = live_.erase(block);
        } else {
            ++block;
        }
    }
}

void Evaluator::GiveBackTemporaries() {
    uint64_t since = frames_.empty() ? 0 : frames_.back().firstTemporary;
    // Nothing was made since the last time: what a variable let go of since
    // then waits for the next time (no loop can pile it up without making
    // strings).
    uint64_t& lookedAt = frames_.empty() ? lookedAt_ : frames_.back().lookedAt;
    if (lookedAt == temporaries_.Mark()) return;
    lookedAt = temporaries_.Mark();
    std::vector<int64_t> held;
    auto hold = [&](const Value& value) {
        if (value.kind == Value::Kind::kAddress) held.push_back(value.AsInteger());
    };
    for (const auto& entry : globals_) hold(entry.second);
    for (const Frame& frame : frames_) {
        for (const auto& entry : frame.variables) hold(entry.second);
        hold(frame.result);
    }
    temporaries_.GiveBack(since, held);
}

// ---- the operators on strings ----------------------------------------------------------

// a .. b: the two texts one after the other, a new string. A number is
// written as print writes it; a string object gives its text.
Value Evaluator::Join(const Expression& join, const Value& left, const Value& right) {
    Text texts[2];
    const Value* sides[] = {&left, &right};
    for (int i = 0; i < 2; ++i) {
        const Value& side = *sides[i];
        switch (side.kind) {
            case Value::Kind::kAddress: texts[i] = StringAt(side); break;
            case Value::Kind::kInteger:
            case Value::Kind::kReal: texts[i] = nxhost::FromUtf8(ShowValue(side, true)); break;
            case Value::Kind::kHandle:
                if (!IsStringObject(side))
                    Fail(join.arguments[i].place, "\"..\" joins strings and numbers, given the data object " +
                                                      ShowValue(side, false));
                texts[i] = nxhost::data::StringText(side.bits);
                break;
        }
    }
    if (texts[0].size() + texts[1].size() > kLongestText)
        Fail(join.place, "the joined text would be longer than " + std::to_string(kLongestText) + " characters");
    texts[0] += texts[1];
    return Value::Address(temporaries_.Make(texts[0]));
}

// Two strings: a comparison compares their texts, 16-bit unit by unit (a
// text that is the start of another is less than it); arithmetic is refused,
// since their addresses are no numbers to add.
Value Evaluator::OperateOnStrings(const Expression& e, const Value& left, const Value& right) {
    const std::string& op = e.name;
    if (!IsComparison(op))
        Fail(e.place, "\"" + op + "\" between two strings: join texts with \"..\" (a .. b), or format them "
                      "into a string object with io::sprintf");
    Text a = StringAt(left), b = StringAt(right);
    int order = a < b ? -1 : b < a ? 1 : 0;  // std::u16string compares char16_t values, unsigned
    bool result = op == "==" ? order == 0 : op == "!=" ? order != 0 : op == "<" ? order < 0
                : op == "<=" ? order <= 0 : op == ">" ? order > 0 : order >= 0;
    return Value::Integer(result ? 1 : 0);
}

// len(s): the characters of a string up to its NUL, of a string object's
// text, or the elements of another array object.
Value Evaluator::Length(const Expression& call, const Value& value) {
    if (value.kind == Value::Kind::kAddress) return Value::Integer(static_cast<int64_t>(StringAt(value).size()));
    if (IsStringObject(value)) return Value::Integer(static_cast<int64_t>(nxhost::data::StringText(value.bits).size()));
    if (value.kind == Value::Kind::kHandle && nxhost::data::Exists(value.bits)) {
        const TypeInfo* type = TypeOfObject(value.bits);
        if (type != nullptr && type->array) return Value::Integer(nxhost::data::Array(value.bits)->header[1]);
    }
    Fail(call.arguments[0].place, "len() needs a string, a string object or an array object, given " +
                                      Described(value));
}

}  // namespace nxrun
