// Shared fixture: a fresh reference host with the real module loaded by path
// and initialised, output captured, and helpers to lay out the string pool,
// call functions in either flavour and check the run-time error slot.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nxhost.h"
#include "test_platform.h"

namespace nxtest {

using nxhost::Text;

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        nxhost::Reset();
        nxhost::SetOutputMode(nxhost::OutputMode::kCapture);
        std::string error;
        ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
        ASSERT_EQ(1, nxhost::Initialise());
        nxhost::ClearError();
        nxhost::ResetCounts();
    }

    void TearDown() override {
        nxhost::Shutdown();
        nxhost::Reset();
        for (const std::string& path : temporaryFiles_) std::remove(path.c_str());
    }

    // Pool addresses of strings laid out for the next calls.
    static int64_t Str(const Text& text) { return nxhost::CallPool().Add(text); }
    static double StrR(const Text& text) { return static_cast<double>(Str(text)); }
    static Text PoolText(int64_t address) { return nxhost::CallPool().At(static_cast<int32_t>(address)); }

    // Calls in each flavour; a call the host refuses fails the test.
    static int64_t Call(const Text& name, std::vector<int64_t> cells) { return CallKeeping(name, cells); }
    static int64_t CallKeeping(const Text& name, std::vector<int64_t>& cells) {
        bool refused = false;
        int64_t result = nxhost::CallInteger(name, cells, &refused);
        EXPECT_FALSE(refused) << nxhost::ToUtf8(name) << " was not callable with " << cells.size() << " arguments";
        return result;
    }
    static double CallR(const Text& name, std::vector<double> cells) { return CallRKeeping(name, cells); }
    static double CallRKeeping(const Text& name, std::vector<double>& cells) {
        bool refused = false;
        double result = nxhost::CallReal(name, cells, &refused);
        EXPECT_FALSE(refused) << nxhost::ToUtf8(name) << " was not callable with " << cells.size() << " arguments";
        return result;
    }

    // A data-object handle in a real-flavour cell, bit for bit.
    static double AsReal(uint64_t handle) { return nxhost::BitsToReal(handle); }

    // The id of io::file (the value of its integer constant).
    static int32_t FileTypeId() {
        const nxhost::Registered* constant = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file");
        return constant == nullptr ? 0 : static_cast<int32_t>(constant->value);
    }
    static uint64_t NewFile() { return nxhost::data::NewObject(FileTypeId()); }
    static int32_t TypeId(const Text& name) { return nxhost::data::TypeId(name); }

    // A path in the temporary directory, removed after the test.
    std::string TempPath(const std::string& name) {
        std::string path = ::testing::TempDir() + "nxio_" + std::to_string(ProcessId()) + "_" + name;
        temporaryFiles_.push_back(path);
        return path;
    }

    // The error slot: no error, or exactly one with this flavour, name and code.
    static void ExpectNoError() {
        EXPECT_FALSE(nxhost::Error().has_value()) << "code " << nxhost::Error()->code;
        EXPECT_EQ(0, nxhost::SetRunErrCount());
    }
    static void ExpectError(int32_t flavour, const Text& name, int32_t code) {
        auto error = nxhost::Error();
        ASSERT_TRUE(error.has_value()) << "expected code " << code;
        EXPECT_EQ(flavour, error->flavour);
        EXPECT_EQ(nxhost::ToUtf8(name), nxhost::ToUtf8(error->name));
        EXPECT_EQ(code, error->code);
        EXPECT_EQ(0, error->zero);
        EXPECT_EQ(nxhost::CallHandle(), error->callHandle);
        EXPECT_EQ(1, nxhost::SetRunErrCount());
    }

private:
    std::vector<std::string> temporaryFiles_;
};

}  // namespace nxtest
