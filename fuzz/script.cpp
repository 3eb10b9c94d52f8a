// The fuzzing framework: decodes a script, makes its calls through the
// reference host and checks the invariants after each (see script.h).
#include "script.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "guarded_pool.h"
#include "nxhost.h"
// The module's error catalogue (standard C++ only): the codes each function may report.
#include "../src/core/error_catalogue.h"

namespace nxfuzz {
namespace {

using nxhost::Text;

// Bounds that keep one input small and fast.
constexpr size_t kMaxCalls = 24;
// The cap counts argument lines, so the directives "^", "~" and "L", which take no cell, use it up
// too. Decode drops the lines of a call beyond the 32nd.
constexpr size_t kMaxCells = 32;
constexpr int32_t kMaxPool = 1 << 16;
// Bounds the objects that "@" can pick from. An object made after the 64th still gets its handle
// into the cell, and its array is still counted.
constexpr size_t kMaxObjects = 64;
constexpr int32_t kMaxCapacity = 1 << 16;
constexpr int32_t kMaxElements = 1 << 12;
// OpenDescriptors probes descriptors 0 to 255, and Run compares that count before and after an
// input.
constexpr int kDescriptorsChecked = 256;

// ---- what the harness knows about each function ---------------------------------

struct FunctionRules {
    // The result a call must give when it has reported an error; CheckError compares the two. A
    // real io::fopen result is first reduced to 0 or 1, so that 0 can stand for failure in both
    // call kinds.
    double failureValue;
    const nxio::errors::FunctionErrors* errors;  // the codes it may report, and with which flavour
};

// Looks the function up under its full "io::" name and returns a pointer into the catalogue
// itself. A name without an entry aborts, so the rules built from this hold no null pointer.
const nxio::errors::FunctionErrors* CatalogueEntry(const std::string& function) {
    for (const nxio::errors::FunctionErrors& entry : nxio::errors::kCatalogue) {
        if (entry.function == "io::" + function) return &entry;
    }
    std::fprintf(stderr, "nxfuzz: io::%s is not in the error catalogue\n", function.c_str());
    std::abort();
}

bool IsCatalogued(const nxio::errors::FunctionErrors& entry, int32_t code) {
    for (size_t i = 0; i < entry.rowCount; ++i) {
        if (entry.rows[i].code == code) return true;
    }
    return false;
}

// Built on first use and kept for the life of the process. RunCall looks names up with at(), which
// throws on an unknown key, so a function given to a harness needs a row here as well as one in
// the catalogue.
const std::map<std::string, FunctionRules>& Rules() {
    static const std::map<std::string, FunctionRules> rules = [] {
        const std::pair<const char*, double> failureValues[] = {
            {"printf", -1}, {"sprintf", -1}, {"fprintf", -1}, {"sscanf", -1}, {"nsscanf", -1}, {"fscanf", -1},
            {"setlocale", 0}, {"fopen", 0}, {"fclose", -1}, {"fwrite", 0}, {"fread", 0}, {"fseek", 0},
            {"feof", 0}, {"fflush", 0}, {"ftell", 0}, {"rewind", 0},
        };
        std::map<std::string, FunctionRules> out;
        for (const auto& [function, failureValue] : failureValues)
            out[function] = FunctionRules{failureValue, CatalogueEntry(function)};
        return out;
    }();
    return rules;
}

// Aborts instead of returning an error, so that the fuzzer records the input as a crash and
// nothing after the broken invariant runs.
[[noreturn]] void Fail(const std::string& function, const std::string& what) {
    std::fprintf(stderr, "\nnxfuzz: io::%s broke an invariant: %s\n", function.c_str(), what.c_str());
    std::abort();
}

// ---- decoding -------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads up to `digits` hex digits at text[*i]; returns the value.
uint32_t ReadHex(const std::string& text, size_t* i, int digits) {
    // Fewer digits than asked for are accepted, and none gives 0. *i is left on the first
    // character not used: for "4z" with two digits the value is 4 and decoding goes on at "z".
    uint32_t value = 0;
    for (int d = 0; d < digits && *i < text.size() && HexDigit(text[*i]) >= 0; ++d, ++*i)
        value = value * 16 + static_cast<uint32_t>(HexDigit(text[*i]));
    return value;
}

// Escapes decoded into 16-bit text (UTF-8 between them) or into bytes.
template <typename Unit, typename PutWide>
void DecodeEscapes(const std::string& text, std::basic_string<Unit>* out, PutWide putWide) {
    // Collects ordinary bytes so that a multi-byte UTF-8 sequence is converted whole. An escape
    // that stores a unit directly must flush this first, or the order would change: "ab\0c" stores
    // "ab", then the NUL, and "c" at the final flush.
    std::string plain;
    auto flush = [&] {
        if (plain.empty()) return;
        if constexpr (sizeof(Unit) == 1) {
            out->append(plain);
        } else {
            *out += nxhost::FromUtf8(plain);
        }
        plain.clear();
    };
    for (size_t i = 0; i < text.size();) {
        char c = text[i++];
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != '\\' || i == text.size()) {
            plain += c;
            continue;
        }
        char e = text[i++];
        switch (e) {
            case 'n': plain += '\n'; break;
            case 't': plain += '\t'; break;
            case '0': flush(); out->push_back(0); break;
            case 'x': flush(); out->push_back(static_cast<Unit>(ReadHex(text, &i, 2))); break;
            case 'u': flush(); putWide(out, static_cast<uint16_t>(ReadHex(text, &i, 4))); break;
            // An unknown escape loses its backslash and keeps its character, which is also how a
            // doubled backslash gives a single one.
            default: plain += e; break;
        }
    }
    flush();
}

Text DecodeText(const std::string& text) {
    Text out;
    DecodeEscapes(text, &out, [](Text* o, uint16_t unit) { o->push_back(static_cast<NxChar>(unit)); });
    return out;
}

std::string DecodeBytes(const std::string& text) {
    std::string out;
    DecodeEscapes(text, &out, [](std::string* o, uint16_t unit) {
        o->push_back(static_cast<char>(unit & 0xFF));
        o->push_back(static_cast<char>(unit >> 8));
    });
    return out;
}

// Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10. Text without digits
// gives 0, and a value out of range is clamped to the nearest 64-bit limit.
int64_t ParseInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// One decoded call. The lines stay raw text because their meaning depends on the pool, objects and
// files that exist when the call is made; RunCall interprets them. With real set, the cells are
// passed as doubles; pending presets an error before the call, and refuseArrays is in force during
// the call alone.
struct Call {
    std::string function;
    bool real = false;
    bool pending = false;
    bool refuseArrays = false;
    std::vector<std::string> lines;
};

// Splits the input into calls. A "!" line starts one, as in "!fprintf RE" for a real call with an
// error pending, and the lines up to the next "!" are its arguments. Blank lines and those
// starting with "#" are skipped.
std::vector<Call> Decode(const uint8_t* data, size_t size, const std::vector<std::string>& functions) {
    std::vector<Call> calls;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '!') {
            if (calls.size() == kMaxCalls) break;
            Call call;
            size_t space = line.find(' ');
            std::string name = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
            std::string flags = space == std::string::npos ? "" : line.substr(space + 1);
            bool known = false;
            for (const std::string& f : functions) known = known || f == name;
            // A name this harness does not offer is hashed onto one that it does, so a mutated
            // name still makes a call. The functions list must not be empty, here and for the
            // default below.
            call.function = known ? name : functions[std::hash<std::string>{}(name) % functions.size()];
            call.real = flags.find('R') != std::string::npos;
            call.pending = flags.find('E') != std::string::npos;
            call.refuseArrays = flags.find('A') != std::string::npos;
            calls.push_back(std::move(call));
            continue;
        }
        // Argument lines before the first "!" belong to an integer call of the harness's first
        // function.
        if (calls.empty()) calls.push_back(Call{functions[0], false, false, false, {}});
        if (calls.back().lines.size() < kMaxCells) calls.back().lines.push_back(line);
    }
    return calls;
}

