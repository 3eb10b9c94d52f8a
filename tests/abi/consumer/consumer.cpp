// Loads the module given on the command line into the reference host, fills
// a string object with io::sprintf and prints what it holds.
#include <cstdio>
#include <string>
#include <vector>

#include "diagnose.h"
#include "nxhost.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    nxhost::Reset();
    std::string error;
    if (!nxhost::Load(argv[1], &error)) {
        std::fprintf(stderr, "consumer: %s\n", error.c_str());
        return 1;
    }
    if (nxhost::Initialise() != 1) {
        std::fprintf(stderr, "consumer: %s\n", nxhost::RefusalReason().c_str());
        return 1;
    }
    uint64_t text = nxhost::data::NewString(u"");
    std::vector<int64_t> cells = {static_cast<int64_t>(text), nxhost::CallPool().Add(u"%d + %d = %d"), 2, 3, 5};
    int64_t count = nxhost::CallInteger(u"io::sprintf", cells);
    std::printf("io::sprintf: %d \"%s\"\n", static_cast<int>(count), nxhost::ToUtf8(nxhost::data::StringText(text)).c_str());
    nxhost::Shutdown();
    return 0;
}
