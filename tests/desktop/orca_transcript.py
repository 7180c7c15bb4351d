#!/usr/bin/python3
"""Reads Orca's debug output, the transcript of what it said, and checks it
against what a user of the window must hear with the keyboard alone, in the
two runs of orca_listen.sh:

    orca_transcript.py ORCA_LOG TYPED_PASSWORD

The password never, in any part. In order: the run Enter starts, at start;
the password field with how much is typed; the cut-off notice; the masks as
the cursor moves, never "blank" on a character; the count on "where am I";
the folder field once, without "selected"; why Enter there does nothing;
the list with as many rows as files, the row entered and then its keys,
once a run of the program; every change of a mark; the password field
entered again without a stray "selected"; the confirmation with its run and
count, and the completion. Then the wrong password's box naming its file,
the focus on the password field after it, and the bad-date box as an error
naming its file. Exits with 1 and says what was missing otherwise.
"""

import re
import sys

KEYS = "上下の矢印キー、Home、End で移動"


def spoken(log):
    """Every utterance, in order, as Orca wrote it before its voice."""
    lines = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            found = re.search(r"SPEECH OUTPUT: '(.*)'\s*[\[{]", line)
            if found:
                lines.append(found.group(1))
    return lines


def after(lines, start, wanted):
    """The index of the first utterance from `start` on that holds `wanted`."""
    for index in range(start, len(lines)):
        if wanted in lines[index]:
            return index
    return None


# What must be heard, in order, each as a part of one utterance.
EXPECTED = [
    # Over the text files.
    "ファイルの暗号化／復元", "Enter で暗号化：0 ﾌｧｲﾙ", "Password password text", "0 桁入力済み",
    "*", "notification Passwordは７桁までです", "*", "*", "*", "selected",
    # "Where am I".
    "7 桁入力済み", "Selection deleted",
    "元ﾌｧｲﾙのフォルダ read only text", "notification この欄は表示のみです",
    "List with 2 items", "memo.txt 未選択", "notification " + KEYS,
    "selected", "note.txt 未選択", "selected", "unselected", "全選択", "選択解除",
    "memo.txt 未選択", "selected", "元ﾌｧｲﾙのフォルダ", "Password password text",
    "元ﾌｧｲﾙのフォルダ", "List with 2 items", "memo.txt 選択",
    "alert 確認", "これでよろしいか", "暗号化：1 ﾌｧｲﾙ", "暗号化処理が完了しました",
    # Over the cipher files.
    "ファイルの暗号化／復元", "Enter で復元：0 ﾌｧｲﾙ", "Password password text",
    "List with 2 items", "a.CIP 未選択", "notification " + KEYS, "selected",
    "alert 確認", "復元：1 ﾌｧｲﾙ", "正しいPasswordを入力して下さい", "Passwordが違うﾌｧｲﾙ：a.CIP",
    "Password password text", "7 桁入力済み",
    "a.CIP 選択", "unselected", "b.CIP 未選択", "selected", "復元：1 ﾌｧｲﾙ",
    "alert 暗号化/復元 エラー", "'abc' は整数ではありません",
    "b.CIP の日付が整数ではありません。このﾌｧｲﾙと以降のﾌｧｲﾙは書き込んだ時の日時のままです",
]


def ordered(lines):
    problems = []
    at = 0
    for wanted in EXPECTED:
        found = after(lines, at, wanted)
        # What is missing is told, and the rest looked for from the same
        # place.
        if found is None:
            problems.append(f"not heard after {lines[at - 1]!r}: {wanted!r}" if at
                            else f"not heard: {wanted!r}")
            continue
        at = found + 1
    return problems


def runs(lines):
    """The utterances of each run of the program, split where its frame is
    first heard."""
    starts = [i for i, line in enumerate(lines) if line.startswith("Enter で") and "：0 ﾌｧｲﾙ" in line]
    return [lines[start:end] for start, end in zip(starts, starts[1:] + [len(lines)])]


def once_and_clean(lines):
    """What must not be heard: "blank" on a character of the password field;
    the keys more than once a run; the folder field's text twice or with
    "selected" as it is entered; a "selected" heard on its own just before a
    field, or "unselected" as a field is left."""
    problems = []
    # The cursor moved through the typed password (Left, Home, Shift+Right,
    # End) before the folder field is entered: only End, past the last
    # character, where it undoes the selection, is heard as blank.
    folder = after(lines, 0, "read only text") or len(lines)
    for index in range(1, folder):
        if lines[index].strip() == "blank" and "unselected" not in lines[index - 1]:
            problems.append(f"a character of the password heard as blank, after {lines[index - 1]!r}")
    for index, line in enumerate(lines):
        if line.strip() == "selected" and index + 1 < len(lines) and \
                ("Password password text" in lines[index + 1] or "read only text" in lines[index + 1]):
            problems.append(f"a stray 'selected' before {lines[index + 1]!r}")
        # A field left with its text selected tells it as it is left.
        if "unselected" in line and index + 1 < len(lines) and any(
                field in lines[index + 1]
                for field in ("read only text", "元ファイル名", "Password password text")):
            problems.append(f"a stray {line!r} on the way to {lines[index + 1]!r}")
    for number, run in enumerate(runs(lines), 1):
        told = sum(1 for line in run if line.startswith("notification " + KEYS))
        if told != 1:
            problems.append(f"run {number}: the list's keys heard {told} times")
    for index, line in enumerate(lines):
        if "元ﾌｧｲﾙのフォルダ read only text" not in line:
            continue
        entered = lines[index + 1:index + 3]
        folder = [text for text in entered if text.startswith("/")]
        if len(folder) != 1 or any("selected" in text for text in entered):
            problems.append(f"the folder field entered as {lines[index:index + 3]!r}")
    return problems


def main():
    log, typed = sys.argv[1], sys.argv[2]
    lines = spoken(log)
    problems = []
    # Not a character of the password, nor a run of it, in anything said.
    for line in lines:
        if (line.strip() and line.strip() in typed) or any(typed[i:i + 2] in line for i in range(len(typed) - 1)):
            problems.append(f"the password shows in {line!r}")
    problems += ordered(lines)
    problems += once_and_clean(lines)
    for problem in problems:
        print("orca-listen:", problem)
    if not problems:
        print(f"orca-listen: {len(lines)} utterances, the password in none, "
              f"{len(EXPECTED)} heard in order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
