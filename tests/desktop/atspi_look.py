#!/usr/bin/python3
"""Looks at the running window through AT-SPI, as a screen reader on the
Linux desktop does: every control a person acts on or reads has its name
and role, the password field is a password field that tells nothing of what
was typed, neither when asked nor in the events that tell of its changes,
and hands out one mask character for each character typed; the folder field
is read-only and not editable; the tool bar's groups are panels, not
unnamed frames; the window and the list tell which run Enter starts; each
row reads as its file name and mark, and the list's selection is its marks:
a move tells no change of selection, a mark tells its row's selection and
its name, and only for the rows whose mark changed.

    atspi_look.py TYPED_PASSWORD WINDOW

It expects the program to be running over a folder whose Txt holds
memo.txt and 手紙.txt, its window WINDOW (an X window id) with the focus in
the password field. It types TYPED_PASSWORD there with xdotool, erases one
character and then a selection of the rest, and types it again, listening
to the text-change events all the while; it exits with 1 and says what was
wrong otherwise.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

EXPECTED = [
    (pyatspi.ROLE_PASSWORD_TEXT, "Password"),
    (pyatspi.ROLE_TEXT, "元ﾌｧｲﾙのフォルダ"),
    (pyatspi.ROLE_LIST, "元ファイル名"),
    (pyatspi.ROLE_PUSH_BUTTON, "全選択"),
    (pyatspi.ROLE_PUSH_BUTTON, "選択解除"),
    (pyatspi.ROLE_PUSH_BUTTON, "暗号化"),
    (pyatspi.ROLE_PUSH_BUTTON, "復元"),
    (pyatspi.ROLE_PUSH_BUTTON, "終了"),
    (pyatspi.ROLE_LABEL, "Password"),
    (pyatspi.ROLE_LABEL, "元ファイル名"),
    (pyatspi.ROLE_LABEL, "事前に、変換したい元ファイルをフォルダに保存する"),
    (pyatspi.ROLE_LIST_ITEM, "memo.txt 未選択"),
    (pyatspi.ROLE_LIST_ITEM, "手紙.txt 未選択"),
]


def program():
    """The program's application object, once it has registered."""
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name in ("txtcip", "暗号化/復元"):
                return app
        time.sleep(0.2)
    return None


def walk(node, found):
    found.append(node)
    for child in node:
        if child is not None:
            walk(child, found)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return ""


