#!/usr/bin/env python3
"""Runs txtcip-cli as a process, one case per temporary folder, and checks its
exit status, every file in the output folder byte for byte (with its time and,
where it matters, its mode), and what it said on standard error or as JSON
lines.

    cli_test.py PROGRAM                       the Linux program
    cli_test.py --wine WINE-RUN PREFIX PROGRAM  the Windows program under Wine
    ... --other LINUX-PROGRAM                 also the test across hosts

Cipher files are made here from the format itself, not by the program, so
that the program's bytes are checked against an independent reading.
"""

import argparse
import base64
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
import unittest

# Local times must mean one moment here and in the program, and the expected
# cipher files below are made with this process's local time.
os.environ["TZ"] = "Asia/Tokyo"
time.tzset()

PASSWORD = "abcdefg"
SCRAMBLE = 11
SOURCE_EXTENSIONS = (".txt", ".html", ".htm", ".java", ".pas", ".rtf", ".c", ".cpp")

# Filled in by main(); the table below needs to know the host first.
PROGRAM = []
WINDOWS = "--wine" in sys.argv
OTHER = []


def scramble(data):
    return bytes((b + SCRAMBLE) % 256 for b in data)


def dos_date(seconds):
    """The MS-DOS packed local date and time of a time, as a signed integer."""
    t = time.localtime(seconds)
    packed = ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16
              | t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)
    return packed - (1 << 32) if packed >= 1 << 31 else packed


def cipher(body, extension=b".txt", password=PASSWORD.encode("cp932"), date=-1):
    """A cipher file as the format lays it out."""
    header = scramble(password + b" " + extension) + b"\r\n" + str(date).encode() + b"\r\n"
    return header + bytes(b if b in (10, 13) else (b + SCRAMBLE) % 256 for b in body)


# A name of the form the program gives its temporary files, stem only.
TEMPORARY_FORM = ".txtcip-0123456789abcdef0123456789abcdef"

# Even seconds, so that the 2-second resolution keeps them exactly.
SOURCE_TIME = 1600000000


def tree(folder):
    """Every file beneath `folder`: relative path (with "/") -> bytes."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = read(path)
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, when=SOURCE_TIME):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (when, when))


def shown(path):
    """A path as the program shows it: it joins names with its host's separator."""
    return path.replace("/", "\\") if WINDOWS else path


class Result:
    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr

    def lines(self):
        return text(self.stderr).splitlines()

    def json(self):
        return [json.loads(line) for line in self.stdout.decode().splitlines()]


def text(data):
    """Text for a person as the program writes it to a pipe: in the console's
    code page on Windows (932 under the tests' Japanese locale), UTF-8 on
    Linux."""
    return data.decode("cp932" if WINDOWS else "utf-8", "replace")


def environment_with(env=None):
    """This process's environment for the program: no password of the
    caller's, the C locale in UTF-8 and the tests' time zone, then `env`."""
    environment = {k: v for k, v in os.environ.items() if k != "TXTCIP_PASSWORD"}
    environment.update(LANG="C.UTF-8", TZ="Asia/Tokyo")
    environment.update(env or {})
    return environment


def run(folder, args, env=None, stdin=None, pass_fds=(), new_session=False, stderr=None):
    environment = environment_with(env)
    process = subprocess.run(
        PROGRAM + args, cwd=folder, env=environment, stdin=stdin if stdin is not None
        else subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=stderr if stderr is not None else subprocess.PIPE, pass_fds=pass_fds,
        start_new_session=new_session, timeout=120)
    return Result(process.returncode, process.stdout, process.stderr or b"")


WITH_PASSWORD = {"TXTCIP_PASSWORD": PASSWORD}

# The descriptor option as each host's texts name it: on Windows it reads
# standard input alone.
PASSWORD_FD = "--password-fd 0" if WINDOWS else "--password-fd N"


class Case:
    """One row of the table: what is in the folder, the command, and what must
    come of it."""

    def __init__(self, name, files, args, status, out, stderr=None, env=WITH_PASSWORD,
                 json_lines=None, modes=None, posix=False, windows=False, check=None,
                 times=True, **run_options):
        self.name = name
        self.files = files          # relative path -> bytes, or a callable(folder)
        self.args = args
        self.status = status
        self.out = out              # everything that must be in out/, exactly
        self.stderr = stderr        # the lines of standard error, exactly, or None
        self.env = env
        self.json_lines = json_lines  # the parsed JSON lines, each a dict of keys that must match
        self.modes = modes or {}    # out/ path -> permission bits
        self.posix = posix          # needs what Wine cannot give (links, sessions, terminals)
        self.windows = windows      # a behaviour of the Windows program alone
        self.check = check          # a callable(test, folder, result) for anything more
        self.times = times          # whether every output carries SOURCE_TIME
        self.run_options = run_options


MEMO = b"first line\r\nsecond\nthird\r"
NOTE = b"int x;\n"
MEMO_CIP = cipher(MEMO, b".txt", date=dos_date(SOURCE_TIME))
NOTE_CIP = cipher(NOTE, b".c", date=dos_date(SOURCE_TIME))


def fifty_file_tree():
    """50 sources in nested folders in every extension and letter case the
    walk takes, and files it must leave alone."""
    files = {}
    extensions = [e.upper() if i % 2 else e for i, e in enumerate(SOURCE_EXTENSIONS)]
    for i in range(50):
        folder = ["", "a/", "a/b/", "c/", "c/d/e/"][i % 5]
        files["src/" + folder + "f%02d%s" % (i, extensions[i % len(extensions)])] = (
            b"line %d\r\n" % i * (i + 1))
    files["src/readme.md"] = b"not a source"
    files["src/a/notes.CIP"] = b"not a source either"
    return files


FIFTY = fifty_file_tree()


def fifty_ciphers():
    out = {}
    for path, data in FIFTY.items():
        name = path[len("src/"):]
        stem, extension = os.path.splitext(name)
        if extension.lower() in SOURCE_EXTENSIONS:
            out[stem + ".CIP"] = cipher(data, extension.encode(), date=dos_date(SOURCE_TIME))
    return out


def with_mode(path, mode):
    def make(folder):
        os.chmod(os.path.join(folder, path), mode)
    return make


def password_file(folder):
    write(os.path.join(folder, "pass.txt"), (PASSWORD + "\n").encode())


def tree_with_links(folder):
    write(os.path.join(folder, "src/real.txt"), MEMO)
    write(os.path.join(folder, "elsewhere/secret.txt"), b"outside the tree")
    os.symlink("../elsewhere/secret.txt", os.path.join(folder, "src/link.txt"))
    os.symlink("../elsewhere", os.path.join(folder, "src/linked"))


def tree_with_a_link_in_the_output(folder):
    write(os.path.join(folder, "src/y.c"), NOTE)
    write(os.path.join(folder, "src/sub/x.txt"), MEMO)
    write(os.path.join(folder, "elsewhere/x.CIP"), b"keep")
    os.symlink("../elsewhere", os.path.join(folder, "out/sub"))


def tree_with_links_wine_cannot_show(folder):
    """The links of tree_with_links, one that leads nowhere, and the same of
    cipher files."""
    tree_with_links(folder)
    os.symlink("../nowhere.txt", os.path.join(folder, "src/gone.txt"))
    write(os.path.join(folder, "cip/real.CIP"), MEMO_CIP)
    write(os.path.join(folder, "elsewhere/secret.CIP"), NOTE_CIP)
    os.symlink("../elsewhere/secret.CIP", os.path.join(folder, "cip/link.CIP"))
    os.symlink("../nowhere.CIP", os.path.join(folder, "cip/gone.CIP"))


# Names of the temporary files' form in the output folder that are no
# leftovers: a link to a file outside it, and a second name of one.
LINKED_TEMPORARY = TEMPORARY_FORM + ".tmp"
SECOND_TEMPORARY = ".txtcip-fedcba9876543210fedcba9876543210.tmp"


