#!/usr/bin/env python3
"""Checks programs against matrix-search's dialogue, case by case.

    python3 matrix-search-check-VERSION.py [options] PROGRAM...

The cases come in three groups:

  typed    the dialogue as a person types it: one answer a line, each typed
           only once its prompt is on the screen (at a pseudo-terminal, on
           Linux and macOS);
  reading  the same numbers spaced otherwise, and bad input, given all at
           once: the reading rules of C++'s >> (a number at a time; a read
           that fails stores 0 and stops every later read);
  choices  matrix-search's own choices where the dialogue leaves one open
           (sizes over 10, what a number never read holds): shown, never
           failed, as another program may choose otherwise.

A case passes when the program writes the exact bytes expected, with LF or
CR LF line breaks throughout, nothing on standard error, and exits with 0.
Each failure is named in words, once for all the cases it spoils.

Exit status: 0 when no typed or reading case failed, 1 when one did (or a
case named with --case failed), 2 for a mistake in the command, 130 when
stopped. Python 3.9 or later, its standard library alone.
"""

import argparse
import base64
import concurrent.futures
import csv
import difflib
import errno
import hashlib
import html
import json
import math
import os
import platform
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import unicodedata
import uuid
import xml.etree.ElementTree as ET

try:
    import fcntl
    import resource
    import termios
except ImportError:  # Windows
    fcntl = resource = termios = None

VERSION = "source"
# The table of dialogues. The release's kit carries it here, put in by the
# build; in the source tree the kit reads dialogues.json beside it.
TABLE = None

GROUPS = ("typed", "reading", "choices")
WINDOWS = os.name == "nt"
# A program is stopped once it wrote this much more than expected, or this
# much on standard error: a loop that prints without end costs nothing.
OVERRUN = 64 * 1024
# Standard error kept for the report, per case.
SHOWN = 2000
# How long the output of a program that ended may stay open, held by a
# process it left behind, before that process is stopped.
LINGER = 0.3
# Every case's environment carries this, so that the processes a program
# started are found even when they left its process group (Linux).
TOKEN = "MATRIX_SEARCH_CHECK_TOKEN"
TEXTS = (b"Numar linii ", b"Numar coloane ", b"Cauta elementul ", b"Elementul s-a gasit in linia ",
         b" si coloana ", b"Nu s-a gasit elementul")
PROMPT = re.compile(rb"Numar linii |Numar coloane |Cauta elementul |a\[-?\d+\]\[-?\d+\]=")
RESULT = re.compile(rb"Elementul s-a gasit in linia (-?\d+) si coloana (-?\d+)")
NOT_FOUND = b"Nu s-a gasit elementul"

# The programs running now, so that the kit stopped (Ctrl-C) stops them too:
# each has a session of its own, which the terminal's signals do not reach.
RUNNING = {}
RUNNING_LOCK = threading.Lock()
STOPPING = threading.Event()


class Mistake(Exception):
    """A mistake in the command: said once, before any case runs."""


# ---------------------------------------------------------------- the table

class Case:
    """One dialogue: what is given, what is expected, and for a typed case
    the answers and where in the expected output each prompt ends."""

    def __init__(self, name, group, why, given, expected, left_open="", answers=(), prompt_ends=()):
        self.name, self.group, self.why = name, group, why
        self.given, self.expected, self.left_open = given, expected, left_open
        self.answers, self.prompt_ends = list(answers), list(prompt_ends)

    def prompt(self, index):
        """The text of prompt `index`, as the expected output shows it."""
        start = self.prompt_ends[index - 1] if index else 0
        end = self.prompt_ends[index]
        found = list(PROMPT.finditer(self.expected, start, end))
        return found[-1].group().decode() if found else self.expected[start:end].decode()


def load_table():
    if TABLE is None:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialogues.json"), encoding="utf-8") as f:
            rows = json.load(f)
    else:
        rows = json.loads(TABLE)

    def as_bytes(text):
        # The table holds bytes as the characters of their values (latin-1).
        return ("".join(text) if isinstance(text, list) else text).encode("latin-1")

    cases = [Case(row["name"], row["group"], row["why"], as_bytes(row["input"]), as_bytes(row["output"]),
                  row.get("left_open", "")) for row in rows]
    return typed_cases(cases) + cases


def dialogue(numbers):
    """The prompts of a dialogue whose answers are `numbers`, each with its
    answer; None where the numbers end before the dialogue or a size is over
    10, which a program may take otherwise."""
    n, m = (int(word) for word in numbers[:2]) if len(numbers) >= 2 else (None, None)
    if n is None or n > 10 or m > 10:
        return None
    prompts = [b"Numar linii ", b"Numar coloane "]
    prompts += [b"a[%d][%d]=" % (i + 1, j + 1) for i in range(max(n, 0)) for j in range(max(m, 0))]
    prompts.append(b"Cauta elementul ")
    if len(numbers) < len(prompts):
        return None
    return list(zip(prompts, numbers))


def typed_cases(cases):
    """A typed case for each distinct dialogue among the cases that give
    only whole numbers in the 32-bit range: the same answers, typed."""
    typed, seen = [], set()
    for case in cases:
        words = case.given.split()
        if case.group != "reading" or not all(re.fullmatch(rb"[+-]?[0-9]+", word) and -2**31 <= int(word) < 2**31
                                              for word in words):
            continue
        turns = dialogue(words)
        answers = tuple(answer for _, answer in turns or ())
        if not turns or answers in seen:
            continue
        seen.add(answers)
        ends, end = [], 0
        for prompt, _ in turns:
            end += len(prompt)
            ends.append(end)
        if case.expected[:end] != b"".join(prompt for prompt, _ in turns):
            raise AssertionError("%s: its output does not begin with its prompts" % case.name)
        typed.append(Case("Typed" + case.name, "typed", "as typed, one answer a line after its prompt: " + case.why,
                          b"".join(answer + b"\n" for answer in answers), case.expected, "",
                          [answer + b"\n" for answer in answers], ends))
    return typed


# ---------------------------------------------------------------- words

def visible(data):
    """Bytes as readable text: printable ASCII as it is, C escapes for the rest."""
    names = {10: "\\n", 13: "\\r", 9: "\\t", 11: "\\v", 12: "\\f", 92: "\\\\", 34: '\\"'}
    return "".join(names.get(b) or (chr(b) if 32 <= b < 127 else "\\x%02x" % b) for b in data)


def quoted(data, limit=60):
    text = visible(data)
    return '"%s"' % (text if len(text) <= limit else text[:limit] + "...")


def words(text):
    """A command split as a POSIX shell splits words (# is a character); on
    Windows a backslash is part of a path, not an escape."""
    lexer = shlex.shlex(text, posix=True)
    lexer.whitespace_split = True
    lexer.commenters = ""
    if WINDOWS:
        lexer.escape = ""
    return list(lexer)


def parting(expected, written):
    """The offset at which two outputs part (the shorter's length where one
    begins the other)."""
    return len(os.path.commonprefix([bytes(expected), bytes(written)]))


def difference(expected, written):
    """Where two outputs part: byte, line and column, and both sides around it."""
    offset = parting(expected, written)
    line = expected.count(b"\n", 0, offset) + 1
    column = offset - (expected.rfind(b"\n", 0, offset) + 1) + 1
    start = max(0, offset - 32)
    lines = ["first difference at byte %d (line %d, column %d); %d bytes expected" % (
        offset + 1, line, column, len(expected))]
    for label, side in (("expected: ", expected), ("written:  ", written)):
        window = '"%s"' % visible(side[start:start + 64])
        if start:
            window = "..." + window
        if start + 64 < len(side):
            window += "..."
        lines.append(label + window)
    lines.append(" " * (11 + len(visible(expected[start:offset])) + (3 if start else 0)) + "^")
    return lines


WINDOWS_CRASHES = {0xC0000005: "access violation", 0xC00000FD: "stack overflow",
                   0xC0000094: "integer division by zero", 0xC0000409: "stack buffer overrun",
                   0xC0000374: "heap corruption", 0xC000001D: "illegal instruction",
                   0xC0000135: "a DLL it needs was not found", 0xC0000139: "an entry point was not found",
                   0xC000013A: "stopped with Ctrl-C", 0xC0000017: "out of memory"}


def crash_words(status):
    """How a program that did not exit by itself ended, or None."""
    if status is None:
        return None
    if status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = "signal %d" % -status
        return "killed by %s (%s)" % (name, signal.strsignal(-status) or "unknown signal")
    code = status & 0xFFFFFFFF
    if code >= 0xC0000000:
        return "crashed with 0x%08X (%s)" % (code, WINDOWS_CRASHES.get(code, "a Windows exception"))
    return None


def last_line(error):
    """What a crash said last, passing by the indented lines of a stack."""
    lines = [line for line in error.decode("utf-8", "replace").splitlines() if line.strip()]
    said = [line for line in lines if not line[:1].isspace()] or lines
    return said[-1].strip()[:120] if said else ""


def ascii_folded(data):
    """UTF-8 text with its letters' diacritics taken off."""
    text = unicodedata.normalize("NFKD", data.decode("utf-8", "replace"))
    return "".join(c for c in text if not unicodedata.combining(c)).encode("ascii", "replace")


def shifted(data, prompt_rows, prompt_columns, result_rows, result_columns):
    """Output with the numbers of its element prompts and result lines moved."""
    data = re.sub(rb"a\[(-?\d+)\]\[(-?\d+)\]=", lambda m: b"a[%d][%d]=" % (
        int(m.group(1)) + prompt_rows, int(m.group(2)) + prompt_columns), data)
    return RESULT.sub(lambda m: b"Elementul s-a gasit in linia %d si coloana %d" % (
        int(m.group(1)) + result_rows, int(m.group(2)) + result_columns), data)


def counted(shift, what, where):
    return "%s %s (%s)" % (what, "counted from 0" if shift > 0 else "counted from 2", where) if shift else None


