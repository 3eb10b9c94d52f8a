// Shared pieces of the differential conformance program (Windows only): the
// run's options, a seeded random source, text display and the report of
// differences between the module's own routines and the real Windows ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "nxio/abi.h"
#include "seeded_random.h"

namespace nxconformance {

// --cases=N random cases per function (default 100000), --seed=S.
struct Options {
    int64_t cases = 100000;
    uint64_t seed = 20261222;
};
Options& RunOptions();

// The seeded random source of the generated cases.
using Random = nxtest::SeededRandom;

using Units = std::basic_string<NxChar>;

// A text with its control and non-ASCII units escaped (\uXXXX).
std::string Show(const NxChar* text, size_t length);
inline std::string Show(const Units& text) { return Show(text.data(), text.size()); }
std::string ShowBytes(const unsigned char* bytes, size_t count);

// Collects the differences of one comparison run: each is counted, the first
// ones are reported in full, and Finish fails the test when there was any.
class Differences {
public:
    explicit Differences(std::string what) : what_(std::move(what)) {}
    void Add(const std::string& description);
    // Cases left out by a named rule are counted per rule and listed.
    void Exclude(const char* rule) { ++excluded_[rule]; }
    void Compared() { ++compared_; }
    void Finish();

private:
    static constexpr int kShown = 25;
    std::string what_;
    int64_t compared_ = 0;
    int64_t count_ = 0;
    std::map<std::string, int64_t> excluded_;
};

}  // namespace nxconformance
