// What each run-time error code of each io:: function means, in the words a
// script author needs. Codes are numbered per function; both flavours of a
// function use the same codes. docs/reference.md carries the same table
// (nxrun --error-table prints it, and a test compares the two).
#include <algorithm>

#include "script.h"

namespace nxrun {

namespace {

// The formatting engine behind io::printf and io::sprintf, whose codes start
// at 4 in io::printf and at 6 in io::sprintf.
#define NXRUN_MESSAGE_ENGINE(function, base)                                                                  \
    {function, base + 0, "the format string address is outside the string pool"},                             \
    {function, base + 1, "a conversion has no argument left"},                                                 \
    {function, base + 2, "the argument of %s is not a string object"},                                         \
    {function, base + 3, "the string address of %S is outside the string pool"},                              \
    {function, base + 4,                                                                                       \
     "the conversion is not accepted (an unknown letter such as %c, a third width or precision digit, a "      \
     "second flag, the end of the format, or a flag or size letter right before s or S)"},                     \
    {function, base + 5, "arguments are left over after the format"},                                          \
    {function, base + 6, "a piece does not fit (a converted piece is limited to 99 characters) or the "        \
                         "formatter failed"}

// The scanning engines: io::sscanf and io::nsscanf differ only in code 1;
// io::fscanf shares the target and letter codes and numbers the rest its own way.
#define NXRUN_SCAN_TARGETS(function, targetCode, objectCode)                                                   \
    {function, targetCode, "a conversion (or the second argument of %S or %<...>) has no argument left"},      \
    {function, objectCode, "the target of %s or %[...] is not a string object"}
#define NXRUN_SCAN_LETTERS(function)                                                                           \
    {function, 7, "the pool target of %S or %<...> lies outside the string pool (address or address plus "     \
                  "maximum)"},                                                                                 \
    {function, 9, "the conversion letter is not accepted"},                                                    \
    {function, 10, "arguments are left over after the format"}

#define NXRUN_STRING_SCAN(function, sourceMeaning)                                                             \
    {function, 1, sourceMeaning},                                                                              \
    {function, 2, "the format string address is outside the string pool"},                                     \
    NXRUN_SCAN_TARGETS(function, 3, 4),                                                                        \
    {function, 5, "the target string object is the source object"},                                            \
    {function, 6, "out of memory for the format copy, or a target string object could not grow"},              \
    NXRUN_SCAN_LETTERS(function),                                                                              \
    {function, 8, "the maximum of the %S or %<...> target is smaller than the rest of the source text plus "   \
                  "its NUL"}

// io::fwrite and io::fread share codes 1 to 4, 6 and 7 (7 counts differently).
#define NXRUN_BINARY(function)                                                                                 \
    {function, 1, "fewer than two arguments"},                                                                 \
    {function, 2, "the first argument is not an io::file"},                                                    \
    {function, 3, "the io::file is not open"},                                                                 \
    {function, 4, "the second argument is neither 0 nor a data object of a type that can be moved "            \
                  "(scalars and _s arrays; not class, not io::file)"},                                         \
    {function, 6, "the size code is not 0, 1, 2, 4 or 8"}

#define NXRUN_STREAM_STATUS(function)                                                                          \
    {function, 1, "the io::file is not open"},                                                                 \
    {function, 2, "the first argument is not an io::file"}

const std::vector<ErrorMeaning> kMeanings = {
    NXRUN_MESSAGE_ENGINE("io::printf", 4),

    {"io::sprintf", 1, "the first argument is not a string object"},
    {"io::sprintf", 2, "the string object's header word 0 is not 3"},
    {"io::sprintf", 3, "%s was given the target string object itself (that piece is left out)"},
    {"io::sprintf", 4, "the target string object would grow beyond 2147483647 characters (that piece is left out)"},
    {"io::sprintf", 5, "the data-object library did not make the larger string (that piece is left out)"},
    NXRUN_MESSAGE_ENGINE("io::sprintf", 6),

    {"io::fprintf", 1, "the first argument is not an io::file"},
    {"io::fprintf", 2, "the io::file is not open"},
    {"io::fprintf", 3, "the format string address is outside the string pool"},
    {"io::fprintf", 4, "a conversion has no argument left"},
    {"io::fprintf", 5, "the argument of %s is not a string object"},
    {"io::fprintf", 6, "the string address of %S is outside the string pool"},
    {"io::fprintf", 7, "the conversion letter is not accepted (such as %c, a second flag, or the end of the format)"},
    {"io::fprintf", 8, "arguments are left over after the format (the text was written)"},
    {"io::fprintf", 9, "a write failed (for example a character that the stream's encoding cannot represent), "
                       "or a floating-point conversion or the number it makes has 100 characters or more"},

    NXRUN_STRING_SCAN("io::sscanf", "the source is not a string object"),
    NXRUN_STRING_SCAN("io::nsscanf", "the source address is outside the string pool"),

    {"io::fscanf", 1, "the first argument is not an io::file"},
    {"io::fscanf", 2, "the io::file is not open"},
    {"io::fscanf", 3, "the format string address is outside the string pool"},
    NXRUN_SCAN_TARGETS("io::fscanf", 4, 5),
    {"io::fscanf", 6,
     "a target string object could not grow to hold the field: the data-object library refused, or the field went past the larger of 1048576 characters and the room measured for it (the stream delivered more than its measured rest, or its rest could not be measured)"},
    NXRUN_SCAN_LETTERS("io::fscanf"),
    {"io::fscanf", 8,
     "the maximum of the %S or %<...> target is smaller than the rest of the file plus 1, or than the field plus 1 where the stream delivered more than its measured rest or its rest could not be measured"},

    {"io::setlocale", 1, "the name or buffer address, or the maximum length, is outside the string pool"},

    {"io::fopen", 1, "the first argument is not an io::file"},
    {"io::fopen", 2, "the io::file already holds an open file"},
    {"io::fopen", 3, "the name or the mode address is outside the string pool"},
    {"io::fopen", 4, "the mode is not one of the 18 accepted modes"},

    NXRUN_BINARY("io::fwrite"),
    {"io::fwrite", 5, "the text address is outside the string pool"},
    {"io::fwrite", 7, "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, "
                      "the value and text forms 4)"},
    NXRUN_BINARY("io::fread"),
    {"io::fread", 5, "the text address or count is outside the string pool (address below its minimum or "
                     "above its maximum, count below its minimum, or address plus count beyond its maximum)"},
    {"io::fread", 7, "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, "
                     "the value form 4, the text form 5)"},

    {"io::fseek", 1, "the origin is not io::SEEK_SET, io::SEEK_CUR or io::SEEK_END"},
    {"io::fseek", 2, "the io::file is not open"},
    {"io::fseek", 3, "the first argument is not an io::file"},
    NXRUN_STREAM_STATUS("io::feof"),
    NXRUN_STREAM_STATUS("io::fflush"),
    NXRUN_STREAM_STATUS("io::ftell"),
    NXRUN_STREAM_STATUS("io::rewind"),
};

}  // namespace

const std::vector<ErrorMeaning>& ErrorMeanings() {
    // Grouped by function in the order above, each function's codes ascending.
    static const std::vector<ErrorMeaning> sorted = [] {
        std::vector<std::string> order;
        for (const ErrorMeaning& entry : kMeanings) {
            if (std::find(order.begin(), order.end(), entry.function) == order.end()) order.push_back(entry.function);
        }
        auto rank = [&](const ErrorMeaning& entry) {
            return std::make_pair(std::find(order.begin(), order.end(), entry.function) - order.begin(), entry.code);
        };
        std::vector<ErrorMeaning> out = kMeanings;
        std::sort(out.begin(), out.end(), [&](const ErrorMeaning& a, const ErrorMeaning& b) { return rank(a) < rank(b); });
        return out;
    }();
    return sorted;
}

const char* MeaningOf(const std::string& function, int32_t code) {
    for (const ErrorMeaning& entry : kMeanings) {
        if (function == entry.function && code == entry.code) return entry.meaning;
    }
    return nullptr;
}

}  // namespace nxrun
