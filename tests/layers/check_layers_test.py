#!/usr/bin/env python3
"""The layer check against small trees, each with one fault of a kind it
must find (and a clean tree that it must pass)."""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402

CLEAN = {
    "crt/scanf/scanf.h": '#include "stream_buffer.h"\n#include "crt/scanf/room.h"\n',
    "crt/scanf/room.h": "#pragma once\n",
    "platform/platform.h": '#include "crt/scanf/scanf.h"\n',
    "platform/posix/runtime/stream_buffer.h": "#include <cstdio>\n",
    "platform/posix/scan.cpp": '#include "platform/platform.h"\n#include "platform/posix/encoding.h"\n'
                               "int f(FILE* s) { return s->_IO_read_ptr != 0; }\n",
    "platform/posix/encoding.h": "#pragma once\n",
    "platform/windows/runtime/stream_buffer.h": "#include <cstdio>\n",
    "platform/windows/scan.cpp": '#include "platform/platform.h"\n#if defined(_WIN32)\n#endif\n',
    "format/conversion.h": '#include "crt/printf/printf.h"\n#include "platform/platform.h"\n'
                           "// Comments may name _WIN32 and _IO_read_ptr.\n",
    "crt/printf/printf.h": "#pragma once\n",
    "scan/walk.cpp": '#include "crt/scanf/whole_format.h"\n#include "core/call.h"\n',
    "core/call.h": "#pragma once\n",
}

# Each fault: the files changed or added, and a word of the report it must give.
FAULTS = [
    ({"core/call.h": '#include "format/conversion.h"\n'}, "a layer above it"),
    ({"platform/posix/scan.cpp": '#include "platform/windows/scan.h"\n'}, "the posix adapter includes"),
    ({"platform/platform.h": '#include "platform/posix/encoding.h"\n'}, "a neutral platform file includes"),
    ({"scan/walk.cpp": '#include "crt/scanf/converters.h"\n'}, "reaches the run time through"),
    ({"locale/setlocale.cpp": '#include "crt/printf/printf.h"\n'}, "allowed: none"),
    ({"format/message.cpp": '#include "stream_buffer.h"\n'}, "neither next to it"),
    ({"crt/scanf/reader.cpp": '#include "missing.h"\n'}, "neither next to it"),
    ({"platform/posix/runtime/other.h": "#pragma once\n"}, "holds stream_buffer.h alone"),
    ({"platform/windows/runtime/stream_buffer.h": '#include "crt/scanf/room.h"\n'}, "it takes none"),
    ({"crt/scanf/scanf.h": "bool f(FILE* s) { return s->_IO_read_end; }\n"}, "glibc's FILE internals"),
    ({"platform/windows/scan.cpp": "int n = sizeof(((FILE*)0)->_IO_read_ptr);\n"}, "glibc's FILE internals"),
    ({"crt/scanf/scanf.h": "#if defined(_WIN32)\n#endif\n"}, "_WIN32 outside src/platform/windows"),
    ({"platform/platform.h": "#ifdef __GLIBC__\n#endif\n"}, "__GLIBC__ outside src/platform/windows"),
    ({"platform/posix/scan.cpp": "#if defined(__linux__)\n#endif\n"}, "__linux__ outside"),
    ({"platform/posix/scan.cpp": "#if defined(__MINGW32__)\n#endif\n"}, "__MINGW32__ outside"),
    ({"engine/x.cpp": "\n"}, "is not one of the layers"),
]


def run(files):
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        faults = []
        for path in sorted(root.rglob("*")):
            if path.suffix in (".h", ".cpp"):
                check_layers.check_file(root, path, faults)
        return faults


def main():
    failures = []
    clean = run(CLEAN)
    if clean:
        failures.append("the clean tree was refused: " + "; ".join(clean))
    for change, expected in FAULTS:
        faults = run(dict(CLEAN, **change))
        if not any(expected in fault for fault in faults):
            failures.append(f"{sorted(change)}: expected a fault with '{expected}', got {faults}")
    for failure in failures:
        print(failure)
    print(f"{len(FAULTS)} faulty trees and a clean one, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