def explain_output(expected, written):
    """One line that names the likely slip between two outputs (LF breaks)."""
    if written == expected:
        return None
    if not written:
        return "writes nothing on standard output"
    # Only blanks at lines' ends, or the final line break.
    def tails(data):
        return re.sub(rb"[ \t]+(?=\n|$)", b"", data).rstrip(b"\n")
    if tails(written) == tails(expected):
        if expected.endswith(NOT_FOUND) and written == expected + b"\n":
            return ("writes a line break after \"Nu s-a gasit elementul\", which ends the output with none "
                    "(an endl or \\n too many); it would pass without it")
        if written == expected + b"\n":
            return "writes a line break at the very end, where none is expected; it would pass without it"
        if written + b"\n" == expected:
            return "leaves out the line break at the very end; it would pass with it"
        return "writes a blank at the end of a line, before its line break; it would pass without it"
    # A line break after a prompt.
    broken = [m.group(1) for m in re.finditer(rb"(Numar linii|Numar coloane|Cauta elementul|a\[-?\d+\]\[-?\d+\]=) ?\n",
                                               written)]
    if broken and re.sub(rb"(Numar linii|Numar coloane|Cauta elementul) ?\n", rb"\1 ",
                         re.sub(rb"(a\[-?\d+\]\[-?\d+\]=) ?\n", rb"\1", written)) == expected:
        names = sorted({PROMPT.sub(lambda m: b"a[i][j]=" if m.group().startswith(b"a[") else m.group(),
                                   p if p.startswith(b"a[") else p + b" ").decode() for p in broken})
        return ("writes a line break after the prompt %s, where the answer is typed on the prompt's line: "
                "no endl or \\n after a prompt" % " and ".join('"%s"' % name for name in names))
    # Diacritics, or other bytes outside plain ASCII.
    other = re.search(rb"[\x80-\xff]+", written)
    if other and not re.search(rb"[\x80-\xff]", expected):
        start = max(0, written.rfind(b" ", 0, other.start()) + 1)
        end = written.find(b" ", other.end())
        word = written[start:end if end >= 0 else len(written)][:40].decode("utf-8", "backslashreplace")
        folded = ascii_folded(written) == expected
        return "writes %s, outside plain ASCII: the dialogue's texts are Romanian without diacritics%s" % (
            '"%s"' % word, " (with them plain, it passes)" if folded else "")
    if written.lower() == expected.lower():
        spot = parting(expected, written)
        start = max(0, expected.rfind(b" ", 0, spot) + 1)
        return "letter case differs: writes %s where %s is expected" % (
            quoted(written[start:spot + 12]), quoted(expected[start:spot + 12]))
    # Blanks at a prompt's end, or blanks inside a text.
    def blanks(data):
        data = re.sub(rb"(Numar linii|Numar coloane|Cauta elementul) *", rb"\1 ", data)
        data = re.sub(rb"a\[ *(-?\d+) *\] *\[ *(-?\d+) *\] *= *", rb"a[\1][\2]=", data)
        return re.sub(rb"[ \t]+", b" ", data)
    if blanks(written) == blanks(expected):
        for text in (b"Numar linii", b"Numar coloane", b"Cauta elementul"):
            want = text + b" "
            if want not in written or re.search(re.escape(text) + rb"(?! |\n)", written):
                return "the prompt \"%s \" lacks its blank at the end, before the answer" % text.decode()
            if re.search(re.escape(text) + rb"  ", written) and not re.search(re.escape(text) + rb"  ", expected):
                return "writes more than one blank after the prompt \"%s \"" % text.decode()
        spaced = re.search(rb"a\[[^\]=]*\][^=]*= *", written)
        if spaced and re.search(rb" ", spaced.group()):
            return "writes the element prompt with blanks, as %s, where it is \"a[1][1]=\", with none" % quoted(
                spaced.group())
        spot = parting(expected, written)
        return "blanks differ: writes %s where %s is expected" % (
            quoted(written[max(0, spot - 20):spot + 10]), quoted(expected[max(0, spot - 20):spot + 10]))
    # Rows or columns counted otherwise.
    moves = (0, 1, -1)
    for shifts in ((pr, pc, rr, rc) for pr in moves for pc in moves for rr in moves for rc in moves):
        if any(shifts) and shifted(written, *shifts) == expected:
            parts = [counted(shifts[0], "rows", "in the element prompts"),
                     counted(shifts[1], "columns", "in the element prompts"),
                     counted(shifts[2], "rows", "in the result lines"),
                     counted(shifts[3], "columns", "in the result lines")]
            return "shows %s: they are counted from 1" % "; ".join(part for part in parts if part)
    # Element prompts: more or fewer than the grid holds.
    asked, wanted = re.findall(rb"a\[-?\d+\]\[-?\d+\]=", written), re.findall(rb"a\[-?\d+\]\[-?\d+\]=", expected)
    def past_the_grid(prompts):
        return [p for p in prompts if max(int(n) for n in re.findall(rb"-?\d+", p)) > 10]
    if asked and past_the_grid(asked) and not past_the_grid(wanted):
        return ("asks for more elements than the grid holds: %s, past its 10 rows and 10 columns "
                "(matrix-search takes 10)" % quoted(past_the_grid(asked)[0]))
    if asked and len(asked) > len(wanted) and asked[:len(wanted)] == wanted:
        extra = asked[len(wanted)]
        return "asks for %d elements, where %d are expected; the first one too many is %s" % (
            len(asked), len(wanted), quoted(extra))
    if asked and len(asked) < len(wanted) and wanted[:len(asked)] == asked:
        return "asks for %d elements, where %d are expected: %s is never asked for" % (
            len(asked), len(wanted), quoted(wanted[len(asked)]))
    # A text misspelt.
    for text in TEXTS:
        if text.strip() in expected and text.strip() not in written:
            close = misspelling(text.strip(), written)
            if close:
                return "writes %s where the text %s is expected" % (quoted(close), quoted(text.strip()))
    # The matches.
    found = RESULT.findall(written)
    matches = RESULT.findall(expected)
    if PROMPT.findall(written) == PROMPT.findall(expected) and (found != matches or (
            NOT_FOUND in written) != (NOT_FOUND in expected)):
        def position(match):
            return "row %s, column %s" % (match[0].decode(), match[1].decode())
        if found and sorted(found, key=lambda m: (int(m[0]), int(m[1]))) == sorted(
                matches, key=lambda m: (int(m[0]), int(m[1]))):
            return "reports the right matches in another order: row by row, and within a row column by column"
        missed = [m for m in matches if m not in found]
        extra = [m for m in found if m not in matches]
        if missed:
            return "does not report the match at %s (%d of %d matches reported)" % (
                position(missed[0]), len(matches) - len(missed), len(matches))
        if extra:
            return "reports a match at %s, which does not hold the value sought" % position(extra[0])
        if NOT_FOUND in expected:
            return "does not say \"Nu s-a gasit elementul\" when no cell holds the value sought"
        return "says \"Nu s-a gasit elementul\" although the value was found"
    # Lines or text that are no part of the dialogue.
    if len(written) < 4 * len(expected) + 4096:
        matcher = difflib.SequenceMatcher(None, expected, written, autojunk=False)
        codes = [code for code in matcher.get_opcodes() if code[0] != "equal"]
        if codes and all(code[0] == "insert" for code in codes):
            tag, i, _, j1, j2 = codes[0]
            return "writes %s, which is no part of the dialogue (%s)" % (
                quoted(written[j1:j2]), "after %s" % quoted(expected[max(0, i - 24):i]) if i else "first")
        if codes and all(code[0] == "delete" for code in codes):
            _, i1, i2, _, _ = codes[0]
            return "leaves out %s (after %s)" % (quoted(expected[i1:i2]), quoted(expected[max(0, i1 - 24):i1]))
    if not written:
        return "writes nothing on standard output"
    spot = parting(expected, written)
    begin = expected.rfind(b"\n", 0, spot) + 1
    return "after %s, writes %s where %s is expected" % (
        quoted(expected[max(begin, spot - 30):spot]) if spot else "nothing", quoted(written[spot:spot + 30]),
        quoted(expected[spot:spot + 30]))


def misspelling(text, written):
    """The stretch of `written` most like `text`, outside the texts written
    right, or None."""
    best, score = None, 0.0
    sample = written[:4096]
    for known in TEXTS:
        sample = sample.replace(known.strip(), b"\0" * len(known.strip()))
    for size in range(max(1, len(text) - 3), len(text) + 4):
        for start in range(0, max(1, len(sample) - size + 1)):
            piece = sample[start:start + size]
            if b"\0" in piece or piece[:1] != text[:1] and piece[:1].lower() != text[:1].lower():
                continue
            ratio = difflib.SequenceMatcher(None, text, piece).ratio()
            if ratio > score:
                best, score = piece, ratio
    return best if score >= 0.75 else None


# ---------------------------------------------------------------- running

# The most a case may write to a file of its own: far more than any answer.
FILE_SIZE = 16 * 1024 * 1024
# prctl(2) options: a process that adopts the orphans of its descendants.
PR_SET_CHILD_SUBREAPER, PR_GET_CHILD_SUBREAPER = 36, 37
# How long a look at a typed case's terminal waits for the program at most
# (at first far less, twice as long each quiet look); and how long a screen
# that parted from the expected stays quiet before the next answer is typed
# all the same.
LOOK = 0.05
FIRST_LOOK = 0.001
QUIET = 0.2


def cpu_seconds(options):
    """The processor time a case may use: a second more than its time, so
    that only a program busy on more than one processor meets it first."""
    return int(math.ceil(options.timeout)) + 1


def bounds(options):
    """A case's limits, each (resource, (soft, hard)): processor time, so
    that a busy loop costs no more than its time limit; memory (as the data
    segment: a limit on address space breaks a JVM, wine and sanitizers) and
    the size of a file it writes. None is set where its value is 0."""
    seconds = cpu_seconds(options)
    memory = options.memory * 1024 * 1024
    chosen = ((resource.RLIMIT_CPU, seconds), (resource.RLIMIT_FSIZE, FILE_SIZE), (resource.RLIMIT_DATA, memory))
    return [(name, (value, value + (name == resource.RLIMIT_CPU))) for name, value in chosen if value]


def limits(options):
    """What runs in the child before the program: its limits set."""
    chosen = bounds(options)

    def apply():
        for name, values in chosen:
            try:
                resource.setrlimit(name, values)
            except (ValueError, OSError):
                pass  # a lower limit is in force already

    return apply


def bound(pid, options):
    """Sets a program's limits from outside, as it starts (Linux): Python
    code run in the child before its exec costs the kit a fork of itself,
    several times the cost of the vfork it takes without."""
    for name, values in bounds(options):
        try:
            resource.prlimit(pid, name, values)
        except (ValueError, OSError):
            pass  # a lower limit is in force, or it ended already


def environment_of(token, terminal):
    """A case's environment: the kit's own, its token, and a plain terminal."""
    if WINDOWS:
        return dict(os.environ, **{TOKEN: token})
    # As bytes: taken as they are, not each name encoded again for every case.
    environment = dict(os.environb)
    environment[TOKEN.encode()] = token.encode()
    if terminal:
        environment[b"TERM"] = b"dumb"
    return environment


def start(command, stdin, stdout, stderr, options, token, folder=None):
    """Starts a command in a session of its own, in its own working folder,
    with default signal handling, bounded, and the token in its environment."""
    outside = hasattr(resource, "prlimit")
    if WINDOWS:
        extra = {"creationflags": subprocess.CREATE_NEW_PROCESS_GROUP}
    else:
        extra = {"start_new_session": True, "preexec_fn": None if outside else limits(options)}
    process = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=stderr, cwd=folder, restore_signals=True,
                               env=environment_of(token, stdin is not subprocess.PIPE), **extra)
    if outside:
        bound(process.pid, options)
    watch(process)
    with RUNNING_LOCK:
        RUNNING[process] = token
    if STOPPING.is_set():
        stop(process)
    return process


def watch(process):
    """Waits for a process in a thread of its own, so that the kit learns of
    its end at once, with its peak memory and processor time where os.wait4
    tells them. A status that another wait took stays unknown (None)."""
    def wait():
        if not hasattr(os, "wait4"):
            process.status = process.wait()
            return
        try:
            _, status, usage = os.wait4(process.pid, 0)
        except ChildProcessError:
            return  # reaped by another: how it ended is not known
        process.peak = usage.ru_maxrss * (1 if sys.platform == "darwin" else 1024)
        process.cpu = usage.ru_utime + usage.ru_stime
        process.status = process.returncode = os.waitstatus_to_exitcode(status)

    process.peak = process.cpu = process.status = None
    process.waiter = threading.Thread(target=wait, daemon=True)
    process.waiter.start()


def reap(process, run, timeout=None):
    """Waits for a process to end, at most `timeout` seconds, and keeps its
    status, peak memory and processor time in the run."""
    process.waiter.join(timeout)
    if process.waiter.is_alive():
        raise subprocess.TimeoutExpired(process.args, timeout)
    run.status, run.peak, run.cpu = process.status, process.peak, process.cpu
    return run.status


def ended(process, run):
    """Whether a process has ended."""
    if process.waiter.is_alive():
        return False
    reap(process, run)
    return True