// ---- cell readings, as the module must read them ------------------------------------

int32_t Truncate32(double value) {
    // The bounds are open and one beyond the int32_t range at the low end, because truncation goes
    // toward zero: -2147483648.5 still gives -2147483648. The test is negated so that NaN, which
    // fails both comparisons, takes the INT32_MIN branch too.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::optional<int64_t> Truncate64(double value) {
    // 2^63 is written out because it is exact as a double while INT64_MAX is not. -2^63 itself is
    // accepted; NaN fails the comparisons and gives no value.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(value);
}

// The numbers a cell can stand for, by every reading a function may apply.
std::vector<int64_t> Readings(uint64_t bits, bool real) {
    // Starts with the low 32 bits, sign-extended, and the whole cell: 0x100000005 reads as 5 and
    // as 4294967301. Admissible rejects a call if one reading is unfit, while Writable allows the
    // stores of each reading, so a reading added here makes the first stricter and the second
    // looser.
    std::vector<int64_t> out{static_cast<int32_t>(bits & 0xFFFFFFFFu), static_cast<int64_t>(bits)};
    if (real) {
        double value = nxhost::BitsToReal(bits);
        out.push_back(Truncate32(value));
        if (auto wide = Truncate64(value)) {
            out.push_back(*wide);
            // The low half of the 64-bit value differs from the direct 32-bit conversion when the
            // number is large: 4294967297.0 gives INT32_MIN above, but 1 here.
            out.push_back(static_cast<int32_t>(*wide & 0xFFFFFFFF));
        }
    }
    return out;
}