def temporary_names_of_other_files(folder):
    write(os.path.join(folder, "memo.txt"), MEMO)
    write(os.path.join(folder, "elsewhere/victim.txt"), b"victim")
    write(os.path.join(folder, "kept.txt"), b"kept")
    os.symlink("../elsewhere/victim.txt", os.path.join(folder, "out", LINKED_TEMPORARY))
    os.link(os.path.join(folder, "kept.txt"), os.path.join(folder, "out", SECOND_TEMPORARY))


def other_files_untouched(test, folder, result):
    test.assertEqual(tree(os.path.join(folder, "elsewhere")), {"victim.txt": b"victim"})
    test.assertTrue(os.path.islink(os.path.join(folder, "out", LINKED_TEMPORARY)))
    test.assertEqual(read(os.path.join(folder, "kept.txt")), b"kept")


def elsewhere_untouched(test, folder, result):
    test.assertEqual(tree(os.path.join(folder, "elsewhere")), {"x.CIP": b"keep"})


# A tree whose paths run past the system's limit of 4096 bytes: a source at
# every level, made and read through folder descriptors, since no call that
# takes a path reaches the deeper ones.
DEEP_LEVEL = "d" * 120
DEEP_LEVELS = 40


def deep_tree(folder):
    os.mkdir(os.path.join(folder, "src"))
    fd = os.open(os.path.join(folder, "src"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        for level in range(DEEP_LEVELS):
            file = os.open("f%d.txt" % level, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(file, b"level %d\r\n" % level)
            os.utime(file, (SOURCE_TIME, SOURCE_TIME))
            os.close(file)
            os.mkdir(DEEP_LEVEL, dir_fd=fd)
            deeper = os.open(DEEP_LEVEL, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = deeper
    finally:
        os.close(fd)


def deep_outputs_all_written(test, folder, result):
    found = {}
    for root, _, names, root_fd in os.fwalk(os.path.join(folder, "out")):
        for name in names:
            file = os.open(name, os.O_RDONLY, dir_fd=root_fd)
            found[(root.count(DEEP_LEVEL), name)] = (os.read(file, 1 << 16),
                                                      os.fstat(file).st_mtime)
            os.close(file)
    expected = {(level, "f%d.CIP" % level): (
        cipher(b"level %d\r\n" % level, date=dos_date(SOURCE_TIME)), SOURCE_TIME)
        for level in range(DEEP_LEVELS)}
    test.assertEqual(found, expected)


def sep(text):
    return shown(text)


def unreadable(path):
    """A file told as unreadable, with the system's reason in its own words
    (the Windows program's are in the prefix's Japanese)."""
    told = "txtcip-cli: %s: cannot be read: " % sep(path)
    return lambda line: line.startswith(told) and len(line) > len(told)


def summary(written, of):
    return lambda line: line.startswith("txtcip-cli: %d of %d files written, " % (written, of))


CASES = [
    Case("tree_of_fifty_walked",
         FIFTY, ["encrypt", "-r", "-o", "out", "src"], 0, fifty_ciphers(),
         stderr=[summary(50, 50)]),
    Case("tree_of_fifty_restored",
         {"cip/" + k: v for k, v in fifty_ciphers().items()},
         ["restore", "-r", "-o", "out", "cip"], 0,
         {k[len("src/"):]: v for k, v in FIFTY.items()
          if os.path.splitext(k)[1].lower() in SOURCE_EXTENSIONS},
         stderr=[summary(50, 50)]),
    Case("wrong_password_writes_nothing",
         {"a.CIP": MEMO_CIP, "b.CIP": cipher(NOTE, b".c", password=b"zzzzzzz"),
          "c.CIP": cipher(b"", b".c", password=b"ABCDEFG")},
         ["restore", "-o", "out", "a.CIP", "b.CIP", "c.CIP"], 2, {},
         stderr=["txtcip-cli: b.CIP: the password does not match",
                 "txtcip-cli: c.CIP: the password does not match",
                 "txtcip-cli: nothing written"]),
    Case("existing_output_kept_without_f",
         {"memo.txt": MEMO, "note.c": NOTE, "out/memo.CIP": b"earlier"},
         ["encrypt", "-o", "out", "memo.txt", "note.c"], 1,
         {"memo.CIP": b"earlier", "note.CIP": NOTE_CIP},
         stderr=[sep("txtcip-cli: out/memo.CIP: exists; use -f to replace it"), summary(1, 2)]),
    Case("existing_output_replaced_with_f_keeping_its_mode",
         {"memo.txt": MEMO, "out/memo.CIP": b"earlier", "_mode": with_mode("out/memo.CIP", 0o640)},
         ["encrypt", "-f", "-o", "out", "memo.txt"], 0, {"memo.CIP": MEMO_CIP},
         modes={"memo.CIP": 0o640}, posix=True),
    Case("clash_by_letter_case_stops_the_run",
         {"A.txt": MEMO, "sub/a.c": NOTE, "b.txt": MEMO},
         ["encrypt", "-o", "out", "A.txt", "b.txt", "sub/a.c"], 2, {},
         stderr=["txtcip-cli: A.txt, sub/a.c: would all be written as %s "
                 "(letter case ignored)" % sep("out/A.CIP"), "txtcip-cli: nothing written"]),
    # A cipher file whose stored extension is ".CIP" restores under its own
    # name: restored into its own folder, it would replace itself.
    Case("output_landing_on_an_input_stops_the_run",
         {"cip/a.CIP": cipher(MEMO, b".CIP"), "cip/b.CIP": NOTE_CIP},
         ["restore", "-o", "cip", sep("cip/b.CIP"), sep("cip/a.CIP")], 2,
         None,
         stderr=[sep("txtcip-cli: cip/a.CIP: its output cip/a.CIP is the input cip/a.CIP"),
                 "txtcip-cli: nothing written"],
         check=lambda t, folder, r: t.assertEqual(
             tree(os.path.join(folder, "cip")),
             {"a.CIP": cipher(MEMO, b".CIP"), "b.CIP": NOTE_CIP})),
    Case("hostile_stored_extension_restores_nothing",
         {"evil.CIP": cipher(b"x", b"/../../escaped"), ".CIP": cipher(b"y", b".."),
          "ctl.CIP": cipher(b"z", b".t\x01xt"), "memo.CIP": MEMO_CIP},
         ["restore", "--json", "-q", "-o", "out", "evil.CIP", ".CIP", "ctl.CIP", "memo.CIP"],
         1, {"memo.txt": MEMO},
         json_lines=[
             {"input": "evil.CIP", "output": None, "status": "refused"},
             {"input": ".CIP", "output": None, "status": "refused"},
             {"input": "ctl.CIP", "output": None, "status": "refused"},
             {"input": "memo.CIP", "output": sep("out/memo.txt"), "status": "written",
              "bytes": len(MEMO)},
             {"summary": True, "files": 4, "written": 1}],
         check=lambda t, folder, r: t.assertEqual(
             sorted(os.listdir(folder)), [".CIP", "ctl.CIP", "evil.CIP", "memo.CIP", "out"])),
    # The window stops its time pass at such a line; here the other files
    # still get their times, and the file's bytes are back all the same.
    Case("stored_time_that_is_no_number_is_told",
         {"a.CIP": MEMO_CIP.replace(str(dos_date(SOURCE_TIME)).encode(), b"12x"),
          "b.CIP": NOTE_CIP},
         ["restore", "-o", "out", "a.CIP", "b.CIP"], 0, {"a.txt": MEMO, "b.c": NOTE},
         stderr=["txtcip-cli: a.CIP: stored time is not a number; %s keeps the time of its "
                 "writing" % sep("out/a.txt"), summary(2, 2)], times=False,
         check=lambda t, folder, r: t.assertEqual(
             os.stat(os.path.join(folder, "out/b.c")).st_mtime, SOURCE_TIME)),
    Case("password_from_a_file",
         {"memo.txt": MEMO, "_pass": password_file},
         ["encrypt", "-q", "--password-file", "pass.txt", "-o", "out", "memo.txt"], 0,
         {"memo.CIP": MEMO_CIP}, stderr=[], env={"TXTCIP_PASSWORD": "zzzzzzz"}),
    # A password source is read no further than its first line, within a
    # bound, and a password a header cannot carry, or one that is no text,
    # is refused with its reason before anything is written.
    Case("password_file_without_a_line_break_read_within_a_bound",
         {"memo.txt": MEMO, "zeros": b"\0" * 50000},
         ["encrypt", "--password-file", "zeros", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: the first line of zeros is longer than 4096 bytes; a password "
                 "is 7"]),
    Case("password_from_an_endless_device_read_within_a_bound",
         {"memo.txt": MEMO}, ["encrypt", "--password-file", "/dev/zero", "-o", "out", "memo.txt"],
         2, {}, stderr=["txtcip-cli: the first line of /dev/zero is longer than 4096 bytes; a "
                        "password is 7"], posix=True),
    # A FIFO that no one writes is opened without waiting for a writer and
    # refused once the wait is over.
    Case("password_from_a_fifo_no_one_writes_refused_in_time",
         {"memo.txt": MEMO, "pipe": lambda folder: os.mkfifo(os.path.join(folder, "pipe"))},
         ["encrypt", "--password-file", "pipe", "-o", "out", "memo.txt"], 2, {},
         env=dict(TXTCIP_PASSWORD_WAIT="1"),
         stderr=["txtcip-cli: no password line came from pipe within 1 second; "
                 "TXTCIP_PASSWORD_WAIT sets how long to wait"], posix=True),
    Case("password_wait_that_is_no_number_refused",
         {"memo.txt": MEMO, "pass.txt": b"abcdefg\n"},
         ["encrypt", "--password-file", "pass.txt", "-o", "out", "memo.txt"], 2, {},
         env=dict(TXTCIP_PASSWORD_WAIT="1e9"),
         stderr=["txtcip-cli: TXTCIP_PASSWORD_WAIT must be a whole number of seconds from 1 to "
                 "86400"]),
    Case("password_a_header_cannot_carry_refused",
         {"memo.txt": MEMO, "pass.txt": b"abc\x0fefg\n"},
         ["encrypt", "--password-file", "pass.txt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: the password holds a control character, which a cipher file's "
                 "header cannot carry"]),
    Case("password_of_a_control_byte_from_the_environment_refused",
         {"memo.txt": MEMO}, ["encrypt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: the password holds a control character, which a cipher file's "
                 "header cannot carry"], env={"TXTCIP_PASSWORD": "abc\x02efg"}),
    Case("password_in_the_environment_that_is_no_text_told",
         {"memo.txt": MEMO}, ["encrypt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: the password in the environment variable TXTCIP_PASSWORD is not "
                 "text in the current locale"], env={"TXTCIP_PASSWORD": "abc\udcffefg"},
         posix=True),
    Case("password_file_with_a_byte_order_mark_told",
         {"memo.txt": MEMO, "pass.txt": b"\xef\xbb\xbf" + PASSWORD.encode() + b"\n"},
         ["encrypt", "--password-file", "pass.txt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: pass.txt begins with a UTF-8 byte order mark; save it without one"],
         posix=True),
    Case("source_whose_extension_a_header_cannot_carry_refused",
         {"memo.t\x01": MEMO, "memo.txt": MEMO},
         ["encrypt", "-o", "out", "memo.t\x01", "memo.txt"], 1, {"memo.CIP": MEMO_CIP},
         stderr=["txtcip-cli: memo.t\\001: its name cannot be stored: its extension holds a "
                 "control byte, which a cipher file's header cannot carry", summary(1, 2)],
         posix=True),
    Case("password_from_a_descriptor",
         {"memo.txt": MEMO},
         ["encrypt", "-q", "--password-fd", "0", "-o", "out", "memo.txt"], 0,
         {"memo.CIP": MEMO_CIP}, stderr=[], env={}, stdin_text=PASSWORD + "\r\n"),
    Case("password_from_the_environment_in_the_locale",
         {"memo.txt": MEMO},
         ["encrypt", "-q", "-o", "out", "memo.txt"], 0,
         {"memo.CIP": cipher(MEMO, b".txt", "日本語a".encode("cp932"), dos_date(SOURCE_TIME))},
         stderr=[], env={"TXTCIP_PASSWORD": "日本語a"}),
    Case("password_of_another_length_refused",
         {"memo.txt": MEMO}, ["encrypt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: the password must be 7 bytes in code page 932; it is 8"],
         env={"TXTCIP_PASSWORD": "日本語aa"}),
    Case("password_option_refused",
         {"memo.txt": MEMO}, ["encrypt", "--password", PASSWORD, "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: no option takes the password itself, since other users can read "
                 "a command line; use --password-file FILE, %s or the environment "
                 "variable TXTCIP_PASSWORD, or type it when asked" % PASSWORD_FD]),
    # Neither cmd nor PowerShell hands a program a descriptor other than the
    # standard ones: one the program would read would be whatever the C
    # library happened to have there.
    Case("password_descriptor_other_than_standard_input_refused_on_windows",
         {"memo.txt": MEMO}, ["encrypt", "--password-fd", "3", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: on Windows --password-fd takes 0 alone, standard input "
                 "(--password-fd 0 < FILE); use --password-file FILE for a file"],
         windows=True),
    Case("no_terminal_and_no_password",
         {"memo.txt": MEMO}, ["encrypt", "-o", "out", "memo.txt"], 2, {},
         stderr=["txtcip-cli: no password: there is no terminal to ask; use --password-file "
                 "FILE, --password-fd N or the environment variable TXTCIP_PASSWORD"],
         env={}, posix=True, new_session=True),
    Case("walk_meets_links_and_does_not_follow_them",
         tree_with_links, ["encrypt", "-r", "-o", "out", "src"], 1,
         {"real.CIP": MEMO_CIP},
         stderr=["txtcip-cli: src/link.txt: is a symbolic link; not followed",
                 "txtcip-cli: src/linked: is a symbolic link; not followed", summary(1, 3)],
         posix=True),
    # Wine shows a symbolic link to a file as the file it leads to, and one
    # that leads nowhere not at all; only the path Wine gives the opened
    # file tells the first, which a walk then does not read.
    Case("walk_under_wine_reads_no_link_to_a_file",
         tree_with_links_wine_cannot_show, ["encrypt", "-r", "-o", "out", "src"], 1,
         {"real.CIP": MEMO_CIP},
         stderr=[sep("txtcip-cli: src/linked: is a symbolic link; not followed"),
                 unreadable("src/link.txt"), summary(1, 3)],
         windows=True),
    # A reserved device name reaches a device on Windows, never a file: met
    # in a walk it is an invalid name, named it is none at all.
    Case("restoring_walk_under_wine_reads_no_link_and_no_device_name",
         {"cip/CON.CIP": MEMO_CIP, "_links": tree_with_links_wine_cannot_show},
         ["restore", "-r", "-o", "out", "cip"], 1, {"real.txt": MEMO},
         stderr=[unreadable("cip/CON.CIP"), unreadable("cip/link.CIP"), summary(1, 3)],
         windows=True),
    Case("reserved_device_name_named_is_no_file",
         {"CON.CIP": MEMO_CIP, "memo.CIP": MEMO_CIP},
         ["restore", "-o", "out", "CON.CIP", "memo.CIP"], 1, {"memo.txt": MEMO},
         stderr=["txtcip-cli: CON.CIP: no such file or folder", summary(1, 2)], windows=True),
    # A link planted where the run makes an output folder leads nowhere:
    # nothing is written beneath it, with -f or without, and what it leads
    # to stays as it was.
    Case("link_planted_in_the_output_folder_is_not_followed",
         tree_with_a_link_in_the_output, ["encrypt", "-r", "-f", "-o", "out", "src"], 1,
         {"y.CIP": NOTE_CIP},
         stderr=["txtcip-cli: %s: its output folder is a symbolic link or no "
                 "folder; nothing written beneath it" % sep("src/sub/x.txt"), summary(1, 2)],
         check=elsewhere_untouched),
    Case("tree_past_the_path_limit_written_whole",
         deep_tree, ["encrypt", "-r", "-q", "-o", "out", "src"], 0, None, stderr=[],
         check=deep_outputs_all_written, posix=True),
    Case("paths_that_cannot_be_taken_are_told",
         {"memo.txt": MEMO, "folder/x.txt": NOTE},
         ["encrypt", "--json", "-o", "out", "memo.txt", "folder", "missing.txt"], 1,
         {"memo.CIP": MEMO_CIP},
         stderr=["txtcip-cli: folder: is a folder; use -r to walk it",
                 "txtcip-cli: missing.txt: no such file or folder", summary(1, 3)],
         json_lines=[
             {"input": "folder", "status": "refused"},
             {"input": "missing.txt", "status": "refused"},
             {"input": "memo.txt", "output": sep("out/memo.CIP"), "status": "written",
              "reason": None, "bytes": len(MEMO_CIP)},
             {"summary": True, "status": "not-written", "files": 3, "written": 1}]),
    Case("named_file_taken_whatever_its_extension",
         {"notes.md": MEMO}, ["encrypt", "-q", "-o", "out", "notes.md"], 0,
         {"notes.CIP": cipher(MEMO, b".md", date=dos_date(SOURCE_TIME))}, stderr=[]),
    Case("source_the_format_cannot_carry_is_not_written",
         {"bin.txt": b"ab\xffcd", "memo.txt": MEMO},
         ["encrypt", "-o", "out", "bin.txt", "memo.txt"], 1, {"memo.CIP": MEMO_CIP},
         stderr=["txtcip-cli: bin.txt: holds bytes a cipher file cannot carry (0xFF, 0x02, "
                 "0x0F, or a byte 26 before its end)", summary(1, 2)]),
    Case("empty_argument_is_a_usage_error",
         {"memo.txt": MEMO}, ["encrypt", "-o", "out", ""], 2, {},
         stderr=["txtcip-cli: an empty argument names no file or folder"]),
    Case("output_folder_that_is_a_file_is_told_as_such",
         {"memo.txt": MEMO, "afile": b"x"}, ["encrypt", "-o", "afile", "memo.txt"], 2, {},
         stderr=["txtcip-cli: afile: is not a folder"]),
    # The temporary files' form is the clean-up's: no output takes it, and
    # no input of the run is taken for a dead run's leftover.
    Case("no_output_of_the_temporary_form",
         {TEMPORARY_FORM + ".CIP": cipher(b"x", b".tmp"), "memo.CIP": MEMO_CIP},
         ["restore", "-o", "out", TEMPORARY_FORM + ".CIP", "memo.CIP"], 1, {"memo.txt": MEMO},
         stderr=["txtcip-cli: %s.CIP: stored extension refused: it reaches out of the folder "
                 "or names nothing safe" % TEMPORARY_FORM, summary(1, 2)]),
    # The clean-up of dead runs' leftovers removes neither a link of their
    # form, nor what it leads to, nor a file's second name.
    Case("temporary_names_of_other_files_are_never_cleaned_away",
         temporary_names_of_other_files, ["encrypt", "-q", "-o", "out", "memo.txt"], 0,
         {"memo.CIP": MEMO_CIP, LINKED_TEMPORARY: b"victim", SECOND_TEMPORARY: b"kept"},
         stderr=[], check=other_files_untouched),
    Case("input_of_the_temporary_form_is_never_cleaned_away",
         {"out/" + TEMPORARY_FORM + ".tmp": MEMO},
         ["encrypt", "-q", "-o", "out", "out/" + TEMPORARY_FORM + ".tmp"], 0,
         {TEMPORARY_FORM + ".tmp": MEMO,
          TEMPORARY_FORM + ".CIP": cipher(MEMO, b".tmp", date=dos_date(SOURCE_TIME))},
         stderr=[]),
    # A name is outside input: its control bytes (C0, DEL, C1) and the bytes
    # that are no text in the locale reach the terminal escaped, never raw;
    # JSON keeps the exact name.
    Case("names_shown_with_their_control_bytes_escaped",
         {"ok.txt": MEMO},
         ["encrypt", "-o", "out", "ok.txt", "a\x1b]0;owned\x07\r\nb.txt",
          "c\x7f\u009b2J\udcff.txt"], 1, {"ok.CIP": MEMO_CIP},
         stderr=["txtcip-cli: a\\033]0;owned\\007\\015\\012b.txt: no such file or folder",
                 "txtcip-cli: c\\177\\302\\2332J\\377.txt: no such file or folder",
                 summary(1, 3)], posix=True),
    Case("check_lines_show_names_escaped",
         {"x\x1b[2J.CIP": MEMO_CIP}, ["check", "x\x1b[2J.CIP"], 0, None, stderr=[],
         check=lambda t, folder, r: t.assertEqual(text(r.stdout).splitlines(), [
             "x\\033[2J.CIP: restores to x\\033[2J.txt, %s, password matches"
             % time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(SOURCE_TIME))]),
         posix=True),
    Case("json_keeps_the_exact_name",
         {}, ["encrypt", "--json", "-q", "-o", "out", "a\x1b.txt"], 1, {},
         json_lines=[{"input": "a\x1b.txt", "status": "refused"},
                     {"summary": True, "files": 1, "written": 0}], posix=True),
    Case("names_that_are_no_text_in_the_locale_escaped",
         {}, ["encrypt", "-o", "out", "日本.txt"], 1, {},
         stderr=["txtcip-cli: \\346\\227\\245\\346\\234\\254.txt: no such file or folder",
                 summary(0, 1)],
         env=dict(WITH_PASSWORD, LANG="C", LC_ALL="C"), posix=True),
    Case("missing_output_folder_is_a_usage_error",
         {"memo.txt": MEMO}, ["encrypt", "-o", "nowhere", "memo.txt"], 2, None,
         stderr=["txtcip-cli: nowhere: no such folder"],
         check=lambda t, folder, r: t.assertFalse(os.path.exists(os.path.join(folder, "nowhere")))),
    # The Windows shell hands "*.cip" over as typed; the program expands it,
    # in any letter case, and leaves a pattern that matches nothing as it is.
    Case("wildcards_expanded_by_the_program",
         {"a.CIP": MEMO_CIP, "b.cip": NOTE_CIP, "c.txt": MEMO},
         ["restore", "-o", "out", "*.cip", "*.none"], 1,
         {"a.txt": MEMO, "b.c": NOTE},
         stderr=["txtcip-cli: *.none: no such file or folder", summary(2, 3)], windows=True),
    # A Windows user asks for help with "/?", and the help's examples are in
    # the syntax of the command prompt and of PowerShell, where cmd's "set"
    # sets no environment variable.
    Case("help_asked_the_windows_way",
         {}, ["/?"], 0, None, stderr=[],
         check=lambda t, folder, r: (
             t.assertIn(b"usage: txtcip-cli encrypt", r.stdout),
             t.assertIn(b"set TXTCIP_PASSWORD=abcdefg", r.stdout),
             t.assertIn(b"$env:TXTCIP_PASSWORD = 'abcdefg'", r.stdout),
             t.assertIn(b"[Console]::OutputEncoding = [Text.Encoding]::UTF8", r.stdout),
             t.assertNotIn(b"3< pass.txt", r.stdout)),
         windows=True),
    # A header line longer than any this program writes is told as such,
    # its password still checked from its first bytes.
    Case("check_tells_name_time_and_password",
         {"a.CIP": MEMO_CIP, "b.CIP": cipher(NOTE, b".c", password=b"zzzzzzz"),
          "c.CIP": cipher(NOTE, b"." + b"x" * 1100)},
         ["check", "a.CIP", "b.CIP", "c.CIP"], 1, None, stderr=[],
         check=lambda t, folder, r: t.assertEqual(text(r.stdout).splitlines(), [
             "a.CIP: restores to a.txt, %s, password matches"
             % time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(SOURCE_TIME)),
             "b.CIP: restores to b.c, no valid stored time, password does not match",
             "c.CIP: header line too long, no valid stored time, password matches"])),
]


class CommandLineTest(unittest.TestCase):
    def run_case(self, case):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "out"))
            if callable(case.files):
                case.files(folder)
            else:
                for path, data in case.files.items():
                    if callable(data):
                        continue
                    write(os.path.join(folder, path), data)
                for path, data in case.files.items():
                    if callable(data):
                        data(folder)
            options = dict(case.run_options)
            stdin_text = options.pop("stdin_text", None)
            stdin = None
            if stdin_text is not None:
                stdin = open(os.path.join(folder, "stdin.txt"), "w+b")
                stdin.write(stdin_text.encode())
                stdin.seek(0)
            try:
                result = run(folder, case.args, env=case.env, stdin=stdin, **options)
            finally:
                if stdin is not None:
                    stdin.close()
                    os.remove(os.path.join(folder, "stdin.txt"))

            self.assertEqual(result.status, case.status, text(result.stderr))
            if case.out is not None:
                out = os.path.join(folder, "out")
                self.assertEqual(tree(out), case.out)
                for path in case.out if case.times else ():
                    # Every output carries its source's time, or its stored one.
                    self.assertEqual(os.stat(os.path.join(out, path)).st_mtime, SOURCE_TIME, path)
                for path, mode in case.modes.items():
                    self.assertEqual(os.stat(os.path.join(out, path)).st_mode & 0o777, mode, path)
            if case.stderr is not None:
                lines = result.lines()
                self.assertEqual(len(lines), len(case.stderr), lines)
                for line, expected in zip(lines, case.stderr):
                    if callable(expected):
                        self.assertTrue(expected(line), line)
                    else:
                        self.assertEqual(line, expected)
                # Standard error is no terminal here: no progress line, whose
                # CR would stand alone.
                self.assertIsNone(re.search(rb"\r(?!\n)", result.stderr), result.stderr)
            if case.json_lines is not None:
                parsed = result.json()
                self.assertEqual(len(parsed), len(case.json_lines), parsed)
                for got, expected in zip(parsed, case.json_lines):
                    self.assertEqual({k: got.get(k) for k in expected}, expected)
            if case.check:
                case.check(self, folder, result)


