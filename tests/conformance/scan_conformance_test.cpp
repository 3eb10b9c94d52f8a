// The own scanner against the real ones: the run time's swscanf and fwscanf
// (on a file opened in binary and in text mode). The own side reads a stream
// as the module reads it (platform::OpenScanStream: in text mode through the
// run time's wide character input). First the hand-written table, then
// seeded random pieces of the kind the engines hand over: some literal text,
// one conversion, and for the string scanner the "%n" that follows it.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "conformance.h"
#include "conformance/real_functions.h"
#include "conformance/scan_cases.h"
#include "platform/platform.h"
#include "crt/scanf/scanf.h"

namespace nxconformance {
namespace {

// What one scanner call left: its result, where the input stood afterwards
// (-1 when the real string scanner cannot tell) and every target's bytes.
struct Outcome {
    int result = 0;
    long consumed = -1;
    unsigned char targets[kScanTargets][kScanTargetBytes];
};

struct Targets {
    unsigned char bytes[kScanTargets][kScanTargetBytes];
    void* address[kScanTargets];
    Targets() {
        std::memset(bytes, kScanFill, sizeof bytes);
        for (int i = 0; i < kScanTargets; ++i) address[i] = bytes[i];
    }
};

Outcome Finish(int result, long consumed, const Targets& targets) {
    Outcome outcome;
    outcome.result = result;
    outcome.consumed = consumed;
    std::memcpy(outcome.targets, targets.bytes, sizeof targets.bytes);
    return outcome;
}

Outcome RealText(const NxChar* format, const NxChar* source) {
    Targets targets;
    int result = RealScanText(source, format, targets.address, kScanTargets);
    return Finish(result, -1, targets);
}

Outcome OwnText(const NxChar* format, const NxChar* source) {
    Targets targets;
    nxio::crt::TextSource text{source, 0};
    int result = nxio::crt::ScanUnits(nxio::crt::TextReader(&text), format, targets.address, kScanTargets,
                                           nxio::crt::LocaleDecimalPoint());
    return Finish(result, static_cast<long>(text.position), targets);
}

// A file that each case appends its source to; the scanners start at the
// case's first character and meet the end of the file after its last. In
// binary mode the source is written as UTF-16LE units. In text mode ("C"
// locale) a unit up to 0xFF is written as that byte and a larger one in
// UTF-8, as a file made elsewhere holds it: the "C" locale of the Windows
// run time reads each byte as the unit of its value, and so does the own
// reader where a byte does not decode (a Linux "C" locale is ASCII). The
// sources hold no "\r" (Windows reads "\r\n" in text mode as "\n") and no
// Ctrl-Z (which ends a text-mode file there). Positions are in bytes.
class SourceFile {
public:
    explicit SourceFile(bool binaryMode) : binaryMode_(binaryMode) {
        path_ = ::testing::TempDir() + "nxio_scan_conformance_" + std::to_string(GetCurrentProcessId()) +
                (binaryMode ? ".bin" : ".txt");
        Open();
    }
    ~SourceFile() {
        Close();
        std::remove(path_.c_str());
    }
    bool ok() const { return stream_ != nullptr && bytes_ != nullptr; }

    // Appends the source; returns where it starts.
    long Append(const NxChar* source) {
        if (start_ > (1L << 28)) {  // keep the file small over long runs
            Close();
            Open();
        }
        std::fseek(bytes_, 0, SEEK_END);
        start_ = std::ftell(bytes_);
        for (const NxChar* p = source; *p != 0; ++p) {
            unsigned unit = *p;
            if (binaryMode_) {
                std::fputc(unit & 0xFF, bytes_);
                std::fputc(unit >> 8, bytes_);
            } else if (unit <= 0xFF) {
                std::fputc(static_cast<int>(unit), bytes_);
            } else if (unit <= 0x7FF) {
                std::fputc(0xC0 | unit >> 6, bytes_);
                std::fputc(0x80 | (unit & 0x3F), bytes_);
            } else {
                std::fputc(0xE0 | unit >> 12, bytes_);
                std::fputc(0x80 | (unit >> 6 & 0x3F), bytes_);
                std::fputc(0x80 | (unit & 0x3F), bytes_);
            }
        }
        std::fflush(bytes_);
        return start_;
    }

