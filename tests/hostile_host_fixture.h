// Fixture of the hostile-host tests: a row of a table is one script call made
// while the reference host fails or lies (nxhost.h: InsertKey or
// NewNxDataArray refusing from some call on, GetForStr giving a null pool, an
// empty or inverted range or nothing, a pool that ends at a guard page with
// unterminated text), and states what the script sees: the result, the error
// code, the target's text and capacity, what reached the message output and
// what reached the file. Every row runs in both flavours (the cells are
// converted by kind), each from a fresh pool, and every row also checks what
// the script cannot see: the pool is as it was (also where a function may
// store into it), at most one error was reported, with the function's flavour
// and name, and the data-object library made and freed arrays pair by pair,
// freeing none it never made.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/error_catalogue.h"
#include "file_access_fixture.h"

namespace nxtest {

// One argument cell, by kind: a number (the real flavour holds it as a
// double) or a data-object handle (8 bytes in both flavours).
struct Argument {
    enum Kind { kNumber, kHandle } kind;
    int64_t value;
};
inline Argument N(int64_t value) { return {Argument::kNumber, value}; }
inline Argument H(uint64_t handle) { return {Argument::kHandle, static_cast<int64_t>(handle)}; }

// The call a row makes, as its arrangement left it.
struct HostileCall {
    Text function;
    std::vector<Argument> arguments;
    uint64_t target = 0;  // the string object whose text and capacity the script sees, or 0
    uint64_t file = 0;    // the io::file whose file the script sees (closed after the call), or 0
    // The key "NxMessage" holds the host's output function after the call;
    // false where the host refuses to have it put back.
    bool keyPutBack = true;
};

// What the script sees of the call.
struct Seen {
    double result;
    int32_t code;         // 0: no error
    Text target;          // "" without a target
    int32_t capacity;     // 0 without a target
    Text message;         // what the host's output function received, joined
    std::string file;     // the bytes of the file, "" without one
};

inline bool operator==(const Seen& a, const Seen& b) {
    return a.result == b.result && a.code == b.code && a.target == b.target && a.capacity == b.capacity &&
           a.message == b.message && a.file == b.file;
}
inline std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << "{result " << seen.result << ", code " << seen.code << ", target \"" << nxhost::ToUtf8(seen.target)
        << "\" capacity " << seen.capacity << ", message \"" << nxhost::ToUtf8(seen.message) << "\", file "
        << seen.file.size() << " bytes \"";
    for (char c : seen.file) out << (c >= 32 && c < 127 ? c : '.');
    return out << "\"}";
}

// A row: what the host does, the arrangement (a lambda of the test, which
// lays out the pool, makes the objects and files, makes any calls before,
// and switches the faults on last), and what the script sees.
struct HostileRow {
    const char* what;
    std::function<HostileCall()> arrange;
    Seen seen;
};

class HostileHostTest : public FileAccessTest {
protected:
    // ---- for the arrangements ----

    // A pool text without its NUL, laid out last, right before the guard
    // page (GuardPool), so that a read past max stops the program.
    static int64_t Unterminated(const Text& text) { return nxhost::CallPool().AddUnterminated(text); }
    static void GuardPool() { nxhost::CallPool().EndAtGuardPage(true); }

    // An io::file open on a new file that holds `bytes`, opened through the
    // module while the host still behaves.
    uint64_t OpenedFile(const std::string& name, const std::string& bytes, const Text& mode) {
        std::string path = TempPath(name + "_" + std::to_string(run_));
        WriteBytes(path, bytes);
        uint64_t file = static_cast<uint64_t>(OpenFile(path, mode));
        filePaths_.emplace_back(file, path);
        return file;
    }

    // Calls made before the row's call (an io::sprintf that leaves the key
    // behind, say); they run with the row's faults if those are on.
    static int64_t Before(const Text& function, std::vector<int64_t> cells) {
        bool refused = false;
        int64_t result = nxhost::CallInteger(function, cells, &refused);
        EXPECT_FALSE(refused) << nxhost::ToUtf8(function);
        return result;
    }

