#!/usr/bin/python3
"""Reads Orca's debug output, the transcript of what it said, and checks it
against what a user of the window must hear with the keyboard alone:

    orca_transcript.py ORCA_LOG TYPED_PASSWORD

The password never, in any part; the list with as many rows as files, and
the row entered; every change of a mark, Space's and all at once; the
confirmation and the completion of the run. Exits with 1 and says what was
missing otherwise.
"""

import re
import sys


def spoken(log):
    """Every utterance, in order."""
    lines = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            found = re.search(r"SPEECH OUTPUT: '(.*)'", line)
            if found:
                lines.append(found.group(1))
    return lines


def after(lines, start, wanted):
    """The index of the first utterance from `start` on that holds `wanted`."""
    for index in range(start, len(lines)):
        if wanted in lines[index]:
            return index
    return None


def main():
    log, typed = sys.argv[1], sys.argv[2]
    lines = spoken(log)
    problems = []
    # Not a character of the password, nor a run of it, in anything said.
    for line in lines:
        if (line.strip() and line.strip() in typed) or any(typed[i:i + 2] in line for i in range(len(typed) - 1)):
            problems.append(f"the password shows in {line!r}")
    # Everything else in the order the keys came.
    expected = ["Password password text", "*", "List with 2 items", "memo.txt 未選択",
                "selected", "note.txt 未選択", "selected", "unselected", "全選択", "選択解除",
                "selected", "これでよろしいか", "暗号化処理が完了しました"]
    at = 0
    for wanted in expected:
        found = after(lines, at, wanted)
        if found is None:
            problems.append(f"not heard after {lines[at - 1]!r}: {wanted!r}" if at
                            else f"not heard: {wanted!r}")
            break
        at = found + 1
    for problem in problems:
        print("orca-listen:", problem)
    if not problems:
        print(f"orca-listen: {len(lines)} utterances, the password in none, every mark heard")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
