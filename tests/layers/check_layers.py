#!/usr/bin/env python3
"""Keeps the module's dependencies pointing one way.

The folders of src/ are layers, from the top: entry, format, scan, file,
locale, core, platform, crt. A source file may include headers of its own
folder and of the folders below it, never of a folder above it. Beyond that
order (docs/architecture.md, "The layers and what they may reach"):

- the two platform adapters never include each other, and the neutral
  platform headers (src/platform/*.h, *.cpp) include no adapter;
- the engines reach the own run time (src/crt) only through the headers
  named for them in CRT_HEADERS; the platform layer may use any of it;
- a header named without a folder is one next to the file, or, from
  src/crt only, "stream_buffer.h": the one header the run time takes from
  the adapter's runtime/ folder, which the build puts on its include path;
  such a folder holds that header alone, and it includes no project header;
- glibc's FILE internals (the _IO_ names) appear only in src/platform/posix;
- platform conditionals appear only in src/platform/windows: the Windows
  names (_WIN32, _MSC_VER, __MINGW32__, __MINGW64__) there, and no test of
  the C library or system (__GLIBC__, __linux__, __APPLE__, __unix__) at
  all, the POSIX adapter being glibc's on Linux.

Prints every fault and exits with 1 when there is one.
"""
import pathlib
import re
import sys

LAYERS = ["entry", "format", "scan", "file", "locale", "core", "platform", "crt"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ADAPTERS = ("posix", "windows")
# The headers of src/crt that each engine folder may include itself.
CRT_HEADERS = {
    "format": {"crt/printf/printf.h", "crt/printf/value.h"},
    "scan": {"crt/scanf/piece.h", "crt/scanf/whole_format.h"},
}
RUNTIME_HEADER = "stream_buffer.h"
GLIBC_INTERNALS = re.compile(r"\b_IO_\w+")
CONDITIONALS = re.compile(r"\b(_WIN32|_WIN64|_MSC_VER|__MINGW32__|__MINGW64__|__GLIBC__|__linux__|__APPLE__|__unix__)\b")


def folder(path):
    """The layer and the sub-folder of a path relative to src/."""
    parts = pathlib.PurePosixPath(path).parts
    sub = parts[1] if len(parts) > 2 else ""
    return parts[0], sub


def strip_comments(text):
    """The text without its // and /* */ comments (names in prose are no use)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def check_file(root, path, faults):
    relative = path.relative_to(root).as_posix()
    layer, sub = folder(relative)
    if layer not in LAYERS:
        faults.append(f"{relative}: folder {layer}/ is not one of the layers {', '.join(LAYERS)}")
        return
    parts = pathlib.PurePosixPath(relative).parts
    in_runtime = layer == "platform" and len(parts) == 4 and parts[2] == "runtime"
    if layer == "platform" and "runtime" in parts[2:-1] and not in_runtime:
        faults.append(f"{relative}: a runtime/ folder lies directly in an adapter")
    if in_runtime and parts[-1] != RUNTIME_HEADER:
        faults.append(f"{relative}: an adapter's runtime/ folder holds {RUNTIME_HEADER} alone")
    text = path.read_text(encoding="utf-8")
    code = strip_comments(text)
    for included in INCLUDE.findall(code):
        if included.startswith("nxio/"):
            continue  # the public ABI header
        if "/" not in included:
            if (path.parent / included).exists():
                continue  # a header next to it
            if included == RUNTIME_HEADER and layer == "crt":
                continue
            faults.append(f"{relative}: includes {included}, which is neither next to it nor the run time's "
                          f"{RUNTIME_HEADER}")
            continue
        if in_runtime:
            faults.append(f"{relative}: the adapter's {RUNTIME_HEADER} includes {included} (it takes none)")
            continue
        target, target_sub = folder(included)
        if target not in LAYERS:
            faults.append(f"{relative}: includes {included}, which is in no layer")
        elif LAYERS.index(target) < LAYERS.index(layer):
            faults.append(f"{relative}: {layer}/ includes {included} from {target}/, a layer above it")
        elif target == layer == "platform" and target_sub in ADAPTERS and sub != target_sub:
            if sub in ADAPTERS:
                faults.append(f"{relative}: the {sub} adapter includes the {target_sub} adapter ({included})")
            else:
                faults.append(f"{relative}: a neutral platform file includes the {target_sub} adapter ({included})")
        elif target == "crt" and layer not in ("crt", "platform") and included not in CRT_HEADERS.get(layer, set()):
            allowed = ", ".join(sorted(CRT_HEADERS.get(layer, ()))) or "none"
            faults.append(f"{relative}: {layer}/ reaches the run time through {included} (allowed: {allowed})")
    in_posix = layer == "platform" and sub == "posix"
    if GLIBC_INTERNALS.search(code) and not in_posix:
        faults.append(f"{relative}: uses glibc's FILE internals ({GLIBC_INTERNALS.search(code).group(0)}) "
                      f"outside src/platform/posix")
    found = CONDITIONALS.search(code)
    if found and not (layer == "platform" and sub == "windows"):
        faults.append(f"{relative}: the platform conditional {found.group(1)} outside src/platform/windows")


def main(source_root):
    root = pathlib.Path(source_root)
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix in (".h", ".cpp"):
            check_file(root, path, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
