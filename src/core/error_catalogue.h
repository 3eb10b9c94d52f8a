// The run-time error codes of every io:: function, each named once with its
// meaning. Codes are numbered per function and both flavours use the same
// codes. The engines report through the named constants; nxrun's error table
// (tools/error_meanings.cpp) is made from these rows, and a test compares them
// with the error table of docs/reference.md, so the three cannot drift.
//
// Each function's list is one X-macro of X(constant, code, meaning); from it
// come the function's enum (`FopenError::kNotFile`) and its rows. The list
// stays free of anything but the standard headers: nxrun and the fuzzers
// include it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace nxio::errors {

// ---- io::printf, io::sprintf, io::fprintf -------------------------------------
// io::printf and io::sprintf share the message engine, whose seven codes
// follow the function's own: from 4 in io::printf, from 6 in io::sprintf.
// Before them come the output channel's: io::sprintf's output function
// AppendToTarget reports 3 to 5, and io::printf reports 3 when it finds that
// function under the key. A failure of the formatting walk has one name in
// every formatter's list (kBadFormatAddress, kMissingArgument,
// kNotStringObject, kBadTextAddress, kBadLetter, kArgumentsLeft,
// kPieceFailed; kNotFile and kFileClosed in io::fprintf), and so has a
// failure of the channel (kOwnText, kGrowthTooLarge, kOutputRefused): the
// engines take their codes from these names (FormatCodesOf).
constexpr int32_t kPrintfEngineBase = 4;
constexpr int32_t kSprintfEngineBase = 6;

#define NXIO_MESSAGE_ENGINE_ERRORS(X, base)                                                                     \
    X(kBadFormatAddress, (base) + 0, "the format string address is outside the string pool, or no NUL ends the format within it") \
    X(kMissingArgument, (base) + 1, "a conversion has no argument left")                                        \
    X(kNotStringObject, (base) + 2, "the argument of %s is not a string object")                                \
    X(kBadTextAddress, (base) + 3, "the string address of %S is outside the string pool, or no NUL ends its text within it") \
    X(kBadLetter, (base) + 4,                                                                                   \
      "the conversion is not accepted (an unknown letter such as %c, a third width or precision digit, a "      \
      "second flag, the end of the format, or a flag or size letter right before s or S)")                      \
    X(kArgumentsLeft, (base) + 5, "arguments are left over after the format")                                   \
    X(kPieceFailed, (base) + 6,                                                                                 \
      "a piece does not fit (a converted piece is limited to 99 characters) or the formatter failed")

#define NXIO_PRINTF_ERRORS(X)                                                                                   \
    X(kOutputRefused, 3,                                                                                        \
      "the host kept io::sprintf's output function under NxMessage after an io::sprintf: nothing was written")  \
    NXIO_MESSAGE_ENGINE_ERRORS(X, kPrintfEngineBase)

#define NXIO_SPRINTF_ERRORS(X)                                                                                  \
    X(kTargetNotStringObject, 1, "the first argument is not a string object")                                   \
    X(kBadTargetHeader, 2, "the string object's header word 0 is not 3")                                        \
    X(kOwnText, 3, "%s was given the target string object itself (that piece is left out)")                     \
    X(kGrowthTooLarge, 4,                                                                                       \
      "the target string object would grow beyond 2147483647 characters (that piece is left out)")             \
    X(kOutputRefused, 5,                                                                                        \
      "the data-object library did not make the larger string (that piece is left out), or the host did not "   \
      "put the output function under NxMessage (nothing was written)")                                         \
    NXIO_MESSAGE_ENGINE_ERRORS(X, kSprintfEngineBase)