def add_case(case):
    def test(self):
        if case.posix and WINDOWS:
            self.skipTest("needs links, sessions or modes that Wine does not give")
        if case.windows and not WINDOWS:
            self.skipTest("the Windows program's own behaviour")
        self.run_case(case)
    setattr(CommandLineTest, "test_" + case.name, test)


for _case in CASES:
    add_case(_case)


def folders_in(folder):
    with os.scandir(folder) as entries:
        return [entry.path for entry in entries if entry.is_dir()]


def holds_any(folder):
    with os.scandir(folder) as entries:
        return any(True for _ in entries)


# Each help's usage lines, the paragraph it begins with.
HELP_USAGE = {
    "program": ["usage: txtcip-cli encrypt [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH...",
                "       txtcip-cli restore [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH...",
                "       txtcip-cli check   [--json] [PASSWORD SOURCE] FILE...",
                "       txtcip-cli help [COMMAND] | --help | --version"],
    "encrypt": ["usage: txtcip-cli encrypt [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH..."],
    "restore": ["usage: txtcip-cli restore [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH..."],
    "check": ["usage: txtcip-cli check [--json] [PASSWORD SOURCE] FILE..."],
}

# The ways of asking for each help; "/?" on Windows alone, where it can name
# no file.
HELP_FORMS = [
    (["--help"], "program"), (["-?"], "program"), (["help"], "program"),
    (["help", "encrypt"], "encrypt"), (["encrypt", "-?"], "encrypt"),
    (["encrypt", "-r", "-o", "out", "--help"], "encrypt"),
    (["help", "restore"], "restore"), (["restore", "-h"], "restore"),
    (["help", "check"], "check"), (["check", "--help"], "check"),
] + ([(["/?"], "program"), (["encrypt", "/?"], "encrypt"), (["restore", "/?"], "restore"),
      (["check", "/?"], "check")] if WINDOWS else [])