    // The UTF-16LE bytes of a text, as io::fwrite's text form writes it.
    static std::string Utf16Bytes(const Text& text) {
        std::string bytes;
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    void SetUp() override {
        FileAccessTest::SetUp();
        hostOutput_ = nxhost::MessageKeyValue();
    }

    // Runs every row in both flavours.
    void ExpectRows(const std::vector<HostileRow>& rows) {
        for (const HostileRow& row : rows) {
            for (int32_t flavour : {NX_FLAVOUR_INTEGER, NX_FLAVOUR_REAL}) {
                SCOPED_TRACE(std::string(row.what) + (flavour == NX_FLAVOUR_INTEGER ? " (integer)" : " (real)"));
                ExpectRow(row, flavour);
            }
        }
    }

private:
    // The host behaving again, a new pool, no error, no output, and the key
    // holding the host's own output function.
    void Fresh() {
        nxhost::RefuseInsertKeyFrom(0);
        nxhost::SetPoolFault(nxhost::PoolFault::kNone);
        nxhost::data::RefuseNewArraysFrom(0);
        nxhost::CallPool().Clear();
        nxhost::SetKeyValue(NX_KEY_NAME_MESSAGE, NX_KEY_MESSAGE, hostOutput_);
        nxhost::ClearError();
        nxhost::ClearOutput();
        filePaths_.clear();
        ++run_;
    }

    // The flavour and name that `function` reports with in `flavour`.
    static int32_t ReportingFlavour(const Text& function, int32_t flavour) {
        const std::string name = nxhost::ToUtf8(function);
        for (const nxio::errors::FunctionErrors& entry : nxio::errors::kCatalogue) {
            if (name == entry.function) {
                return entry.reportedAs == nxio::errors::ReportedAs::kIntegerFlavour ? NX_FLAVOUR_INTEGER : flavour;
            }
        }
        ADD_FAILURE() << name << " is not in the catalogue";
        return flavour;
    }

    void ExpectRow(const HostileRow& row, int32_t flavour) {
        Fresh();
        HostileCall call = row.arrange();
        nxhost::ClearError();
        nxhost::ClearOutput();
        const nxhost::Pool& pool = nxhost::CallPool();
        const std::vector<NxChar> poolBefore(pool.data(), pool.data() + pool.size());
        const int32_t arraysBefore = nxhost::data::LiveArrayCount();
        const int32_t unknownFreesBefore = nxhost::data::UnknownFreeCount();

        double result = 0;
        bool refused = false;
        if (flavour == NX_FLAVOUR_INTEGER) {
            std::vector<int64_t> cells;
            for (const Argument& argument : call.arguments) cells.push_back(argument.value);
            result = static_cast<double>(nxhost::CallInteger(call.function, cells, &refused));
        } else {
            std::vector<double> cells;
            for (const Argument& argument : call.arguments) {
                cells.push_back(argument.kind == Argument::kHandle ? AsReal(static_cast<uint64_t>(argument.value))
                                                                   : static_cast<double>(argument.value));
            }
            result = nxhost::CallReal(call.function, cells, &refused);
        }
        EXPECT_FALSE(refused) << nxhost::ToUtf8(call.function) << " was not callable";

        // What the call left, before the host behaves again.
        std::optional<nxhost::RunError> error = nxhost::Error();
        const int32_t reports = nxhost::SetRunErrCount();
        Seen seen{result, error.has_value() ? error->code : 0, u"", 0, nxhost::Output(), ""};
        if (call.target != 0) {
            seen.target = nxhost::data::StringText(call.target);
            seen.capacity = nxhost::data::Array(call.target)->header[1];
        }
        EXPECT_TRUE(poolBefore == std::vector<NxChar>(pool.data(), pool.data() + pool.size())) << "the pool changed";
        EXPECT_EQ(arraysBefore, nxhost::data::LiveArrayCount()) << "arrays made and freed out of pairs";
        EXPECT_EQ(unknownFreesBefore, nxhost::data::UnknownFreeCount()) << "an array freed that the library never made";
        EXPECT_LE(reports, 1) << "more than one error reported";
        if (call.keyPutBack) {
            EXPECT_EQ(hostOutput_, nxhost::MessageKeyValue()) << "the key was not put back";
        }
        if (error.has_value()) {
            EXPECT_EQ(ReportingFlavour(call.function, flavour), error->flavour);
            EXPECT_EQ(nxhost::ToUtf8(call.function), nxhost::ToUtf8(error->name));
            EXPECT_EQ(nxhost::CallHandle(), error->callHandle);
        }

        nxhost::RefuseInsertKeyFrom(0);
        nxhost::SetPoolFault(nxhost::PoolFault::kNone);
        nxhost::data::RefuseNewArraysFrom(0);
        if (call.file != 0) {
            Close(static_cast<int64_t>(call.file));
            for (const auto& [file, path] : filePaths_) {
                if (file == call.file) seen.file = ReadBytes(path);
            }
        }
        EXPECT_EQ(row.seen, seen);
    }

    void* hostOutput_ = nullptr;
    int32_t run_ = 0;
    std::vector<std::pair<uint64_t, std::string>> filePaths_;
};

}  // namespace nxtest