#define NXIO_FPRINTF_ERRORS(X)                                                                                  \
    X(kNotFile, 1, "the first argument is not an io::file")                                                     \
    X(kFileClosed, 2, "the io::file is not open")                                                               \
    X(kBadFormatAddress, 3, "the format string address is outside the string pool, or no NUL ends the format within it") \
    X(kMissingArgument, 4, "a conversion has no argument left")                                                 \
    X(kNotStringObject, 5, "the argument of %s is not a string object")                                         \
    X(kBadTextAddress, 6, "the string address of %S is outside the string pool, or no NUL ends its text within it") \
    X(kBadLetter, 7, "the conversion letter is not accepted (such as %c, a second flag, or the end of the format)") \
    X(kArgumentsLeft, 8, "arguments are left over after the format (the text was written)")                     \
    X(kPieceFailed, 9,                                                                                          \
      "a write failed (for example a character that the stream's encoding cannot represent), or a "             \
      "floating-point conversion or the number it makes has 100 characters or more")

// ---- io::sscanf, io::nsscanf, io::fscanf ---------------------------------------
// The string scanners differ only in what code 1 says of the source. A
// failure of the scan walk has one name in every scanner's list (kNoCell,
// kNotString, kSameObject, kGrowthFailed, kPoolTarget, kNoRoom, kBadLetter,
// kCellsLeft), from which the walk takes its codes (scan::WalkErrorsOf).
#define NXIO_STRING_SCAN_ERRORS(X, sourceMeaning)                                                               \
    X(kBadSource, 1, sourceMeaning)                                                                             \
    X(kBadFormatAddress, 2, "the format string address is outside the string pool, or no NUL ends the format within it") \
    X(kNoCell, 3, "a conversion (or the second argument of %S or %<...>) has no argument left")                 \
    X(kNotString, 4, "the target of %s or %[...] is not a string object")                                       \
    X(kSameObject, 5, "the target string object is the source object")                                         \
    X(kGrowthFailed, 6, "out of memory for the format copy, or a target string object could not grow")         \
    X(kPoolTarget, 7,                                                                                           \
      "the pool target of %S or %<...> lies outside the string pool (address or address plus maximum)")         \
    X(kNoRoom, 8,                                                                                               \
      "the maximum of the %S or %<...> target is smaller than the rest of the source text plus its NUL")        \
    X(kBadLetter, 9, "the conversion letter is not accepted")                                                   \
    X(kCellsLeft, 10, "arguments are left over after the format")

#define NXIO_SSCANF_ERRORS(X) NXIO_STRING_SCAN_ERRORS(X, "the source is not a string object")
#define NXIO_NSSCANF_ERRORS(X) NXIO_STRING_SCAN_ERRORS(X, "the source address is outside the string pool")

#define NXIO_FSCANF_ERRORS(X)                                                                                   \
    X(kNotFile, 1, "the first argument is not an io::file")                                                     \
    X(kFileClosed, 2, "the io::file is not open")                                                               \
    X(kBadFormatAddress, 3, "the format string address is outside the string pool, or no NUL ends the format within it") \
    X(kNoCell, 4, "a conversion (or the second argument of %S or %<...>) has no argument left")                 \
    X(kNotString, 5, "the target of %s or %[...] is not a string object")                                       \
    X(kGrowthFailed, 6,                                                                                         \
      "a target string object could not grow to hold the field: the data-object library refused, or the field " \
      "went past the larger of 1048576 characters and the room measured for it (the stream delivered more "     \
      "than its measured rest, or its rest could not be measured)")                                             \
    X(kPoolTarget, 7,                                                                                           \
      "the pool target of %S or %<...> lies outside the string pool (address or address plus maximum)")         \
    X(kNoRoom, 8,                                                                                               \
      "the maximum of the %S or %<...> target is smaller than the rest of the file plus 1, or than the field "   \
      "plus 1 where the stream delivered more than its measured rest or its rest could not be measured")         \
    X(kBadLetter, 9, "the conversion letter is not accepted")                                                   \
    X(kCellsLeft, 10, "arguments are left over after the format")

// ---- io::setlocale ---------------------------------------------------------------
#define NXIO_SETLOCALE_ERRORS(X) \
    X(kOutsidePool, 1, "the name or buffer address, or the maximum length, is outside the string pool")

