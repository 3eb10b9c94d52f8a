// What each run-time error code of each io:: function means, in the words a
// script author needs: the rows of the module's error catalogue, where each
// code is named once. Codes are numbered per function; both flavours of a
// function use the same codes. docs/reference.md carries the same table
// (nxrun --error-table prints it, and a test compares the two).
#include "script.h"

// The catalogue is a header of standard C++ only, shared with the module.
#include "../src/core/error_catalogue.h"

namespace nxrun {

// Grouped by function in the catalogue's order, each function's codes ascending.
const std::vector<ErrorMeaning>& ErrorMeanings() {
    static const std::vector<ErrorMeaning> rows = [] {
        std::vector<ErrorMeaning> out;
        for (const nxio::errors::FunctionErrors& function : nxio::errors::kCatalogue) {
            for (size_t i = 0; i < function.rowCount; ++i)
                out.push_back({function.function, function.rows[i].code, function.rows[i].meaning});
        }
        return out;
    }();
    return rows;
}

const char* MeaningOf(const std::string& function, int32_t code) {
    for (const ErrorMeaning& entry : ErrorMeanings()) {
        if (function == entry.function && code == entry.code) return entry.meaning;
    }
    return nullptr;
}

}  // namespace nxrun
