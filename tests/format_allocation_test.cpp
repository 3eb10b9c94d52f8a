// io::printf, io::sprintf and io::fprintf make no heap allocation of their
// own: apart from a string object's growth, which the data-object library
// does, their code neither calls the C allocator nor operator new, nor uses a
// container or string class that would. Checked on the symbols that the
// object files of the formatting paths import.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace nxtest {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Names of imports that allocate or stand for a type that does.
bool Allocates(const std::string& symbol) {
    // A sanitizer build's own stack and shadow bookkeeping is not the code's.
    if (symbol.rfind("__asan_", 0) == 0 || symbol.rfind("__ubsan_", 0) == 0) return false;
    static const char* const kPatterns[] = {
        "malloc", "calloc", "realloc", "strdup", "wcsdup", "aligned_alloc", "posix_memalign",
        "_Znw", "_Zna",                       // operator new, new[]
        "basic_string", "vector", "_M_create", // standard containers and strings
    };
    for (const char* pattern : kPatterns) {
        if (symbol.find(pattern) != std::string::npos) return true;
    }
    return false;
}

TEST(FormatAllocation, FormattingPathsImportNoAllocator) {
    std::vector<std::string> objects = Split(NXIO_FORMAT_OBJECTS, '|');
    ASSERT_GE(objects.size(), 9u) << "the formatting objects were not found";
    for (const std::string& object : objects) {
        std::string command = std::string(NXIO_NM) + " --undefined-only --format=just-symbols '" + object + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe) << command;
        std::string symbols;
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) symbols.append(buffer, read);
        ASSERT_EQ(0, pclose(pipe)) << command;
        for (const std::string& symbol : Split(symbols, '\n')) {
            EXPECT_FALSE(Allocates(symbol)) << object << " imports " << symbol;
        }
    }
}

}  // namespace
}  // namespace nxtest