// ---- the file functions ----------------------------------------------------------
#define NXIO_FOPEN_ERRORS(X)                                                                                    \
    X(kNotFile, 1, "the first argument is not an io::file")                                                     \
    X(kAlreadyOpen, 2, "the io::file already holds an open file")                                               \
    X(kOutsidePool, 3, "the name or the mode address is outside the string pool")                              \
    X(kBadMode, 4, "the mode is not one of the 18 accepted modes")

// io::fwrite and io::fread share codes 1 to 4 and 6; 5 and 7 say what each
// function's forms take.
#define NXIO_BINARY_ERRORS(X, textMeaning, countMeaning)                                                        \
    X(kTooFewArguments, 1, "fewer than two arguments")                                                          \
    X(kNotFile, 2, "the first argument is not an io::file")                                                     \
    X(kFileClosed, 3, "the io::file is not open")                                                               \
    X(kBadObject, 4,                                                                                            \
      "the second argument is neither 0 nor a data object of a type that can be moved (scalars and _s "         \
      "arrays; not class, not io::file)")                                                                       \
    X(kBadText, 5, textMeaning)                                                                                 \
    X(kBadSizeCode, 6,                                                                                          \
      "the size code is not 0, 1, 2, 4 or 8, or the array's size in bytes (the elements moved times their "    \
      "size) is larger than 2147483647")                                                                        \
    X(kWrongArgumentCount, 7, countMeaning)

#define NXIO_FWRITE_ERRORS(X)                                                                                   \
    NXIO_BINARY_ERRORS(X, "the text address is outside the string pool",                                       \
                       "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, the value "  \
                       "and text forms 4)")
#define NXIO_FREAD_ERRORS(X)                                                                                    \
    NXIO_BINARY_ERRORS(X,                                                                                       \
                       "the text address or count is outside the string pool (address below its minimum or "    \
                       "above its maximum, count below its minimum, or address plus count beyond its maximum)", \
                       "wrong number of arguments for the form (a scalar takes 2, an array 2 or 3, the value "  \
                       "form 4, the text form 5)")

#define NXIO_FSEEK_ERRORS(X)                                                                                    \
    X(kBadOrigin, 1, "the origin is not io::SEEK_SET, io::SEEK_CUR or io::SEEK_END")                            \
    X(kFileClosed, 2, "the io::file is not open")                                                               \
    X(kNotFile, 3, "the first argument is not an io::file")

// io::feof, io::fflush, io::ftell and io::rewind.
#define NXIO_STREAM_STATUS_ERRORS(X)                                                                            \
    X(kFileClosed, 1, "the io::file is not open")                                                               \
    X(kNotFile, 2, "the first argument is not an io::file")

// ---- the tables ------------------------------------------------------------------

struct ErrorRow {
    // Unique only within one function's rows: 2 is kAlreadyOpen for io::fopen and kFileClosed for
    // io::fseek. A lookup needs the function as well as the code.
    int32_t code;
    // Made from the list entry itself, so renaming a constant changes this text too. It holds the
    // bare name, "kNotFile", without the enum in front.
    const char* constant;  // the enumerator's name, as the engines spell it
    // Some meanings contain conversions such as %s and %S as plain words. Print the text as data,
    // never as a format string, or those would be taken for conversions that want arguments.
    const char* meaning;   // for script authors, in English
};

// The flavour and name a function reports its errors with.
enum class ReportedAs {
    // In kCatalogue this holds for the seven functions from io::printf to io::setlocale.
    kOwnFlavour,      // each flavour with its own flavour number and name
    // In kCatalogue this holds for the nine file functions from io::fopen to io::rewind. Their
    // reports do not tell which flavour the script called.
    kIntegerFlavour,  // the real flavour converts its cells and runs the integer body: flavour 1, integer name
};