class HelpTest(unittest.TestCase):
    """The program's help and each command's, in every form a user asks for
    them, none with a line wider than a console of 80 columns shows
    unwrapped; each names the password sources as this host has them."""

    def test_every_help_form(self):
        with tempfile.TemporaryDirectory() as folder:
            for args, topic in HELP_FORMS:
                with self.subTest(args=args):
                    result = run(folder, args)
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    lines = text(result.stdout).splitlines()
                    usage = lines[:lines.index("")]
                    self.assertEqual(usage, HELP_USAGE[topic])
                    for line in lines:
                        width = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1
                                    for c in line)
                        self.assertLessEqual(width, 79, line)
                    self.assertIn(PASSWORD_FD, lines[lines.index(
                        "PASSWORD SOURCE, taken in this order (7 bytes in code page 932):") + 2])

    def test_help_of_no_command_is_a_usage_error(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(folder, ["help", "decrypt"])
            self.assertEqual(result.status, 2)
            self.assertEqual(result.lines(), ["txtcip-cli: help takes one of the commands "
                                              "encrypt, restore and check"])

    def test_slash_question_mark_is_a_path_on_linux(self):
        if WINDOWS:
            self.skipTest("on Windows it asks for help")
        with tempfile.TemporaryDirectory() as folder:
            result = run(folder, ["check", "/?"], WITH_PASSWORD)
            self.assertEqual(result.status, 1)
            self.assertEqual(result.lines(), ["txtcip-cli: /?: no such file or folder"])


class LostReportTest(unittest.TestCase):
    """A report that cannot reach standard output (a full disk, a closed
    descriptor) is told on standard error and makes the status an error."""

    def run_with_stdout(self, args, stdout):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            write(os.path.join(folder, "memo.CIP"), MEMO_CIP)
            os.mkdir(os.path.join(folder, "out"))
            environment = environment_with(WITH_PASSWORD)
            process = subprocess.run(PROGRAM + args, cwd=folder, env=environment,
                                     stdin=subprocess.DEVNULL, stdout=stdout,
                                     stderr=subprocess.PIPE, timeout=120)
            return process.returncode, process.stderr.decode(), tree(os.path.join(folder, "out"))

    def test_json_to_a_full_disk(self):
        if WINDOWS:
            self.skipTest("needs /dev/full")
        with open("/dev/full", "wb") as full:
            status, stderr, out = self.run_with_stdout(
                ["encrypt", "--json", "-q", "-o", "out", "memo.txt"], full)
        self.assertEqual(status, 1)
        self.assertEqual(stderr.splitlines(),
                         ["txtcip-cli: cannot write to standard output: No space left on device"])
        self.assertEqual(out, {"memo.CIP": MEMO_CIP}, "the files are written all the same")

    def test_check_to_a_closed_descriptor(self):
        if WINDOWS:
            self.skipTest("closes a descriptor the POSIX way")
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.CIP"), MEMO_CIP)
            environment = environment_with(WITH_PASSWORD)
            process = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + PROGRAM
                                     + ["check", "memo.CIP"], cwd=folder, env=environment,
                                     stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     timeout=120)
        self.assertEqual(process.returncode, 2)
        self.assertEqual(process.stderr.decode().splitlines(),
                         ["txtcip-cli: cannot write to standard output: Bad file descriptor"])