def pump(seconds):
    """Delivers the events that come in for `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def type_and_erase(typed, window):
    """Types the password, erases its last character, then the rest as a
    selection, and types it again, with a listener on every text change of
    the password field; returns the text those events carried."""
    carried = []

    def heard(event):
        if event.source is not None and event.source.getRole() == pyatspi.ROLE_PASSWORD_TEXT:
            carried.append(str(event.any_data or ""))

    pyatspi.Registry.registerEventListener(heard, "object:text-changed")
    try:
        for keys in (["type", "--delay", "40", typed], ["key", "BackSpace"],
                     ["key", "shift+Home", "Delete"], ["type", "--delay", "40", typed]):
            subprocess.run(["xdotool", keys[0], "--window", window] + keys[1:], check=True)
            pump(0.5)
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:text-changed")
    return carried


def descriptions_and_states(nodes, typed):
    """The window is the one frame, named by its title, and tells which run
    Enter starts and the list's keys; the tool bar's groups are panels. The
    password field tells how much is typed and its rules, and its text is
    one mask character for each character typed. The list tells its keys
    and Enter's run, and has a row for each file; the folder field, which
    the program never reads back, is read-only and not editable."""
    problems = []
    frames = [node for node in nodes if node.getRole() == pyatspi.ROLE_FRAME]
    if len(frames) != 1 or not frames[0].name.strip().startswith("ファイルの暗号化／復元"):
        problems.append(f"frames other than the window's: {[n.name for n in frames]!r}")
    elif not frames[0].description.startswith("Enter で暗号化：0 ﾌｧｲﾙ。元ファイル名：上下の矢印キー"):
        problems.append(f"the window describes itself as {frames[0].description!r}")
    panels = [node for node in nodes if node.getRole() == pyatspi.ROLE_PANEL and not node.name]
    if len(panels) != 5:
        problems.append(f"the tool bar's groups are {len(panels)} unnamed panels, not 5")
    by_name = {(node.getRole(), node.name): node for node in nodes}
    password = by_name.get((pyatspi.ROLE_PASSWORD_TEXT, "Password"))
    if password is not None:
        wanted = f"{len(typed)} 桁入力済み、半角（英・数・符号）で７桁入力、大文字と小文字は区別される"
        if password.description != wanted:
            problems.append(f"the password field describes itself as {password.description!r}")
        text = password.queryText()
        masks = "*" * len(typed)
        if text.characterCount != len(typed) or text.getText(0, -1) != masks:
            problems.append(f"the password field's text is {text.getText(0, -1)!r}")
        at = text.getTextAtOffset(3, pyatspi.TEXT_BOUNDARY_CHAR)
        if at[0] != "*" or at[1:] != (3, 4):
            problems.append(f"the password field's character at 3 is {at!r}")
    files = by_name.get((pyatspi.ROLE_LIST, "元ファイル名"))
    if files is not None and not (all(key in files.description for key in ("矢印", "Space", "Ctrl+A"))
                                  and files.description.endswith("、Enter で暗号化：0 ﾌｧｲﾙ")):
        problems.append(f"the list describes itself as {files.description!r}")
    # As many rows as files: the empty rows drawn below them are none.
    if files is not None and files.childCount != 2:
        problems.append(f"the list tells {files.childCount} rows for 2 files")
    folder = by_name.get((pyatspi.ROLE_TEXT, "元ﾌｧｲﾙのフォルダ"))
    if folder is not None and (not folder.getState().contains(pyatspi.STATE_READ_ONLY)
                               or folder.getState().contains(pyatspi.STATE_EDITABLE)):
        problems.append("the folder field is not read-only, or is editable as well")
    return problems


def focus_into_the_list(window):
    """Tabs from the password field to the list; returns what took the focus,
    in order, as role and name."""
    focused = []

    def heard(event):
        if event.detail1 and event.source is not None:
            focused.append((event.source.getRole(), event.source.name))

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    try:
        for _ in range(2):
            subprocess.run(["xdotool", "key", "--window", window, "Tab"], check=True)
            pump(0.5)
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:state-changed:focused")
    return focused


def mark_with_keys(window):
    """In the list, on its first row, Space marks the current row, Down moves
    and marks nothing, Ctrl+A marks all (the second row the one more),
    Ctrl+Shift+A clears all and Space marks again; returns, for each key,
    what a reader was told of it: the rows whose selection (their mark)
    changed, the rows renamed, and the notices shown."""
    told = []

    def heard(event):
        if event.source is None:
            return
        role, name = event.source.getRole(), event.source.name
        if event.type.startswith("object:state-changed:selected") and role == pyatspi.ROLE_LIST_ITEM:
            told[-1][1].append(("selected" if event.detail1 else "unselected", name))
        if event.type.startswith("object:property-change:accessible-name") \
                and role == pyatspi.ROLE_LIST_ITEM:
            told[-1][1].append(("renamed", name))
        if event.type.startswith("object:state-changed:showing") and event.detail1 \
                and role == pyatspi.ROLE_NOTIFICATION:
            told[-1][1].append(("notice", name))

    kinds = ("object:state-changed:selected", "object:property-change:accessible-name",
             "object:state-changed:showing")
    for kind in kinds:
        pyatspi.Registry.registerEventListener(heard, kind)
    try:
        for keys in ("space", "Down", "ctrl+a", "ctrl+shift+a", "space"):
            told.append((keys, []))
            subprocess.run(["xdotool", "key", "--window", window, keys], check=True)
            pump(0.5)
    finally:
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(heard, kind)
    return told


# What a reader is told of each key of mark_with_keys.
MARKS_TOLD = [
    ("space", [("selected", "memo.txt 選択"), ("renamed", "memo.txt 選択")]),
    ("Down", []),
    ("ctrl+a", [("selected", "手紙.txt 選択"), ("renamed", "手紙.txt 選択"), ("notice", "全選択")]),
    ("ctrl+shift+a", [("unselected", "memo.txt 未選択"), ("renamed", "memo.txt 未選択"),
                      ("unselected", "手紙.txt 未選択"), ("renamed", "手紙.txt 未選択"),
                      ("notice", "選択解除")]),
    ("space", [("selected", "手紙.txt 選択"), ("renamed", "手紙.txt 選択")]),
]


def selection_is_the_marks(app):
    """The list's selection is exactly its marked rows: through its
    selection interface where the Qt in use gives it one (Qt 6.5 on), and
    always through each row's selected state."""
    problems = []
    nodes = []
    walk(app, nodes)
    lists = [node for node in nodes if node.getRole() == pyatspi.ROLE_LIST]
    if len(lists) != 1:
        return [f"{len(lists)} lists"]
    rows = [row for row in lists[0] if row is not None]
    states = {row.name: row.getState().contains(pyatspi.STATE_SELECTED) for row in rows}
    if states != {"memo.txt 未選択": False, "手紙.txt 選択": True}:
        problems.append(f"the rows' selected states are {states!r}")
    try:
        selection = lists[0].querySelection()
    except NotImplementedError:
        return problems
    selected = [selection.getSelectedChild(i).name for i in range(selection.nSelectedChildren)]
    if selected != ["手紙.txt 選択"]:
        problems.append(f"the list's selection is {selected!r}")
    return problems