// One entry stands for both flavours of a script function. The entries point to the row tables and
// copy nothing, so functions may share a table: io::feof, io::fflush, io::ftell and io::rewind all
// point to kStreamStatusErrors, and a change to that list changes all four. Entries are
// initialised by position, so a reordering of the fields must be repeated in NXIO_ERROR_FUNCTION
// and in the io::fclose entry.
struct FunctionErrors {
    // Carries the io:: prefix and no flavour suffix, so a lookup by name must include the prefix.
    const char* function;  // the script name, such as "io::fopen"
    ReportedAs reportedAs;
    // Text for readers only. The numbers in it, such as "from 4" for io::printf, are typed by hand
    // and do not follow kPrintfEngineBase or the other bases when those change.
    const char* flavourNotes;
    // The first code need not be 1: the rows of io::printf start at 4. Only io::fclose has null
    // here, and its rowCount of 0 keeps a counted loop from touching the pointer.
    const ErrorRow* rows;  // ascending codes; null for a function that never reports
    // Counts rows, not bytes: 7 for io::printf, 12 for io::sprintf.
    size_t rowCount;
};

// Drops the meaning and ends in a comma, which an enum allows after its last enumerator too.
// X(kNotFile, 1, "...") becomes kNotFile = (1), and the parentheses keep a code such as
// kSprintfChannelBase + 1 together.
#define NXIO_ERROR_ENUMERATOR(constant, code, meaning) constant = (code),
// The # operator turns the constant into a string exactly as the list spells it. X(kBadMode, 4,
// "...") becomes a row with 4, "kBadMode" and the meaning.
#define NXIO_ERROR_ROW(constant, code, meaning) {(code), #constant, (meaning)},
// LIST is the name of a list macro, expanded twice with different X, so the enum and the rows
// cannot disagree. NXIO_ERROR_TABLE(Fopen, NXIO_FOPEN_ERRORS) gives FopenError and kFopenErrors.
// The array is constexpr at namespace scope and so has internal linkage: compare rows by content,
// not by address, between source files.
#define NXIO_ERROR_TABLE(Name, LIST)                                   \
    enum class Name##Error : int32_t { LIST(NXIO_ERROR_ENUMERATOR) }; \
    constexpr ErrorRow k##Name##Errors[] = {LIST(NXIO_ERROR_ROW)};

// Twelve tables serve sixteen functions, as four share StreamStatus and io::fclose has none. The
// tables must stand before kCatalogue, which takes their sizes. A new list needs a line here and
// an entry there.
NXIO_ERROR_TABLE(Printf, NXIO_PRINTF_ERRORS)
NXIO_ERROR_TABLE(Sprintf, NXIO_SPRINTF_ERRORS)
NXIO_ERROR_TABLE(Fprintf, NXIO_FPRINTF_ERRORS)
NXIO_ERROR_TABLE(Sscanf, NXIO_SSCANF_ERRORS)
NXIO_ERROR_TABLE(Nsscanf, NXIO_NSSCANF_ERRORS)
NXIO_ERROR_TABLE(Fscanf, NXIO_FSCANF_ERRORS)
NXIO_ERROR_TABLE(Setlocale, NXIO_SETLOCALE_ERRORS)
NXIO_ERROR_TABLE(Fopen, NXIO_FOPEN_ERRORS)
NXIO_ERROR_TABLE(Fwrite, NXIO_FWRITE_ERRORS)
NXIO_ERROR_TABLE(Fread, NXIO_FREAD_ERRORS)
NXIO_ERROR_TABLE(Fseek, NXIO_FSEEK_ERRORS)
NXIO_ERROR_TABLE(StreamStatus, NXIO_STREAM_STATUS_ERRORS)

// io::sscanf and io::nsscanf number their codes alike, and so do io::fwrite
// and io::fread: their shared bodies report these.
using StringScanError = SscanfError;
// The meanings can be left blank because NXIO_ERROR_ENUMERATOR throws them away. Unlike
// MessageEngineError, the values are final codes, with no base to add.
enum class BinaryError : int32_t { NXIO_BINARY_ERRORS(NXIO_ERROR_ENUMERATOR, "", "") };

#undef NXIO_ERROR_TABLE

// The code of a named constant, for the reporting functions.
template <typename Enum>
constexpr int32_t Code(Enum constant) {
    return static_cast<int32_t>(constant);
}

