// A seeded random source for the tests that compare many generated cases:
// SplitMix64, the same sequence on every platform for a given seed, so that
// a failing case can be made again from its seed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nxtest {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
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

}  // namespace nxtest
