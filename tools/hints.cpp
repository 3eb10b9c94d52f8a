// The hint lines after the run-time errors that people meet most, where the
// values of the call make the cause plain.
#include <clocale>
#include <cstring>

#include "script.h"

namespace nxrun {

namespace {

bool AnyAddress(const std::vector<Value>& arguments) {
    for (const Value& v : arguments) {
        if (v.kind == Value::Kind::kAddress) return true;
    }
    return false;
}

// The "C" locale's multibyte encoding is ASCII on Linux (and single bytes on
// Windows): text mode under it cannot write the other characters.
bool CharacterLocaleIsC() {
    // A null second argument only queries the locale; nothing is changed.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

}  // namespace

// The tests run in order and the first that fits gives the hint, so the broader ones must not move
// above the more specific. An empty fileMode switches off the hints that depend on the mode.
std::string HintFor(const std::string& function, int32_t code, const std::vector<Value>& arguments,
                    const std::string& fileMode) {
    const char* literal = "a string literal is a string-pool address, not a string object";
    // The emptiness test must come first, as a call without arguments has no arguments[0].
    bool first = !arguments.empty() && arguments[0].kind == Value::Kind::kAddress;
    // "r" and "rb" count as reading only; "r+" and "rb+" do not, since the plus allows writing.
    bool forReading = !fileMode.empty() && fileMode[0] == 'r' && fileMode.find('+') == std::string::npos;
    // Looks at no error code, so it goes before the other io::fprintf tests: code 9 on a file
    // opened with "r" gets this hint, not the locale one.
    if ((function == "io::fprintf" || function == "io::fwrite") && forReading)
        return "the file was opened with \"" + fileMode + "\", for reading only; open it with \"w\", \"a\" or "
               "\"r+\" to write";
    // Needs a known mode without 'b', because the locale's encoding matters to text mode only.
    if (function == "io::fprintf" && code == 9 && !fileMode.empty() && fileMode.find('b') == std::string::npos &&
        CharacterLocaleIsC())
        return "text mode in the \"C\" locale writes ASCII only: call io::setlocale(io::LC_CTYPE, \"C.UTF-8\", "
               "reserve(40), 40) first";
    if ((function == "io::sscanf" && code == 1 && first))
        return std::string(literal) + ": use wchar_s(\"...\") as the source, or io::nsscanf, which reads a pool "
               "address";
    if (function == "io::sprintf" && code == 1 && first)
        return std::string(literal) + ": io::sprintf appends to a string object, such as s = wchar_s(1)";
    // The same mistake has a different code in each function, hence the pairs: 6, 8 and 5.
    bool percentS = (function == "io::printf" && code == 6) || (function == "io::sprintf" && code == 8) ||
                    (function == "io::fprintf" && code == 5);
    if (percentS && AnyAddress(arguments))
        return std::string(literal) + ": %s takes a string object (use wchar_s(\"...\")), %S a pool address";
    // Here too the code depends on the function: 4 when scanning a string, 5 when scanning a file.
    bool scanTarget = ((function == "io::sscanf" || function == "io::nsscanf") && code == 4) ||
                      (function == "io::fscanf" && code == 5);
    if (scanTarget && AnyAddress(arguments))
        return std::string(literal) + ": %s and %[...] store into a string object (use wchar_s(1), which grows), "
               "%S and %<...> into a pool address with its room";
    // Empty means that the values of the call do not make the cause plain, so there is no hint.
    return "";
}

}  // namespace nxrun
