#!/usr/bin/env python3
"""Checks the layering of the libraries: the link graph between our own
libraries has no cycle and runs downward only, and no source file below the
window includes a header that lives under ui/.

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
    "tess_access": 2,
    "tess_core": 3,
    "tess_ui": 4,
}
LOWER_FOLDERS = ("services", "platform", "switchmgmt", "dante", "access", "core")


def group(target):
    """The library family a target belongs to (tess_dante_conmon is tess_dante)."""
    best = None
    for key in RANK:
        if (target == key or target.startswith(key + "_")) and (best is None or len(key) > len(best)):
            best = key
    return best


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

    ui_headers = set()
    for root, _, files in os.walk(os.path.join(source_dir, "ui")):
        ui_headers.update(f for f in files if f.endswith(".h"))
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    for folder in LOWER_FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for f in files:
                if not f.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(root, f)
                for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    m = include.match(line)
                    if m and os.path.basename(m.group(1)) in ui_headers:
                        failures.append("%s:%d includes %s, a header of ui/"
                                        % (os.path.relpath(path, source_dir), number, m.group(1)))

    for f in failures:
        print("FAIL:", f)
    print("%d link edges between our libraries checked, %d failures" % (len(edges), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