def main():
    typed, window = sys.argv[1], sys.argv[2]
    app = program()
    if app is None:
        print("atspi-look: the program never registered with the accessibility bus")
        return 1
    carried = type_and_erase(typed, window)
    nodes = []
    walk(app, nodes)
    seen = {(node.getRole(), node.name) for node in nodes}
    problems = [f"no {pyatspi.Role(role).value_nick} named {name!r}"
                for role, name in EXPECTED if (role, name) not in seen]
    for node in nodes:
        if node.getRole() != pyatspi.ROLE_PASSWORD_TEXT:
            continue
        # The field holds what was typed, so that what it keeps back counts.
        if node.queryText().characterCount != len(typed):
            problems.append("the password field does not hold what was typed")
        told = " ".join([node.name, text_of(node)])
        if any(character in told for character in typed):
            problems.append(f"the password field tells {told!r}")
    # Each keystroke and each erasure is told, and none with the password's
    # characters: 7 inserted, 1 and 6 removed, 7 inserted again.
    if len(carried) < 4:
        problems.append(f"only {len(carried)} text changes of the password field were told")
    leaked = [text for text in carried if any(character in text for character in typed)]
    if leaked:
        problems.append(f"text-change events of the password field carry {leaked!r}")
    problems += descriptions_and_states(nodes, typed)
    focused = focus_into_the_list(window)
    # Entering the list, a reader hears of the list, then of the row it
    # lands on: the first file's takes the focus last.
    if not focused or focused[-1] != (pyatspi.ROLE_LIST_ITEM, "memo.txt 未選択"):
        problems.append(f"entering the list, the focus went to {focused!r}")
    # Each change of a mark is told, as the row's selection and its name,
    # which a reader speaks on the focused row, and the marks all at once as
    # a notice; a move tells no change of selection.
    marked = mark_with_keys(window)
    for (keys, told), (_, expected) in zip(marked, MARKS_TOLD):
        if told != expected:
            problems.append(f"{keys}: told {told!r}, not {expected!r}")
    problems += selection_is_the_marks(app)
    for problem in problems:
        print("atspi-look:", problem)
    if not problems:
        print(f"atspi-look: {len(EXPECTED)} controls found by name and role, the password kept "
              f"through {len(carried)} text changes, the marks told as the list's selection")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
