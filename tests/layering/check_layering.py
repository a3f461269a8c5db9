#!/usr/bin/env python3
"""Checks the layering of the libraries: the link graph between our own
libraries has no cycle and runs downward only, and no source file includes a
header of a library that is not below its own (a header of ui/ from below the
window, of the switch facade from the Dante bridge).

Usage: check_layering.py SOURCE_DIR LINK_EDGES_FILE
(the file has one 'target linked-target' pair a line, written by CMake)
"""
import os
import re
import sys

# Each library may link only libraries of a lower rank.
RANK = {
    "tess_services": 0,
    "tess_platform": 0,
    "tess_switchmgmt": 1,
    "tess_dante": 1,
    "tess_access_dante": 2,
    "tess_access": 3,
    "tess_core": 4,
    "tess_ui": 5,
}
# The library each folder's files belong to; a file takes its deepest listed
# folder, so a subfolder listed here is a library of its own and one not listed
# (core/store, dante/conmon) belongs to its parent's.
FOLDERS = {
    "services": "tess_services",
    "platform": "tess_platform",
    "switchmgmt": "tess_switchmgmt",
    "dante": "tess_dante",
    "access/dante": "tess_access_dante",
    "access": "tess_access",
    "core": "tess_core",
    "ui": "tess_ui",
}


def group(target):
    """The library family a target belongs to (tess_dante_conmon is tess_dante)."""
    best = None
    for key in RANK:
        if (target == key or target.startswith(key + "_")) and (best is None or len(key) > len(best)):
            best = key
    return best


def folder_library(relpath):
    """The library of a file, by its deepest folder listed in FOLDERS."""
    parts = relpath.replace(os.sep, "/").split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        library = FOLDERS.get("/".join(parts[:depth]))
        if library:
            return library
    return None


def link_edges(path):
    edges = set()
    for line in open(path, encoding="utf-8"):
        parts = line.split()
        if len(parts) == 2:
            edges.add((parts[0], parts[1]))
    return edges


def find_cycle(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in graph.get(node, ()):
            if state.get(nxt) == 1:
                return path + [node, nxt]
            if nxt not in state:
                found = visit(nxt, path + [node])
                if found:
                    return found
        state[node] = 2
        return None

    for node in list(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main():
    source_dir, edges_file = sys.argv[1], sys.argv[2]
    failures = []

    edges = {(a, b) for a, b in link_edges(edges_file) if a.startswith("tess_") and b.startswith("tess_")}
    cycle = find_cycle(edges)
    if cycle:
        failures.append("link cycle: " + " -> ".join(cycle))
    for a, b in sorted(edges):
        ga, gb = group(a), group(b)
        if ga and gb and ga != gb and RANK[gb] >= RANK[ga]:
            failures.append("%s links %s, which is not below it" % (a, b))

    sources = []
    header_owner = {}
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for f in files:
                if f.endswith((".h", ".cpp", ".c")):
                    path = os.path.join(root, f)
                    owner = folder_library(os.path.relpath(path, source_dir))
                    if owner == FOLDERS[folder]:
                        sources.append((path, owner))
                        if f.endswith(".h"):
                            header_owner[f] = owner
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    for path, owner in sorted(sources):
        for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            m = include.match(line)
            if not m:
                continue
            target = header_owner.get(os.path.basename(m.group(1)))
            if target and target != owner and RANK[target] >= RANK[owner]:
                failures.append("%s:%d includes %s, a header of %s, which is not below %s"
                                % (os.path.relpath(path, source_dir), number, m.group(1), target, owner))

    # The capture helper holds the capture right, and its installer runs as
    # root: they take of ours only the header of the helper's messages and
    # the build's generated constants (its identity, its install folder), and
    # nothing of Qt (whose plugins and environment would come along).
    allowed = {"CaptureHelperWire.h", "CaptureHelperBuild.h"}
    system_include = re.compile(r'^\s*#\s*include\s*<(Q[^>]*)>')
    for tool in ("capture-helper", "capture-install"):
        tool_dir = os.path.join(source_dir, "tools", tool)
        if not os.path.isdir(tool_dir):
            continue
        own_headers = {f for f in os.listdir(tool_dir) if f.endswith(".h")}
        for f in sorted(os.listdir(tool_dir)):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(tool_dir, f)
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = include.match(line)
                if m and os.path.basename(m.group(1)) not in own_headers and m.group(1) not in allowed:
                    failures.append("tools/%s/%s:%d includes %s: it takes only %s of ours"
                                    % (tool, f, number, m.group(1), " and ".join(sorted(allowed))))
                if system_include.match(line):
                    failures.append("tools/%s/%s:%d includes a Qt header" % (tool, f, number))

    for f in failures:
        print("FAIL:", f)
    print("%d link edges between our libraries checked, %d failures" % (len(edges), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
