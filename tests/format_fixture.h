// Helpers of the formatting tests: calls that check the string pool is the
// same after the call as before (the engines end pieces in place with
// temporary NULs), doubles travelling in integer cells, string objects.
#pragma once

#include <cstring>
#include <vector>

#include "module_fixture.h"

namespace nxtest {

class FormatTest : public ModuleTest {
protected:
    static std::vector<NxChar> PoolSnapshot() {
        nxhost::Pool& pool = nxhost::CallPool();
        return std::vector<NxChar>(pool.data(), pool.data() + pool.size());
    }

    // A call in either flavour that must leave the pool as it found it.
    static int64_t CallPoolSafe(const Text& name, std::vector<int64_t>& cells) {
        std::vector<NxChar> before = PoolSnapshot();
        int64_t result = CallKeeping(name, cells);
        EXPECT_TRUE(before == PoolSnapshot()) << nxhost::ToUtf8(name) << " changed the string pool";
        return result;
    }
    static double CallPoolSafeR(const Text& name, std::vector<double>& cells) {
        std::vector<NxChar> before = PoolSnapshot();
        double result = CallRKeeping(name, cells);
        EXPECT_TRUE(before == PoolSnapshot()) << nxhost::ToUtf8(name) << " changed the string pool";
        return result;
    }

    // A double as an integer-flavour cell (its bit pattern).
    static int64_t Bits(double value) {
        int64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    static int64_t Handle(uint64_t handle) { return static_cast<int64_t>(handle); }

    static int32_t Capacity(uint64_t object) { return nxhost::data::Array(object)->header[1]; }

    // The run-time error code, or 0 when none was reported.
    static int32_t ErrorCode() {
        auto error = nxhost::Error();
        return error.has_value() ? error->code : 0;
    }
};

}  // namespace nxtest
