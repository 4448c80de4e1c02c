#!/usr/bin/env python3
"""The scan's sources keep their shape: every file under src/scan lies in a folder but main.cpp;
a folder includes only its own headers and those of the folders below it; and no header of the
program includes itself through others."""
import os
import re
import sys

# From the lowest: what the records are written as, the threads, the walk, the workers, a file's
# record, the earlier catalogue, and the run of the whole scan.
LAYERS = ["output", "threads", "walk", "player", "examine", "update", "run"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    with open(path, encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def main(root):
    src = os.path.join(root, "src")
    faults = []
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                files[os.path.relpath(path, src)] = includes(path)
    for path, named in sorted(files.items()):
        parts = path.split(os.sep)
        if parts[0] != "scan":
            continue
        if len(parts) == 2:
            if parts[1] != "main.cpp":
                faults.append(f"{path}: outside a folder of src/scan")
            continue
        if parts[1] not in LAYERS:
            faults.append(f"{path}: in a folder that has no layer")
            continue
        own = LAYERS.index(parts[1])
        for header in named:
            pieces = header.split("/")
            if pieces[0] == "scan" and len(pieces) == 3 and pieces[1] in LAYERS and LAYERS.index(pieces[1]) > own:
                faults.append(f"{path}: includes {header}, of a folder above {parts[1]}")
    # No circle of headers: a depth-first walk that meets a header on its own path.
    state = {}

    def visit(header, trail):
        state[header] = "open"
        for named in files.get(header, []):
            if named not in files:
                continue
            if state.get(named) == "open":
                faults.append("a circle of includes: " + " -> ".join(trail[trail.index(named):] + [named]))
            elif named not in state:
                visit(named, trail + [named])
        state[header] = "done"

    for header in sorted(files):
        if header not in state:
            visit(header, [header])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