// ---- one input --------------------------------------------------------------------

struct StringObject {
    uint64_t handle;
    bool terminated;  // holds a NUL within its capacity
};

// Searches the header[1] elements of the record for a zero. A handle without an array record
// counts as having none.
bool HasNul(uint64_t handle) {
    NxArrayRecord* record = nxhost::data::Array(handle);
    if (record == nullptr) return false;
    const auto* chars = static_cast<const NxChar*>(record->data);
    for (int32_t i = 0; i < record->header[1]; ++i) {
        if (chars[i] == 0) return true;
    }
    return false;
}

// fcntl with F_GETFD fails on a number that is not open, so this counts open descriptors without
// touching them.
int OpenDescriptors() {
    int count = 0;
    for (int fd = 0; fd < kDescriptorsChecked; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
    return count;
}

// Works on the current directory, so it may run only once Initialise has moved into the scratch
// directory. Names starting with a dot are passed over, which spares "." and "..".
void RemoveScratchFiles() {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ::unlink(entry->d_name);
    }
    ::closedir(dir);
}

// A name io::fopen may open in the scratch directory: plain, short, relative.
bool IsScratchName(const Text& name) {
    // Neither a dot nor a slash is admitted, so a name that passes cannot lead out of the scratch
    // directory. The empty name passes.
    if (name.size() > 16) return false;
    for (NxChar c : name) {
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!plain) return false;
    }
    return true;
}

// Seven digits or more in a row: a width or precision of a million or more.
bool HasLongNumber(const Text& text) {
    int run = 0;
    for (NxChar c : text) {
        run = c >= u'0' && c <= u'9' ? run + 1 : 0;
        if (run >= 7) return true;
    }
    return false;
}

// "u" makes string objects with no NUL in their capacity (as io::fread leaves
// them) unless NXFUZZ_UNTERMINATED=0.
bool unterminatedObjects = true;
// The message key's value as it stood right after the module was loaded. RunCall compares it after
// each call it makes, to see that the module left the host's output in place.
void* hostOutput = nullptr;

// Carries out the calls of one input. Objects, files and the pool's contents last from call to
// call, so a later call can use what an earlier one made or left behind. The pool and the objects
// belong to the host, and Run clears them once the Runner is gone.
class Runner {
public:
    void RunAll(const std::vector<Call>& calls) {
        for (const Call& call : calls) RunCall(call);
    }

private:
    nxhost::Pool& pool() { return nxhost::CallPool(); }

    // Array objects are counted even when the list for "@" is full, because CheckObjects compares
    // liveArrays_ with the library's own count. An array object made without passing through here
    // would upset that comparison.
    uint64_t Remember(uint64_t handle, bool isArray) {
        if (handle != 0 && objects_.size() < kMaxObjects) objects_.push_back(handle);
        if (handle != 0 && isArray) ++liveArrays_;
        return handle;
    }

    // Records whether the new string starts with a NUL in its capacity. That is the state
    // CheckObjects compares with after the next call.
    uint64_t MakeString(const Text& text, int32_t capacity, int32_t word0) {
        uint64_t handle = nxhost::data::NewString(text, capacity, word0);
        if (handle != 0) strings_.push_back({handle, HasNul(handle)});
        return Remember(handle, true);
    }

    // The payload is MODE:CONTENT, so "rb:abc" opens a file holding "abc" for reading. The file is
    // written with C stdio before io::fopen sees it. An empty payload gives an io::file that has
    // not been opened.
    uint64_t MakeFile(const std::string& payload) {
        uint64_t file = Remember(nxhost::data::NewObject(FileTypeId()), false);
        if (file == 0 || payload.empty()) return file;
        size_t colon = payload.find(':');
        Text mode = DecodeText(payload.substr(0, colon));
        std::string content = colon == std::string::npos ? "" : DecodeBytes(payload.substr(colon + 1));
        std::string name = "f" + std::to_string(filesMade_++);
        fileNames_.push_back(name);
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        // The name and mode go into the same pool as the call's own texts, without the kMaxPool
        // test that "p" makes. Slots for guarded memory must therefore leave room beyond that
        // limit.
        std::vector<int64_t> cells{static_cast<int64_t>(file), pool().Add(nxhost::FromUtf8(name)),
                                   pool().Add(mode.empty() ? Text(u"rb+") : mode)};
        nxhost::CallInteger(u"io::fopen", cells);
        // The open may fail, for instance on a mutated mode. Its error is cleared so that the next
        // io::fopen made while laying out cells does not find one pending.
        nxhost::ClearError();
        return file;
    }

