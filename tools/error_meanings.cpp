// What each run-time error code of each io:: function means, in the words a
// script author needs, and which argument it is about. The meanings are the
// rows of the module's error catalogue, where each code is named once; codes
// are numbered per function and both flavours of a function use the same
// codes. docs/reference.md carries the same table (nxrun --error-table prints
// it, and tests compare the two). `help io::NAME` at the prompt shows a
// function's rows with its calls and result from kHelps below.
#include "script.h"

// The catalogue is a header of standard C++ only, shared with the module.
#include "../src/core/error_catalogue.h"

namespace nxrun {

namespace {

// The arguments (1 = the first) that a code can be about, tried in order by
// the message that names them; codes not listed name no argument.
struct ArgumentsOfCode {
    // The registered name with its "io::" prefix, spelled as the catalogue spells it.
    // ErrorMeanings() matches it by its text, so a misspelt name is not reported anywhere: the
    // entry matches no row and that code names no argument.
    const char* function;
    // Has a meaning only together with the function, since each function numbers its codes by
    // itself. The same number under two functions is two different errors.
    int32_t code;
    // Position in the script's call, counted from 1. The target or file in front moves the others
    // along: a bad format address is about argument 1 of io::printf but argument 2 of io::sprintf
    // and io::fprintf, whose first argument is the string object or the file.
    int argument;
    // A second argument that the same code can be about, or 0 for none. In io::fread(f, 0, 0, b,
    // 10) the code kBadText can concern b (argument 4) or the 10 (argument 5), so its entry holds
    // 4 and 5.
    int otherArgument;
};
using nxio::errors::Code;
namespace e = nxio::errors;
// Only a supplement to the catalogue: ErrorMeanings() starts from the catalogue's rows and looks
// here for their arguments, so an entry whose function and code have no row there adds nothing.
// The order of the entries does not matter as long as each pair of function and code occurs once.
// When an argument is added to a function or moved, the positions here have to follow by hand,
// because nothing derives them from the calls in kHelps.
const ArgumentsOfCode kArguments[] = {
    {"io::printf", Code(e::PrintfError::kBadFormatAddress), 1, 0},
    {"io::sprintf", Code(e::SprintfError::kTargetNotStringObject), 1, 0},
    {"io::sprintf", Code(e::SprintfError::kBadTargetHeader), 1, 0},
    {"io::sprintf", Code(e::SprintfError::kBadFormatAddress), 2, 0},
    {"io::fprintf", Code(e::FprintfError::kNotFile), 1, 0},
    {"io::fprintf", Code(e::FprintfError::kFileClosed), 1, 0},
    {"io::fprintf", Code(e::FprintfError::kBadFormatAddress), 2, 0},
    {"io::sscanf", Code(e::SscanfError::kBadSource), 1, 0},
    {"io::sscanf", Code(e::SscanfError::kBadFormatAddress), 2, 0},
    {"io::nsscanf", Code(e::NsscanfError::kBadSource), 1, 0},
    {"io::nsscanf", Code(e::NsscanfError::kBadFormatAddress), 2, 0},
    {"io::fscanf", Code(e::FscanfError::kNotFile), 1, 0},
    {"io::fscanf", Code(e::FscanfError::kFileClosed), 1, 0},
    {"io::fscanf", Code(e::FscanfError::kBadFormatAddress), 2, 0},
    {"io::setlocale", Code(e::SetlocaleError::kOutsidePool), 2, 3},
    {"io::fopen", Code(e::FopenError::kNotFile), 1, 0},
    {"io::fopen", Code(e::FopenError::kAlreadyOpen), 1, 0},
    {"io::fopen", Code(e::FopenError::kOutsidePool), 2, 3},
    {"io::fopen", Code(e::FopenError::kBadMode), 3, 0},
#define NXRUN_BINARY_ARGUMENTS(function, Name)                         \
    {function, Code(e::Name##Error::kNotFile), 1, 0},                   \
    {function, Code(e::Name##Error::kFileClosed), 1, 0},                \
    {function, Code(e::Name##Error::kBadObject), 2, 0},                 \
    {function, Code(e::Name##Error::kBadSizeCode), 3, 0}
    NXRUN_BINARY_ARGUMENTS("io::fwrite", Fwrite),
    {"io::fwrite", Code(e::FwriteError::kBadText), 4, 0},
    NXRUN_BINARY_ARGUMENTS("io::fread", Fread),
    {"io::fread", Code(e::FreadError::kBadText), 4, 5},
#undef NXRUN_BINARY_ARGUMENTS
    {"io::fseek", Code(e::FseekError::kBadOrigin), 3, 0},
    {"io::fseek", Code(e::FseekError::kFileClosed), 1, 0},
    {"io::fseek", Code(e::FseekError::kNotFile), 1, 0},
#define NXRUN_STATUS_ARGUMENTS(function)                                \
    {function, Code(e::StreamStatusError::kFileClosed), 1, 0},          \
    {function, Code(e::StreamStatusError::kNotFile), 1, 0}
    NXRUN_STATUS_ARGUMENTS("io::feof"),
    NXRUN_STATUS_ARGUMENTS("io::fflush"),
    NXRUN_STATUS_ARGUMENTS("io::ftell"),
    NXRUN_STATUS_ARGUMENTS("io::rewind"),
#undef NXRUN_STATUS_ARGUMENTS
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
     "the number of arguments, source and format included (4 for two targets), when every target was stored, else the position of the target that failed; -1 after an error",
     "reads values out of the text of a string object into the targets: a number into a variable given as &n, "
     "a %s or %[...] field into a string object (w = wchar_s(1)); test the result against the count of "
     "arguments, not the count of targets (== 1 is a C habit that fails)"},
    {"io::nsscanf", "io::nsscanf(\"7 x\", \"%d\", &n)", "real: io::nsscanf(\"x:7\", \"%&%lf\", 2, &x)",
     "the number of arguments, source and format included (3 for one target), when every target was stored, else the position of the target that failed; -1 after an error",
     "reads values out of the text at a string-pool address (a string literal) into the targets, as io::sscanf: "
     "a number into a variable given as &n; the result counts the arguments, not the targets"},
    {"io::fscanf", "io::fscanf(f, \"%d,\", &n)", "real: io::fscanf(f, \"%lf\", &x)",
     "the number of arguments, file and format included (3 for one target), when every target was stored, else the position of the target that failed (2 at the end of the file); -1 after an error",
     "reads values from the open io::file f into the targets, by the formats of io::sscanf: a number into a "
     "variable given as &n, a %s or %[...] field into a string object; the result counts the arguments, not the "
     "targets, so a loop reads while io::fscanf(f, \"%d\", &n) == 3"},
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

// Grouped by function in the catalogue's order, each function's codes ascending.
const std::vector<ErrorMeaning>& ErrorMeanings() {
    // Built by the first call and kept until the program ends; later calls return the same vector.
    // It is const, so its rows do not move, and the pointers that FindMeaning hands out into it
    // stay valid.
    static const std::vector<ErrorMeaning> rows = [] {
        std::vector<ErrorMeaning> out;
        for (const nxio::errors::FunctionErrors& function : nxio::errors::kCatalogue) {
            for (size_t i = 0; i < function.rowCount; ++i) {
                // Takes the function, code and meaning from the catalogue. The two argument fields
                // are not given here; they change only if an entry below matches.
                ErrorMeaning row{function.function, function.rows[i].code, function.rows[i].meaning};
                // The scan does not stop at a match, so if a function and code were listed twice,
                // the later entry would overwrite the earlier one. Going through the whole table
                // for each row costs little, since it happens only while the vector is built.
                for (const ArgumentsOfCode& entry : kArguments) {
                    // The std::string makes this a comparison of the characters; comparing two
                    // plain C strings with == would compare their addresses. Both halves of the
                    // test are needed, because another function can use the same code number.
                    if (std::string(entry.function) == row.function && entry.code == row.code) {
                        // For example, the row of io::fopen with the code kOutsidePool gets
                        // argument 2 and otherArgument 3, the file name and the mode.
                        row.argument = entry.argument;
                        row.otherArgument = entry.otherArgument;
                    }
                }
                // Outside the inner loop, so that a row without an entry in kArguments is kept
                // too. Were it added only on a match, FindMeaning would return null for codes that
                // have a meaning but concern no argument.
                out.push_back(row);
            }
        }
        return out;
    }();
    return rows;
}

// Finds the row by the exact, case-sensitive name, "io::" included, and the code. Returns null if
// the catalogue has no such pair, which a caller must test before it uses the result. The pointer
// leads into the shared vector of ErrorMeanings() and must not be deleted.
const ErrorMeaning* FindMeaning(const std::string& function, int32_t code) {
    for (const ErrorMeaning& entry : ErrorMeanings()) {
        if (function == entry.function && code == entry.code) return &entry;
    }
    return nullptr;
}

// Returns the table itself, not a copy, in the order in which kHelps lists the functions. The
// vector is filled during the program's start-up, so initializers of static objects in other
// source files must not rely on it.
const std::vector<FunctionHelp>& FunctionHelps() { return kHelps; }

// Needs the full name as well: "io::printf" finds its entry, "printf" gives null. This lookup is
// independent of FindMeaning, as kHelps is written by hand and not drawn from the catalogue; a
// function added to one has to be added to the other separately. The pointer leads into kHelps and
// stays valid while the program runs.
const FunctionHelp* FindHelp(const std::string& function) {
    for (const FunctionHelp& entry : kHelps) {
        if (function == entry.function) return &entry;
    }
    return nullptr;
}

}  // namespace nxrun