class CurrentFolderTest(unittest.TestCase):
    def test_without_a_current_folder(self):
        """A program started in a folder that was removed cannot tell where it
        is: each command that reads or writes files stops, and the others do
        not speak of it."""
        if WINDOWS:
            self.skipTest("removes the folder a process stands in, the POSIX way")
        cases = [(["encrypt", "-o", "out", "memo.txt"], 2, True),
                 (["restore", "-o", "out", "memo.CIP"], 2, True),
                 (["check", "memo.CIP"], 2, True),
                 (["--version"], 0, False),
                 (["--bogus"], 2, False)]
        for args, status, told in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as parent:
                gone = os.path.join(parent, "gone")
                os.mkdir(gone)
                process = subprocess.run(
                    ["sh", "-c", 'cd "$1" && rmdir "$1" && shift && exec "$@"', "sh", gone]
                    + PROGRAM + args, env=environment_with(WITH_PASSWORD),
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                self.assertEqual(process.returncode, status, process.stderr)
                lines = process.stderr.decode().splitlines()
                self.assertEqual("txtcip-cli: cannot tell the current folder" in lines, told,
                                 lines)
                self.assertFalse(os.path.exists(gone))


class PasswordWaitTest(unittest.TestCase):
    """A pipe that writes its password line slowly is read up to the end of the
    wait, then refused; one that writes it in time is read."""

    def encrypt_from_pipe(self, folder, pieces, pause):
        environment = environment_with({"TXTCIP_PASSWORD_WAIT": "2"})
        started = time.monotonic()
        process = subprocess.Popen(PROGRAM + ["encrypt", "--password-fd", "0", "-o", "out",
                                              "memo.txt"],
                                   cwd=folder, env=environment, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            for piece in pieces:
                if process.poll() is not None:
                    break
                process.stdin.write(piece)
                process.stdin.flush()
                time.sleep(pause)
        except BrokenPipeError:
            pass
        _, stderr = process.communicate(timeout=120)
        return process.returncode, text(stderr).splitlines(), time.monotonic() - started

    def test_a_slow_pipe(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            # A byte every half second: the line would take 4 seconds.
            status, lines, _ = self.encrypt_from_pipe(
                folder, [bytes([c]) for c in PASSWORD.encode() + b"\n"], 0.5)
            self.assertEqual(status, 2, lines)
            self.assertEqual(lines, ["txtcip-cli: no password line came from descriptor 0 "
                                     "within 2 seconds; TXTCIP_PASSWORD_WAIT sets how long to "
                                     "wait"])
            self.assertEqual(os.listdir(os.path.join(folder, "out")), [])
            # The same line in time is taken.
            status, lines, _ = self.encrypt_from_pipe(
                folder, [PASSWORD.encode()[:3], PASSWORD.encode()[3:] + b"\n"], 0.3)
            self.assertEqual(status, 0, lines)
            self.assertEqual(read(os.path.join(folder, "out", "memo.CIP")), MEMO_CIP)


class RedirectedTextTest(unittest.TestCase):
    """Messages redirected to a pipe are in the form a user's other programs
    write: UTF-8 with LF on Linux; on Windows the console's code page (932)
    with CR LF, a character it lacks as the escapes of its UTF-8 bytes, as
    names are shown, never "?" or a look-alike. JSON lines stay UTF-8 with LF
    on both."""

    def test_messages_and_json_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "out"))
            args = ["encrypt", "-o", "out", "日本語メモ.txt", "ä.txt"]
            told = run(folder, args, WITH_PASSWORD)
            lines = ["txtcip-cli: 日本語メモ.txt: no such file or folder",
                     "txtcip-cli: ä.txt: no such file or folder",
                     "txtcip-cli: 0 of 2 files written, 0 B"]
            if WINDOWS:
                expected = "".join(line + "\r\n" for line in lines).replace("ä", "\\303\\244")
                self.assertEqual(told.stderr, expected.encode("cp932"))
            else:
                self.assertEqual(told.stderr, "".join(line + "\n" for line in lines).encode())
            reported = run(folder, ["encrypt", "--json", "-q", "-o", "out", "日本語メモ.txt"],
                           WITH_PASSWORD)
            self.assertNotIn(b"\r", reported.stdout)
            self.assertEqual(json.loads(reported.stdout.decode("utf-8").splitlines()[0])["input"],
                             "日本語メモ.txt")


class ExactNamesTest(unittest.TestCase):
    """A JSON line gives a name that is no UTF-8 as text, its stray bytes as
    U+FFFD, and its exact bytes in base64 under the key with "_bytes"
    added; a name that is UTF-8 gets no such key."""

    def exact_names(self, lines):
        """Each file line's (input, output) as bytes, each name checked for the
        form it takes."""
        names = []
        for line in lines:
            if line.get("summary"):
                continue
            pair = []
            for key in ("input", "output"):
                value, encoded = line.get(key), line.get(key + "_bytes")
                if value is None:
                    self.assertIsNone(encoded, line)
                    pair.append(None)
                    continue
                if encoded is None:
                    pair.append(value.encode("utf-8"))
                    continue
                exact = base64.b64decode(encoded, validate=True)
                self.assertRaises(UnicodeDecodeError, exact.decode, "utf-8")
                self.assertEqual(value, exact.decode("utf-8", "replace"), line)
                pair.append(exact)
            names.append(tuple(pair))
        return sorted(names, key=repr)

    def test_names_that_are_no_utf8_keep_their_bytes(self):
        if WINDOWS:
            self.skipTest("a Windows name is UTF-16, converted strictly: always UTF-8")
        with tempfile.TemporaryDirectory() as folder:
            for name, data in [("src/bad\udcff.txt", MEMO), ("src/bad\udcfe.txt", NOTE),
                               ("src/日本.txt", MEMO), ("cip/bad\udcff.CIP", MEMO_CIP)]:
                write(os.path.join(folder, name), data)
            for made in ("out", "back"):
                os.mkdir(os.path.join(folder, made))
            cases = [
                (["encrypt", "-q", "-r", "-o", "out", "src", "gone\udcfe.txt"],
                 [(b"gone\xfe.txt", None), (b"src/bad\xfe.txt", b"out/bad\xfe.CIP"),
                  (b"src/bad\xff.txt", b"out/bad\xff.CIP"),
                  ("src/日本.txt".encode(), "out/日本.CIP".encode())]),
                (["restore", "-q", "-r", "-o", "back", "cip"],
                 [(b"cip/bad\xff.CIP", b"back/bad\xff.txt")]),
                (["check", "cip/bad\udcff.CIP"], [(b"cip/bad\xff.CIP", b"bad\xff.txt")]),
            ]
            for args, expected in cases:
                with self.subTest(args=args):
                    result = run(folder, [args[0], "--json"] + args[1:], WITH_PASSWORD)
                    self.assertEqual(self.exact_names(result.json()),
                                     sorted(expected, key=repr))


class SystemReasonTest(unittest.TestCase):
    """A file the system refuses to write is told with the system's own reason,
    and the earlier file of its name stays as it was."""

    def encrypt_big(self, folder, preexec_fn=None, wrap=()):
        write(os.path.join(folder, "big.txt"), b"a" * 300000)
        write(os.path.join(folder, "out", "big.CIP"), b"earlier")
        environment = environment_with(WITH_PASSWORD)
        return subprocess.run(list(wrap) + PROGRAM + ["encrypt", "-f", "--json", "-o", "out",
                                                      "big.txt"],
                              cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=preexec_fn, timeout=120)

    def test_a_file_size_limit(self):
        if WINDOWS:
            self.skipTest("sets a POSIX resource limit")

        def limited():
            # The signal is ignored, so that the write fails with EFBIG.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "out"))
            process = self.encrypt_big(folder, preexec_fn=limited)
            self.assertEqual(process.returncode, 1)
            self.assertEqual(process.stderr.decode().splitlines()[0],
                             "txtcip-cli: big.txt: cannot write its output: File too large")
            self.assertEqual(json.loads(process.stdout.decode().splitlines()[0])["reason"],
                             "cannot write its output: File too large")
            self.assertEqual(tree(os.path.join(folder, "out")), {"big.CIP": b"earlier"})

    def test_a_full_disk(self):
        if WINDOWS:
            self.skipTest("mounts a small Linux file system")
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out")
            os.mkdir(out)
            # A file system of its own, mounted where only the run sees it.
            wrap = ["unshare", "-m", "sh", "-c",
                    'mount -t tmpfs -o size=64k tmpfs out && mkdir -p out && '
                    'printf earlier > out/big.CIP && "$@"; status=$?; '
                    'ls -A out; cat out/big.CIP; exit $status', "sh"]
            probe = subprocess.run(["unshare", "-m", "mount", "-t", "tmpfs", "tmpfs", out],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if probe.returncode != 0:
                self.skipTest("this machine refuses a mount of its own")
            process = self.encrypt_big(folder, wrap=wrap)
            self.assertEqual(process.returncode, 1, process.stderr)
            self.assertEqual(process.stderr.decode().splitlines()[0],
                             "txtcip-cli: big.txt: cannot write its output: "
                             "No space left on device")
            # The report comes first, then what the small file system held.
            lines = process.stdout.decode().splitlines()
            self.assertEqual(lines[-2:], ["big.CIP", "earlier"], "no temporary file is left")


class OpenFileLimitTest(unittest.TestCase):
    """A tree of more folders than the process may have files open, at a low
    limit with the standard streams and a password's descriptor open, is
    encrypted and restored whole, each file as a run at no such limit writes
    it; so is one whose restoration keeps its cipher files open and meets the
    limit among the descriptors it was started with."""

    FOLDERS = 40

    @staticmethod
    def checks_dynamic_types():
        """Whether the program carries UndefinedBehaviorSanitizer's check of
        dynamic types, which looks at memory through a pipe of its own: in a
        process that has every descriptor it may have open, it finds no
        object sound."""
        with open(PROGRAM[-1], "rb") as program:
            return b"__ubsan_handle_dynamic_type_cache_miss" in program.read()

    def run_at(self, folder, args, limit=None, inherited=0):
        def limited():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))

        held = [os.open(os.devnull, os.O_RDONLY) for _ in range(inherited)]
        try:
            with open(os.path.join(folder, "password"), "rb") as password:
                descriptor = str(password.fileno())
                process = subprocess.run(
                    PROGRAM + args[:1] + ["-r", "--password-fd", descriptor] + args[1:],
                    cwd=folder, env=environment_with(), stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    pass_fds=[password.fileno()] + held, preexec_fn=limited, timeout=120)
        finally:
            for fd in held:
                os.close(fd)
        return process

    def written(self, folder, name):
        """Every file beneath `name` with its bytes and its time."""
        top = os.path.join(folder, name)
        return {path: (data, os.stat(os.path.join(top, path)).st_mtime)
                for path, data in tree(top).items()}

    def test_a_tree_at_a_low_limit(self):
        if WINDOWS:
            self.skipTest("sets a POSIX resource limit")
        if resource.getrlimit(resource.RLIMIT_NOFILE)[0] < 400:
            self.skipTest("this process may not open the descriptors the run is to inherit")
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "password"), "w") as password:
                password.write(PASSWORD + "\n")
            for i in range(self.FOLDERS):
                write(os.path.join(folder, "tree", "d%02d" % i, "f%02d.txt" % i),
                      b"text %d\r\n" % i)
            # The last leaves room for more kept cipher files than the
            # descriptors the run was started with let it open.
            runs = [("none", None, 0), ("16", 16, 0), ("kept", 300, 270)]
            expected = {}
            for name, limit, inherited in runs:
                with self.subTest(limit=name):
                    if inherited and self.checks_dynamic_types():
                        self.skipTest("the sanitizer's own check needs a free descriptor")
                    for command, source, target in (("encrypt", "tree", "cip"),
                                                    ("restore", "cip", "back")):
                        shutil.rmtree(os.path.join(folder, target), ignore_errors=True)
                        os.mkdir(os.path.join(folder, target))
                        done = self.run_at(folder, [command, "-o", target, source], limit,
                                           inherited)
                        told = done.stderr.decode().splitlines()
                        self.assertEqual(done.returncode, 0, told)
                        self.assertEqual(len(told), 1, told)
                        self.assertTrue(told[0].startswith("txtcip-cli: %d of %d files written, "
                                                           % (self.FOLDERS, self.FOLDERS)), told)
                        files = self.written(folder, target)
                        self.assertEqual(len(files), self.FOLDERS)
                        self.assertEqual(files, expected.setdefault(target, files))
            self.assertEqual(tree(os.path.join(folder, "back")), tree(os.path.join(folder, "tree")))