    // An io::file opened for reading on a file that is not what it seems:
    // "z" /dev/zero (no end), "v" /proc/version and "s" /proc/self/status
    // (size 0, text in them), "p CONTENT" a pipe whose writer has sent
    // CONTENT and closed it (the pipe cannot be measured).
    uint64_t MakeSpecialFile(const std::string& what) {
        // An unknown letter, or a pipe that cannot be made, still returns the io::file, only not
        // opened.
        uint64_t file = Remember(nxhost::data::NewObject(FileTypeId()), false);
        if (file == 0 || what.empty()) return file;
        std::string path;
        int writer = -1;
        switch (what[0]) {
            case 'z': path = "/dev/zero"; break;
            case 'v': path = "/proc/version"; break;
            case 's': path = "/proc/self/status"; break;
            case 'p': {
                path = "q" + std::to_string(filesMade_++);
                if (::mkfifo(path.c_str(), 0600) != 0) return file;
                // Opened for reading and writing, the writer's end does not
                // wait for a reader; io::fopen then opens at once.
                writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                if (writer < 0) {
                    ::unlink(path.c_str());
                    return file;
                }
                break;
            }
            default: return file;
        }
        std::vector<int64_t> cells{static_cast<int64_t>(file), pool().Add(nxhost::FromUtf8(path)),
                                   pool().Add(what[0] == 'z' ? Text(u"rb") : Text(u"r"))};
        nxhost::CallInteger(u"io::fopen", cells);
        nxhost::ClearError();
        // Once open, the FIFO needs no name: a later io::fopen of the same
        // name would wait in open() for a writer that never comes.
        if (what[0] == 'p') ::unlink(path.c_str());
        // The order matters: the writer is open before io::fopen so that the open does not wait,
        // and it is closed after the content is sent so that the reader can come to an end.
        // O_NONBLOCK keeps the write from waiting when nobody reads.
        if (writer >= 0) {
            std::string content = DecodeBytes(what.size() > 2 ? what.substr(2) : "word");
            if (content.size() > 60000) content.resize(60000);  // within the pipe's buffer
            ssize_t written = ::write(writer, content.data(), content.size());
            (void)written;
            ::close(writer);
        }
        return file;
    }