    Outcome Real(const NxChar* format) {
        Targets targets;
        std::fseek(stream_, start_, SEEK_SET);
        int result = RealScanStream(stream_, format, targets.address, kScanTargets);
        return Finish(result, Consumed(), targets);
    }

    Outcome Own(const NxChar* format) {
        Targets targets;
        std::fseek(stream_, start_, SEEK_SET);
        nxio::crt::StreamSource source;
        nxio::platform::OpenScanStream(&source, stream_, binaryMode_);
        int result = nxio::crt::ScanUnits(nxio::crt::StreamReader(&source), format, targets.address,
                                               kScanTargets, nxio::crt::LocaleDecimalPoint());
        nxio::crt::CloseStreamSource(&source);
        return Finish(result, Consumed(), targets);
    }

private:
    // The stream scanned (binary or text mode), and a binary one that writes.
    void Open() {
        bytes_ = std::fopen(path_.c_str(), "w+b");
        stream_ = std::fopen(path_.c_str(), binaryMode_ ? "rb" : "rt");
    }
    void Close() {
        if (stream_ != nullptr) std::fclose(stream_);
        if (bytes_ != nullptr) std::fclose(bytes_);
        stream_ = bytes_ = nullptr;
    }
    // Units in binary mode, bytes in text mode.
    long Consumed() const { return (std::ftell(stream_) - start_) / (binaryMode_ ? 2 : 1); }