// What CodeIfNamed gives for a name that the function's list lacks: a check
// that its engine does not make, never reported.
constexpr int32_t kNoSuchCode = -1;

// The code that the list `List` (a function's enum, such as FscanfError)
// names with the name `pick` picks, or kNoSuchCode when it has no such name.
// An engine builds its table of codes from the names its failures have, so
// that every function's codes come from its own list and the names are
// spelled alike across functions (NXIO_CODE_IF_NAMED below).
template <class List, class Pick>
constexpr int32_t CodeIfNamed(Pick pick) {
    if constexpr (std::is_invocable_v<Pick, const List*>) {
        return Code(pick(static_cast<const List*>(nullptr)));
    } else {
        return kNoSuchCode;
    }
}

// CodeIfNamed<List> of the constant `Name`.
#define NXIO_CODE_IF_NAMED(List, Name)                                                            \
    ::nxio::errors::CodeIfNamed<List>(                                                            \
        [](const auto* list) -> decltype(std::remove_pointer_t<decltype(list)>::Name) {           \
            return std::remove_pointer_t<decltype(list)>::Name;                                   \
        })

#define NXIO_ERROR_FUNCTION(name, reportedAs, notes, rows) {name, reportedAs, notes, rows, sizeof rows / sizeof rows[0]}

// Every io:: function, in the order of the reference's table.
constexpr FunctionErrors kCatalogue[] = {
    NXIO_ERROR_FUNCTION("io::printf", ReportedAs::kOwnFlavour,
                        "code 3 comes from the output channel: nothing is written and the call goes on; the "
                        "message engine's codes from 4",
                        kPrintfErrors),
    NXIO_ERROR_FUNCTION("io::sprintf", ReportedAs::kOwnFlavour,
                        "codes 3 to 5 come from the output function: the piece is left out and the call goes "
                        "on; the message engine's codes from 6",
                        kSprintfErrors),
    NXIO_ERROR_FUNCTION("io::fprintf", ReportedAs::kOwnFlavour, "", kFprintfErrors),
    NXIO_ERROR_FUNCTION("io::sscanf", ReportedAs::kOwnFlavour, "", kSscanfErrors),
    NXIO_ERROR_FUNCTION("io::nsscanf", ReportedAs::kOwnFlavour, "", kNsscanfErrors),
    NXIO_ERROR_FUNCTION("io::fscanf", ReportedAs::kOwnFlavour, "", kFscanfErrors),
    NXIO_ERROR_FUNCTION("io::setlocale", ReportedAs::kOwnFlavour, "", kSetlocaleErrors),
    NXIO_ERROR_FUNCTION("io::fopen", ReportedAs::kIntegerFlavour, "", kFopenErrors),
    {"io::fclose", ReportedAs::kIntegerFlavour, "never reports: a failure is the result -1", nullptr, 0},
    NXIO_ERROR_FUNCTION("io::fwrite", ReportedAs::kIntegerFlavour, "", kFwriteErrors),
    NXIO_ERROR_FUNCTION("io::fread", ReportedAs::kIntegerFlavour, "", kFreadErrors),
    NXIO_ERROR_FUNCTION("io::fseek", ReportedAs::kIntegerFlavour, "", kFseekErrors),
    NXIO_ERROR_FUNCTION("io::feof", ReportedAs::kIntegerFlavour, "", kStreamStatusErrors),
    NXIO_ERROR_FUNCTION("io::fflush", ReportedAs::kIntegerFlavour, "", kStreamStatusErrors),
    NXIO_ERROR_FUNCTION("io::ftell", ReportedAs::kIntegerFlavour, "", kStreamStatusErrors),
    NXIO_ERROR_FUNCTION("io::rewind", ReportedAs::kIntegerFlavour, "", kStreamStatusErrors),
};

#undef NXIO_ERROR_FUNCTION
#undef NXIO_ERROR_ENUMERATOR
#undef NXIO_ERROR_ROW

}  // namespace nxio::errors
