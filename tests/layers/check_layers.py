#!/usr/bin/env python3
"""Keeps the module's dependencies pointing one way.

The folders of src/ are layers, from the top: entry, format, scan, file,
locale, core, platform, crt. A source file may include headers of its own
folder and of the folders below it, never of a folder above it; the two
platform adapters never include each other. Prints every include that breaks
the order and exits with 1 when there is one.
"""
import pathlib
import re
import sys

LAYERS = ["entry", "format", "scan", "file", "locale", "core", "platform", "crt"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path):
    """The layer and the sub-folder of a path relative to src/."""
    parts = pathlib.PurePosixPath(path).parts
    sub = parts[1] if len(parts) > 2 else ""
    return parts[0], sub


def main(source_root):
    root = pathlib.Path(source_root)
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(root).as_posix()
        layer, sub = folder(relative)
        if layer not in LAYERS:
            faults.append(f"{relative}: folder {layer}/ is not one of the layers {', '.join(LAYERS)}")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if "/" not in included or included.startswith("nxio/"):
                continue  # a header next to it, or the public ABI header
            target, target_sub = folder(included)
            if target not in LAYERS:
                faults.append(f"{relative}: includes {included}, which is in no layer")
            elif LAYERS.index(target) < LAYERS.index(layer):
                faults.append(f"{relative}: {layer}/ includes {included} from {target}/, a layer above it")
            elif target == layer == "platform" and sub and target_sub and sub != target_sub:
                faults.append(f"{relative}: the {sub} adapter includes the {target_sub} adapter ({included})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