class Folder:
    """An empty working folder for one run, removed after it. Not
    tempfile.TemporaryDirectory: its removal needs a file handle even for an
    empty folder, and a kit out of them would leave its folders behind."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="matrix-search-check-")
        return self.path

    # Those that could not go yet, as when the kit ran out of file handles:
    # removed again as the kit ends.
    left = []

    def __exit__(self, *exception):
        try:
            os.rmdir(self.path)  # as most are left: empty, and with no file handle
        except OSError:
            shutil.rmtree(self.path, ignore_errors=True)
        if os.path.exists(self.path):
            Folder.left.append(self.path)


def largest_file(folder):
    """The size of the largest file a run left in its folder."""
    largest = 0
    for root, _, names in os.walk(folder):
        for name in names:
            try:
                largest = max(largest, os.lstat(os.path.join(root, name)).st_size)
            except OSError:
                pass
    return largest


def subreaper(on=False):
    """Whether the kit adopts the processes its programs leave behind, as
    init would (Linux), so that its own children are all there is to look
    at after a case; `on` makes it so."""
    if not sys.platform.startswith("linux"):
        return False
    try:
        import ctypes  # here: Linux alone needs it
        prctl = ctypes.CDLL(None, use_errno=True).prctl
        if on:
            prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        flag = ctypes.c_int()
        return prctl(PR_GET_CHILD_SUBREAPER, ctypes.byref(flag), 0, 0, 0) == 0 and flag.value == 1
    except (ImportError, OSError, AttributeError):
        return False


def children():
    """The kit's own children, its adopted ones too (Linux), or None where
    /proc does not list them."""
    found, listed = [], False
    try:
        tasks = os.listdir("/proc/self/task")
    except OSError:
        return None
    for task in tasks:
        try:
            with open("/proc/self/task/%s/children" % task) as f:
                found += [int(pid) for pid in f.read().split()]
            listed = True
        except OSError:
            pass  # a thread that ended meanwhile
    return found if listed else None


def process_state(pid):
    """A process's state letter and session (Linux), or (None, None)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        return fields[0].decode(), int(fields[3])
    except (OSError, IndexError, ValueError):
        return None, None


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def carries(pid, needle):
    """Whether a process's environment holds `needle` (Linux)."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return needle in f.read().split(b"\0")
    except OSError:
        return False  # gone, or not ours


def shared(pid):
    """Whether a process serves every case, whichever started it: wine's
    server, which a case's wine starts where none runs."""
    return process_name(pid).startswith("wineserver")


def newer_processes(since):
    """Every process started after `since` (Linux): process numbers grow,
    unless they went round, when every process is looked at."""
    try:
        with open("/proc/sys/kernel/ns_last_pid") as f:
            if int(f.read()) < since:
                since = 0
    except (OSError, ValueError):
        since = 0
    try:
        return [int(entry) for entry in os.listdir("/proc") if entry.isdigit() and int(entry) >= since]
    except OSError:
        return []


def left_behind(token, pid, sessions=()):
    """The processes of the case whose program is `pid` still running, not
    it (Linux): those that carry its token. Where the kit is a subreaper,
    only its own children need a look, those of the program's session (or
    of `sessions`) too, and the second list holds the dead ones for the kit
    to reap; elsewhere every process newer than the program is looked at,
    and nothing is to reap."""
    needle = ("%s=%s" % (TOKEN, token)).encode()
    adopted = children() if subreaper() else None
    if adopted is None:
        return [other for other in newer_processes(pid) if other != pid and carries(other, needle)
                and not shared(other)], []
    alive, dead, ours = [], [], {pid, *sessions}
    for child in adopted:
        state, session = process_state(child)
        if child == pid or state is None:
            continue
        if state == "Z":
            if session in ours:
                dead.append(child)
        elif (session in ours or carries(child, needle)) and not shared(child):
            alive.append(child)
    return alive, dead


def descendants(pids):
    """Every process below these (Linux)."""
    found, pending = [], list(pids)
    while pending:
        current = pending.pop()
        try:
            tasks = os.listdir("/proc/%d/task" % current)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/children" % (current, task)) as f:
                    below = [int(child) for child in f.read().split()]
            except OSError:
                continue
            found += below
            pending += below
    return found


def bury(pids):
    """Reaps processes the kit adopted, once each has ended: at most a
    second for all, as each was killed."""
    deadline = time.monotonic() + 1
    for pid in pids:
        while True:
            try:
                if os.waitpid(pid, os.WNOHANG)[0] or time.monotonic() > deadline:
                    break
            except ChildProcessError:
                break
            time.sleep(0.002)


def kill(pid, group=None):
    """Kills a process, and its own group if it has one apart from `group`
    and from the kit's."""
    try:
        own = os.getpgid(pid)
        if own not in (group, os.getpgrp()):
            os.killpg(own, signal.SIGKILL)
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass  # gone already