    bool binaryMode_;
    std::string path_;
    FILE* stream_ = nullptr;
    FILE* bytes_ = nullptr;
    long start_ = 0;
};

// How two outcomes differ ("" when they do not). With compareStores false
// only the result and the position count.
std::string Compare(const Outcome& a, const Outcome& b, const char* aName, const char* bName, bool compareStores) {
    std::string out;
    if (a.result != b.result) {
        out += std::string(" result ") + aName + " " + std::to_string(a.result) + ", " + bName + " " +
               std::to_string(b.result);
    }
    if (a.consumed >= 0 && b.consumed >= 0 && a.consumed != b.consumed) {
        out += std::string(" consumed ") + aName + " " + std::to_string(a.consumed) + ", " + bName + " " +
               std::to_string(b.consumed);
    }
    if (!compareStores) return out;
    for (int t = 0; t < kScanTargets; ++t) {
        if (std::memcmp(a.targets[t], b.targets[t], kScanTargetBytes) == 0) continue;
        size_t shown = kScanTargetBytes;
        while (shown > 0 && a.targets[t][shown - 1] == kScanFill && b.targets[t][shown - 1] == kScanFill) --shown;
        out += " target " + std::to_string(t) + " " + aName + " " + ShowBytes(a.targets[t], shown) + ", " + bName +
               " " + ShowBytes(b.targets[t], shown);
    }
    return out;
}

// ---- the table --------------------------------------------------------------

// The outcome a table case describes.
Outcome Expected(const ScanCase& c) {
    Targets targets;
    for (int t = 0; t < kScanTargets; ++t) {
        const ScanTarget& target = c.targets[t];
        unsigned char* out = targets.bytes[t];
        auto bits = [&](int count) {
            for (int i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(target.bits >> (8 * i));
        };
        size_t length = target.text != nullptr ? wcslen(target.text) : 0;
        switch (target.kind) {
            case Stored::kUntouched: break;
            case Stored::kInt16: bits(2); break;
            case Stored::kInt32:
            case Stored::kFloat: bits(4); break;
            case Stored::kInt64:
            case Stored::kDouble: bits(8); break;
            case Stored::kWideText:
            case Stored::kWideChars:
                for (size_t i = 0; i < length; ++i) {
                    out[2 * i] = static_cast<unsigned char>(target.text[i] & 0xFF);
                    out[2 * i + 1] = static_cast<unsigned char>(target.text[i] >> 8);
                }
                if (target.kind == Stored::kWideText) out[2 * length] = out[2 * length + 1] = 0;
                break;
            case Stored::kNarrowText:
            case Stored::kNarrowChars:
                for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(target.text[i] & 0xFF);
                if (target.kind == Stored::kNarrowText) out[length] = 0;
                break;
        }
    }
    return Finish(c.result, c.consumed, targets);
}

std::string Describe(const NxChar* format, const NxChar* source) {
    return "format \"" + Show(format, wcslen(format)) + "\" source \"" + Show(source, wcslen(source)) + "\"";
}

// Rule UnclosedSetAfterBracket: a set whose first member is "]" (after any
// "^") and that has no closing "]" runs to the end of the format, and Wine's
// scanner reads on past the format's NUL for it (it stores more than the
// format holds). The engines never hand such a set over: they close a set
// at its first "]" and refuse one with no member before it ("%[]", "%[^]")
// with code 9. The own scanner keeps its expectation in the table, which the
// Linux build checks.
bool UnclosedSetAfterBracket(const NxChar* format) {
    for (const NxChar* p = format; *p != 0; ++p) {
        if (p[0] != L'%') continue;
        const NxChar* set = p[1] == L'*' ? p + 2 : p + 1;
        if (*set != L'[') continue;
        ++set;
        if (*set == L'^') ++set;
        if (*set == L']' && wcschr(set + 1, L']') == nullptr) return true;
    }
    return false;
}

// The table against the real scanners in the current locale; the expected
// outcomes are those of the "C" locale, compared when `withExpected`.
void CompareTable(const std::string& locale, bool withExpected) {
    Differences table("scan table: expected vs real scanner");
    Differences own("scan table" + locale + ": own scanner vs real scanner");
    Differences textMode("scan table in text mode" + locale + ": own scanner vs real fwscanf");
    SourceFile file(true);
    SourceFile textFile(false);
    ASSERT_TRUE(file.ok() && textFile.ok());
    for (const ScanCase& c : kScanCases) {
        if (UnclosedSetAfterBracket(c.format)) {
            table.Exclude("UnclosedSetAfterBracket");
            own.Exclude("UnclosedSetAfterBracket");
            textMode.Exclude("UnclosedSetAfterBracket");
            continue;
        }
        // Rule WineShortFloatAndPointerWidths (the table's tableWidth): Wine's
        // run time stores a float for "%hf" and 16 bits for "%hp" where the
        // Windows one, and the module's table of widths, store a double and
        // 32 bits; those cases compare their results and positions only.
        bool compareStores = !c.tableWidth;
        if (c.tableWidth) {
            table.Exclude("WineShortFloatAndPointerWidths");
            own.Exclude("WineShortFloatAndPointerWidths");
            textMode.Exclude("WineShortFloatAndPointerWidths");
        }
        Outcome expected = Expected(c);
        Outcome realText = RealText(c.format, c.source);
        Outcome ownText = OwnText(c.format, c.source);
        file.Append(c.source);
        Outcome realStream = file.Real(c.format);
        Outcome ownStream = file.Own(c.format);
        std::string where = Describe(c.format, c.source);
        own.Compared();
        std::string d;
        if (withExpected) {
            table.Compared();
            d = Compare(expected, realText, "table", "swscanf", compareStores);
            if (!d.empty()) table.Add(where + ":" + d);
            d = Compare(expected, realStream, "table", "fwscanf", compareStores);
            if (!d.empty()) table.Add(where + ":" + d);
        }
        d = Compare(ownText, realText, "own", "swscanf", compareStores);
        if (!d.empty()) own.Add(where + ":" + d);
        d = Compare(ownStream, realStream, "own", "fwscanf", compareStores);
        if (!d.empty()) own.Add(where + ":" + d);
        textFile.Append(c.source);
        Outcome realTextStream = textFile.Real(c.format);
        Outcome ownTextStream = textFile.Own(c.format);
        textMode.Compared();
        d = Compare(ownTextStream, realTextStream, "own", "fwscanf", compareStores);
        if (!d.empty()) textMode.Add(where + ":" + d);
    }
    if (withExpected) table.Finish();
    own.Finish();
    textMode.Finish();
}

TEST(ScanConformance, TableAgainstTheRealScanners) { CompareTable("", true); }

// The same cases in a locale of a code page: "C", "hs" and "%[...]" of
// single-byte text convert through it, and a text-mode stream's bytes are
// its characters (the table's sources hold units up to 0xFF as bytes).
TEST(ScanConformance, TableInACodePageLocale) {
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, ".1252"));
    CompareTable(" (code page 1252)", false);
    std::setlocale(LC_ALL, "C");
}



// ---- random pieces ----------------------------------------------------------

void AppendNumber(Units& text, uint32_t value) {
    for (char c : std::to_string(value)) text += static_cast<NxChar>(c);
}

// One conversion of the engines' grammar: a set form right after the "%", or
// width digits, one of "l", "h", "L", an optional "I64" and a letter.
Units RandomConversion(Random& random, NxChar* letter) {
    static const NxChar kLetters[] = {L'd', L'i', L'o', L'u', L'x', L'X', L'e', L'E', L'f',
                                      L'g', L'G', L'p', L'C', L's', L'd', L'f', L's'};
    static const wchar_t* const kSetItems[] = {L"a-z", L"abc", L"0-9", L" ", L"-", L"x-", L"A-Z", L"\x00E9",
                                               L"a-c-e", L"z-a", L".", L"\t"};
    Units spec(1, L'%');
    if (random.Chance(15)) {
        spec += L'[';
        if (random.Chance(30)) spec += L'^';
        if (random.Chance(15)) spec += L']';
        uint32_t items = 1 + random.Below(3);
        for (uint32_t i = 0; i < items; ++i) spec += random.Pick(kSetItems);
        spec += L']';
        *letter = L']';
        return spec;
    }
    if (random.Chance(40)) AppendNumber(spec, random.Below(random.Chance(80) ? 12 : 40));
    if (random.Chance(35)) spec += random.Pick({L'l', L'h', L'L'});
    if (random.Chance(15)) spec += L"I64";
    *letter = random.Pick(kLetters);
    spec += *letter;
    return spec;
}

// Tokens a source is made of: numbers of every form, words, white space.
Units RandomToken(Random& random) {
    static const wchar_t* const kTokens[] = {
        L"0", L"-5", L"+7", L"42", L"2147483647", L"2147483648", L"-2147483649", L"4294967295", L"4294967296",
        L"99999999999999999999", L"-9223372036854775808", L"0x1F", L"0X", L"0xg", L"-0x10", L"017", L"08", L"777",
        L"1.5", L"-2.5e10", L".5", L"5.", L"1e", L"1e+", L"1e400", L"1e-400", L"0.1", L"1.5E+2", L"inf", L"nan",
        L"abc", L"xyz", L"ABC", L"\x00E9t\x00E9", L"\x65E5\x672C", L"a-b", L"]", L"^", L"%", L"--5", L"+",
        L"-", L".", L"1,5", L"1..5", L"123456789012345678901234567890", L"DEADBEEF", L"1A", L"ffffffff", L"1d5", L"2.5D-3", L"7d"};
    static const wchar_t* const kSpaces[] = {L" ", L"  ", L"\t", L"\n", L"\x00A0", L"\x3000", L""};
    Units token = random.Pick(kTokens);
    if (random.Chance(30)) token = Units(random.Pick(kSpaces)) + token;
    if (random.Chance(20)) {
        for (uint32_t i = random.Below(8); i > 0; --i) token += static_cast<NxChar>(L'0' + random.Below(10));
    }
    return token;
}

Units RandomSource(Random& random) {
    Units source;
    if (random.Chance(5)) return source;  // the end of the input at once
    uint32_t tokens = 1 + random.Below(3);
    for (uint32_t i = 0; i < tokens; ++i) {
        if (i > 0 && random.Chance(70)) source += L' ';
        source += RandomToken(random);
    }
    return source;
}

// Literal text and suppressed fields before the conversion, as a piece of
// the engines' walk may hold them.
Units RandomPrefix(Random& random) {
    static const wchar_t* const kPrefixes[] = {L"", L"", L"", L" ", L"x", L"ab", L"%%", L" %%", L"%*d ",
                                               L"%*s ", L"%*[a-z]", L"-", L"\t", L"0"};
    return random.Pick(kPrefixes);
}

struct RandomScan {
    Units format;   // the piece as the engine hands it over
    Units source;
    bool compareStores;
};

// Rule WineShortFloatAndPointerWidths, as for the table: "h" with a floating
// letter or "p" stores other widths in Wine's run time than in the Windows
// one; the case compares its result and position only.
bool ShortFloatOrPointer(const Units& conversion, NxChar letter) {
    return conversion.find(L'h') != Units::npos && wcschr(L"eEfgGp", letter) != nullptr;
}

RandomScan MakeScan(Random& random, bool withCount) {
    NxChar letter = 0;
    Units conversion = RandomConversion(random, &letter);
    RandomScan scan;
    scan.format = RandomPrefix(random) + conversion + (withCount ? L"%n" : L"");
    scan.source = RandomSource(random);
    if (random.Chance(30)) scan.source = RandomPrefix(random).substr(0, 2) + scan.source;  // sometimes matching
    scan.compareStores = !ShortFloatOrPointer(conversion, letter);
    return scan;
}

TEST(ScanConformance, RandomPiecesMatchSwscanf) {
    Random random(RunOptions().seed + 2);
    Differences differences("random swscanf pieces");
    for (int64_t i = 0; i < RunOptions().cases; ++i) {
        RandomScan scan = MakeScan(random, true);
        if (!scan.compareStores) differences.Exclude("WineShortFloatAndPointerWidths");
        Outcome real = RealText(scan.format.c_str(), scan.source.c_str());
        Outcome mine = OwnText(scan.format.c_str(), scan.source.c_str());
        mine.consumed = -1;  // the real string scanner's position is not known; "%n" stands for it
        differences.Compared();
        std::string d = Compare(mine, real, "own", "real", scan.compareStores);
        if (!scan.compareStores) {  // the count of "%n" in the second target is compared all the same
            if (std::memcmp(mine.targets[1], real.targets[1], kScanTargetBytes) != 0) d += " %n differs";
        }
        if (!d.empty()) differences.Add(Describe(scan.format.c_str(), scan.source.c_str()) + ":" + d);
    }
    differences.Finish();
}

// Random pieces against fwscanf on a stream opened in binary or in text mode.
void CompareRandomStreamPieces(bool binaryMode, uint64_t seed, const char* what) {
    Random random(seed);
    Differences differences(what);
    SourceFile file(binaryMode);
    ASSERT_TRUE(file.ok());
    for (int64_t i = 0; i < RunOptions().cases; ++i) {
        RandomScan scan = MakeScan(random, false);
        if (!scan.compareStores) differences.Exclude("WineShortFloatAndPointerWidths");
        file.Append(scan.source.c_str());
        Outcome real = file.Real(scan.format.c_str());
        Outcome mine = file.Own(scan.format.c_str());
        differences.Compared();
        std::string d = Compare(mine, real, "own", "real", scan.compareStores);
        if (!d.empty()) differences.Add(Describe(scan.format.c_str(), scan.source.c_str()) + ":" + d);
    }
    differences.Finish();
}

TEST(ScanConformance, RandomPiecesMatchFwscanf) {
    CompareRandomStreamPieces(true, RunOptions().seed + 3, "random fwscanf pieces");
}

TEST(ScanConformance, RandomPiecesMatchFwscanfInTextMode) {
    CompareRandomStreamPieces(false, RunOptions().seed + 5, "random fwscanf pieces in text mode");
}

}  // namespace
}  // namespace nxconformance
