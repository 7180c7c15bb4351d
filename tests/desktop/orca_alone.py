#!/usr/bin/python3
"""Starts Orca, the Linux desktop's screen reader, for one check alone:

    orca_alone.py [ORCA_ARGUMENT...]

Orca looks for other instances of itself by its process name among all the
user's processes, not on its own display or bus: an Orca that another check
runs at the same time, as the same user, makes this one refuse to start,
and with --replace this one would kill that one. This one neither looks for
others nor takes Orca's process name, so that it neither refuses nor is
killed. Its debug output, the transcript a check reads, is written line by
line rather than in blocks of 8 KiB, so that the check can wait for each
thing Orca says.
"""

import builtins
import runpy
import sys


def line_by_line(file, mode="r", *args, **kwargs):
    """Python's own open, line-buffered for text written."""
    if "w" in mode and "b" not in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return builtins.open(file, mode, *args, **kwargs)


launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
main = launcher["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: False
main.__globals__["open"] = line_by_line
sys.argv = ["orca"] + sys.argv[1:]
sys.exit(main())