def stop(process, token=None):
    """Stops a process, every process of its group, and every one that
    carries its token. Returns those that outlived it, or left its group,
    as "PID (name)"."""
    with RUNNING_LOCK:
        token = RUNNING.pop(process, token)
    if WINDOWS:
        subprocess.run(["taskkill", "/T", "/F", "/PID", str(process.pid)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        process.kill()
        return []
    adopting = bool(token) and subreaper()
    # What outlived its parent is the kit's: named, with what it started, before the program's group goes.
    roots = left_behind(token, process.pid)[0] if adopting else []
    named = {pid: process_name(pid) for pid in roots + descendants(roots)}
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass  # the group is gone already
    if not token:
        return []
    if not adopting:
        for pid in left_behind(token, process.pid)[0]:
            try:
                if os.getpgid(pid) != process.pid:
                    named[pid] = process_name(pid)
            except OSError:
                continue  # gone already
            kill(pid)
        return ["%d (%s)" % pair for pair in sorted(named.items())]
    process.waiter.join(1)  # once it is gone, its children are the kit's
    sessions = set()  # those of the processes stopped, whose dead are the kit's too
    for _ in range(20):  # each round, the children of those stopped in the last
        alive, dead = left_behind(token, process.pid, sessions)
        for pid in alive:
            session = process_state(pid)[1]
            if session != process.pid:  # left the program's session: not one of its own, stopped with it
                named.setdefault(pid, process_name(pid))
            sessions.add(session)
            kill(pid, process.pid)
        bury(alive + dead)
        if not alive:
            break
    return ["%d (%s)" % pair for pair in sorted(named.items())]


class Run:
    """What one run of a program did."""

    def __init__(self):
        self.written = bytearray()
        self.written_size = 0
        self.error = bytearray()
        self.error_size = 0
        self.status = None        # None: the kit never learnt how it ended
        self.timed_out = False
        self.overran = None
        self.cpu_limit = False
        self.strays = []          # processes it left running, stopped by the kit: "PID (name)"
        self.not_started = None
        self.waited_early = None  # the prompt a typed case waited before
        self.late_prompts = False  # each prompt it waited before showed once the next answer was typed
        self.waits_after = False  # a typed case waited for more input after its last answer
        self.parted = None        # the answer at which the screen parted from the expected
        self.answered = 0
        self.typed_at = []        # where on the screen each answer was typed
        self.through_pipes = False
        self.stopped = False      # stopped by the kit, not ended by itself
        self.file_limit = False
        self.largest_file = 0     # the largest file it left in its folder, in bytes
        self.peak = None          # peak memory in bytes, where the system tells it
        self.cpu = None           # processor time in seconds, where the system tells it
        self.seconds = 0.0


def collect(stream, run, which, limit, on_overrun):
    """Reads a stream to its end into the run, keeping its first bytes."""
    keep = limit if which == "written" else SHOWN
    while True:
        chunk = stream.read1(65536)
        if not chunk:
            break
        kept = getattr(run, which)
        if len(kept) < keep:
            kept += chunk[:keep - len(kept)]
        setattr(run, which + "_size", getattr(run, which + "_size") + len(chunk))
        if getattr(run, which + "_size") > limit:
            on_overrun("standard output" if which == "written" else "standard error")
            break
    stream.close()


def startup_failure(error):
    """A start that failed for want of the machine's resources, in words."""
    if error.errno == errno.EAGAIN:
        return "could not be started: the machine ran out of processes (try fewer programs at once)"
    if error.errno in (errno.EMFILE, errno.ENFILE):
        return "could not be started: the kit ran out of file handles (raise ulimit -n, or check fewer programs)"
    if error.errno == errno.ENOMEM:
        return "could not be started: the machine ran out of memory"
    return "could not be started: %s" % (error.strerror or error)


def kit_stops(process, token, run):
    """The kit stops a program that has not ended, and says so in the run."""
    run.stopped = True
    run.strays += stop(process, token)


def run_piped(command, given, keep_open, options, expected_size, folder):
    """Runs a program on `given`, through pipes, in `folder`."""
    run = Run()
    token = uuid.uuid4().hex
    began = time.monotonic()
    try:
        process = start(command, subprocess.PIPE, subprocess.PIPE, subprocess.PIPE, options, token, folder)
    except OSError as error:
        run.not_started = startup_failure(error)
        return run
    threads = piping(process, token, run, given, keep_open, expected_size)
    # Where its input is left open, a program blocked reading it once all
    # of it was given waits for more, as it would at a terminal: said at once.
    source = "pipe:[%d]" % os.fstat(process.stdin.fileno()).st_ino if keep_open and not WINDOWS else None
    wait_piped(process, token, run, source, began + options.timeout, threads[2:])
    run.seconds = time.monotonic() - began
    # What it left running may hold its output open: given a moment, then stopped.
    for thread in threads[:2]:
        thread.join(LINGER)
    run.strays += stop(process, token)
    for thread in threads:
        thread.join(5)
    try:
        process.stdin.close()
    except OSError:
        pass
    finish(run, folder, options)
    return run


def piping(process, token, run, given, keep_open, expected_size):
    """The threads that read a program's output and error, and give it its
    input where a pipe cannot take it at once: apart, so that a program that
    never reads cannot hold the kit past the case's time."""
    def overrun(what):
        run.overran = run.overran or what
        kit_stops(process, token, run)

    def feed():
        try:
            process.stdin.write(given)
            process.stdin.flush()
            if not keep_open:
                process.stdin.close()
        except OSError:
            pass  # the program ended without reading all of its input

    threads = [threading.Thread(target=collect, args=(process.stdout, run, "written", expected_size + OVERRUN,
                                                      overrun), daemon=True),
               threading.Thread(target=collect, args=(process.stderr, run, "error", OVERRUN, overrun), daemon=True)]
    # What an empty pipe takes at once goes in from here: a thread costs more.
    if len(given) > getattr(select, "PIPE_BUF", 0):
        threads.append(threading.Thread(target=feed, daemon=True))
    for thread in threads:
        thread.start()
    if len(threads) == 2:
        feed()
    return threads


def wait_piped(process, token, run, source, deadline, feeding):
    """Waits for a program given its input through pipes to end: stopped at
    its time, or once it waits for more of an input left open (`source`)."""
    while True:
        left = deadline - time.monotonic()
        try:
            reap(process, run, max(0, min(LOOK if source else left, left)))
            return
        except subprocess.TimeoutExpired:
            if time.monotonic() >= deadline:
                run.timed_out = True
            elif not any(thread.is_alive() for thread in feeding) and reading_from(process.pid, source):
                run.waits_after = True
            else:
                continue
        kit_stops(process, token, run)
        reap(process, run)
        return


def finish(run, folder, options):
    """The run's bytes, and the limits it met, from the kit's own facts."""
    run.written, run.error = bytes(run.written), bytes(run.error)
    run.largest_file = largest_file(folder)
    # A busy loop stopped by its processor-time limit: SIGXCPU, or SIGKILL at
    # the hard limit for one that ignores it.
    run.cpu_limit = hasattr(signal, "SIGXCPU") and (run.status == -signal.SIGXCPU or (
        run.status == -signal.SIGKILL and not run.stopped and (run.cpu or 0) >= cpu_seconds(options)))
    # A file grown to the limit (Python ignores SIGXFSZ: its write fails instead).
    run.file_limit = hasattr(signal, "SIGXFSZ") and run.status == -signal.SIGXFSZ or run.largest_file >= FILE_SIZE


# Read system calls, by machine, as /proc/PID/task/TID/syscall numbers them.
READS = {"x86_64": {0, 17, 19, 295}, "aarch64": {63, 65, 67, 69}, "i686": {3, 145, 180}, "armv7l": {3, 145, 180}}


def reading_from(pid, source):
    """Whether a process, or one of its children, is blocked reading `source`
    (a terminal's path, or "pipe:[INODE]"): True or False where Linux shows
    it, None where it does not."""
    reads = READS.get(platform.machine())
    if not reads or not os.path.isdir("/proc/%d/task" % pid):
        return None
    pending, seen = [pid], set()
    while pending:
        current = pending.pop()
        if current in seen:
            continue
        seen.add(current)
        try:
            tasks = os.listdir("/proc/%d/task" % current)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/syscall" % (current, task)) as f:
                    fields = f.read().split()
                with open("/proc/%d/task/%s/children" % (current, task)) as f:
                    pending += [int(child) for child in f.read().split()]
            except PermissionError:
                return None  # not ours to look at
            except OSError:
                continue  # a thread that ended meanwhile
            if len(fields) > 1 and fields[0].isdigit() and int(fields[0]) in reads:
                try:
                    if os.readlink("/proc/%d/fd/%d" % (current, int(fields[1], 16))) == source:
                        return True
                except (OSError, ValueError):
                    pass
    return False


def waiting_for_answer(pid, terminal):
    """Whether a program waits at the terminal with every answer typed so
    far already read: blocked in a read, the terminal's input queue empty."""
    if not reading_from(pid, terminal):
        return False
    try:
        descriptor = os.open(terminal, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        return struct.unpack("i", fcntl.ioctl(descriptor, termios.FIONREAD, b"\0" * 4))[0] == 0
    except OSError:
        return False
    finally:
        os.close(descriptor)


def past_echo(screen, offset, answer):
    """Where the screen goes on after an answer typed at `offset`: past the
    program's own echo of it, where it stands right there."""
    for echo in (answer, answer[:-1] + b"\r\n"):
        if screen[offset:offset + len(echo)] == echo:
            return offset + len(echo)
    return offset


def without_echo(screen, typed, places=None):
    """The screen less a program's own echo of each answer; `places`, if
    given, gets where each answer was typed in what is left."""
    clean, last = bytearray(), 0
    for offset, answer in typed:
        clean += screen[last:offset]
        if places is not None:
            places.append(len(clean))
        last = past_echo(screen, offset, answer)
    return bytes(clean + screen[last:])


def open_terminal():
    """A pseudo-terminal that neither echoes nor turns LF into CR LF:
    (master, slave)."""
    master, slave = os.openpty()
    try:
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST                                     # no LF to CR LF
        attributes[3] &= ~(termios.ECHO | termios.ECHONL | termios.ECHOCTL)  # no echo
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
    except (OSError, termios.error):
        os.close(master)
        os.close(slave)
        raise OSError(errno.ENOTTY, "no terminal")
    return master, slave


def run_typed(command, case, options, folder):
    """Runs a typed case at a pseudo-terminal, in `folder`: each answer typed
    once the screen shows everything expected up to its prompt."""
    run = Run()
    token = uuid.uuid4().hex
    try:
        master, slave = open_terminal()
    except OSError as error:
        run.not_started = startup_failure(error)
        return run
    began = time.monotonic()
    try:
        terminal = os.ttyname(slave)
        process = start(command, slave, slave, slave, options, token, folder)
    except OSError as error:
        os.close(master)
        run.not_started = startup_failure(error)
        return run
    finally:
        os.close(slave)
    typing = Typing(process, master, terminal, case, run, began + options.timeout)
    typing.dialogue()
    if typing.closed and not run.overran:
        # The terminal closed as the program ended: it may not be reaped yet.
        try:
            reap(process, run, LINGER)
        except subprocess.TimeoutExpired:
            pass
    if not ended(process, run):
        kit_stops(process, token, run)
    reap(process, run)
    run.seconds = time.monotonic() - began
    run.strays += stop(process, token)
    os.close(master)
    run.written = without_echo(typing.screen, typing.typed, run.typed_at)
    run.written_size = len(run.written)
    # Parted only where the screen did part: not where it shows the expected, or less of it.
    if case.expected.startswith(run.written.replace(b"\r\n", b"\n")):
        run.parted = None
    finish(run, folder, options)
    return run


class Typing:
    """A typed case's dialogue at a terminal: what the program showed, and
    each answer typed where it stood on the screen."""

    def __init__(self, process, master, terminal, case, run, deadline):
        self.process, self.master, self.terminal = process, master, terminal
        self.case, self.run, self.deadline = case, run, deadline
        self.screen, self.typed = bytearray(), []
        self.limit = len(case.expected) + OVERRUN
        self.fresh = False        # output came at the last look
        self.pause = FIRST_LOOK   # how long the next quiet look waits
        self.closed = False       # every end of the terminal closed: the program ended
        self.ended_at = None
        self.quiet_since = time.monotonic()
        self.accounted = 0        # what of the screen the answers typed so far answered
        self.first_wait = None    # the prompt it first waited before, if it did
        self.awaited = None       # the prompt typed ahead of, not shown yet
        self.gave_up = False
        self.cached = (None, b"")
        self.settled = (0, 0, b"")  # answers left out for good, where on the screen, and what was before

    def dialogue(self):
        while self.look():
            pass
        run = self.run
        self.resolved(self.shown())
        run.late_prompts = (self.first_wait is not None and self.awaited is None and not self.gave_up
                            and not run.timed_out)

    def look(self):
        """One look at the terminal: False once the dialogue is over."""
        now = time.monotonic()
        if now >= self.deadline:
            self.run.timed_out = True
            return False
        self.fresh = self.read(0 if self.fresh else min(self.pause, self.deadline - now))
        self.pause = FIRST_LOOK if self.fresh else min(LOOK, self.pause * 2)
        if self.closed or self.run.overran:
            return False
        if not self.fresh and ended(self.process, self.run):
            # Ended: what it left running may hold the terminal.
            self.ended_at = self.ended_at or now
            return now - self.ended_at <= LINGER
        if self.run.answered < len(self.case.answers):
            return self.answer()
        return self.after_last()

    def read(self, wait):
        """Reads what the program wrote, waiting at most `wait` seconds for
        it; whether anything came."""
        if not select.select([self.master], [], [], wait)[0]:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            chunk = b""  # Linux: every end of the terminal closed
        if not chunk:
            self.closed = True
            return False
        self.screen += chunk
        self.quiet_since = time.monotonic()
        if len(self.screen) > self.limit:
            self.run.overran = "the terminal"
        return True

    def shown(self):
        """The screen less the program's echo of the answers, worked out
        afresh only from the first answer whose echo may still come."""
        key = (len(self.screen), len(self.typed))
        if self.cached[0] != key:
            self.settle()
            done, last, clean = self.settled
            rest = [(offset - last, answer) for offset, answer in self.typed[done:]]
            self.cached = (key, clean + without_echo(self.screen[last:], rest))
        return self.cached[1]

    def settle(self):
        """Leaves out, once for all, each answer whose echo, if any, is on
        the screen by now, and before the next answer was typed."""
        done, last, clean = self.settled
        while done < len(self.typed):
            offset, answer = self.typed[done]
            end = offset + len(answer) + 1  # its echo, either way, ends by here
            if end > len(self.screen) or done + 1 < len(self.typed) and self.typed[done + 1][0] < end:
                break
            clean += self.screen[last:offset]
            last = past_echo(self.screen, offset, answer)
            done += 1
        self.settled = (done, last, bytes(clean))

    def type_next(self):
        run = self.run
        self.accounted = len(self.shown())
        self.typed.append((len(self.screen), self.case.answers[run.answered]))
        os.write(self.master, self.case.answers[run.answered])
        run.answered += 1
        self.pause = FIRST_LOOK
        return True

    def waits(self):
        return waiting_for_answer(self.process.pid, self.terminal)

    def resolved(self, shown):
        """Whether the prompt typed ahead of came since: one answer late."""
        if self.awaited is not None:
            end = self.case.prompt_ends[self.awaited]
            if len(shown) >= end and shown.startswith(self.case.expected[:end]):
                self.awaited, self.accounted = None, max(self.accounted, end)
        return self.awaited is None

    def answer(self):
        """Types the next answer once its prompt shows, or says why not."""
        run, case = self.run, self.case
        shown, wanted = self.shown(), case.expected[:case.prompt_ends[run.answered]]
        self.resolved(shown)
        if shown == wanted:
            return self.type_next()
        if run.parted is None and not wanted.startswith(shown):
            run.parted = run.answered
            return True
        if self.fresh:
            return True
        if run.parted is not None:
            # Typed on, so that the whole dialogue shows.
            if time.monotonic() - self.quiet_since > QUIET or self.waits():
                return self.type_next()
            return True
        if not self.waits():
            return True
        # Its prompt may be on the way: read what is there first (less long
        # once its prompts came late: the next is wanted no sooner).
        while self.shown() != wanted and self.read(LOOK if self.first_wait is None else FIRST_LOOK * 5):
            pass
        if not wanted.startswith(self.shown()) or self.shown() == wanted or not self.waits():
            return True
        return self.waited()

    def waited(self):
        """The program waits for an answer with only part of what is
        expected on the screen: something else showed (the screen parted),
        or nothing since the last answer. Then the next answer is typed all
        the same, to see whether the prompt shows one answer late, as after
        scanf("%d\\n"); where it does not, the dialogue ends there."""
        run, shown = self.run, self.shown()
        self.resolved(shown)
        if len(shown) > self.accounted:
            # Something showed, not what was expected: the words come from the whole dialogue.
            run.parted = run.answered
            return True
        if self.awaited is not None:
            self.gave_up = True
            return False
        if self.first_wait is None:
            self.first_wait = run.waited_early = run.answered
        self.awaited = run.answered
        return self.type_next()

    def after_last(self):
        """Every answer typed: a program that waits for more is stopped."""
        run, shown = self.run, self.shown()
        self.resolved(shown)
        if self.fresh or not (shown == self.case.expected or self.first_wait is not None):
            return True
        if not self.waits() or ended(self.process, run):
            return True
        if self.awaited is not None:
            self.gave_up = True  # the prompt it waited before never showed
        else:
            run.waits_after = True
        return False


def terminal_available(launcher):
    """Typed cases run at a pseudo-terminal where the platform has them and
    the program is not a Windows one under wine, whose console adds its own."""
    if WINDOWS or termios is None or not hasattr(os, "openpty"):
        return False
    return not (launcher and os.path.basename(launcher[0]).startswith("wine"))


def wineserver_of(launcher):
    """The wineserver of a launcher's wine: beside it, on PATH, or where
    Debian keeps it."""
    wine = shutil.which(launcher[0])
    places = [os.path.dirname(path) for path in (wine, wine and os.path.realpath(wine)) if path]
    places += os.environ.get("PATH", "").split(os.pathsep) + ["/usr/lib/wine"]
    return shutil.which("wineserver", path=os.pathsep.join(places))


# The sum that a wine prefix's keeper answers once the prefix has started.
KEEPER_SUM, KEEPER_ANSWER = b"set /a 12345*3\r\n", b"37035"


def keeper(launcher):
    """A program kept running in the wine prefix from before the first case
    to after the last, started with no case's token: the prefix's own
    processes (services.exe, explorer.exe...) start with it, not with a
    case, and the server stays while it runs, the kit's or one that was
    quitting. Returned once the prefix has started; None where it did not."""
    try:
        process = subprocess.Popen([*launcher, "cmd"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError:
        return None
    said, deadline = b"", time.monotonic() + 120  # a prefix's first start takes a while
    try:
        process.stdin.write(KEEPER_SUM)
        process.stdin.flush()
        while KEEPER_ANSWER not in said and time.monotonic() < deadline:
            if select.select([process.stdout], [], [], deadline - time.monotonic())[0]:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    break
                said += chunk
    except OSError:
        pass
    if KEEPER_ANSWER not in said:
        release(process)
        return None
    return process


def release(process):
    """Ends a keeper: its input closed, as cmd ends then; killed if it does not."""
    for stream in (process.stdin, process.stdout):
        try:
            stream.close()
        except OSError:
            pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Shared:
    """What every case of a run shares, from before the first to after the
    last. On Linux the kit adopts what programs leave behind, so that only
    its own children need a look after a case. Under wine, the prefix's
    server and its own processes, started by the kit with no case's token:
    a server that the first case's wine started would carry that case's
    token, and be stopped with it while other cases still talk to it,
    failing them ("wine client error: recvmsg: Connection reset by peer")."""

    def __init__(self, launcher):
        self.launcher, self.server, self.keeper = launcher, None, None

    def __enter__(self):
        subreaper(on=True)
        if self.launcher and os.path.basename(self.launcher[0]).startswith("wine") and not WINDOWS:
            self.server = wineserver_of(self.launcher)
            # -p: it stays when no program runs; status 0 where it is the kit's own to stop.
            if self.server and subprocess.run([self.server, "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, check=False).returncode:
                self.server = None  # one runs already: it serves
            self.keeper = keeper(self.launcher)
        return self

    def __exit__(self, kind, *exception):
        if self.keeper:
            release(self.keeper)
        if self.server:
            subprocess.run([self.server, "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
        if kind is None and subreaper():
            # Whatever the kit adopted and is gone by now, reaped: no zombie stays.
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                left = children() or []
                dead = [pid for pid in left if process_state(pid)[0] == "Z"]
                bury(dead)
                if len(dead) == len(left):
                    break
                time.sleep(0.02)


class Limit:
    """A limit that stopped a program: its kind ("cpu", "output", "file" or
    "memory"), the words that name it, and what the program did, in short."""

    def __init__(self, kind, words, deed):
        self.kind, self.words, self.deed = kind, words, deed


# ---------------------------------------------------------------- judging

class Result:
    """A case's verdict on a program: passed or not, the one line that names
    the slip, and the details."""

    def __init__(self, case, run=None, not_run=None):
        self.case, self.run = case, run
        self.passed = False
        self.slip = not_run
        self.details = []
        self.line_break = None
        self.limit = None  # the limit that stopped it: a Limit
        self.not_run = bool(not_run)


def limit_met(run, options):
    """The limit that stopped a program, as a Limit, or None: known from the
    kit's own facts alone (the signal, the status, the peak memory and the
    files it wrote), never from what the program said."""
    if run.cpu_limit:
        return Limit("cpu", "stopped after %d s of processor time: a loop without end?" % cpu_seconds(options),
                     "stopped after %d s of processor time" % cpu_seconds(options))
    if run.overran:
        deed = "wrote more than %d KiB past the expected output on %s" % (OVERRUN // 1024, run.overran)
        return Limit("output", "stopped: " + deed, deed)
    if run.file_limit:
        deed = "wrote a file larger than %d MiB" % (FILE_SIZE >> 20)
        return Limit("file", "stopped: %s, the most a case may write" % deed, deed)
    if options.memory and run.status and not run.stopped and not run.timed_out and (
            (run.peak or 0) >= 0.9 * options.memory * 1024 * 1024):
        deed = "used more than %s of memory" % (
            "%d GiB" % (options.memory >> 10) if options.memory % 1024 == 0 else "%d MiB" % options.memory)
        return Limit("memory", "stopped: %s, the most a case may use (--memory)" % deed, deed)
    return None


def waiting_faults(case, run, options, written):
    """What a run's time and waits say, in words."""
    faults = []
    if run.timed_out:
        shown = PROMPT.findall(written)
        where = "after the prompt \"%s\"" % shown[-1].decode() if shown else "before its first prompt"
        if case.group == "typed" and run.answered < len(case.answers):
            where = "waiting for the prompt \"%s\"" % case.prompt(run.answered)
        text = "timed out: still running after %g s, %s" % (options.timeout, where)
        if case.group == "typed":
            text += ", with %d of %d answers typed" % (run.answered, len(case.answers))
        elif case.left_open:
            text += ("; its input was left open after its bytes, where a program that reads on after a failed "
                     "read, or reads all of its input first, waits")
        else:
            text += "; its input was closed after its bytes"
        faults.append(text + " (--timeout S gives each case longer)")
    if run.late_prompts:
        faults.append("each prompt shows only after the next answer is typed: a scanf format that ends in a blank "
                      "or \"\\n\" (\"%%d\\n\", \"%%d \") reads on past the line break until the next number comes%s"
                      % ("; and after the last answer it waits for more" if run.waits_after else ""))
        return faults
    if run.waited_early is not None:
        faults.append("waited for an answer before its prompt \"%s\" was on the screen: flush each prompt before "
                      "reading (or does it read all of its input first?)" % case.prompt(run.waited_early))
    if run.waits_after and case.group == "typed":
        faults.append("waited for more input after its whole dialogue, at the terminal")
    elif run.waits_after:
        faults.append("waited for more input after all of its bytes, its input left open as a person's would be: "
                      "a program that reads on after a failed read, or reads all of its input first, waits there")
    return faults


def ending_faults(case, run, options, written, result):
    """What is wrong with how a run ended, in words: its time, its waits, a
    limit met (kept in the result), a crash, its exit status. Returns the
    faults, the crash's words and the status that fails it."""
    faults = waiting_faults(case, run, options, written)
    result.limit = limit_met(run, options)
    if result.limit:
        faults.append(result.limit.words)
    if run.timed_out or run.stopped or result.limit:
        return faults, None, 0  # the kit ended it, not the program
    if run.status is None:
        faults.append("ended, but the kit could not learn how: its exit status never reached the kit, so it cannot "
                      "pass (did something else wait for the program?)")
        return faults, None, 0
    crash = crash_words(run.status)
    if crash:
        tail = last_line(run.error)
        faults.append("crashed: %s%s" % (crash, "; standard error ends: " + tail if tail else ""))
        return faults, crash, 0
    if run.status:
        tail = last_line(run.error) if case.group != "typed" else last_line(written)
        faults.append("ends with exit status %d, not 0%s" % (run.status, "; %s: %s" % (
            "standard error ends" if case.group != "typed" else "the terminal's last line", tail) if tail else ""))
    return faults, None, run.status


def judge(case, run, options):
    result = Result(case, run)
    expected = case.expected
    if run.not_started:
        result.slip = run.not_started
        return result
    written = run.written
    line_break = None
    if b"\r\n" in written and options.line_break != "lf":
        lf = written.replace(b"\r\n", b"\n")
        if b"\n" in lf and lf.count(b"\n") == written.count(b"\r\n"):
            line_break, written = "CR LF", lf
    elif b"\n" in written and options.line_break != "crlf":
        line_break = "LF"
    result.line_break = line_break
    faults, crash, status = ending_faults(case, run, options, written, result)
    output_slip = None
    if written != expected or (options.line_break == "crlf" and b"\n" in expected and line_break != "CR LF"):
        if written == expected or written.replace(b"\r\n", b"\n") == expected:
            if b"\r\n" in written and re.search(rb"(?<!\r)\n", written):
                output_slip = "mixes line breaks: some lines end in CR LF, others in LF alone; use one throughout"
            elif options.line_break == "crlf":
                output_slip = "ends its lines with LF alone, where --crlf asks for CR LF"
            else:
                output_slip = "ends its lines with CR LF, where --lf asks for LF alone"
        else:
            output_slip = explain_output(expected, written.replace(b"\r\n", b"\n"))
        if not faults:
            faults.append(output_slip)
        crlf = line_break == "CR LF" or options.line_break == "crlf"
        result.details = difference(expected.replace(b"\n", b"\r\n") if crlf else expected, run.written)
    if run.error_size and case.group != "typed" and not crash and not status:
        faults.append("writes on standard error (%d bytes), which must stay empty: %s" % (
            run.error_size, quoted(run.error.split(b"\n")[0])))
    if run.strays:
        result.details.append("left running after it ended, and stopped by the kit: %s" % ", ".join(run.strays))
    result.passed = not faults
    result.slip = faults[0] if faults else None
    result.details = faults[1:] + ([output_slip] if output_slip and output_slip not in faults else []) \
        + result.details
    return result


# ---------------------------------------------------------------- the run

# What each kind of source needs: how it is built, then run.
SOURCES = {".c": "C", ".cpp": "C++", ".cc": "C++", ".cxx": "C++", ".py": "Python", ".java": "Java", ".js": "JavaScript"}
COMPILERS = {"C": ("CC", ["cc", "gcc", "clang"]), "C++": ("CXX", ["c++", "g++", "clang++"]), "Java": (None, ["javac"]),
             "JavaScript": (None, ["node"])}
# The seconds a source may take to build.
BUILD_TIME = 120
# Flags that take ordinary student code: the GNU dialects, warnings off.
FLAGS = {"C": ["-std=gnu11", "-O2", "-w"], "C++": ["-std=gnu++17", "-O2", "-w"]}


def source_of(program):
    """The source file a PROGRAM names, a file or a folder holding one, or
    None for a program that runs as it is."""
    if os.path.isdir(program):
        found = sorted(name for name in os.listdir(program) if os.path.splitext(name)[1].lower() in SOURCES)
        if len(found) != 1:
            raise Mistake("%s: a folder names a program when it holds one source file (%s); it holds %s" % (
                program, ", ".join(sorted(SOURCES)), ", ".join(found) if found else "none"))
        return os.path.join(program, found[0])
    if os.path.isfile(program) and os.path.splitext(program)[1].lower() in SOURCES:
        return program
    return None


def tool(kind):
    """The command that builds or runs a kind of source; a mistake where the
    machine has none."""
    variable, names = COMPILERS[kind]
    if variable and os.environ.get(variable):
        found = words(os.environ[variable])
        if shutil.which(found[0]):
            return found
        raise Mistake("%s=%s: no such program" % (variable, os.environ[variable]))
    for name in names:
        if shutil.which(name):
            return [name]
    raise Mistake("no %s %s on PATH (%s)%s, which the %s sources need" % (
        kind, "compiler" if kind in ("C", "C++", "Java") else "interpreter", ", ".join(names),
        " nor %s set" % variable if variable else "", kind))


def build(source, kind, folder):
    """Builds a source in `folder`: the command that runs it, or None and the
    compiler's first lines."""
    absolute = os.path.abspath(source)
    if kind == "Python":
        return [sys.executable, absolute], None
    if kind == "JavaScript":
        return tool(kind) + [absolute], None
    if kind == "Java":
        classes = os.path.join(folder, "classes")
        command = tool(kind) + ["-encoding", "UTF-8", "-d", classes, absolute]
        run = [shutil.which("java") or "java", "-cp", classes, os.path.splitext(os.path.basename(source))[0]]
    else:
        program = os.path.join(folder, "program.exe" if WINDOWS else "program")
        command = tool(kind) + FLAGS[kind] + ["-o", program, absolute] + (["-lm"] if kind == "C" else [])
        run = [program]
    # Bounded as a case is, longer: a source can make a compiler run without end.
    bounds = argparse.Namespace(timeout=BUILD_TIME, memory=0)
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=folder, timeout=BUILD_TIME, **({} if WINDOWS else {"preexec_fn": limits(bounds)}))
    except subprocess.TimeoutExpired:
        return None, ["error: the compiler still ran after %d s, and was stopped" % BUILD_TIME]
    if done.returncode:
        lines = done.stdout.decode("utf-8", "replace").splitlines()
        return None, [line[:160] for line in lines[:12]] + (["..."] if len(lines) > 12 else [])
    return run, None


def prepare(programs, launcher, options, folder):
    """Each program's command, its sources built side by side in `folder`;
    a program that does not build gets its compiler's words instead."""
    commands = [None] * len(programs)
    builds = {}
    for index, program in enumerate(programs):
        source = None if launcher else source_of(program)
        kind = SOURCES[os.path.splitext(source)[1].lower()] if source else None
        if kind in COMPILERS:
            tool(kind)  # said once, before anything is built
        if kind in ("Python", "JavaScript"):
            commands[index] = build(source, kind, folder)[0]
        elif kind:
            builds[index] = (source, kind, os.path.join(folder, str(index)))
        else:
            commands[index] = check_program(program, launcher, options)
    with concurrent.futures.ThreadPoolExecutor(processors()) as pool:
        for index, future in [(index, pool.submit(make_and_build, *job)) for index, job in builds.items()]:
            commands[index] = future.result()
    return commands


def make_and_build(source, kind, folder):
    os.mkdir(folder)
    command, failure = build(source, kind, folder)
    return command if command else NotBuilt(failure or ["the compiler said nothing"])


def check_program(program, launcher, options):
    """Says what keeps a program from running, before any case runs."""
    if launcher:
        if not shutil.which(launcher[0]):
            raise Mistake("--launcher %s: no such program" % launcher[0])
        if not os.path.isfile(program):
            raise Mistake("%s: no such file" % program)
        return [*launcher, os.path.abspath(program)]
    if os.path.isfile(program):
        command = [os.path.abspath(program)]  # not looked for on PATH
    elif os.path.basename(program) == program and shutil.which(program):
        command = [shutil.which(program)]  # an installed program, by its name
    else:
        raise Mistake("%s: no such program" % program)
    try:
        with Folder() as folder:
            trial = start(command, subprocess.DEVNULL, subprocess.DEVNULL, subprocess.DEVNULL, options,
                          uuid.uuid4().hex, folder)
            stop(trial)
            trial.waiter.join()
    except OSError as error:
        hint = ""
        if program.lower().endswith((".exe", ".jar", ".js")) and not WINDOWS:
            hint = " (a program that another one runs is given with --launcher, such as --launcher wine)"
        raise Mistake("%s: cannot start: %s%s" % (program, error.strerror or error, hint)) from None
    return command


def run_case(command, case, options):
    """Runs one case of one program and judges it."""
    with Folder() as folder:
        if case.group == "typed" and options.terminal:
            run = run_typed(command, case, options, folder)
        else:
            run = run_piped(command, case.given, bool(case.left_open), options, len(case.expected), folder)
            run.through_pipes = case.group == "typed"
    return judge(case, run, options)


def processors():
    """The processors this process may use."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


def check_all(commands, cases, options):
    """Every case of every program: Example first, each program's other cases
    once it ended Example within its limit. As many cases at once as there
    are processors, so that a case's time is the program's own."""
    results = [dict() for _ in commands]
    gate = next((case for case in cases if case.name == "Example"), None) or next(
        (case for case in cases if case.name == "TypedExample"), None)
    progress = Progress(len(commands) * len(cases), len(commands))
    built = [p for p, command in enumerate(commands) if not isinstance(command, NotBuilt)]
    for p, command in enumerate(commands):
        if isinstance(command, NotBuilt):
            for case in cases:
                said = next((line for line in command if re.search(r"\berror\b", line)), command[0])
                results[p][case.name] = Result(case, not_run="does not compile: %s" % said.strip())
                results[p][case.name].details = ["the compiler's first lines:"] + list(command)
            progress.done(len(cases), finished=True)
    with concurrent.futures.ThreadPoolExecutor(processors()) as pool:
        def rest(p):
            return {pool.submit(run_case, commands[p], case, options): (p, case) for case in cases if case is not gate}
        pending = {}
        if gate:
            pending = {pool.submit(run_case, commands[p], gate, options): (p, gate) for p in built}
        else:
            for p in built:
                pending.update(rest(p))
        left = {p: len(cases) for p in built}
        try:
            while pending:
                done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
                for future in done:
                    p, case = pending.pop(future)
                    result = future.result()
                    results[p][case.name] = result
                    left[p] -= 1
                    if case is gate:
                        stopped = gate_stop(result, options)
                        if stopped:
                            for other in cases:
                                if other is not gate:
                                    results[p][other.name] = Result(other, not_run="not run: " + stopped)
                            progress.done(left[p])
                            left[p] = 0
                        else:
                            pending.update(rest(p))
                    progress.done(1, finished=not left[p])
        except KeyboardInterrupt:
            STOPPING.set()
            pool.shutdown(wait=False, cancel_futures=True)
            with RUNNING_LOCK:
                running = list(RUNNING.items())
            for process, token in running:
                stop(process, token)
            raise
    progress.close()
    return [[result[case.name] for case in cases] for result in results]


def gate_stop(result, options):
    """Why a program's other cases do not run, after Example: it did not end
    within its limit, or a limit stopped it there, as it would on every case."""
    run = result.run
    if not run:
        return None
    # One whose prompts come an answer late is stopped as it waits, at no cost: its other cases run.
    if run.timed_out or run.waited_early is not None and not run.late_prompts:
        return "the program did not finish %s within %g s" % (result.case.name, options.timeout)
    if result.limit and result.limit.kind == "cpu":
        return "the program was %s, at %s" % (result.limit.deed, result.case.name)
    if result.limit:
        return "the program %s, at %s" % (result.limit.deed, result.case.name)
    return None


class NotBuilt(list):
    """A source that did not build: its compiler's first lines."""


class Progress:
    """How far a long check is, on one line of standard error that rewrites
    itself: at a terminal only, never in a log or under CI."""

    def __init__(self, cases, programs):
        self.shown = sys.stderr.isatty() and not os.environ.get("CI")
        self.cases, self.programs = cases, programs
        self.cases_done = self.programs_done = 0
        self.began = time.monotonic()
        self.width = 0

    def done(self, cases, finished=False):
        self.cases_done += cases
        self.programs_done += bool(finished)
        if not self.shown:
            return
        elapsed = time.monotonic() - self.began
        left = elapsed / self.cases_done * (self.cases - self.cases_done) if self.cases_done else 0
        line = "%d of %d cases, %d of %d programs checked, about %d s left" % (
            self.cases_done, self.cases, self.programs_done, self.programs, math.ceil(left))
        sys.stderr.write("\r" + line.ljust(self.width))
        sys.stderr.flush()
        self.width = len(line)

    def close(self):
        if self.shown and self.width:
            sys.stderr.write("\r" + " " * self.width + "\r")
            sys.stderr.flush()


# ---------------------------------------------------------------- reports

def tally(results):
    counts = {group: [0, 0] for group in GROUPS}
    for result in results:
        counts[result.case.group][0 if result.passed else 1] += 1
    return counts


def fails(results, named):
    """Whether the results fail the program: a typed or reading case failed,
    or any case named with --case."""
    return any(verdict(r, named) == "fail" and (r.case.group != "choices" or r.case.name in named) for r in results)


def line_breaks(results):
    used = {r.line_break for r in results if r.passed and r.line_break}
    return " and ".join(sorted(used)) if used else None


def slip_kind(slip):
    """A slip less what changes from case to case (quoted texts, numbers), so
    that one slip is told once for every case it spoils."""
    return re.sub(r'"(?:[^"\\]|\\.)*"|\'[^\']*(?:\'|$)|-?\d+', "_", slip)


def chief_slips(results, named):
    """A program's failures by slip, most cases first, cases not run last
    (their cause is the slip of the case that stopped them): each slip's
    words (as its first case has them) and the names of the cases it spoils."""
    slips = {}
    for result in results:
        if verdict(result, named) == "fail":
            slips.setdefault(slip_kind(result.slip), (result.slip, [], result.not_run))[1].append(result.case.name)
    return [slip[:2] for slip in sorted(slips.values(), key=lambda slip: (slip[2], -len(slip[1])))]


def plural(number, noun):
    return "%d %s%s" % (number, noun, "" if number == 1 else "s")


def report_program(program, results, options, out):
    """The report on one program: each slip once, with the cases it spoils."""
    slips = {}
    named = set(options.case)
    for result in results:
        if not result.passed:
            slips.setdefault((verdict(result, named) == "differs", slip_kind(result.slip)), []).append(result)
    for (choice, slip), spoilt in sorted(slips.items(), key=lambda item: (item[0][0], GROUPS.index(
            item[1][0].case.group))):
        names = [r.case.name for r in spoilt]
        shown = ", ".join(names[:12]) + (", and %d more" % (len(names) - 12) if len(names) > 12 else "")
        head = "differs from matrix-search's own choice" if choice else "FAILED"
        print("%s %s (%d): %s" % (head, "case" if len(names) == 1 else "cases", len(names), shown), file=out)
        first = spoilt[0]
        print("  " + first.slip, file=out)
        if choice:
            print("  (%s: %s; another program may choose otherwise)" % (first.case.name, first.case.why), file=out)
        if first.details:
            print("  in %s:" % first.case.name, file=out)
            for detail in first.details:
                print("    " + detail, file=out)
        if first.run and first.run.error_size and first.case.group != "typed":
            size = first.run.error_size
            print("    standard error (%d bytes%s):" % (size, ", the first %d" % SHOWN if size > SHOWN else ""),
                  file=out)
            for line in first.run.error.decode("utf-8", "backslashreplace").rstrip("\n").split("\n")[-8:]:
                print("      " + (line if len(line) <= 160 else line[:160] + "..."), file=out)
        print(file=out)
    typed = [r for r in results if r.case.group == "typed"]
    if typed and any(r.run and r.run.through_pipes for r in typed):
        print("typed: answers given through pipes, as %s: whether each prompt was on the screen before the program "
              "waited was not checked" % ("on Windows" if WINDOWS else "for this program"), file=out)
    counts = tally(results)
    if typed and not counts["typed"][1] and counts["reading"][1]:
        print("the dialogue as typed passes; numbers given otherwise (several on a line, bad input) do not: see the "
              "reading cases", file=out)
    used = line_breaks(results)
    if used:
        print("line breaks: %s" % used, file=out)


def summary(program, results):
    counts = tally(results)
    return "%s: %s" % (program, "; ".join("%s: %d passed, %d failed" % (group, *counts[group])
                                          for group in GROUPS if sum(counts[group])))


def xml_text(text):
    """Text XML 1.0 can hold: other control characters escaped."""
    return re.sub("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]", lambda m: "\\x%02x" % ord(m.group()), text)


def write_junit(path, report, named):
    suites = ET.Element("testsuites")
    for program, results in report:
        for group in GROUPS:
            members = [r for r in results if r.case.group == group]
            if not members:
                continue
            failing = [r for r in members if verdict(r, named) == "fail"]
            differing = [r for r in members if verdict(r, named) == "differs"]
            suite = ET.SubElement(suites, "testsuite", name=xml_text("%s: %s" % (program, group)),
                                  tests=str(len(members)), failures=str(len(failing)), errors="0",
                                  skipped=str(len(differing)))
            for result in members:
                test = ET.SubElement(suite, "testcase", classname=xml_text("%s.%s" % (program, group)),
                                     name=result.case.name)
                if result.passed:
                    continue
                details = [result.slip] + result.details
                if result.run and result.run.error_size:
                    details.append("standard error:\n" + result.run.error.decode("utf-8", "backslashreplace"))
                if result in differing:
                    element = ET.SubElement(test, "skipped", message=xml_text(
                        "differs from matrix-search's own choice, which another program may make otherwise: "
                        + result.slip))
                else:
                    element = ET.SubElement(test, "failure", message=xml_text(result.slip), type=group)
                element.text = xml_text("\n".join(details))
    ET.ElementTree(suites).write(path, encoding="utf-8", xml_declaration=True)


# ---------------------------------------------------------------- the class report (HTML, CSV)

# How much the class report shows of one case's bytes, a side (expected,
# written, standard error, the dialogue); the characters of a program's
# cases shown in full, and of its whole section; past them a case shows its
# explanation alone, then its first line (about REPORT_BRIEF characters).
# 30 programs, whatever they write, make a page of at most 3 MB.
REPORT_SIDE = 2048
REPORT_PROGRAM = 24 * 1024
REPORT_SECTION = 80 * 1024
REPORT_BRIEF = 400
# The page's only style. The page's own policy allows it by its hash and
# allows nothing else: no script, no request, no style="" attribute.
REPORT_STYLE = """
:root { color-scheme: light; color: #1a1a1a; background: #fff; font-family: system-ui, sans-serif; }
body { margin: 1rem; }
.vh { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
.scroll { overflow-x: auto; }
.legend span { margin-right: 1rem; }
table.grid { border-collapse: collapse; font-size: .85rem; }
.grid th, .grid td { border: 1px solid #8a8a8a; padding: .15rem .3rem; text-align: center; }
.grid td { white-space: nowrap; }
.grid th.program { text-align: left; font-weight: normal; }
.grid th.case { vertical-align: bottom; font-weight: normal; }
.grid .name { display: inline-block; writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; }
.grid .rate { display: block; font-size: .75rem; }
.grid th.hard { background: #7a0000; color: #fff; font-weight: bold; }
td.pass, .legend .pass { background: #dcf2dc; color: #0b4f0b; }
td.fail, .legend .fail { background: #fbd3d3; color: #7a0000; font-weight: bold; }
td.differs, .legend .differs { background: #fdebc8; color: #5c3b00; }
.grid td a { color: inherit; display: block; }
table.why { border-collapse: collapse; margin-top: .5rem; }
.why th, .why td { border: 1px solid #8a8a8a; padding: .2rem .4rem; text-align: left; vertical-align: top; }
.program { break-before: page; page-break-before: always; border-top: 2px solid #444; margin-top: 2rem; }
.case { border-left: .4rem solid #7a0000; padding-left: .6rem; margin: 1rem 0; }
.case.differs { border-left-color: #9a6a00; }
.slip { font-weight: bold; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; border: 1px solid #aaa; padding: .4rem; background: #f7f7f7;
      font-size: .85rem; margin: .2rem 0; }
i { font-style: normal; color: #4a4a4a; background: #e2e2e2; }
mark { background: #ffd84d; color: #000; outline: 2px solid #000; }
kbd { font-weight: bold; text-decoration: underline; }
.cut { font-style: italic; color: #4a4a4a; }
.sides { display: grid; grid-template-columns: 1fr 1fr; gap: .6rem; }
.sides > div { min-width: 0; }
h4 { margin: .6rem 0 .1rem; font-size: 1rem; }
@media (max-width: 50rem) { .sides { grid-template-columns: 1fr; } }
@media print {
  body { margin: 0; font-size: 10pt; }
  .back { display: none; }
  .sides { grid-template-columns: 1fr; }
  .scroll { overflow: visible; }
  .grid { font-size: 6.5pt; }
  a { color: inherit; text-decoration: none; }
  td, .legend span, .hard, mark, i { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  pre { break-inside: auto; }
}
"""
REPORT_SYMBOLS = {"pass": "\u2713", "fail": "\u2717", "differs": "\u2260"}


def escaped(text):
    return html.escape(str(text), quote=True)


def verdict(result, named):
    """pass, fail or differs: a differing choice fails no one unless named."""
    if result.passed:
        return "pass"
    if result.case.group == "choices" and result.case.name not in named and not result.not_run:
        return "differs"
    return "fail"


def shown_bytes(data, mark=None, whole=None, segment=False):
    """Bytes as HTML text in a <pre>: invisible bytes made visible (a line
    break, CR and other control bytes, a blank at a line's end, no final line
    break), the byte at `mark` marked, cut at REPORT_SIDE bytes or 3 times as
    many characters; `whole` is the size before the kit kept only the first
    bytes; a `segment` of a screen is said to end nowhere."""
    whole = len(data) if whole is None else whole
    size = REPORT_SIDE
    shown = render_bytes(bytes(data[:size]), mark, whole, segment)
    while len(shown) > 3 * REPORT_SIDE:
        size //= 2
        shown = render_bytes(bytes(data[:size]), mark, whole, segment)
    return shown


# Each byte (as a latin-1 character) as the report shows it, and the marks
# that render_bytes puts in: the first difference and a blank at a line's end.
SHOWN_BYTES = {b: "<i>%s</i>" % html.escape(visible(bytes([b])), quote=True) for b in range(256)}
SHOWN_BYTES.update({b: html.escape(chr(b), quote=True) for b in range(32, 127)})
SHOWN_BYTES.update({10: "<i>\u21b5</i>\n", 0xE000: '<span class="vh">(the first difference:)</span><mark>',
                    0xE001: "</mark>", 0xE002: "<i>\u00b7</i>", 0xE003: "the end"})


def render_bytes(kept, mark, whole, segment):
    cut = len(kept) < whole
    text = kept.decode("latin-1")
    if mark is not None and mark <= len(kept):
        text = text[:mark] + "\ue000" + (text[mark:mark + 1] or "\ue003") + "\ue001" + text[mark + 1:]
    text = re.sub(" (?=[ \ue000\ue001]*(?:\r?\n%s))" % ("" if cut or segment else "|\\Z"), "\ue002", text)
    shown = text.translate(SHOWN_BYTES).replace("</i><i>", "")
    if cut:
        shown += '<span class="cut"> \u2026 cut here: the first %d of %d bytes shown</span>' % (len(kept), whole)
    elif segment:
        pass
    elif kept and not kept.endswith(b"\n"):
        shown += '<i>\u2205</i><span class="vh"> (no line break at the end)</span>'
    elif not kept:
        shown = '<span class="cut">nothing</span>'
    return shown


def first_difference(expected, written):
    return None if expected == written else parting(expected, written)


def typed_screen(result):
    """A typed case's screen as the person would see it: each answer after
    its prompt, as long as the screen showed what was expected up to it."""
    case, run = result.case, result.run
    written = bytes(run.written).replace(b"\r\n", b"\n") if result.line_break == "CR LF" else bytes(run.written)
    parts, at, placed = [], 0, 0
    places = [place - bytes(run.written[:place]).count(b"\r\n") if result.line_break == "CR LF" else place
              for place in run.typed_at]
    for index, end in enumerate(places or case.prompt_ends[:run.answered]):
        if not places and written[:end] != case.expected[:end]:
            break
        parts.append(shown_bytes(written[at:end], segment=True) if end > at else "")
        parts.append("<kbd>%s</kbd>\n" % escaped(visible(case.answers[index].rstrip(b"\n"))))
        at, placed = end, index + 1
    parts.append(shown_bytes(written[at:], whole=run.written_size - at))
    notes = []
    if placed < run.answered:
        notes.append("typed after that, where the screen had parted from the expected: %s" % ", ".join(
            visible(answer.rstrip(b"\n")) for answer in case.answers[placed:run.answered]))
    elif run.parted is not None:
        notes.append("the screen parted from the expected before the answer to \"%s\"; the kit typed on, so that "
                     "the whole dialogue shows" % case.prompt(run.parted))
    if run.answered < len(case.answers):
        notes.append("not typed, as its prompt never came: %s" % ", ".join(
            visible(answer.rstrip(b"\n")) for answer in case.answers[run.answered:]))
    if run.through_pipes:
        notes.append("the answers were given through pipes, not typed at a terminal")
    return "".join(parts), notes


def ending_words(result):
    """How the program's run ended, in words."""
    run = result.run
    said = []
    if run.timed_out:
        said.append("timed out, and was stopped")
    if run.overran:
        said.append("stopped: it wrote too much on %s" % run.overran)
    if run.cpu_limit:
        said.append("stopped at its limit of processor time")
    if run.waited_early is not None or run.waits_after:
        said.append("stopped while it waited for an answer")
    crash = crash_words(run.status)
    if crash:
        said.append("crashed: " + crash)
    elif run.status is not None:
        said.append("exit status %d" % run.status)
    return "; ".join(said) or "no exit status"


def case_article(number, index, result, named, depth):
    """A failed or differing case: `depth` "full" shows the dialogue and the
    bytes, "short" the explanation alone, "brief" its first line."""
    case, run = result.case, result.run
    kind = verdict(result, named)
    head = "failed" if kind == "fail" else "differs from matrix-search's own choice, which another program may " \
                                          "make otherwise"
    slip = result.slip or ""
    if depth == "brief" and len(slip) > 100:
        slip = slip[:100] + "\u2026"
    out = ['<article class="case %s" id="p%d-c%d">' % (kind, number, index),
           "<h3>%s %s (%s): %s</h3>" % (REPORT_SYMBOLS[kind], escaped(case.name), case.group, head),
           "<p>%s</p>" % escaped(case.why), '<p class="slip">%s</p>' % escaped(slip)]
    if result.details and depth != "brief":
        out.append("<pre>%s</pre>" % escaped("\n".join(result.details)))
    if run is not None and depth == "full":
        if case.group == "typed":
            screen, notes = typed_screen(result)
            out.append("<h4>The dialogue, as the person would see it (answers typed underlined)</h4>")
            out.append("<pre>%s</pre>" % screen)
            out.extend("<p>%s</p>" % escaped(note) for note in notes)
        else:
            out.append("<h4>The input given%s</h4>" % (
                escaped(", then left open (%s)" % case.left_open) if case.left_open else ", then closed"))
            out.append("<pre>%s</pre>" % shown_bytes(case.given))
        expected = case.expected.replace(b"\n", b"\r\n") if result.line_break == "CR LF" else case.expected
        mark = first_difference(expected, bytes(run.written))
        out.append('<div class="sides"><div><h4>Expected (%d bytes)</h4><pre>%s</pre></div>'
                   % (len(expected), shown_bytes(expected, mark)))
        out.append('<div><h4>Written (%d bytes)</h4><pre>%s</pre></div></div>'
                   % (run.written_size, shown_bytes(run.written, mark, run.written_size)))
        if run.error_size:
            out.append("<h4>Standard error (%d bytes)</h4><pre>%s</pre>"
                       % (run.error_size, shown_bytes(run.error, whole=run.error_size)))
        else:
            out.append("<p>Standard error: empty.</p>")
    if run is not None:
        out.append("<p>How it ended: %s.</p>" % escaped(ending_words(result)))
    if run is not None and depth != "full":
        out.append('<p class="cut">Left out: the bytes%s, as this section is full.</p>'
                   % ("" if depth == "short" else " and the details"))
    out.append('<p class="back"><a href="#grid">Back to the class</a></p></article>\n')
    return "".join(out)


def program_cases(number, results, named):
    """The articles of a program's failed and differing cases, in case
    order: in full while REPORT_PROGRAM characters last, then their
    explanations while REPORT_SECTION lasts, then their first lines; the
    first case of each slip first."""
    failed = [index for index, result in enumerate(results) if not result.passed]
    slips = {}
    for index in failed:
        slips.setdefault(results[index].slip, index)
    firsts = sorted(slips.values())
    articles, used = {}, 0
    order = firsts + [index for index in failed if index not in firsts]
    for place, index in enumerate(order):
        # Room kept for the brief articles of the cases still to come.
        room = REPORT_SECTION - used - REPORT_BRIEF * (len(order) - place - 1)
        for depth, limit in (("full", min(room, REPORT_PROGRAM - used)), ("short", room), ("brief", None)):
            article = case_article(number, index, results[index], named, depth) if limit is None or limit > 0 else ""
            if article and (limit is None or len(article) <= limit):
                break
        used += len(article)
        articles[index] = article
    return [articles[index] for index in failed]


def counts_words(results):
    counts = tally(results)
    return "; ".join("%s: %d passed, %d %s" % (group, counts[group][0], counts[group][1],
                                                 "differ" if group == "choices" else "failed")
                     for group in GROUPS if sum(counts[group]))


def class_report(report, named):
    """The class report: one page, self-contained, that runs nothing."""
    cases = [result.case for result in report[0][1]] if report else []
    groups = [group for group in GROUPS if any(case.group == group for case in cases)]
    style_hash = base64.b64encode(hashlib.sha256(REPORT_STYLE.encode("utf-8")).digest()).decode()
    policy = "default-src 'none'; style-src 'sha256-%s'; base-uri 'none'; form-action 'none'" % style_hash
    out = ['<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n',
           '<meta http-equiv="Content-Security-Policy" content="%s">\n' % policy,
           '<meta name="viewport" content="width=device-width, initial-scale=1">\n',
           "<title>matrix-search: the class report, %d programs</title>\n" % len(report),
           "<style>%s</style>\n</head>\n<body>\n<main>\n" % REPORT_STYLE,
           '<h1 id="grid">matrix-search: the class report</h1>\n',
           "<p>%d programs, %d cases each, checked by matrix-search-check %s on %s. A differing choice fails no "
           "one.</p>\n" % (len(report), len(cases), escaped(VERSION), time.strftime("%Y-%m-%d %H:%M")),
           '<p class="legend"><span class="pass">%s passed</span> <span class="fail">%s failed</span> '
           '<span class="differs">%s differs from matrix-search\'s own choice</span> '
           "<span>! fewer than half the class passed</span></p>\n" % (
               REPORT_SYMBOLS["pass"], REPORT_SYMBOLS["fail"], REPORT_SYMBOLS["differs"]),
           '<div class="scroll" role="region" aria-label="Every program\'s cases" tabindex="0">\n'
           '<table class="grid">\n<caption class="vh">Each program\'s cases: passed, failed or differing; '
           "each column with the share of the class that passed</caption>\n<thead>\n<tr>"
           '<th scope="col" rowspan="2">Program</th>']
    out += ['<th scope="col" rowspan="2">%s passed</th>' % group for group in groups]
    out += ['<th scope="colgroup" colspan="%d">%s</th>' % (sum(case.group == group for case in cases), group)
            for group in groups]
    out.append("</tr>\n<tr>")
    for index, case in enumerate(cases):
        passed = sum(results[index].passed for _, results in report)
        hard = 2 * passed < len(report) and case.group != "choices"
        out.append('<th scope="col" class="case%s" title="%s: %s"><span class="name">%s</span>'
                   '<span class="rate">%s%d%%</span>%s</th>' % (
                       " hard" if hard else "", escaped(case.name), escaped(case.why), escaped(case.name),
                       "!" if hard else "", round(100 * passed / len(report)),
                       '<span class="vh"> passed; fewer than half the class</span>' if hard else
                       '<span class="vh"> passed</span>'))
    out.append("</tr>\n</thead>\n<tbody>\n")
    for number, (program, results) in enumerate(report, 1):
        counts = tally(results)
        out.append('<tr><th scope="row" class="program"><a href="#p%d">%s</a></th>' % (number, escaped(program)))
        out += ['<td>%d of %d</td>' % (counts[group][0], sum(counts[group])) for group in groups]
        for index, result in enumerate(results):
            kind = verdict(result, named)
            words_ = "%s: %s" % (result.case.name, "not run" if result.not_run else {
                "pass": "passed", "fail": "failed", "differs": "differs"}[kind])
            cell = '%s<span class="vh">%s</span>' % (REPORT_SYMBOLS[kind], escaped(words_))
            if kind != "pass":
                cell = '<a href="#p%d-c%d" title="%s">%s</a>' % (number, index, escaped(words_), cell)
            out.append('<td class="%s">%s</td>' % (kind, cell))
        out.append("</tr>\n")
    out.append("</tbody>\n</table>\n</div>\n")
    failing = [(number, program, chief_slips(results, named)) for number, (program, results) in enumerate(report, 1)]
    failing = [entry for entry in failing if entry[2]]
    if failing:
        out.append('<h2 id="why">Who failed, and why</h2>\n<table class="why" id="why-table">\n<thead><tr><th scope="col">Program'
                   '</th><th scope="col">The slip that spoils the most cases</th><th scope="col">Cases</th>'
                   '<th scope="col">Other slips</th></tr></thead>\n<tbody>\n')
        for number, program, slips in failing:
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td><td>%d</td><td>%d</td></tr>\n' % (
                number, escaped(program), escaped(slips[0][0]), len(slips[0][1]), len(slips) - 1))
        out.append("</tbody>\n</table>\n")
    for number, (program, results) in enumerate(report, 1):
        out.append('<section class="program" id="p%d" aria-labelledby="p%d-h">\n<h2 id="p%d-h">%s</h2>\n'
                   % (number, number, number, escaped(program)))
        out.append("<p>%s.</p>\n" % escaped(counts_words(results)))
        passed = [result.case.name for result in results if result.passed]
        out.append("<p>Passed (%d): %s.</p>\n" % (len(passed), escaped(", ".join(passed)) or "none"))
        out.extend(program_cases(number, results, named))
        out.append("</section>\n")
    out.append("</main>\n</body>\n</html>\n")
    return "".join(out)


def write_html(path, report, named):
    # newline="\n": the style's hash is of its bytes as written, LF alone.
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(class_report(report, named))


def write_csv(path, report):
    """A gradebook: a row per program, its counts per group, then 1 or 0 a case."""
    cases = [result.case.name for result in report[0][1]] if report else []
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["program"] + ["%s_%s" % (group, kind) for group in GROUPS for kind in ("passed", "failed")]
                        + cases)
        for program, results in report:
            counts = tally(results)
            # A spreadsheet takes a cell that starts with = + - @ for a formula.
            name = "'" + program if program[:1] in ("=", "+", "-", "@", "\t", "\r") else program
            writer.writerow([name] + [counts[group][kind] for group in GROUPS for kind in (0, 1)]
                            + [1 if result.passed else 0 for result in results])


# ---------------------------------------------------------------- the command

def parse(arguments, cases):
    parser = argparse.ArgumentParser(
        prog=os.path.basename(sys.argv[0]), formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Checks programs with matrix-search's dialogue against its table: %s.\n%s"
        % (", ".join("%d %s" % (sum(c.group == g for c in cases), g) for g in GROUPS),
           __doc__[__doc__.index("The cases come"):__doc__.index("Exit status")].rstrip()),
        epilog="Exit status: 0 when no typed or reading case failed, 1 when one did (or a case named with "
               "--case), 2 for a mistake in the command, 130 when stopped.")
    parser.add_argument("programs", nargs="*", metavar="PROGRAM",
                        help="a program to check: a source (.c, .cpp, .java, .py, .js), a folder with one, or a "
                             "program to run, under --launcher if given")
    parser.add_argument("--launcher", metavar="CMD",
                        help="the command that runs each program, such as wine, node or 'java -jar'")
    newline = parser.add_mutually_exclusive_group()
    newline.add_argument("--crlf", dest="line_break", action="store_const", const="crlf", default="either",
                         help="require CR LF line breaks (by default LF or CR LF, one of them throughout)")
    newline.add_argument("--lf", dest="line_break", action="store_const", const="lf",
                         help="require LF line breaks")
    only = parser.add_mutually_exclusive_group()
    only.add_argument("--typed", action="store_true", help="check the typed group alone, for line-based programs")
    only.add_argument("--no-choices", action="store_true", help="leave out the choices group")
    parser.add_argument("--case", action="append", default=[], metavar="NAME",
                        help="run this case only (repeatable); it fails the program whatever its group")
    parser.add_argument("--timeout", type=float, default=5.0, metavar="S",
                        help="the seconds a case may run before it is stopped (default 5)")
    parser.add_argument("--memory", type=int, default=1024, metavar="MIB",
                        help="the memory a case may use, in MiB (default 1024; 0: no limit); not bounded on Windows")
    parser.add_argument("--junit", metavar="FILE", help="also write a JUnit XML report to FILE")
    parser.add_argument("--html", metavar="FILE",
                        help="also write the class report to FILE: one page, each program's cases at a glance")
    parser.add_argument("--csv", metavar="FILE",
                        help="also write a gradebook to FILE: a row per program, its counts, 1 or 0 a case")
    parser.add_argument("--list", action="store_true", help="list the cases, each with its group and why, and stop")
    options = parser.parse_args(arguments)
    if not options.timeout > 0:
        parser.error("--timeout %g: give the seconds a case may run, such as 5 or 0.5" % options.timeout)
    if not options.programs and not options.list:
        parser.error("name at least one PROGRAM")
    if options.memory < 0:
        parser.error("--memory %d: give the MiB a case may use, such as 1024, or 0 for no limit" % options.memory)
    # Paths given relative to where the kit started, made absolute: each
    # program runs in a folder of its own.
    options.launcher = [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
                        for word in words(options.launcher)] if options.launcher else []
    names = [case.name for case in cases]
    for name in options.case:
        if name not in names:
            close = difflib.get_close_matches(name, names, 1)
            parser.error("--case %s: no such case%s (--list lists them)"
                         % (name, "; did you mean %s?" % close[0] if close else ""))
    for option in ("junit", "html", "csv"):
        path = getattr(options, option, None)
        folder = os.path.dirname(os.path.abspath(path)) if path else None
        if folder and not (os.path.isdir(folder) and os.access(folder, os.W_OK)):
            parser.error("--%s %s: no folder %s to write it in" % (option, path, folder))
    options.terminal = terminal_available(options.launcher)
    return options


def interrupt(number, frame):
    """A kit told to stop stops as at Ctrl-C."""
    raise KeyboardInterrupt


def main(arguments):
    # Whatever a program writes, the report is written: bytes that the
    # output's encoding cannot hold are escaped, never a crash.
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="backslashreplace")
    # Waits need children reported: a parent may leave SIGCHLD ignored.
    if hasattr(signal, "SIGCHLD"):
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGCHLD, signal.SIGPIPE})
    if hasattr(signal, "SIGTERM"):
        signal.signal(signal.SIGTERM, interrupt)
    cases = load_table()
    options = parse(arguments, cases)
    if options.list:
        for case in cases:
            print("%-32s %-8s %s%s" % (case.name, case.group, case.why,
                                       " (input left open: %s)" % case.left_open if case.left_open else ""))
        return 0
    chosen = [case for case in cases if case.name in options.case or not options.case and (
        case.group == "typed" or not options.typed) and not (options.no_choices and case.group == "choices")]
    builds = Folder()
    try:
        commands = prepare(options.programs, options.launcher, options, builds.__enter__())
        with Shared(options.launcher):
            outcome = check_all(commands, chosen, options)
    except Mistake as mistake:
        print("error: %s" % mistake, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("stopped before the end, with every program it had started", file=sys.stderr)
        return 130
    finally:
        builds.__exit__()
        for path in Folder.left:
            shutil.rmtree(path, ignore_errors=True)
    report = list(zip(options.programs, outcome))
    totals = tally([r for _, results in report for r in results])
    passed = sum(counts[0] for counts in totals.values())
    failed = any(fails(results, set(options.case)) for _, results in report)
    status = 1 if failed or not passed else 0
    try:
        out = sys.stdout
        for program, results in report:
            if len(report) == 1:
                report_program(program, results, options, out)
            else:
                print(summary(program, results), file=out)
                # Who failed and why, at a glance: the slip that spoils the most cases.
                slips = chief_slips(results, set(options.case))
                if slips:
                    words_, names = slips[0]
                    others = sum(len(other) for _, other in slips[1:])
                    print("  why: %s (%s%s)" % (words_, plural(len(names), "case"),
                                                 "; %s fail otherwise" % plural(others, "other case") if others else ""),
                          file=out)
        if len(report) > 1:
            print("%d programs; each failed case shows when a program is checked alone, or in the --html or --junit "
                  "report" % len(report), file=out)
        for group in GROUPS:
            if sum(totals[group]) or not options.case:
                print("%s: %d passed, %d failed" % (group, *totals[group]), file=out)
        print("dialogues: %d passed, %d failed" % (passed, sum(counts[1] for counts in totals.values())), file=out)
        out.flush()
    except BrokenPipeError:
        # The report's reader went (| head): nothing more to say to it, and
        # the status stays what the cases made it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    finally:
        if options.junit:
            write_junit(options.junit, report, set(options.case))
        if options.html:
            write_html(options.html, report, set(options.case))
        if options.csv:
            write_csv(options.csv, report)
    return status


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader of --list or --help went (| head).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(0)
    except Exception:  # noqa: BLE001 (a fault of the kit's own still ends with a status it documents)
        traceback.print_exc()
        print("error: the kit itself failed (above); please report it", file=sys.stderr)
        sys.exit(2)
