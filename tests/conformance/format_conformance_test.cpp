// The own formatter against the real ones: wsprintfW for the message rules
// and the run time's fwprintf (into a file, read back) for the stream rules,
// in binary and in text mode. The stream side of the module is its whole
// road to a file: the engine's print of a conversion and the platform's
// text-mode output, so a file it writes must be the bytes fwprintf writes.
// First the hand-written table, then seeded random specs of the grammars
// that the engines accept.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "conformance.h"
#include "conformance/format_cases.h"
#include "conformance/real_functions.h"
#include "crt/printf/printf.h"
#include "format/conversion.h"
#include "platform/platform.h"

namespace nxconformance {
namespace {

using nxio::platform::FormatValue;
using nxio::crt::FormatRules;

constexpr int kPieceCapacity = 1025;  // what wsprintfW can write, NUL included

struct Piece {
    int count;   // the formatter's result; -1 for a failure
    Units text;  // the characters produced
};

bool operator==(const Piece& a, const Piece& b) { return a.count == b.count && a.text == b.text; }

std::string Describe(const Piece& piece) { return std::to_string(piece.count) + " \"" + Show(piece.text) + "\""; }

// ---- the two sides ------------------------------------------------------------

Piece OwnMessagePiece(const NxChar* spec, const FormatValue& value) {
    NxChar buffer[kPieceCapacity];
    int count = nxio::crt::FormatToBuffer(FormatRules::kMessage, buffer, kPieceCapacity, spec, value);
    return {count, count < 0 ? Units() : Units(buffer, static_cast<size_t>(count))};
}

Piece RealMessagePiece(const NxChar* spec, const FormatValue& value) {
    NxChar buffer[kWsprintfLimit];
    int count = RealMessagePieceInto(buffer, spec, value);
    if (count < 0 || count >= kPieceCapacity) return {-1, Units()};
    return {count, Units(buffer, static_cast<size_t>(count))};
}

// Who writes a stream piece: the run time's fwprintf, or the module (the
// engine's print of the conversion on the platform's stream output).
enum class Writer { kReal, kModule };

// The spec read once into its record (a text the formatter prints as it
// stands runs to the spec's end); an integer made on the direct path where
// it is a common spec, as the engine's stream writer makes it.
int ModuleStreamPrint(FILE* stream, bool binaryMode, const NxChar* spec, const FormatValue& value) {
    nxio::platform::StreamOutput output;
    nxio::platform::BeginStreamOutput(output, stream, binaryMode);
    nxio::crt::FormatSpec record = nxio::crt::ParseFormatSpec(FormatRules::kStream, spec);
    record.literalToNul = true;
    NxChar digits[kPieceCapacity];
    const int common =
        nxio::crt::FormatCommonInteger(FormatRules::kStream, record, value.integer, digits, kPieceCapacity - 1);
    int count;
    if (common >= 0) {
        digits[common] = 0;
        count = nxio::platform::StreamOutputText(output, digits, common);
    } else {
        count = nxio::PrintToStream(output, record, value);
    }
    return nxio::platform::FlushStreamOutput(output) ? count : -1;
}

// A piece written into a file opened in binary or in text mode, its bytes
// read back through a second, binary stream: in binary mode as the UTF-16LE
// units written, in text mode ("C" locale) each byte as the unit of its value.
class StreamFile {
public:
    explicit StreamFile(bool binaryMode) : binaryMode_(binaryMode) {
        path_ = ::testing::TempDir() + "nxio_conformance_" + std::to_string(GetCurrentProcessId()) +
                (binaryMode ? ".bin" : ".txt");
        Open();
    }
    ~StreamFile() {
        Close();
        std::remove(path_.c_str());
    }
    bool ok() const { return stream_ != nullptr && bytes_ != nullptr; }

