#!/usr/bin/env python3
"""Checks the arrows between the source's layers.

Each folder of src/ is a layer, and a file may include only headers of its
own layer and of the layers beneath it:

    platform <- format <- run <- app <- qt, win32
                           run <- cli

Files of one name (a header and its source) count as one unit, and no unit
may reach itself through the includes of others: a circle inside a layer is
a fault as well. Prints every fault it finds and exits 1 when there is one.
"""

import re
import sys
from pathlib import Path

BENEATH = {
    "platform": set(),
    "format": {"platform"},
    "run": {"format", "platform"},
    "app": {"run", "format", "platform"},
    "cli": {"run", "format", "platform"},
    "qt": {"app", "run", "format", "platform"},
    "win32": {"app", "run", "format", "platform"},
}
# Folders of src/ that hold no code.
NOT_LAYERS = {"resources"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def units_of(src: Path):
    """Each unit ("run/run_engine") with the units it includes."""
    units = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"} or not path.is_file():
            continue
        unit = path.relative_to(src).with_suffix("").as_posix()
        included = units.setdefault(unit, set())
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            # Headers in the build folder (the version, generated resources)
            # are named without a folder.
            if "/" in header:
                included.add(str(Path(header).with_suffix("").as_posix()))
    return units


def arrow_faults(units):
    faults = []
    for unit, included in sorted(units.items()):
        layer = unit.split("/")[0]
        if layer in NOT_LAYERS:
            continue
        if layer not in BENEATH:
            faults.append(f"{unit}: in src/{layer}, which is no layer")
            continue
        for header in sorted(included):
            to = header.split("/")[0]
            if to != layer and to not in BENEATH[layer]:
                faults.append(f"{unit}: includes {header}.h, of {to}, which {layer} may not use")
    return faults


def circles(units):
    """The units of every circle of includes (Tarjan's strongly connected
    components of more than one unit, or a unit that includes itself)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(unit):
        # An explicit stack: the graph is small, but recursion depth need not
        # be trusted.
        work = [(unit, iter(sorted(units.get(unit, ()))))]
        index[unit] = low[unit] = counter[0]
        counter[0] += 1
        stack.append(unit)
        on_stack.add(unit)
        while work:
            node, edges = work[-1]
            advanced = False
            for to in edges:
                if to not in units:
                    continue
                if to not in index:
                    index[to] = low[to] = counter[0]
                    counter[0] += 1
                    stack.append(to)
                    on_stack.add(to)
                    work.append((to, iter(sorted(units[to]))))
                    advanced = True
                    break
                if to in on_stack:
                    low[node] = min(low[node], index[to])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for unit in sorted(units):
        if unit not in index:
            visit(unit)
    return found


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py SRC-FOLDER", file=sys.stderr)
        return 2
    src = Path(argv[1])
    units = units_of(src)
    if not units:
        print(f"check_layers: no sources under {src}", file=sys.stderr)
        return 2
    faults = arrow_faults(units)
    for component in circles(units):
        faults.append("a circle of includes: " + " -> ".join(component))
    for fault in faults:
        print(f"check_layers: {fault}")
    if not faults:
        print(f"check_layers: {len(units)} units, every arrow downwards, no circle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