class KilledRunTest(unittest.TestCase):
    """A run stopped part-way, then killed, leaves only whole outputs, each
    with its source's time already, and no temporary file."""

    def test_outputs_of_a_killed_run_carry_their_times(self):
        if WINDOWS:
            self.skipTest("stops a process by its signals")
        count = 3000
        with tempfile.TemporaryDirectory() as folder:
            for i in range(count):
                write(os.path.join(folder, "src/d%02d/f%04d.txt" % (i // 100, i)),
                      b"line %d\r\n" % i * 64)
            os.mkdir(os.path.join(folder, "out"))
            environment = environment_with(WITH_PASSWORD)
            process = subprocess.Popen(PROGRAM + ["encrypt", "-r", "-q", "-o", "out", "src"],
                                       cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            out = os.path.join(folder, "out")
            try:
                deadline = time.monotonic() + 60
                # Stopped as soon as a first output stands in a first folder.
                while time.monotonic() < deadline and not any(
                        holds_any(folder) for folder in folders_in(out)):
                    time.sleep(0.0005)
                process.send_signal(9 if process.poll() is not None else 19)  # SIGSTOP
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()
            self.assertEqual(process.returncode, -9, "the run ended before it was stopped")
            outputs = tree(out)
            self.assertGreater(len(outputs), 0)
            self.assertLess(len(outputs), count, "the run ended before it was stopped")
            for path, data in outputs.items():
                i = int(path[-8:-4])
                self.assertEqual(path, "d%02d/f%04d.CIP" % (i // 100, i))
                self.assertEqual(data, cipher(b"line %d\r\n" % i * 64,
                                              date=dos_date(SOURCE_TIME)), path)
                self.assertEqual(os.stat(os.path.join(out, path)).st_mtime, SOURCE_TIME, path)


class TerminalTest(unittest.TestCase):
    """Progress shows on a terminal, and the terminal is asked for the
    password, without echo and twice for encrypt."""

    def run_on_terminal(self, folder, args, answers):
        controller, terminal = pty.openpty()
        environment = environment_with()

        def own_terminal():
            os.setsid()
            import fcntl
            import termios
            fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)

        process = subprocess.Popen(PROGRAM + args, cwd=folder, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=terminal, preexec_fn=own_terminal)
        os.close(terminal)
        seen = b""
        pending = list(answers)
        while True:
            ready, _, _ = select.select([controller], [], [], 60)
            if not ready:
                process.kill()
                self.fail("the program waits: " + repr(seen))
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
            if pending and seen.endswith(b": "):
                answer = pending.pop(0)
                # A Ctrl-C or a Ctrl-D goes as it is typed, with no line
                # break after it.
                os.write(controller,
                         answer.encode() + (b"" if answer in ("\x03", "\x04") else b"\n"))
        process.wait(60)
        process.stdout.close()
        self.echo_after = bool(termios.tcgetattr(controller)[3] & termios.ECHO)
        os.close(controller)
        return process.returncode, seen

    def setUp(self):
        if WINDOWS:
            self.skipTest("needs a terminal of POSIX")

    def test_progress_and_password_on_a_terminal(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            status, seen = self.run_on_terminal(
                folder, ["encrypt", "-o", "out", "memo.txt"], [PASSWORD, PASSWORD])
            self.assertEqual(status, 0, seen)
            self.assertEqual(read(os.path.join(folder, "out/memo.CIP")), MEMO_CIP)
            # The password never shows; the progress line does, rewritten in place.
            self.assertNotIn(PASSWORD.encode(), seen)
            self.assertIn(b"Password again: ", seen)
            self.assertIn(b"\r1/1 files, ", seen)

    def test_interrupted_prompt_gives_the_terminal_its_echo_back(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            status, seen = self.run_on_terminal(
                folder, ["encrypt", "-o", "out", "memo.txt"], ["\x03"])
            self.assertEqual(status, -2, seen)
            self.assertTrue(self.echo_after)
            self.assertEqual(os.listdir(os.path.join(folder, "out")), [])

    def start_on_terminal(self, folder, args):
        """The program on a terminal of its own; the test keeps the
        terminal's side too, to look at its echo as the program left it."""
        controller, terminal = pty.openpty()
        environment = environment_with()

        def own_terminal():
            os.setsid()
            import fcntl
            fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)

        process = subprocess.Popen(PROGRAM + args, cwd=folder, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=terminal, preexec_fn=own_terminal)
        return process, controller, terminal

    def echo_on(self, terminal):
        return bool(termios.tcgetattr(terminal)[3] & termios.ECHO)

    def wait_for_echo(self, terminal, on):
        deadline = time.monotonic() + 30
        while self.echo_on(terminal) != on:
            self.assertLess(time.monotonic(), deadline, "the echo stays " + ("off", "on")[not on])
            time.sleep(0.01)

    def read_until(self, process, controller, ending=None):
        """What the terminal shows until it shows `ending`, or else until
        the program ends (the test holds the terminal open, so it shows no
        end of its own)."""
        seen = b""
        deadline = time.monotonic() + 60
        while ending is None or not seen.endswith(ending):
            if time.monotonic() > deadline:
                process.kill()
                self.fail("the program waits: " + repr(seen))
            ready, _, _ = select.select([controller], [], [], 0.05)
            if ready:
                seen += os.read(controller, 4096)
            elif ending is None and process.poll() is not None:
                break
        return seen

    # A stop at the prompt (Ctrl-Z) gives the shell its terminal back as it
    # was; once continued (fg), the echo is off again whatever the shell set
    # meanwhile, and the password typed then never shows.
    def test_prompt_keeps_the_echo_off_through_a_stop_and_a_continue(self):
        import signal
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            process, controller, terminal = self.start_on_terminal(
                folder, ["encrypt", "-q", "-o", "out", "memo.txt"])
            try:
                self.wait_for_echo(terminal, False)
                process.send_signal(signal.SIGTSTP)
                time.sleep(0.2)
                # The shell turns the echo on for itself, then continues the job.
                attributes = termios.tcgetattr(terminal)
                attributes[3] |= termios.ECHO
                termios.tcsetattr(terminal, termios.TCSANOW, attributes)
                process.send_signal(signal.SIGCONT)
                self.wait_for_echo(terminal, False)
                os.write(controller, PASSWORD.encode() + b"\n")
                seen = self.read_until(process, controller, b"Password again: ")
                self.wait_for_echo(terminal, False)
                os.write(controller, PASSWORD.encode() + b"\n")
                seen += self.read_until(process, controller)
            finally:
                os.close(terminal)
                os.close(controller)
            self.assertEqual(process.wait(60), 0, seen)
            self.assertNotIn(PASSWORD.encode(), seen)
            self.assertEqual(read(os.path.join(folder, "out/memo.CIP")), MEMO_CIP)

    # Ctrl-D at the prompt ends it: no empty password is taken.
    def test_prompt_ended_takes_no_password(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            status, seen = self.run_on_terminal(
                folder, ["encrypt", "-o", "out", "memo.txt"], ["\x04"])
            self.assertEqual(status, 2, seen)
            self.assertIn(b"no password: the prompt ended before one was typed", seen)
            self.assertTrue(self.echo_after)

    # A descriptor that is a terminal is read without echo too.
    def test_password_descriptor_on_a_terminal_reads_without_echo(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            process, controller, terminal = self.start_on_terminal(
                folder, ["encrypt", "-q", "--password-fd", "2", "-o", "out", "memo.txt"])
            try:
                self.wait_for_echo(terminal, False)
                os.write(controller, PASSWORD.encode() + b"\n")
                seen = self.read_until(process, controller)
            finally:
                os.close(terminal)
                os.close(controller)
            self.assertEqual(process.wait(60), 0, seen)
            self.assertNotIn(PASSWORD.encode(), seen)
            self.assertEqual(read(os.path.join(folder, "out/memo.CIP")), MEMO_CIP)

    def test_two_different_passwords_write_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "memo.txt"), MEMO)
            os.mkdir(os.path.join(folder, "out"))
            status, seen = self.run_on_terminal(
                folder, ["encrypt", "-o", "out", "memo.txt"], [PASSWORD, "abcdefh"])
            self.assertEqual(status, 2, seen)
            self.assertEqual(os.listdir(os.path.join(folder, "out")), [])


class CrossHostTest(unittest.TestCase):
    """What one host's program writes, the other's restores byte for byte,
    with the times."""

    def setUp(self):
        if not OTHER:
            self.skipTest("needs both hosts' programs")

    def round(self, first, second):
        global PROGRAM
        with tempfile.TemporaryDirectory() as folder:
            sources = {"src/memo.txt": MEMO, "src/sub/main.c": b"int x;\nint y;\rz\r\n",
                       "src/sub/sjis.TXT": "日本語の文\r\n".encode("cp932"), "src/empty.txt": b"",
                       "src/日本語メモ.Html": "<p>日本語</p>\r\n".encode()}
            for path, data in sources.items():
                write(os.path.join(folder, path), data)
            os.mkdir(os.path.join(folder, "cip"))
            os.mkdir(os.path.join(folder, "out"))
            saved = PROGRAM
            try:
                PROGRAM = first
                encrypted = run(folder, ["encrypt", "-q", "-r", "-o", "cip", "src"], WITH_PASSWORD)
                self.assertEqual(encrypted.status, 0, encrypted.stderr)
                PROGRAM = second
                restored = run(folder, ["restore", "-q", "-r", "-o", "out", "cip"], WITH_PASSWORD)
                self.assertEqual(restored.status, 0, restored.stderr)
            finally:
                PROGRAM = saved
            out = os.path.join(folder, "out")
            self.assertEqual(tree(out), {k[len("src/"):]: v for k, v in sources.items()})
            for path in tree(out):
                self.assertEqual(os.stat(os.path.join(out, path)).st_mtime, SOURCE_TIME, path)

    def test_windows_restores_what_linux_wrote(self):
        self.round(OTHER, PROGRAM)

    def test_linux_restores_what_windows_wrote(self):
        self.round(PROGRAM, OTHER)


def main():
    global PROGRAM, WINDOWS, OTHER
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", nargs=2, metavar=("WINE_RUN", "PREFIX"))
    parser.add_argument("--other", help="the Linux program, for the test across hosts")
    parser.add_argument("--shard", metavar="I/N",
                        help="run only the I-th of N equal shares of the table of cases")
    parser.add_argument("program")
    options, rest = parser.parse_known_args()
    if options.shard:
        # The table is long: CTest runs it in shares, so that each is timed
        # and none comes near its limit under Wine or a sanitizer.
        index, count = (int(part) for part in options.shard.split("/"))
        names = sorted(name for name in vars(CommandLineTest) if name.startswith("test_"))
        for number, name in enumerate(names):
            if number % count != index - 1:
                delattr(CommandLineTest, name)
    program = os.path.abspath(options.program)
    if options.wine:
        WINDOWS = True
        PROGRAM = [os.path.abspath(options.wine[0]), os.path.abspath(options.wine[1]), program]
    else:
        PROGRAM = [program]
    if options.other:
        OTHER = [os.path.abspath(options.other)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
