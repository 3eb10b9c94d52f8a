// The error catalogue against what is built and written from it: the error
// table of docs/reference.md holds exactly its rows, every function the module
// registers has its entry, and each function names every code once.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "core/error_catalogue.h"
#include "module_fixture.h"

namespace nxtest {
namespace {

using nxio::errors::kCatalogue;
using Row = std::tuple<std::string, int32_t, std::string>;  // function, code, meaning

std::string Show(const Row& row) {
    return std::get<0>(row) + " " + std::to_string(std::get<1>(row)) + ": " + std::get<2>(row);
}

// Flattens the catalogue into a set. A repeated row collapses here, so repeats are left to the
// per-function test below, and an entry without rows adds nothing.
std::set<Row> CatalogueRows() {
    std::set<Row> rows;
    for (const auto& function : kCatalogue) {
        for (size_t i = 0; i < function.rowCount; ++i)
            rows.insert({function.function, function.rows[i].code, function.rows[i].meaning});
    }
    return rows;
}

// The rows "| `io::NAME` | CODE | MEANING |" of the section "## Error codes".
std::set<Row> ReferenceRows() {
    std::ifstream in(NXIO_SOURCE_DIR "/docs/reference.md");
    EXPECT_TRUE(in.good()) << "docs/reference.md not found";
    std::set<Row> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // A checkout with CRLF endings can leave a '\r', which would spoil the heading comparison
        // and shift the fixed-width cut at the end of a row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Any other "## " heading closes the section. A "### " heading does not match the prefix,
        // so it leaves the state alone.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Error codes";
        if (!inSection || line.rfind("| `io::", 0) != 0) continue;
        const size_t nameEnd = line.find('`', 3);
        const size_t codeStart = line.find("| ", nameEnd) + 2;
        const size_t codeEnd = line.find(" |", codeStart);
        if (nameEnd == std::string::npos || codeEnd == std::string::npos || line.size() <= codeEnd + 5) {
            ADD_FAILURE() << "unreadable row: " << line;
            continue;
        }
        // codeEnd is the blank before the second separator: 3 characters precede the meaning and 2
        // follow it. For "| `io::f` | 2 | Bad |" codeEnd is 13 and the size 21, so 3 characters
        // are taken from position 16.
        const std::string meaning = line.substr(codeEnd + 3, line.size() - codeEnd - 5);
        // std::stoi throws on a code without leading digits, so such a row fails the test instead
        // of being skipped.
        rows.insert({line.substr(3, nameEnd - 3), std::stoi(line.substr(codeStart, codeEnd - codeStart)), meaning});
    }
    return rows;
}

// Looks both ways, so a failure names the row and the side that lacks it. A changed code or
// meaning shows up as two failures, one per direction.
TEST(ErrorCatalogue, ReferenceTableHoldsExactlyItsRows) {
    const std::set<Row> catalogue = CatalogueRows();
    const std::set<Row> reference = ReferenceRows();
    for (const Row& row : catalogue) EXPECT_EQ(1u, reference.count(row)) << "not in the reference: " << Show(row);
    for (const Row& row : reference) EXPECT_EQ(1u, catalogue.count(row)) << "not in the catalogue: " << Show(row);
}

TEST(ErrorCatalogue, EachFunctionNamesEveryCodeOnceInAscendingOrder) {
    std::set<std::string> functions;
    for (const auto& function : kCatalogue) {
        EXPECT_TRUE(functions.insert(function.function).second) << function.function << " has two entries";
        // The row pointer is null exactly when the count is 0.
        EXPECT_EQ(function.rows == nullptr, function.rowCount == 0) << function.function;
        std::set<std::string> constants;
        for (size_t i = 0; i < function.rowCount; ++i) {
            const auto& row = function.rows[i];
            EXPECT_GE(row.code, 1) << function.function << " " << row.constant;
            if (i > 0) {
                // Strictly less, so this check covers repeated codes as well as their order.
                EXPECT_LT(function.rows[i - 1].code, row.code) << function.function << " " << row.constant;
            }
            EXPECT_TRUE(constants.insert(row.constant).second) << function.function << " names " << row.constant
                                                               << " twice";
            EXPECT_STRNE("", row.meaning) << function.function << " " << row.constant;
        }
    }
}

// A suite name of its own, because googletest does not allow TEST and TEST_F in one suite.
class ErrorCatalogueModule : public ModuleTest {};

// Every function the module registers, in either flavour, has an entry, and
// every entry is a registered function.
TEST_F(ErrorCatalogueModule, CoversEveryRegisteredFunction) {
    std::set<std::string> catalogued;
    for (const auto& function : kCatalogue) catalogued.insert(function.function);
    for (int32_t kind : {NX_KIND_INTEGER_FUNCTION, NX_KIND_REAL_FUNCTION}) {
        std::set<std::string> registered;
        for (const nxhost::Registered& entry : nxhost::RegistryContents()) {
            if (entry.kind == kind) registered.insert(nxhost::ToUtf8(entry.name));
        }
        // Compared per kind, so a function registered in one flavour only still fails.
        EXPECT_EQ(catalogued, registered) << "kind " << kind;
    }
}

}  // namespace
}  // namespace nxtest
