// The differential conformance program: the module's own formatter and
// scanner against the real Windows functions, on the hand-written case tables
// and on seeded random cases.
//   nxio_conformance [--cases=N] [--seed=S] [GoogleTest options]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conformance.h"

namespace nxconformance {

// The function-local static is one instance shared by the whole program: main writes it before the
// tests run, and the tests read their case count and seed from it.
Options& RunOptions() {
    static Options options;
    return options;
}

std::string Show(const NxChar* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned unit = static_cast<uint16_t>(text[i]);
        if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
            out += static_cast<char>(unit);
        } else {
            // Six characters and the NUL take 7 of the 8 bytes, since a 16-bit unit never needs
            // more than four hex digits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            out += escaped;
        }
    }
    return out;
}

std::string ShowBytes(const unsigned char* bytes, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

void Differences::Add(const std::string& description) {
    // Counting goes on past the limit: the 26th difference prints nothing but still reaches the
    // total in Finish. ADD_FAILURE is not fatal, so the comparison continues.
    if (++count_ <= kShown) ADD_FAILURE() << what_ << ": " << description;
}

void Differences::Finish() {
    std::string excluded;
    for (const auto& [rule, count] : excluded_) excluded += " " + rule + "=" + std::to_string(count);
    std::printf("%s: %lld compared, %lld differences, excluded:%s\n", what_.c_str(),
                static_cast<long long>(compared_), static_cast<long long>(count_),
                excluded.empty() ? " none" : excluded.c_str());
    EXPECT_EQ(0, count_) << what_ << ": " << count_ << " differences (the first " << kShown << " are shown)";
}

}  // namespace nxconformance

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    nxconformance::Options& options = nxconformance::RunOptions();
    // InitGoogleTest has already removed the options it recognises from argv, so only this
    // program's own are left here.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cases=", 8) == 0) {
            options.cases = std::strtoll(argv[i] + 8, nullptr, 10);
        } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            // Base 0 also takes hexadecimal: 0x10 gives 16, and a leading 0 means octal.
            options.seed = std::strtoull(argv[i] + 7, nullptr, 0);
        } else {
            std::fprintf(stderr, "nxio_conformance: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("random cases per function: %lld, seed %llu\n", static_cast<long long>(options.cases),
                static_cast<unsigned long long>(options.seed));
    return RUN_ALL_TESTS();
}