    // "~ K OP": changes the K-th file made by "F" under its open streams
    // before the call: "t N" truncates it to N bytes, "a CONTENT" appends,
    // "w CONTENT" replaces it (through a second stream opened with "w").
    void MutateFile(const std::string& line) {
        // The index wraps round: with two files, "~ 5 t 3" cuts the second one (5 % 2 = 1) to 3
        // bytes. Without digits strtoul consumes nothing and gives 0, so the first file is taken.
        if (fileNames_.empty()) return;
        char* end = nullptr;
        unsigned long index = std::strtoul(line.c_str(), &end, 10);
        const std::string& name = fileNames_[index % fileNames_.size()];
        std::string rest = end;
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (rest.empty()) return;
        // Skips the operation letter and the separator after it.
        std::string data = rest.size() > 2 ? rest.substr(2) : "";
        if (rest[0] == 't') {
            int64_t size = ParseInteger(data);
            if (size >= 0 && size < (1 << 20)) {
                int ok = ::truncate(name.c_str(), static_cast<off_t>(size));
                (void)ok;
            }
        } else if (rest[0] == 'a' || rest[0] == 'w') {
            if (FILE* f = std::fopen(name.c_str(), rest[0] == 'a' ? "ab" : "wb")) {
                std::string bytes = DecodeBytes(data);
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }

    // "L K": the C library's locale for this call and the rest of the input:
    // "C", a UTF-8 one, or one with a decimal comma.
    static void SelectLocale(const std::string& line) {
        static const char* const names[] = {"C", "C.UTF-8", "de_DE.UTF-8"};
        // The cast makes a negative number usable as an index. If the system lacks the locale,
        // setlocale changes nothing and the previous one stays in force.
        std::setlocale(LC_ALL, names[static_cast<uint64_t>(ParseInteger(line)) % 3]);
    }

    static int32_t FileTypeId() {
        const nxhost::Registered* constant = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file");
        return constant == nullptr ? 0 : static_cast<int32_t>(constant->value);
    }

    // The cell of one argument line; *deferred is set for addresses relative
    // to the pool's bounds, which are known only once all lines are laid out.
    uint64_t Cell(const std::string& line, bool real, std::optional<std::pair<char, int64_t>>* deferred) {
        // Decode has dropped empty lines, so there is a first character to read. Most kinds make
        // something as a side effect, in the pool, the object library or the scratch directory,
        // and return its address or handle; a line that cannot be honoured gives 0.
        char kind = line[0];
        std::string rest = line.substr(1);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        // Addresses and integers follow the call kind: 5 is stored as 5 in an integer call and as
        // the bits of 5.0 in a real one. Object handles do not pass through here, since their bits
        // are the same in both.
        auto number = [real](int64_t value) {
            return real ? nxhost::RealToBits(static_cast<double>(value)) : static_cast<uint64_t>(value);
        };
        switch (kind) {
            case 'p': {
                Text text = DecodeText(rest);
                if (pool().size() + static_cast<int32_t>(text.size()) >= kMaxPool) return 0;
                return number(pool().Add(text));
            }
            case 'P': {  // no NUL after it: the last text of the pool runs to max
                Text text = DecodeText(rest);
                if (text.empty() || pool().size() + static_cast<int32_t>(text.size()) >= kMaxPool) return 0;
                int32_t address = pool().Reserve(static_cast<int32_t>(text.size()));
                std::copy(text.begin(), text.end(), pool().data() + address);
                return number(address);
            }
            case 'b': {
                int64_t count = ParseInteger(rest);
                if (count < 0 || count >= kMaxPool - pool().size()) return 0;
                return number(pool().Reserve(static_cast<int32_t>(count)));
            }
            case 'm':
            case 'M':
                *deferred = std::make_pair(kind, ParseInteger(rest));
                // A placeholder that RunCall overwrites once min and max are settled.
                return 0;
            case 'i': return number(ParseInteger(rest));
            case 'r':  // the double itself, or its bit pattern in an integer cell
                return nxhost::RealToBits(std::strtod(rest.c_str(), nullptr));
            case 'h': return std::strtoull(rest.c_str(), nullptr, 16);
            case 's': {
                // The form is CAPACITY,WORD0:TEXT with the sizes optional. "8,1:hi" asks for
                // capacity 8 and first word 1; ",1:hi" leaves the capacity at -1; "hi" keeps both
                // defaults. A text that itself contains a colon needs one in front of it, or its
                // start is taken for sizes.
                size_t colon = rest.find(':');
                std::string sizes = colon == std::string::npos ? "" : rest.substr(0, colon);
                Text text = DecodeText(colon == std::string::npos ? rest : rest.substr(colon + 1));
                int32_t capacity = -1, word0 = 3;
                if (!sizes.empty()) {
                    size_t comma = sizes.find(',');
                    if (comma != 0) capacity = static_cast<int32_t>(ParseInteger(sizes.substr(0, comma)));
                    if (comma != std::string::npos) word0 = static_cast<int32_t>(ParseInteger(sizes.substr(comma + 1)));
                }
                if (capacity > kMaxCapacity || static_cast<int32_t>(text.size()) >= kMaxCapacity) return 0;
                if (capacity == 0 && !unterminatedObjects) capacity = 1;
                return MakeString(text, capacity, word0);
            }
            case 'u': {
                int64_t capacity = ParseInteger(rest);
                if (capacity < 1 || capacity > kMaxCapacity) capacity = 1;
                // For capacity 4 this is four letters when unterminated objects are wanted, else
                // three, leaving a place for the NUL.
                int32_t fill = static_cast<int32_t>(unterminatedObjects ? capacity : capacity - 1);
                uint64_t handle = MakeString(Text(static_cast<size_t>(fill), u'A'), static_cast<int32_t>(capacity), 3);
                if (unterminatedObjects && nxhost::data::Array(handle) != nullptr) {
                    auto* chars = static_cast<NxChar*>(nxhost::data::Array(handle)->data);
                    // Stores the last element directly, so that the array has no NUL whatever
                    // NewString put there. The record in strings_ must follow, or CheckObjects
                    // would blame the next call for the missing NUL.
                    chars[capacity - 1] = u'A';
                    strings_.back().terminated = false;
                }
                return handle;
            }
            case 'o': {
                size_t comma = rest.find(',');
                int32_t type = nxhost::data::TypeId(nxhost::FromUtf8(rest.substr(0, comma)));
                if (type == 0) return 0;
                if (!nxhost::data::IsArrayType(type)) return Remember(nxhost::data::NewScalar(type), false);
                int64_t count = comma == std::string::npos ? 1 : ParseInteger(rest.substr(comma + 1));
                if (count < 0 || count > kMaxElements) count = 1;
                // Character arrays go through MakeString so that their NUL is watched as well.
                // They get at least one element, to have room for it.
                if (type == nxhost::data::TypeId(u"wchar_s")) return MakeString(u"", static_cast<int32_t>(count ? count : 1), 3);
                return Remember(nxhost::data::NewArray(type, static_cast<int32_t>(count)), true);
            }
            case 'f': return MakeFile("");
            case 'F': return MakeFile(rest.empty() ? "rb+" : rest);
            case 'D': return MakeSpecialFile(rest);
            case 'x': {
                // A handle whose object is already gone. It is kept out of objects_, strings_ and
                // liveArrays_, so "@" does not pick it and the array count does not expect it.
                uint64_t handle = nxhost::data::NewString(u"gone");
                nxhost::data::Destroy(handle);
                return handle;
            }
            case '@':
                if (objects_.empty()) return 0;
                // Counts over the objects of the whole input, earlier calls included, and wraps
                // round: with three objects "@ 5" is the third.
                return objects_[static_cast<size_t>(ParseInteger(rest)) % objects_.size()];
            default: return 0;
        }
    }

    // Lays out the cells, fixes the pool's bounds, makes the call and then checks what it left.
    // The layout must be finished before the bounds are set, and the snapshot taken after both, so
    // that the harness's own changes are not charged to the function.
    void RunCall(const Call& call) {
        const FunctionRules& rules = Rules().at(call.function);
        Text name = nxhost::FromUtf8("io::" + call.function);
        int32_t min = 0;
        std::vector<uint64_t> cells;
        std::vector<std::pair<size_t, std::pair<char, int64_t>>> relative;
        // Lines take effect in order. A "~" line sees only files made by lines before it, and of
        // several "^" lines the last one counts.
        for (const std::string& line : call.lines) {
            if (line[0] == '^') {
                min = static_cast<int32_t>(ParseInteger(line.substr(1)));
                continue;
            }
            if (line[0] == '~') {
                MutateFile(line.substr(1));
                continue;
            }
            if (line[0] == 'L') {
                SelectLocale(line.substr(1));
                continue;
            }
            std::optional<std::pair<char, int64_t>> deferred;
            cells.push_back(Cell(line, call.real, &deferred));
            if (deferred) relative.emplace_back(cells.size() - 1, *deferred);
        }
        // A function with a fixed parameter count is only ever called with it.
        const nxhost::Registered* entry =
            nxhost::Find(call.real ? NX_KIND_REAL_FUNCTION : NX_KIND_INTEGER_FUNCTION, name);
        if (entry == nullptr) Fail(call.function, "not registered");
        // Surplus cells are cut off and absent ones become 0. The count is parameterCode + 1; a
        // negative code leaves the number of cells as the input gave it.
        if (entry->parameterCode >= 0) cells.resize(static_cast<size_t>(entry->parameterCode) + 1, 0);

        // A min outside the pool falls back to 0; one equal to the pool's size is allowed.
        if (min < 0 || min > pool().size()) min = 0;
        pool().SetMin(min);
        for (const auto& [index, at] : relative) {
            if (index >= cells.size()) continue;  // cut off by a fixed parameter count
            int64_t address;
            if (__builtin_add_overflow(at.first == 'm' ? pool().min() : pool().max(), at.second, &address))
                address = at.second < 0 ? INT64_MIN : INT64_MAX;
            cells[index] = call.real ? nxhost::RealToBits(static_cast<double>(address)) : static_cast<uint64_t>(address);
        }
        if (!Admissible(call, cells)) return;

        std::vector<NxChar> before(pool().data(), pool().data() + pool().size());
        // Opening files during layout may have left errors and counts of its own, so both are
        // reset first. The pending error is preset after that, or the reset would remove it, and
        // arrays are refused only from here on so that layout could still make objects.
        nxhost::ClearError();
        nxhost::ResetCounts();
        if (call.pending) nxhost::PresetPendingError();
        nxhost::data::RefuseNewArrays(call.refuseArrays);

        double result;
        bool refused = false;
        if (call.real) {
            std::vector<double> realCells;
            for (uint64_t c : cells) realCells.push_back(nxhost::BitsToReal(c));
            result = nxhost::CallReal(name, realCells, &refused);
            // io::fopen fails with all 8 bytes zero; its success is a handle's bits.
            if (call.function == "fopen") result = nxhost::RealToBits(result) == 0 ? 0 : 1;
        } else {
            std::vector<int64_t> integerCells(cells.begin(), cells.end());
            result = static_cast<double>(nxhost::CallInteger(name, integerCells, &refused));
        }
        nxhost::data::RefuseNewArrays(false);
        if (refused) Fail(call.function, "the host refused the call");

        // The error is examined before the ClearError at the end, because CheckError reads it from
        // the host.
        CheckError(call, rules, result);
        CheckPool(call, cells, before);
        CheckObjects(call, cells);
        if (nxhost::MessageKeyValue() != hostOutput) Fail(call.function, "\"NxMessage\" no longer holds the host's output");
        nxhost::ClearError();
    }

    // Calls that would reach outside the scratch directory, or that ask for
    // gigabytes of output, are not made.
    bool Admissible(const Call& call, const std::vector<uint64_t>& cells) {
        // Gives the text at an address within min and max, and nothing for other addresses, which
        // then do not stand in the way of the call.
        auto text = [&](int64_t address) {
            return address >= pool().min() && address <= pool().max() ? std::optional<Text>(pool().At(static_cast<int32_t>(address)))
                                                                      : std::nullopt;
        };
        if (call.function == "fopen") {
            for (int64_t address : Readings(cells[1], call.real)) {
                if (auto t = text(address); t && !IsScratchName(*t)) return false;
            }
        }
        if (call.function == "fprintf") {  // "%2000000000d" writes what it asks for: 2 GB
            for (int64_t address : Readings(cells.size() > 1 ? cells[1] : 0, call.real)) {
                if (auto t = text(address); t && HasLongNumber(*t)) return false;
            }
        }
        if (call.function == "setlocale") {  // a locale name with a slash is a path to load
            for (int64_t address : Readings(cells[1], call.real)) {
                if (auto t = text(address); t && t->find(u'/') != Text::npos) return false;
            }
        }
        return true;
    }

    void CheckError(const Call& call, const FunctionRules& rules, double result) {
        const std::string& f = call.function;
        int32_t reports = nxhost::SetRunErrCount();
        if (reports > 1) Fail(f, std::to_string(reports) + " run-time errors in one call");
        // A function must ask TestRunErr before it reports, so reports may not outnumber the
        // tests.
        if (reports > nxhost::Counts().testRunErr) Fail(f, "SetRunErr without TestRunErr first");
        if (call.pending && reports != 0) Fail(f, "an error was reported while one was pending");
        if (reports == 0) return;
        nxhost::RunError error = *nxhost::Error();
        if (!IsCatalogued(*rules.errors, error.code)) Fail(f, "reported code " + std::to_string(error.code));
        const bool reportsAsInteger = rules.errors->reportedAs == nxio::errors::ReportedAs::kIntegerFlavour;
        // A report has flavour 2 in a real call and 1 in an integer call, except for functions the
        // catalogue marks as reporting in the integer flavour both ways.
        int32_t flavour = call.real && !reportsAsInteger ? 2 : 1;
        if (error.flavour != flavour) Fail(f, "reported with flavour " + std::to_string(error.flavour));
        if (nxhost::ToUtf8(error.name) != "io::" + f) Fail(f, "reported under the name " + nxhost::ToUtf8(error.name));
        if (error.zero != 0 || error.callHandle != nxhost::CallHandle()) Fail(f, "reported with wrong arguments");
        // io::sprintf's output function refuses a piece and the call goes on.
        using nxio::errors::SprintfError;
        bool pieceRefused = f == "sprintf" && (error.code == nxio::errors::Code(SprintfError::kOwnText) ||
                                               error.code == nxio::errors::Code(SprintfError::kGrowthTooLarge) ||
                                               error.code == nxio::errors::Code(SprintfError::kOutputRefused));
        if (!pieceRefused && result != rules.failureValue)
            Fail(f, "code " + std::to_string(error.code) + " reported, but the result is " + std::to_string(result));
    }

    // The regions of the pool a call may store into.
    std::vector<std::pair<int64_t, int64_t>> Writable(const Call& call, const std::vector<uint64_t>& cells) {
        std::vector<std::pair<int64_t, int64_t>> regions;
        const int64_t min = pool().min(), max = pool().max();
        auto pair = [&](size_t at, size_t count) {
            if (count >= cells.size()) return;
            for (int64_t a : Readings(cells[at], call.real)) {
                for (int64_t m : Readings(cells[count], call.real)) {
                    // Both ends belong to the region, so an address of 10 with a maximum of 4
                    // allows elements 10 to 14. Comparing m with max - a keeps the region inside
                    // the pool and avoids a sum that could overflow.
                    if (a >= min && a <= max && m >= min && m <= max - a) regions.emplace_back(a, a + m);
                }
            }
        };
        const std::string& f = call.function;
        if (f == "sscanf" || f == "nsscanf" || f == "fscanf") {
            // The format is not parsed here, so each neighbouring pair from the third cell on is
            // taken as a possible address and maximum. With cells 2 to 5 the pairs are (2,3),
            // (3,4) and (4,5).
            for (size_t k = 2; k + 1 < cells.size(); ++k) pair(k, k + 1);
        } else if (f == "fread") {
            pair(3, 4);
        } else if (f == "setlocale") {
            pair(2, 3);
        }
        return regions;
    }

    void CheckPool(const Call& call, const std::vector<uint64_t>& cells, const std::vector<NxChar>& before) {
        // Tested first, because the loop below indexes the snapshot by the pool's present size.
        if (static_cast<int32_t>(before.size()) != pool().size()) Fail(call.function, "the pool changed size");
        auto regions = Writable(call, cells);
        for (int32_t i = 0; i < pool().size(); ++i) {
            if (pool().data()[i] == before[static_cast<size_t>(i)]) continue;
            bool allowed = false;
            for (const auto& [from, to] : regions) allowed = allowed || (i >= from && i <= to);
            if (!allowed) Fail(call.function, "pool element " + std::to_string(i) + " changed outside any target");
        }
    }

    void CheckObjects(const Call& call, const std::vector<uint64_t>& cells) {
        // The state is renewed after each call, so a lost NUL is reported for the call that lost
        // it and not again later. Objects destroyed in the meantime are skipped.
        for (StringObject& s : strings_) {
            if (!nxhost::data::Exists(s.handle)) continue;
            bool terminated = HasNul(s.handle);
            // io::fread fills an object's whole array with the bytes read.
            bool filledRaw = call.function == "fread" && cells.size() > 1 &&
                             (cells[1] & 0xFFFFFFFFu) == (s.handle & 0xFFFFFFFFu);
            if (s.terminated && !terminated && !filledRaw)
                Fail(call.function, "a string object lost its NUL within its capacity");
            s.terminated = terminated;
        }
        if (nxhost::data::LiveArrayCount() != liveArrays_)
            Fail(call.function, "the data-object library holds " + std::to_string(nxhost::data::LiveArrayCount()) +
                                    " arrays for " + std::to_string(liveArrays_) + " array objects");
        if (nxhost::data::UnknownFreeCount() != 0) Fail(call.function, "an array the library never made was freed");
    }

    std::vector<uint64_t> objects_;
    std::vector<StringObject> strings_;
    int32_t liveArrays_ = 0;
    int filesMade_ = 0;
    std::vector<std::string> fileNames_;  // the files made by "F", in order
};

}  // namespace

// The harness works in its scratch directory, so paths on the command line
// (inputs, corpus directories, -dict=, -artifact_prefix=) are made absolute
// first.
void MakePathsAbsolute(int argc, char** argv) {
    // Must run before the change of directory, since relative paths are resolved against the
    // directory the process was started in.
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        size_t value = 0;
        if (argument[0] == '-') {
            size_t equals = argument.find('=');
            if (equals == std::string::npos) continue;
            value = equals + 1;
        }
        if (value >= argument.size() || argument[value] == '/') continue;
        std::string path = argument.substr(value);
        // Arguments that name nothing on disk are left alone, as they may not be paths. The
        // artifact prefix is the exception, because it need not exist yet: started in /w,
        // "-artifact_prefix=out-" becomes "-artifact_prefix=/w/out-".
        if (::access(path.c_str(), F_OK) != 0 && argument.compare(0, value, "-artifact_prefix=") != 0) continue;
        argument = argument.substr(0, value) + here + "/" + path;
        argv[i] = strdup(argument.c_str());  // lives as long as the process
    }
}