    Piece Print(Writer writer, const NxChar* spec, const FormatValue& value) {
        std::fseek(bytes_, 0, SEEK_END);
        long start = std::ftell(bytes_);
        int count = writer == Writer::kReal ? RealStreamPrint(stream_, spec, value)
                                            : ModuleStreamPrint(stream_, binaryMode_, spec, value);
        std::fflush(stream_);
        std::fseek(bytes_, 0, SEEK_END);
        long end = std::ftell(bytes_);
        std::fseek(bytes_, start, SEEK_SET);
        std::string bytes(static_cast<size_t>(end - start), '\0');
        size_t got = std::fread(&bytes[0], 1, bytes.size(), bytes_);
        Units text;
        for (size_t i = 0; i < got; i += binaryMode_ ? 2 : 1) {
            unsigned low = static_cast<unsigned char>(bytes[i]);
            if (!binaryMode_) {
                text += static_cast<NxChar>(low);
            } else if (i + 1 < got) {
                text += static_cast<NxChar>(low | static_cast<unsigned char>(bytes[i + 1]) << 8);
            }
        }
        if (start > (1L << 30)) {  // keep the file small over long runs
            Close();
            Open();
        }
        return {count, text};
    }

private:
    void Open() {
        stream_ = std::fopen(path_.c_str(), binaryMode_ ? "w+b" : "w+t");
        bytes_ = std::fopen(path_.c_str(), "rb");
    }
    void Close() {
        if (stream_ != nullptr) std::fclose(stream_);
        if (bytes_ != nullptr) std::fclose(bytes_);
        stream_ = bytes_ = nullptr;
    }
    bool binaryMode_;
    std::string path_;
    FILE* stream_ = nullptr;
    FILE* bytes_ = nullptr;
};

// Rule WineUnwritableCharacter: a "C" conversion of a wide character that
// the locale cannot write, on a text-mode stream. Wine's fwprintf stops
// there, as the module does (the bytes written are the same), and returns 0;
// the Windows run time returns -1, as it does for a text ("%s") that it
// cannot write and as the module does for both.
bool WineUnwritableCharacter(const NxChar* spec, const Piece& mine, const Piece& real) {
    const size_t length = wcslen(spec);
    return length > 0 && spec[length - 1] == L'C' && mine.count == -1 && real.count == 0 && mine.text == real.text;
}

// ---- the table --------------------------------------------------------------

std::string DescribeValue(const FormatValue& value) {
    if (value.text != nullptr) return "text \"" + Show(value.text, wcslen(value.text)) + "\"";
    char number[40];
    std::snprintf(number, sizeof number, "0x%016llX", static_cast<unsigned long long>(value.integer));
    return number;
}

// The table against the real formatters in the current locale; the
// expected texts are those of the "C" locale, compared when `withExpected`.
void CompareTable(const std::string& locale, bool withExpected) {
    Differences table("format table: expected text vs real formatter");
    Differences own("format table" + locale + ": own formatter vs real formatter");
    Differences textMode("format table in text mode" + locale + ": own formatter vs real fwprintf");
    StreamFile file(true);
    StreamFile textFile(false);
    ASSERT_TRUE(file.ok() && textFile.ok());
    for (const FormatCase& c : kFormatCases) {
        FormatValue value{c.integer, c.kind == FormatValueKind::kText ? c.text : nullptr};
        bool message = c.rules == FormatRuleSet::kMessageRules;
        Piece real = message ? RealMessagePiece(c.spec, value) : file.Print(Writer::kReal, c.spec, value);
        Piece mine = message ? OwnMessagePiece(c.spec, value) : file.Print(Writer::kModule, c.spec, value);
        Units text = c.expectedCount < 0 ? Units(c.expected) : Units(c.expected, static_cast<size_t>(c.expectedCount));
        Piece expected{static_cast<int>(text.size()), text};
        std::string where = std::string(message ? "wsprintfW " : "fwprintf ") + Show(c.spec, wcslen(c.spec)) +
                            " with " + DescribeValue(value);
        own.Compared();
        if (withExpected) {
            table.Compared();
            if (!(expected == real)) table.Add(where + ": table " + Describe(expected) + ", real " + Describe(real));
        }
        if (!(mine == real)) own.Add(where + ": own " + Describe(mine) + ", real " + Describe(real));
        if (message) continue;
        Piece realText = textFile.Print(Writer::kReal, c.spec, value);
        Piece mineText = textFile.Print(Writer::kModule, c.spec, value);
        if (WineUnwritableCharacter(c.spec, mineText, realText)) {
            textMode.Exclude("WineUnwritableCharacter");
            continue;
        }
        textMode.Compared();
        if (!(mineText == realText)) {
            textMode.Add(where + ": own " + Describe(mineText) + ", real " + Describe(realText));
        }
    }
    if (withExpected) table.Finish();
    own.Finish();
    textMode.Finish();
}

TEST(FormatConformance, TableAgainstTheRealFormatters) { CompareTable("", true); }

// The same cases in a locale of a code page, whose encoding a text-mode
// stream writes (U+20AC as 0x80, characters beyond it refused).
TEST(FormatConformance, TableInACodePageLocale) {
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, ".1252"));
    CompareTable(" (code page 1252)", false);
    std::setlocale(LC_ALL, "C");
}



// ---- random specs -----------------------------------------------------------

