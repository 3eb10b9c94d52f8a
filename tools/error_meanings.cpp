// What each run-time error code of each io:: function means, in the words a
// script author needs, and which argument it is about. Codes are numbered per
// function; both flavours of a function use the same codes. docs/reference.md
// carries the same table (nxrun --error-table prints it, and a test compares
// the two). `help io::NAME` at the prompt shows a function's rows with its
// calls and result from kHelps below.
#include <algorithm>

#include "script.h"

namespace nxrun {

namespace {

// The formatting engine behind io::printf and io::sprintf, whose codes start
// at 4 in io::printf and at 6 in io::sprintf.
#define NXRUN_MESSAGE_ENGINE(function, base, formatArgument)                                                               \
    {function, base + 0, "the format string address is outside the string pool", formatArgument},             \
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
    {function, 1, sourceMeaning, 1},                                                                           \
    {function, 2, "the format string address is outside the string pool", 2},                                  \
    NXRUN_SCAN_TARGETS(function, 3, 4),                                                                        \
    {function, 5, "the target string object is the source object"},                                            \
    {function, 6, "out of memory for the format copy, or a target string object could not grow"},              \
    NXRUN_SCAN_LETTERS(function),                                                                              \
    {function, 8, "the maximum of the %S or %<...> target is smaller than the rest of the source text plus "   \
                  "its NUL"}

// io::fwrite and io::fread share codes 1 to 4, 6 and 7 (7 counts differently).
#define NXRUN_BINARY(function)                                                                                 \
    {function, 1, "fewer than two arguments"},                                                                 \
    {function, 2, "the first argument is not an io::file", 1},                                                 \
    {function, 3, "the io::file is not open", 1},                                                              \
    {function, 4, "the second argument is neither 0 nor a data object of a type that can be moved "            \
                  "(scalars and _s arrays; not class, not io::file)", 2},                                      \
    {function, 6, "the size code is not 0, 1, 2, 4 or 8", 3}

#define NXRUN_STREAM_STATUS(function)                                                                          \
    {function, 1, "the io::file is not open", 1},                                                              \
    {function, 2, "the first argument is not an io::file", 1}

const std::vector<ErrorMeaning> kMeanings = {
    NXRUN_MESSAGE_ENGINE("io::printf", 4, 1),

    {"io::sprintf", 1, "the first argument is not a string object", 1},
    {"io::sprintf", 2, "the string object's header word 0 is not 3", 1},
    {"io::sprintf", 3, "%s was given the target string object itself (that piece is left out)"},
    {"io::sprintf", 4, "the target string object would grow beyond 2147483647 characters (that piece is left out)"},
    {"io::sprintf", 5, "the data-object library did not make the larger string (that piece is left out)"},
    NXRUN_MESSAGE_ENGINE("io::sprintf", 6, 2),

    {"io::fprintf", 1, "the first argument is not an io::file", 1},
    {"io::fprintf", 2, "the io::file is not open", 1},
    {"io::fprintf", 3, "the format string address is outside the string pool", 2},
    {"io::fprintf", 4, "a conversion has no argument left"},
    {"io::fprintf", 5, "the argument of %s is not a string object"},
    {"io::fprintf", 6, "the string address of %S is outside the string pool"},
    {"io::fprintf", 7, "the conversion letter is not accepted (such as %c, a second flag, or the end of the format)"},
    {"io::fprintf", 8, "arguments are left over after the format (the text was written)"},
    {"io::fprintf", 9, "a write failed (for example a character that the stream's encoding cannot represent), "
                       "or a floating-point conversion or the number it makes has 100 characters or more"},

    NXRUN_STRING_SCAN("io::sscanf", "the source is not a string object"),
    NXRUN_STRING_SCAN("io::nsscanf", "the source address is outside the string pool"),

    {"io::fscanf", 1, "the first argument is not an io::file", 1},
    {"io::fscanf", 2, "the io::file is not open", 1},
    {"io::fscanf", 3, "the format string address is outside the string pool", 2},
    NXRUN_SCAN_TARGETS("io::fscanf", 4, 5),
    {"io::fscanf", 6,
     "a target string object could not grow to hold the field: the data-object library refused, or the field went past the larger of 1048576 characters and the room measured for it (the stream delivered more than its measured rest, or its rest could not be measured)"},
    NXRUN_SCAN_LETTERS("io::fscanf"),
    {"io::fscanf", 8,
     "the maximum of the %S or %<...> target is smaller than the rest of the file plus 1, or than the field plus 1 where the stream delivered more than its measured rest or its rest could not be measured"},

    {"io::setlocale", 1, "the name or buffer address, or the maximum length, is outside the string pool", 2, 3},

    {"io::fopen", 1, "the first argument is not an io::file", 1},
    {"io::fopen", 2, "the io::file already holds an open file", 1},
    {"io::fopen", 3, "the name or the mode address is outside the string pool", 2, 3},
    {"io::fopen", 4, "the mode is not one of the 18 accepted modes", 3},

    NXRUN_BINARY("io::fwrite"),
    {"io::fwrite", 5, "the text address is outside the string pool", 4},
    {"io::fwrite", 7, "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, "
                      "the value and text forms 4)"},
    NXRUN_BINARY("io::fread"),
    {"io::fread", 5, "the text address or count is outside the string pool (address below its minimum or "
                     "above its maximum, count below its minimum, or address plus count beyond its maximum)", 4, 5},
    {"io::fread", 7, "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, "
                     "the value form 4, the text form 5)"},

    {"io::fseek", 1, "the origin is not io::SEEK_SET, io::SEEK_CUR or io::SEEK_END", 3},
    {"io::fseek", 2, "the io::file is not open", 1},
    {"io::fseek", 3, "the first argument is not an io::file", 1},
    NXRUN_STREAM_STATUS("io::feof"),
    NXRUN_STREAM_STATUS("io::fflush"),
    NXRUN_STREAM_STATUS("io::ftell"),
    NXRUN_STREAM_STATUS("io::rewind"),
};

// What `help io::NAME` shows of each function besides its codes: a call in
// each flavour, the result and a line on what it does (reference.md says more).
const std::vector<FunctionHelp> kHelps = {
    {"io::printf", "io::printf(\"x=%d\\n\", 5)", "real: io::printf(\"x=%.2f\\n\", 2.5)",
     "the number of characters sent; -1 after an error",
     "formats the values by the format and sends the text to the engine's message output"},
    {"io::sprintf", "io::sprintf(s, \"%d;\", 7)", "real: io::sprintf(s, \"%.1f;\", 0.5)",
     "the number of characters appended; -1 after an error",
     "formats as io::printf and appends the text to the string object s, which grows"},
    {"io::fprintf", "io::fprintf(f, \"%d,%S\\n\", 1, \"one\")", "real: io::fprintf(f, \"%.2f\\n\", 2.5)",
     "the number of characters written; -1 after an error",
     "formats as io::printf and writes the text to the open io::file f"},
    {"io::sscanf", "io::sscanf(wchar_s(\"12 ab\"), \"%d %s\", &n, w)", "real: io::sscanf(wchar_s(\"2.5\"), \"%lf\", &x)",
     "the number of arguments when every target was stored, else the position of the target that failed; -1 after an error",
     "reads values out of the text of a string object into the targets"},
    {"io::nsscanf", "io::nsscanf(\"7 x\", \"%d\", &n)", "real: io::nsscanf(\"x:7\", \"%&%lf\", 2, &x)",
     "as io::sscanf",
     "reads values out of the text at a string-pool address (a string literal) into the targets"},
    {"io::fscanf", "io::fscanf(f, \"%d,\", &n)", "real: io::fscanf(f, \"%lf\", &x)",
     "as io::sscanf; 2 at the end of the file",
     "reads values from the open io::file f into the targets"},
    {"io::setlocale", "io::setlocale(io::LC_ALL, \"C\", b, 40)", "real: io::setlocale(io::LC_NUMERIC, \"\", b, 40)",
     "the buffer's address b when the name fitted, -1 when it was cut, 0 when the locale was rejected",
     "selects the C library's locale for a category and stores the name then in force at b (b = reserve(40))"},
    {"io::fopen", "io::fopen(f, \"data.txt\", \"w\")", "real: io::fopen(f, \"data.txt\", \"r\")",
     "the io::file f itself; 0 when the file cannot be opened",
     "opens a file in the closed io::file f (f = new io::file) with one of the 18 modes"},
    {"io::fclose", "io::fclose(f)", "real: io::fclose(f)",
     "0 when the file was closed and all its output reached it; -1 when it was not open, the close failed or output was lost (never an error)",
     "closes the file of the io::file f, which can be opened again"},
    {"io::fwrite", "io::fwrite(f, int32_s{1, 2}), io::fwrite(f, 0, 4, n), io::fwrite(f, 0, 0, \"text\")",
     "real: io::fwrite(f, 0, 8, 2.5)",
     "the items written: elements, bytes of a scalar, 1 for a value, characters of a text; 0 when the file reported a write error",
     "writes the in-memory image of an object, a value of 1, 2, 4 or 8 bytes, or a pool text, little-endian"},
    {"io::fread", "io::fread(f, a), io::fread(f, 0, 4, &n), io::fread(f, 0, 0, b, 10)", "real: io::fread(f, 0, 8, &x)",
     "the items read", "reads into an object, a variable (&n) or the pool, as io::fwrite writes"},
    {"io::fseek", "io::fseek(f, 0, io::SEEK_SET)", "real: io::fseek(f, -4, io::SEEK_END)",
     "0 on success, non-zero when the seek failed", "moves the position of the open io::file f"},
    {"io::ftell", "io::ftell(f)", "real: io::ftell(f)", "the position, or -1", "the position of the open io::file f"},
    {"io::feof", "io::feof(f)", "real: io::feof(f)", "non-zero once a read met the end of the file, else 0",
     "whether a read of the open io::file f met its end"},
    {"io::fflush", "io::fflush(f)", "real: io::fflush(f)", "0, or -1 when output was lost",
     "writes what the open io::file f holds in its buffer"},
    {"io::rewind", "io::rewind(f)", "real: io::rewind(f)", "0, or -1 when the output it had to write first was lost",
     "writes what f holds in its buffer, then moves it to its start and clears its end-of-file and error indicators"},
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

const ErrorMeaning* FindMeaning(const std::string& function, int32_t code) {
    for (const ErrorMeaning& entry : kMeanings) {
        if (function == entry.function && code == entry.code) return &entry;
    }
    return nullptr;
}

const std::vector<FunctionHelp>& FunctionHelps() { return kHelps; }

const FunctionHelp* FindHelp(const std::string& function) {
    for (const FunctionHelp& entry : kHelps) {
        if (function == entry.function) return &entry;
    }
    return nullptr;
}

}  // namespace nxrun