int Initialise(int* argc, char*** argv) {
    if (argc != nullptr && argv != nullptr) MakePathsAbsolute(*argc, *argv);
    // Static because mkdtemp writes the final name into this buffer and the exit handler, which
    // captures nothing, reads it at the end of the process.
    static std::string directory = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                                   "/nxfuzz.XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr || ::chdir(directory.c_str()) != 0) {
        std::perror("nxfuzz: scratch directory");
        std::exit(1);
    }
    // The files are removed while the process is still in the scratch directory. It then leaves,
    // and rmdir succeeds only on an empty directory.
    std::atexit([] {
        RemoveScratchFiles();
        if (::chdir("/") == 0) ::rmdir(directory.c_str());
    });
    const char* unterminated = std::getenv("NXFUZZ_UNTERMINATED");
    unterminatedObjects = unterminated == nullptr || unterminated[0] != '0';
    const char* path = std::getenv("NXIO_MODULE");
    // The host is reset and given its guarded memory before the module is loaded, while the pool
    // is still empty as UseGuardedPool requires.
    nxhost::Reset();
    UseGuardedPool();
    nxhost::SetOutputMode(nxhost::OutputMode::kCount);
    std::string error;
    if (!nxhost::Load(path != nullptr ? path : NXIO_MODULE_PATH, &error) || nxhost::Initialise() != 1) {
        std::fprintf(stderr, "nxfuzz: cannot load the module: %s\n", error.c_str());
        std::exit(1);
    }
    hostOutput = nxhost::MessageKeyValue();
    return 0;
}

// Runs one input and then returns the shared host, directory and locale to their starting state,
// since the same process goes on to the next input and a crash should depend on one input alone.
int Run(const std::vector<std::string>& functions, const uint8_t* data, size_t size) {
    const int descriptors = OpenDescriptors();
    {
        Runner runner;
        runner.RunAll(Decode(data, size, functions));
    }
    nxhost::data::DestroyAll();
    if (nxhost::data::LiveArrayCount() != 0) Fail(functions[0], "arrays left after every object was destroyed");
    nxhost::CallPool().Clear();
    nxhost::ClearError();
    nxhost::ClearOutput();
    RemoveScratchFiles();
    std::setlocale(LC_ALL, "C");
    // Compared only after DestroyAll, so that files the input left open in io::file objects are
    // not counted while those objects still exist.
    if (OpenDescriptors() != descriptors) Fail(functions[0], "a file descriptor was left open");
    return 0;
}

}  // namespace nxfuzz