// Integers around the edges the engines meet, and plain random ones.
uint64_t RandomInteger(Random& random) {
    static const uint64_t kEdges[] = {0, 1, 7, 42, 255, 256, 65535, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                      0x100000000ull, static_cast<uint64_t>(-1), static_cast<uint64_t>(-42),
                                      static_cast<uint64_t>(INT32_MIN), static_cast<uint64_t>(INT64_MIN),
                                      static_cast<uint64_t>(INT64_MAX), 0x123456789ABCDEF0ull};
    switch (random.Below(4)) {
        case 0: return random.Pick(kEdges);
        case 1: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(random.Next())));
        case 2: return random.Below(2000) - 1000ull;
        default: return random.Next();
    }
}

// A character code as the engines pass it for "C": 16 bits, zero-extended.
uint64_t RandomCharacter(Random& random) {
    switch (random.Below(4)) {
        case 0: return 0x20 + random.Below(0x5F);
        case 1: return 0x80 + random.Below(0x80);
        case 2: return random.Below(0x20);
        default: return random.Below(0x10000);
    }
}

Units RandomText(Random& random, uint32_t maxLength) {
    static const NxChar kUnusual[] = {0x00E9, 0x00FC, 0x20AC, 0x65E5, 0x0100, 0xD83D, 0xDE00, 0x0009, 0x00A0, 0xFFFD};
    Units text;
    uint32_t length = random.Chance(10) ? 0 : random.Below(maxLength + 1);
    for (uint32_t i = 0; i < length; ++i) {
        text += random.Chance(85) ? static_cast<NxChar>(0x20 + random.Below(0x5F)) : random.Pick(kUnusual);
    }
    return text;
}

void AppendNumber(Units& spec, uint32_t value) {
    for (char c : std::to_string(value)) spec += static_cast<NxChar>(c);
}

// One spec of the message engine's grammar: at most one flag, an optional
// "0", at most two width digits, "." with at most two digits, "l" or "h",
// "I64", and a letter that the engine hands to wsprintfW.
Units RandomMessageSpec(Random& random, NxChar letter) {
    static const NxChar kFlags[] = {L'-', L'+', L' ', L'#'};
    Units spec(1, L'%');
    if (random.Chance(40)) spec += random.Pick(kFlags);
    if (random.Chance(25)) spec += L'0';
    uint32_t widthDigits = random.Below(3);
    for (uint32_t i = 0; i < widthDigits; ++i) spec += static_cast<NxChar>(L'0' + random.Below(10));
    if (random.Chance(35)) {
        spec += L'.';
        uint32_t digits = random.Below(3);
        for (uint32_t i = 0; i < digits; ++i) spec += static_cast<NxChar>(L'0' + random.Below(10));
    }
    if (random.Chance(30)) spec += random.Chance(50) ? L'l' : L'h';
    if (random.Chance(25)) spec += L"I64";
    spec += letter;
    return spec;
}

// One spec of the file engine's grammar: at most one flag, any number of
// width and precision digits, "l" or "h", "I64", a letter for fwprintf.
Units RandomStreamSpec(Random& random, NxChar letter) {
    static const NxChar kFlags[] = {L'-', L'+', L' ', L'#'};
    Units spec(1, L'%');
    if (random.Chance(40)) spec += random.Pick(kFlags);
    if (random.Chance(20)) spec += L'0';
    if (random.Chance(60)) AppendNumber(spec, random.Chance(80) ? random.Below(30) : random.Below(300));
    if (random.Chance(35)) {
        spec += L'.';
        if (random.Chance(80)) AppendNumber(spec, random.Chance(80) ? random.Below(30) : random.Below(300));
    }
    if (random.Chance(30)) spec += random.Chance(50) ? L'l' : L'h';
    if (random.Chance(25)) spec += L"I64";
    spec += letter;
    return spec;
}

struct RandomPiece {
    Units spec;
    Units text;          // the argument of "s"
    FormatValue value;
};

RandomPiece MakePiece(Random& random, bool message) {
    static const NxChar kLetters[] = {L'd', L'i', L'o', L'u', L'x', L'X', L'C', L'p', L's'};
    NxChar letter = random.Pick(kLetters);
    RandomPiece piece;
    piece.spec = message ? RandomMessageSpec(random, letter) : RandomStreamSpec(random, letter);
    piece.value = {0, nullptr};
    if (letter == L's') {
        piece.text = RandomText(random, message ? 120 : 400);
    } else if (letter == L'C') {
        piece.value.integer = RandomCharacter(random);
    } else if (letter == L'p') {
        piece.value.integer = RandomInteger(random) & 0xFFFFFFFFu;  // the engines pass the low 32 bits
    } else {
        piece.value.integer = RandomInteger(random);
    }
    return piece;
}

// The message engine formats "s" only after a digit or "." (a plain "%s" is
// handed over without a formatter; "%-s", "%ls" are refused).
bool MessageEngineFormats(const Units& spec) {
    if (spec.back() != L's') return true;
    NxChar before = spec[spec.size() - 2];
    return (before >= L'0' && before <= L'9') || before == L'.';
}

