// nxinfo: loads NxIO32W into the reference host, as a host engine does, and
// lists what it registered.
#include <cstdio>
#include <string>

#include "nxhost.h"

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : NXIO_DEFAULT_MODULE;
    nxhost::Reset();
    std::string error;
    if (!nxhost::Load(path, &error)) {
        std::fprintf(stderr, "nxinfo: %s\n", error.c_str());
        return 1;
    }
    // The module is loaded by now, so a refusal goes through Shutdown before returning; a failed
    // Load above returns without it.
    if (nxhost::Initialise() != 1) {
        std::fprintf(stderr, "nxinfo: %s refused to initialise\n", path.c_str());
        nxhost::Shutdown();
        return 1;
    }
    // Indexed directly by entry.kind: each position must match its NX_KIND value, and a kind above
    // 8 would read past the end.
    const char* kinds[] = {"", "", "", "", "integer function", "real function", "", "integer constant",
                           "real constant"};
    std::printf("%s registered:\n", path.c_str());
    for (const nxhost::Registered& entry : nxhost::RegistryContents()) {
        std::printf("  %-16s %-14s", kinds[entry.kind], nxhost::ToUtf8(entry.name).c_str());
        if (entry.kind == NX_KIND_INTEGER_CONSTANT) std::printf(" = %lld", static_cast<long long>(entry.value));
        // A real constant travels as a bit pattern in the integer value field, so it is converted
        // back before %g prints it.
        if (entry.kind == NX_KIND_REAL_CONSTANT) std::printf(" = %g", nxhost::BitsToReal(entry.value));
        if (entry.kind <= NX_KIND_REAL_FUNCTION) std::printf(" (parameter code %d)", entry.parameterCode);
        std::printf("\n");
    }
    nxhost::Shutdown();
    return 0;
}
