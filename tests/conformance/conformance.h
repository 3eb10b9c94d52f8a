// Shared pieces of the differential conformance program (Windows only): the
// run's options, a seeded random source, text display and the report of
// differences between the module's own routines and the real Windows ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "nxio/abi.h"

namespace nxconformance {

// --cases=N random cases per function (default 100000), --seed=S.
struct Options {
    int64_t cases = 100000;
    uint64_t seed = 20261222;
};
Options& RunOptions();

// SplitMix64: the same sequence on every platform for a given seed.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound - 1.
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
    // True with probability percent / 100.
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<uint32_t>(N))];
    }

private:
    uint64_t state_;
};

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