bool HasFlag(const Units& spec, NxChar flag) { return spec.size() > 1 && spec[1] == flag; }

// The precision of a spec, or -1 when it has none.
long Precision(const Units& spec) {
    size_t dot = spec.find(L'.');
    return dot == Units::npos ? -1 : std::wcstol(spec.c_str() + dot + 1, nullptr, 10);
}

// The width of a spec (0 when it has none).
long Width(const Units& spec) {
    size_t start = 1;
    while (start < spec.size() && wcschr(L"-+ #", spec[start]) != nullptr) ++start;
    return std::wcstol(spec.c_str() + start, nullptr, 10);
}

bool IsIntegerLetter(NxChar letter) { return wcschr(L"diouxX", letter) != nullptr; }

TEST(FormatConformance, RandomMessagePiecesMatchWsprintfW) {
    Random random(RunOptions().seed);
    Differences differences("random wsprintfW pieces");
    for (int64_t i = 0; i < RunOptions().cases;) {
        RandomPiece piece = MakePiece(random, true);
        if (!MessageEngineFormats(piece.spec)) continue;
        ++i;
        NxChar letter = piece.spec.back();
        // Rule WineAlternateDecimal: with "#" and "d", "i" or "u", wsprintfW
        // under Wine appends two NUL characters to the number and counts them;
        // the own formatter, like the Windows one, ignores the "#" there.
        if (HasFlag(piece.spec, L'#') && (letter == L'd' || letter == L'i' || letter == L'u')) {
            differences.Exclude("WineAlternateDecimal");
            continue;
        }
        if (letter == L's') piece.value.text = piece.text.c_str();
        Piece real = RealMessagePiece(piece.spec.c_str(), piece.value);
        Piece mine = OwnMessagePiece(piece.spec.c_str(), piece.value);
        differences.Compared();
        if (!(mine == real)) {
            differences.Add(Show(piece.spec) + " with " + DescribeValue(piece.value) + ": own " + Describe(mine) +
                            ", real " + Describe(real));
        }
    }
    differences.Finish();
}

// Random pieces of the file engine against fwprintf on a stream opened in
// binary or in text mode.
void CompareRandomStreamPieces(bool binaryMode, uint64_t seed, const char* what) {
    Random random(seed);
    Differences differences(what);
    StreamFile file(binaryMode);
    ASSERT_TRUE(file.ok());
    for (int64_t i = 0; i < RunOptions().cases; ++i) {
        RandomPiece piece = MakePiece(random, false);
        // Rule WineIntegerPrecisionOverflow: fwprintf of Wine's run time
        // overruns a buffer of its own for long integer precisions: from 24
        // digits on it crashes after writing the text, and shorter ones leave
        // damage that crashes later calls. The Windows run time takes
        // precisions up to 512; the comparison keeps to 15 digits.
        if (IsIntegerLetter(piece.spec.back()) && Precision(piece.spec) > 15) {
            differences.Exclude("WineIntegerPrecisionOverflow");
            continue;
        }
        // Rule WineAlternateWidthOverflow: "#" with "o", "x" or "X" and a
        // width of 10 or more damages the heap of Wine's run time (a later
        // call crashes, whatever it is); the texts written are right.
        if (HasFlag(piece.spec, L'#') && wcschr(L"oxX", piece.spec.back()) != nullptr && Width(piece.spec) >= 10) {
            differences.Exclude("WineAlternateWidthOverflow");
            continue;
        }
        if (piece.spec.back() == L's') piece.value.text = piece.text.c_str();
        Piece real = file.Print(Writer::kReal, piece.spec.c_str(), piece.value);
        Piece mine = file.Print(Writer::kModule, piece.spec.c_str(), piece.value);
        if (!binaryMode && WineUnwritableCharacter(piece.spec.c_str(), mine, real)) {
            differences.Exclude("WineUnwritableCharacter");
            continue;
        }
        differences.Compared();
        if (!(mine == real)) {
            differences.Add(Show(piece.spec) + " with " + DescribeValue(piece.value) + ": own " + Describe(mine) +
                            ", real " + Describe(real));
        }
    }
    differences.Finish();
}

TEST(FormatConformance, RandomStreamPiecesMatchFwprintf) {
    CompareRandomStreamPieces(true, RunOptions().seed + 1, "random fwprintf pieces");
}

TEST(FormatConformance, RandomStreamPiecesMatchFwprintfInTextMode) {
    CompareRandomStreamPieces(false, RunOptions().seed + 4, "random fwprintf pieces in text mode");
}

}  // namespace
}  // namespace nxconformance
