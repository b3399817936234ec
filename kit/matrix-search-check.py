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
           (sizes over 10, what a number never read holds): a choice that
           differs is shown, and fails no one.

A program passes when every case of the required groups passes: typed by
default (--require typed,reading adds reading); the other groups are advice.
A case passes when the program writes the exact bytes expected, with LF or
CR LF line breaks throughout, nothing on standard error, and exits with 0.
Each slip is named in words, once for all the cases it spoils. A program that
cannot be checked (two sources in its folder, a build that fails, a missing
compiler) fails alone; the others are checked.

Exit status: 0 when every program passed, 1 when one failed, 2 for a mistake
in the command, 3 when the kit itself failed (its traceback above), 130 when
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
# The dialogue's texts, each written here alone: the prompts for the sizes
# and the value sought, an element's prompt, a match's line, and no match.
ROWS, COLUMNS, SOUGHT = b"Numar linii ", b"Numar coloane ", b"Cauta elementul "
ELEMENT = b"a[%d][%d]="
MATCH = b"Elementul s-a gasit in linia %d si coloana %d\n"
NOT_FOUND = b"Nu s-a gasit elementul"
TEXTS = (ROWS, COLUMNS, SOUGHT) + tuple(MATCH.split(b"%d")[:2]) + (NOT_FOUND,)
# An element's prompt and a match's line, whatever their numbers (the result
# without its line break), and any prompt.
ELEMENT_AT = re.compile(re.escape(ELEMENT).replace(b"%d", rb"(-?\d+)"))
RESULT = re.compile(re.escape(MATCH.rstrip(b"\n")).replace(b"%d", rb"(-?\d+)"))
PROMPT = re.compile(b"|".join([re.escape(text) for text in (ROWS, COLUMNS, SOUGHT)]
                              + [re.escape(ELEMENT).replace(b"%d", rb"-?\d+")]))

# The programs running now, so that the kit stopped (Ctrl-C) stops them too:
# each has a session of its own, which the terminal's signals do not reach.
RUNNING = {}
RUNNING_LOCK = threading.Lock()
STOPPING = threading.Event()


# ---------------------------------------------------------------- the table: the dialogue, modelled

# The grid's rows and columns: a larger size is taken as this.
CAPACITY = 10
INT32 = (-2**31, 2**31 - 1)
NUMBER = re.compile(rb"[ \t\n\r\v\f]*([+-]?)([0-9]*)")
LINE_BREAK = re.compile(rb"\r\n|\r|\n")


def whole(sign, digits):
    """The number that a sign and digits spell; past 30 digits, one that
    stands as far past every limit (int() of thousands of digits is slow, or
    refused)."""
    digits = digits.lstrip(b"0")
    value = int(digits or b"0") if len(digits) <= 30 else 10**30
    return -value if sign == b"-" else value


class Reader:
    """Reads numbers from the bytes `given` as C++'s `std::cin >> int` does:
    white space skipped, a sign, digits. A number past the 32-bit range
    stores its nearest limit and fails the input; anything else stores 0 and
    fails it; the end of the input stores nothing and fails it; once failed,
    a read stores nothing and takes nothing. read() gives what a read leaves
    in its variable (0 where it stored nothing: each starts at 0), or None
    where the program waits, at the end of an input left open.

    `past` names a slip: "wrap" takes a number past the range as glibc's
    scanf("%d") does (a 64-bit long, its nearest limit past that, then its
    low 32 bits), "limit" cuts it to its nearest limit; neither fails the
    input. Each such number read is kept in `past_read`, (text, value)."""

    def __init__(self, given, past="fail", left_open=False):
        self.given, self.past, self.left_open = given, past, left_open
        self.at, self.failed, self.ended, self.past_read = 0, False, False, []

    def read(self):
        if self.failed:
            return 0
        match = NUMBER.match(self.given, self.at)
        self.at = match.end()
        sign, digits = match.groups()
        if self.at == len(self.given) and self.left_open:
            return None  # a number may go on, or start, in what comes next
        if not digits:
            self.failed, self.ended = True, not sign and self.at == len(self.given)
            return 0
        value = whole(sign, digits)
        if INT32[0] <= value <= INT32[1]:
            return value
        if self.past == "wrap":
            stored = (min(max(value, -2**63), 2**63 - 1) - INT32[0]) % 2**32 + INT32[0]
        else:
            stored = min(max(value, INT32[0]), INT32[1])
            self.failed = self.past == "fail"
        self.past_read.append((sign + digits, stored))
        return stored


def input_lines(given):
    """The lines of an input, as Python and JavaScript split them."""
    lines = LINE_BREAK.split(given)
    return lines[:-1] if lines[-1] == b"" else lines  # a final line break starts no line


class LineReader:
    """Reads numbers as a line-based program does: a line, its first word,
    the rest of the line dropped. read() gives None where such a program
    writes no more: no line left (it ends, or waits), or a line that does not
    start with a whole number (an error ends it). With `first_line` only the
    first line is read, as by a program that drops the lines that arrived
    with it. The first line whose rest was dropped is kept in `dropped`,
    (line, value)."""

    def __init__(self, given, first_line=False):
        self.lines = input_lines(given)[:1 if first_line else None]
        self.dropped = None

    def read(self):
        if not self.lines:
            return None
        line = self.lines.pop(0)
        words_ = line.split()
        number = re.fullmatch(rb"([+-]?)([0-9]+)", words_[0]) if words_ else None
        if not number:
            return None
        value = whole(*number.groups())
        if len(words_) > 1 and not self.dropped:
            self.dropped = (line, value)
        return value


def conversation(read):
    """The dialogue, each read's value given by read(): its prompts, as they
    are written, then its result. Where read() gives None the program writes
    no more: the prompts up to that read's, and None for the result."""
    prompts = []

    def ask(prompt):
        prompts.append(prompt)
        return read()

    sizes = []
    for prompt in (ROWS, COLUMNS):
        sizes.append(ask(prompt))
        if sizes[-1] is None:
            return prompts, None
    cells = {}
    for row in range(1, min(sizes[0], CAPACITY) + 1):
        for column in range(1, min(sizes[1], CAPACITY) + 1):
            cells[row, column] = ask(ELEMENT % (row, column))
            if cells[row, column] is None:
                return prompts, None
    sought = ask(SOUGHT)
    if sought is None:
        return prompts, None
    return prompts, b"".join(MATCH % cell for cell, value in cells.items() if value == sought) or NOT_FOUND


def spoken(read):
    """What the dialogue writes, each read's value given by read()."""
    prompts, result = conversation(read)
    return b"".join(prompts) + (result or b"")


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
    # In the order of their groups, as every report shows them.
    return typed_cases(cases) + sorted(cases, key=lambda case: GROUPS.index(case.group))


def dialogue(numbers):
    """The prompts of a dialogue whose answers are `numbers` (whole numbers),
    each with its answer; None where the numbers end before the dialogue or a
    size is over 10, which a program may take otherwise."""
    values = [int(word) for word in numbers]
    if len(values) < 2 or max(values[:2]) > CAPACITY:
        return None
    answers = iter(values)
    prompts, result = conversation(lambda: next(answers, None))
    return None if result is None else list(zip(prompts, numbers))


def layout(case):
    """How a case's input lays out its numbers, in words: the lines they
    stand on, what stands between them and in them, where the input ends."""
    given, tokens = case.given, case.given.split()
    lines = [line for line in input_lines(given) if line.strip()]
    said = ["nothing at all" if not given else "white space alone" if not tokens
            else "one number" if len(tokens) == 1 else "all on one line" if len(lines) == 1
            else "one number a line" if all(len(line.split()) == 1 for line in lines) else "several numbers a line"]
    marks = ((b"\t", "tabs"), (b"\r\n", "CR LF"), (b"\v", "vertical tabs"), (b"\f", "form feeds"),
             (b"\0", "a NUL byte"))
    said += [name for mark, name in marks if mark in given]
    said += ["empty lines"] if re.search(rb"\n[ \t\r\v\f]*\n", given.lstrip()) else []
    numbers = [whole(*m.groups()) for m in (re.fullmatch(rb"([+-]?)([0-9]+)", token) for token in tokens) if m]
    kinds = (("a minus sign", lambda t: t[:1] == b"-" and t[1:2].isdigit()),
             ("a plus sign", lambda t: t[:1] == b"+" and t[1:2].isdigit()),
             ("a lone sign", lambda t: t in (b"+", b"-")), ("leading zeros", lambda t: re.match(rb"[+-]?0[0-9]", t)),
             ("a letter", lambda t: re.search(rb"[A-Za-z]", t)), ("a decimal point", lambda t: b"." in t))
    said += [name for name, kind in kinds if any(kind(token) for token in tokens)]
    said += ["a 32-bit limit"] if any(number in INT32 for number in numbers) else []
    said += ["past 32 bits"] if any(not INT32[0] <= number <= INT32[1] for number in numbers) else []
    reader = Reader(given)
    conversation(reader.read)
    said += ["cut short"] if reader.ended else []
    said += ["more after the value sought"] if not reader.failed and given[reader.at:].strip() else []
    said += ["no final line break"] if given.strip() and not given.endswith(b"\n") else []
    return ", ".join(said) + ("; left open: %s" % case.left_open if case.left_open else "")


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

def plural(number, noun):
    return "%d %s%s" % (number, noun, "" if number == 1 else "s")


def visible(data):
    """Bytes as readable text: printable ASCII as it is, C escapes for the rest."""
    names = {10: "\\n", 13: "\\r", 9: "\\t", 11: "\\v", 12: "\\f", 92: "\\\\", 34: '\\"'}
    return "".join(names.get(b) or (chr(b) if 32 <= b < 127 else "\\x%02x" % b) for b in data)


# The pieces a quote starts and ends between, so that it never cuts a word:
# the dialogue's prompts and texts whole, numbers, other words (each up to a
# prompt), and each byte of white space.
PIECE = re.compile(b"|".join([PROMPT.pattern] + [re.escape(text) for text in TEXTS[3:]]
                             + [rb"[+-]?[0-9]+", rb"(?:(?!%s)[^\s0-9])+" % PROMPT.pattern, rb"\s"]))


def cuts(data):
    """The offsets in `data` at which a quote may start or end."""
    return [0] + [match.end() for match in PIECE.finditer(data)]


def quoted(data, limit=60):
    """Bytes in quotes, as visible text; past `limit` characters cut where a
    piece ends, with "..." at its end."""
    text = visible(data)
    if len(text) <= limit:
        return '"%s"' % text
    head = data[:limit + 64]  # the pieces that start within the limit end in it
    fits = [end for end in cuts(head) if end < len(head) and len(visible(head[:end])) <= limit]
    # Ended at a word rather than at the blank after it, where one does.
    fits = [end for end in fits if not head[end - 1:end].isspace()] or fits
    return '"%s..."' % (visible(data[:fits[-1]]) if fits[-1] else text[:limit])


def before(data, offset, size):
    """The stretch of `data` that ends at `offset`, about `size` bytes of
    whole pieces, one at least."""
    marks = cuts(data[:offset])
    start = min(mark for mark in marks if mark >= offset - size)
    return data[marks[-2] if start >= offset and offset else start:offset]


def after(data, offset, size):
    """The stretch of `data` that starts at `offset`, about `size` bytes of
    whole pieces, one at least."""
    marks = [mark for mark in cuts(data) if mark > offset]
    end = max([mark for mark in marks if mark <= offset + size] or marks[:1] or [offset])
    return data[offset:end]


def common_cut(expected, written, offset):
    """The last offset at or before `offset` at which a quote of either output
    may start."""
    return max(mark for mark in set(cuts(expected)) & set(cuts(written)) if mark <= offset)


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


def text_pattern(text, number=rb"-?\d+"):
    """A regular expression for a text of the dialogue, its numbers (%d) as `number`."""
    return re.escape(text).replace(b"%d", number)


def shifted(data, prompt_rows, prompt_columns, result_rows, result_columns):
    """Output with the numbers of its element prompts and result lines moved."""
    data = ELEMENT_AT.sub(lambda m: ELEMENT % (int(m.group(1)) + prompt_rows, int(m.group(2)) + prompt_columns), data)
    return RESULT.sub(lambda m: MATCH.rstrip(b"\n") % (
        int(m.group(1)) + result_rows, int(m.group(2)) + result_columns), data)


def counted(shift, what, where):
    return "%s %s (%s)" % (what, "counted from 0" if shift > 0 else "counted from 2", where) if shift else None


def explain_output(expected, written, case=None):
    """One line that names the likely slip between two outputs (LF breaks),
    or None where they are the same. Given the case, a slip of reading is
    named for its cause where a variant of the dialogue's model writes what
    the program wrote. The kinds of slip, in the order tried:"""
    if written == expected:
        return None
    return (nothing_slip(written)
            or line_end_slip(expected, written)
            or prompt_break_slip(expected, written)
            or ascii_slip(expected, written)
            or letter_case_slip(expected, written)
            or blank_slip(expected, written)
            or counting_slip(expected, written)
            or swapped_slip(expected, written)
            or reading_slip(case, written)
            or element_count_slip(expected, written)
            or spelling_slip(expected, written)
            or match_slip(expected, written)
            or extra_or_missing_slip(expected, written)
            or parting_slip(expected, written))


def nothing_slip(written):
    return None if written else "writes nothing on standard output"


def line_end_slip(expected, written):
    """Only blanks at lines' ends, or the final line break."""
    def tails(data):
        return re.sub(rb"[ \t]+(?=\n|$)", b"", data).rstrip(b"\n")
    if tails(written) != tails(expected):
        return None
    if expected.endswith(NOT_FOUND) and written == expected + b"\n":
        return ("writes a line break after %s, which ends the output with none (an endl or \\n too many); it would "
                "pass without it" % quoted(NOT_FOUND))
    if written == expected + b"\n":
        return "writes a line break at the very end, where none is expected; it would pass without it"
    if written + b"\n" == expected:
        return "leaves out the line break at the very end; it would pass with it"
    return "writes a blank at the end of a line, before its line break; it would pass without it"


# The prompts of words, without the blank that ends each.
WORDED = b"|".join(re.escape(text.rstrip(b" ")) for text in (ROWS, COLUMNS, SOUGHT))


def prompt_break_slip(expected, written):
    """A line break after a prompt."""
    element = text_pattern(ELEMENT)
    broken = re.findall(rb"(%s|%s) ?\n" % (WORDED, element), written)
    mended = re.sub(rb"(%s) ?\n" % WORDED, rb"\1 ", re.sub(rb"(%s) ?\n" % element, rb"\1", written))
    if not broken or mended != expected:
        return None
    any_element = ELEMENT.replace(b"%d", b"%s") % (b"i", b"j")
    names = sorted({quoted(any_element if re.fullmatch(element, prompt) else prompt + b" ") for prompt in broken})
    return ("writes a line break after the prompt %s, where the answer is typed on the prompt's line: no endl or \\n "
            "after a prompt" % " and ".join(names))


def ascii_slip(expected, written):
    """Diacritics, or other bytes outside plain ASCII."""
    other = re.search(rb"[\x80-\xff]+", written)
    if not other or re.search(rb"[\x80-\xff]", expected):
        return None
    start = max(0, written.rfind(b" ", 0, other.start()) + 1)
    end = written.find(b" ", other.end())
    word = written[start:end if end >= 0 else len(written)][:40].decode("utf-8", "backslashreplace")
    folded = ascii_folded(written) == expected
    return "writes %s, outside plain ASCII: the dialogue's texts are Romanian without diacritics%s" % (
        '"%s"' % word, " (with them plain, it passes)" if folded else "")


def letter_case_slip(expected, written):
    if written.lower() != expected.lower():
        return None
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    return "letter case differs: writes %s where %s is expected" % (
        quoted(after(written, start, spot - start + 12)), quoted(after(expected, start, spot - start + 12)))


def spaced_element():
    """A regular expression for an element prompt with blanks anywhere in it."""
    pieces = re.findall(rb"%d|.", ELEMENT, re.S)
    return rb" *".join(rb"(-?\d+)" if piece == b"%d" else re.escape(piece) for piece in pieces) + rb" *"


def evened(data):
    """Output with its blanks made one, and prompts' blanks as they should be."""
    data = re.sub(rb"(%s) *" % WORDED, rb"\1 ", data)
    data = re.sub(spaced_element(), lambda m: ELEMENT.replace(b"%d", b"%s") % m.groups(), data)
    return re.sub(rb"[ \t]+", b" ", data)


def blank_slip(expected, written):
    """Blanks at a prompt's end, or blanks inside a text."""
    if evened(written) != evened(expected):
        return None
    for text in (ROWS, COLUMNS, SOUGHT):
        bare = re.escape(text.rstrip(b" "))
        if text not in written or re.search(bare + rb"(?! |\n)", written):
            return "the prompt %s lacks its blank at the end, before the answer" % quoted(text)
        if re.search(bare + b"  ", written) and not re.search(bare + b"  ", expected):
            return "writes more than one blank after the prompt %s" % quoted(text)
    spaced = [m.group() for m in re.finditer(spaced_element(), written) if b" " in m.group()]
    if spaced:
        return "writes the element prompt with blanks, as %s, where it is %s, with none" % (
            quoted(spaced[0]), quoted(ELEMENT % (1, 1)))
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    return "blanks differ: writes %s where %s is expected" % tuple(
        quoted(before(side, start, 20) + after(side, start, spot - start + 10)) for side in (written, expected))


def counting_slip(expected, written):
    """Rows or columns counted otherwise."""
    moves = (0, 1, -1)
    for shifts in ((pr, pc, rr, rc) for pr in moves for pc in moves for rr in moves for rc in moves):
        if any(shifts) and shifted(written, *shifts) == expected:
            parts = [counted(shifts[0], "rows", "in the element prompts"),
                     counted(shifts[1], "columns", "in the element prompts"),
                     counted(shifts[2], "rows", "in the result lines"),
                     counted(shifts[3], "columns", "in the result lines")]
            return "shows %s: they are counted from 1" % "; ".join(part for part in parts if part)
    return None


def swapped_slip(expected, written):
    """The element prompts with the column first: a[j][i] for a[i][j]."""
    asked, wanted = ELEMENT_AT.findall(written), ELEMENT_AT.findall(expected)
    if asked == wanted or [(column, row) for row, column in asked] != wanted:
        return None
    first = next(place for place, prompt in enumerate(asked) if prompt != wanted[place])
    return "writes the element prompts with the column first: %s where %s is expected; the row comes first" % (
        quoted(ELEMENT % tuple(int(n) for n in asked[first])), quoted(ELEMENT % tuple(int(n) for n in wanted[first])))


def reading_slip(case, written):
    """A slip of reading, named where a variant of the dialogue's model writes
    what the program wrote, byte for byte, given the case's input: numbers
    past the 32-bit range, one number a line, the first line alone. Not at a
    terminal, where each line comes alone, after its prompt."""
    if case is None or case.group == "typed":
        return None
    readers = {past: Reader(case.given, past, bool(case.left_open)) for past in ("wrap", "limit")}
    alike = [past for past, reader in readers.items() if spoken(reader.read) == written and reader.past_read]
    if alike:
        text, value = readers[alike[0]].past_read[0]
        text, limit = text.decode(), INT32[0] if text.startswith(b"-") else INT32[1]
        if len(alike) > 1:  # it wrote no more before the two would part
            return ("reads on after %s, past the 32-bit range, where it should stop at %d and the reads after it fail"
                    % (text, limit))
        if alike == ["wrap"]:
            return ('reads %s as %d: a number past the 32-bit range wraps around (scanf("%%d")), where it should stop '
                    'at %d and the reads after it fail' % (text, value, limit))
        return ("reads %s as %d and reads on: a number past the 32-bit range stops at its limit, as it should, but the "
                "reads after it must fail" % (text, value))
    lines = LineReader(case.given)
    if spoken(lines.read) == written and lines.dropped:
        return ("reads one number a line: the rest of a line (%s gives %d) is dropped, where numbers may stand several "
                "on a line" % (quoted(lines.dropped[0], 30), lines.dropped[1]))
    given_lines = input_lines(case.given)
    if len(given_lines) > 1 and spoken(LineReader(case.given, first_line=True).read) == written:
        return ("reads only the first line of its input when all of it comes at once: the %s that came with %s %s "
                "dropped, where a program reads every line it is given, however the lines arrive" % (
                    plural(len(given_lines) - 1, "line"), quoted(given_lines[0], 30),
                    "is" if len(given_lines) == 2 else "are"))
    return None


def element_count_slip(expected, written):
    """Element prompts: more or fewer than the grid holds."""
    asked, wanted = ELEMENT_AT.findall(written), ELEMENT_AT.findall(expected)
    def past_the_grid(prompts):
        return [prompt for prompt in prompts if max(int(number) for number in prompt) > CAPACITY]
    def shown(prompt):
        return quoted(ELEMENT.replace(b"%d", b"%s") % prompt)
    if asked and past_the_grid(asked) and not past_the_grid(wanted):
        return ("asks for more elements than the grid holds: %s, past its %d rows and %d columns (matrix-search "
                "takes %d)" % (shown(past_the_grid(asked)[0]), CAPACITY, CAPACITY, CAPACITY))
    if asked and len(asked) > len(wanted) and asked[:len(wanted)] == wanted:
        return "asks for %d elements, where %d are expected; the first one too many is %s" % (
            len(asked), len(wanted), shown(asked[len(wanted)]))
    if asked and len(asked) < len(wanted) and wanted[:len(asked)] == asked:
        return "asks for %d elements, where %d are expected: %s is never asked for" % (
            len(asked), len(wanted), shown(wanted[len(asked)]))
    return None


def spelling_slip(expected, written):
    """A text misspelt."""
    for text in TEXTS:
        if text.strip() in expected and text.strip() not in written:
            close = misspelling(text.strip(), written)
            if close:
                return "writes %s where the text %s is expected" % (quoted(close), quoted(text.strip()))
    return None


def match_slip(expected, written):
    """The prompts right, the matches not."""
    found, matches = RESULT.findall(written), RESULT.findall(expected)
    if PROMPT.findall(written) != PROMPT.findall(expected):
        return None
    said = written.count(NOT_FOUND)
    if found == matches and said > max(1, expected.count(NOT_FOUND)):
        return ("says %s %d times: once for each cell that differs (an else inside the search loop?), where it is "
                "said once, after the search, and only when no cell holds the value" % (quoted(NOT_FOUND), said))
    if found == matches and (NOT_FOUND in written) == (NOT_FOUND in expected):
        return None
    def position(match):
        return "row %s, column %s" % (match[0].decode(), match[1].decode())
    def in_order(found):
        return sorted(found, key=lambda m: (int(m[0]), int(m[1])))
    if found != matches and in_order(found) == in_order(matches):
        return "reports the right matches in another order: row by row, and within a row column by column"
    missed = [m for m in matches if m not in found]
    extra = [m for m in found if m not in matches]
    if missed:
        return "does not report the match at %s (%d of %d matches reported)" % (
            position(missed[0]), len(matches) - len(missed), len(matches))
    if extra:
        return "reports a match at %s, which does not hold the value sought" % position(extra[0])
    if NOT_FOUND in expected:
        return "does not say %s when no cell holds the value sought" % quoted(NOT_FOUND)
    return "says %s although the value was found" % quoted(NOT_FOUND)


def extra_or_missing_slip(expected, written):
    """Lines or text that are no part of the dialogue, or a stretch of it left
    out: the outputs compared piece by piece, so that a quote cuts no word."""
    if len(written) >= 4 * len(expected) + 4096:
        return None
    ours, theirs = [m.group() for m in PIECE.finditer(expected)], [m.group() for m in PIECE.finditer(written)]
    codes = [code for code in difflib.SequenceMatcher(None, ours, theirs, autojunk=False).get_opcodes()
             if code[0] != "equal"]
    if not codes or len({code[0] for code in codes}) > 1 or codes[0][0] == "replace":
        return None
    kind, i1, i2, j1, j2 = codes[0]
    at = len(b"".join(ours[:i1]))
    where = "after %s" % quoted(before(expected, at, 24)) if at else "first"
    if kind == "insert":
        return "writes %s, which is no part of the dialogue (%s)" % (quoted(b"".join(theirs[j1:j2])), where)
    return "leaves out %s (%s)" % (quoted(b"".join(ours[i1:i2])), where)


def parting_slip(expected, written):
    """Where the outputs part, each side from a piece's start."""
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    line = expected.rfind(b"\n", 0, start) + 1
    return "after %s, writes %s where %s is expected" % (
        quoted(before(expected, start, min(30, start - line))) if start else "nothing",
        quoted(after(written, start, spot - start + 30)), quoted(after(expected, start, spot - start + 30)))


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


def executable_name(name):
    """A program's file name as this system runs it."""
    return name + ".exe" if WINDOWS else name


def settle_signals(on_stop):
    """Waits need children reported, though a parent may leave SIGCHLD
    ignored; SIGTERM stops the kit as Ctrl-C does."""
    if hasattr(signal, "SIGCHLD"):
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGCHLD, signal.SIGPIPE})
    if hasattr(signal, "SIGTERM"):
        signal.signal(signal.SIGTERM, on_stop)


def bounded(options):
    """What subprocess.run needs to run a command within the case's limits."""
    return {} if WINDOWS else {"preexec_fn": limits(options)}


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


# What the kit's own shell may set that would change how a program shows its
# prompts: a student's program runs as it would for the teacher's class.
UNSET = ("PYTHONUNBUFFERED",)


def environment_of(token, terminal):
    """A case's environment: the kit's own, its token, and a plain terminal."""
    if WINDOWS:
        return dict({name: value for name, value in os.environ.items() if name not in UNSET}, **{TOKEN: token})
    # As bytes: taken as they are, not each name encoded again for every case.
    environment = {name: value for name, value in os.environb.items() if name.decode() not in UNSET}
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

    # Named for the kit's process, so that those that could not go at once
    # (the kit out of file handles) are found and removed as it ends.
    @staticmethod
    def prefix():
        return "matrix-search-check-%d-" % os.getpid()

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix=Folder.prefix())
        return self.path

    def __exit__(self, *exception):
        try:
            os.rmdir(self.path)  # as most are left: empty, and with no file handle
        except OSError:
            shutil.rmtree(self.path, ignore_errors=True)

    @staticmethod
    def remove_left():
        """Removes this kit's folders that could not go at once."""
        top = tempfile.gettempdir()
        try:
            names = os.listdir(top)
        except OSError:
            return  # out of file handles still: nothing more to be done
        for name in names:
            if name.startswith(Folder.prefix()):
                shutil.rmtree(os.path.join(top, name), ignore_errors=True)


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
        # Every prompt it waited before came one answer late, as far as the
        # dialogue went: on a loaded machine, a long one may meet its time.
        run.late_prompts = (self.first_wait is not None and not self.gave_up
                            and (self.awaited is None or run.timed_out))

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
        if not self.awaited_came():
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
        if not self.awaited_came():
            self.gave_up = True  # the prompt it waited before never showed
        else:
            run.waits_after = True
        return False

    def awaited_came(self):
        """Whether the prompt typed ahead of showed (or none was), given a
        moment: a terminal passes on what a program wrote a little after the
        write, and a loaded machine later still."""
        deadline = time.monotonic() + QUIET
        while not self.resolved(self.shown()) and time.monotonic() < deadline:
            self.read(LOOK)
        return self.awaited is None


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
        # The cause first: the time it took follows from it.
        faults.insert(0, "each prompt shows only after the next answer is typed: a scanf format that ends in a blank "
                         "or \"\\n\" (\"%%d\\n\", \"%%d \") reads on past the line break until the next number "
                         "comes%s" % ("; and after the last answer it waits for more" if run.waits_after else ""))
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
            output_slip = explain_output(expected, written.replace(b"\r\n", b"\n"), case)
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


# ---------------------------------------------------------------- scheduling

# What each kind of source needs: how it is built, then run.
SOURCES = {".c": "C", ".cpp": "C++", ".cc": "C++", ".cxx": "C++", ".py": "Python", ".java": "Java", ".js": "JavaScript"}
COMPILERS = {"C": ("CC", ["cc", "gcc", "clang"]), "C++": ("CXX", ["c++", "g++", "clang++"]), "Java": (None, ["javac"]),
             "JavaScript": (None, ["node"])}
# The seconds a source may take to build.
BUILD_TIME = 120
# Flags that take ordinary student code: the GNU dialects, warnings off.
FLAGS = {"C": ["-std=gnu11", "-O2", "-w"], "C++": ["-std=gnu++17", "-O2", "-w"]}


class Unchecked(Exception):
    """What keeps one program from being checked (two sources in its folder,
    a missing compiler, a build that failed, a program that cannot start):
    it fails that program alone, in these words, and the class goes on."""

    def __init__(self, words, details=()):
        super().__init__(words)
        self.words, self.details = words, list(details)


def source_of(program):
    """The source file a PROGRAM names, a file or a folder holding one, or
    None for a program that runs as it is."""
    if os.path.isdir(program):
        found = sorted(name for name in os.listdir(program) if os.path.splitext(name)[1].lower() in SOURCES)
        if len(found) != 1:
            named = found[:3] + (["%d more" % (len(found) - 3)] if len(found) > 4 else found[3:])
            raise Unchecked("not checked: its folder holds %s, where the kit takes one source file (%s)" % (
                "no source" if not found else "%d sources, %s" % (len(found), ", ".join(named[:-1]) + " and "
                                                                   + named[-1]), ", ".join(sorted(SOURCES))))
        return os.path.join(program, found[0])
    if os.path.isfile(program) and os.path.splitext(program)[1].lower() in SOURCES:
        return program
    return None


def tool(kind):
    """The command that builds or runs a kind of source."""
    variable, names = COMPILERS[kind]
    if variable and os.environ.get(variable):
        found = words(os.environ[variable])
        if shutil.which(found[0]):
            return found
        raise Unchecked("not checked: %s=%s: no such program, to build its %s source" % (
            variable, os.environ[variable], kind))
    for name in names:
        if shutil.which(name):
            return [name]
    raise Unchecked("not checked: no %s %s on PATH (%s)%s, which its %s source needs" % (
        kind, "compiler" if kind in ("C", "C++", "Java") else "interpreter", ", ".join(names),
        " nor %s set" % variable if variable else "", kind))


def build(source, kind, folder):
    """Builds a source in `folder`: the command that runs it."""
    absolute = os.path.abspath(source)
    if kind == "Python":
        return [sys.executable, absolute]
    if kind == "JavaScript":
        return tool(kind) + [absolute]
    if kind == "Java":
        classes = os.path.join(folder, "classes")
        command = tool(kind) + ["-encoding", "UTF-8", "-d", classes, absolute]
        run = [shutil.which("java") or "java", "-cp", classes, os.path.splitext(os.path.basename(source))[0]]
    else:
        program = os.path.join(folder, executable_name("program"))
        command = tool(kind) + FLAGS[kind] + ["-o", program, absolute] + (["-lm"] if kind == "C" else [])
        run = [program]
    # Bounded as a case is, longer: a source can make a compiler run without end.
    bounds = argparse.Namespace(timeout=BUILD_TIME, memory=0)
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=folder, timeout=BUILD_TIME, **bounded(bounds))
    except subprocess.TimeoutExpired:
        raise Unchecked("does not compile: the compiler still ran after %d s, and was stopped" % BUILD_TIME) from None
    if done.returncode:
        lines = done.stdout.decode("utf-8", "replace").splitlines() or ["the compiler said nothing"]
        said = next((line for line in lines if re.search(r"\berror\b", line)), lines[0])
        raise Unchecked("does not compile: %s" % said.strip()[:160], ["the compiler's first lines:"] + [
            line[:160] for line in lines[:12]] + (["..."] if len(lines) > 12 else []))
    return run


def prepare(programs, launcher, options, folder):
    """Each program's command, its sources built side by side in `folder`;
    a program that cannot be checked gets an Unchecked instead."""
    def one(index, program):
        try:
            source = None if launcher else source_of(program)
            if not source:
                return check_program(program, launcher, options)
            kind = SOURCES[os.path.splitext(source)[1].lower()]
            where = os.path.join(folder, str(index))
            os.mkdir(where)
            return build(source, kind, where)
        except Unchecked as unchecked:
            return unchecked

    with concurrent.futures.ThreadPoolExecutor(processors()) as pool:
        return list(pool.map(one, range(len(programs)), programs))


def check_program(program, launcher, options):
    """The command that runs a program, once it was seen to start."""
    if launcher:
        if not os.path.isfile(program):
            raise Unchecked("not checked: no such file")
        command = [*launcher, os.path.abspath(program)]
    elif os.path.isfile(program):
        command = [os.path.abspath(program)]  # not looked for on PATH
    elif os.path.basename(program) == program and shutil.which(program):
        command = [shutil.which(program)]  # an installed program, by its name
    else:
        raise Unchecked("not checked: no such program")
    try:
        with Folder() as folder:
            trial = start(command, subprocess.DEVNULL, subprocess.DEVNULL, subprocess.DEVNULL, options,
                          uuid.uuid4().hex, folder)
            stop(trial)
            trial.waiter.join()
    except OSError as error:
        hint = ""
        if program.lower().endswith((".exe", ".jar", ".js")) and not launcher:
            hint = " (a program that another one runs is given with --launcher, such as --launcher wine)"
        raise Unchecked("cannot start: %s%s" % (error.strerror or error, hint)) from None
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
    """Every case of every program that can be checked; a program that
    cannot fails each case with the reason. As many cases at once as there
    are processors, so that a case's time is the program's own."""
    results = [dict() for _ in commands]
    progress = Progress(len(commands) * len(cases), len(commands))
    for p, command in enumerate(commands):
        if isinstance(command, Unchecked):
            for case in cases:
                results[p][case.name] = Result(case, not_run=command.words)
                results[p][case.name].details = list(command.details)
            progress.done(len(cases), finished=True)
    runnable = [p for p, command in enumerate(commands) if not isinstance(command, Unchecked)]
    with concurrent.futures.ThreadPoolExecutor(processors()) as pool:
        try:
            run_gated(pool, commands, runnable, cases, options, results, progress)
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


def run_gated(pool, commands, programs, cases, options, results, progress):
    """Example first (TypedExample where Example is not chosen), each
    program's other cases once it ended that within its limit: a program that
    never ends costs its limit once."""
    gate = next((case for case in cases if case.name == "Example"), None) or next(
        (case for case in cases if case.name == "TypedExample"), None)

    def submit(p, chosen):
        return {pool.submit(run_case, commands[p], case, options): (p, case) for case in chosen}

    pending = {}
    for p in programs:
        pending.update(submit(p, [gate] if gate else cases))
    left = {p: len(cases) for p in programs}
    while pending:
        done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
        for future in done:
            p, case = pending.pop(future)
            results[p][case.name] = future.result()
            left[p] -= 1
            if case is gate:
                stopped = gate_stop(results[p][case.name], options)
                rest = [other for other in cases if other is not gate]
                if stopped:
                    for other in rest:
                        results[p][other.name] = Result(other, not_run="not run: " + stopped)
                    progress.done(left[p])
                    left[p] = 0
                else:
                    pending.update(submit(p, rest))
            progress.done(1, finished=not left[p])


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


# ---------------------------------------------------------------- the verdict

# A case's outcome: a differing choice fails no one, unless named with --case.
OUTCOMES = ("passed", "failed", "differs")
# Each outcome as a count of it reads.
COUNTED = {"passed": "passed", "failed": "failed", "differs": "differ"}


def slip_kind(slip):
    """A slip less what changes from case to case (quoted texts, numbers), so
    that one slip is told once for every case it spoils, whatever its group:
    where the last words of a crash were read (the terminal or standard
    error) is left out too."""
    slip = re.sub(r"; (standard error ends|the terminal's last line): .*", "", slip, flags=re.S)
    return re.sub(r'"(?:[^"\\]|\\.)*"|\'[^\']*(?:\'|$)|-?\d+', "_", slip)


class Slip:
    """One slip of a program and the cases it spoils: `kind` is failed (it
    spoils a required case), advice (cases of groups not required alone) or
    differs (choices alone)."""

    def __init__(self, words, results, kind):
        self.words, self.results, self.kind = words, results, kind

    @property
    def names(self):
        return [result.case.name for result in self.results]


class Program:
    """One program as the kit checked it: its name and a result per case."""

    def __init__(self, name, results):
        self.name, self.results = name, results

    @property
    def strays(self):
        """The processes it left running, each named once."""
        return list(dict.fromkeys(stray for result in self.results if result.run for stray in result.run.strays))

    def line_breaks(self):
        used = {r.line_break for r in self.results if r.passed and r.line_break}
        return " and ".join(sorted(used)) if used else None


class Verdicts:
    """The one verdict on a class: each case's outcome, each program's
    verdict, the counts and the exit status. The reports only render it.
    A program passes when every case of the required groups (and every case
    named with --case) passes. Its score, from 0 to 100, shares `points`
    among the groups it names (a group given points is required), each
    required group's points among its cases evenly; a group without them
    has a point a case."""

    def __init__(self, programs, required, named=(), points=None):
        self.points = dict(points or {})
        required = tuple(required)
        self.programs, self.named = programs, set(named)
        self.required = required + tuple(group for group in GROUPS if group in self.points and group not in required)

    def outcome(self, result):
        if result.passed:
            return "passed"
        if result.case.group == "choices" and result.case.name not in self.named and not result.not_run:
            return "differs"
        return "failed"

    def required_words(self):
        return "the cases named" if self.named else ", ".join(self.required)

    def is_required(self, case):
        return case.group in self.required or case.name in self.named

    def fails(self, result):
        """Whether a case's result fails its program."""
        return self.outcome(result) == "failed" and self.is_required(result.case)

    def mark(self, result):
        """How a report marks a case: passed, failed (it fails its program),
        advice (failed, in a group not required) or differs."""
        outcome = self.outcome(result)
        return "advice" if outcome == "failed" and not self.is_required(result.case) else outcome

    def verdict(self, program):
        return "failed" if any(self.fails(result) for result in program.results) else "passed"

    def passed(self):
        return [program for program in self.programs if self.verdict(program) == "passed"]

    def status(self):
        """0 when every program passed, 1 when one failed."""
        return 0 if len(self.passed()) == len(self.programs) else 1

    def counts(self, results):
        """Per group, how many cases of each outcome."""
        counts = {group: dict.fromkeys(OUTCOMES, 0) for group in GROUPS}
        for result in results:
            counts[result.case.group][self.outcome(result)] += 1
        return counts

    def slips(self, program):
        """A program's slips, each once whatever groups it spoils: those that
        fail it first (most cases first, cases not run last), then advice,
        then differing choices."""
        found = {}
        for result in program.results:
            if not result.passed:
                found.setdefault(slip_kind(result.slip), []).append(result)
        slips = []
        for results in found.values():
            kind = "failed" if any(self.fails(r) for r in results) else (
                "advice" if any(self.outcome(r) == "failed" for r in results) else "differs")
            slips.append(Slip(results[0].slip, results, kind))
        order = {"failed": 0, "advice": 1, "differs": 2}
        return sorted(slips, key=lambda slip: (order[slip.kind], all(r.not_run for r in slip.results),
                                               -len(slip.results)))

    def chief(self, program):
        """The slip that fails the most of a program's required cases, or None."""
        return next((slip for slip in self.slips(program) if slip.kind == "failed"), None)

    def tally(self):
        """The class's slips that fail programs, each with the programs it
        spoils, most programs first."""
        found = {}
        for program in self.programs:
            for slip in self.slips(program):
                if slip.kind == "failed":
                    found.setdefault(slip_kind(slip.words), (slip.words, []))[1].append(program)
        return sorted(found.values(), key=lambda entry: -len(entry[1]))

    def group_points(self, results):
        """The points of each group among the required cases of `results`,
        and those cases, by group."""
        scored = {}
        for result in results:
            if self.is_required(result.case):
                scored.setdefault(result.case.group, []).append(result)
        return {group: self.points.get(group, len(members)) for group, members in scored.items()}, scored

    def shares(self, program):
        """Each required case of a program with its share of 100."""
        points, scored = self.group_points(program.results)
        total = sum(points.values())
        return [(result, 100.0 * points[group] / len(members) / total)
                for group, members in scored.items() for result in members] if total else []

    def whole_points(self, program):
        """Each required case with its points as a whole number, each group's
        points shared as evenly as whole numbers allow (its first cases take
        what is left over), and the points of them all."""
        points, scored = self.group_points(program.results)
        whole = []
        for group, members in scored.items():
            each, left = divmod(points[group], len(members))
            whole += [(result, each + (index < left)) for index, result in enumerate(members)]
        return whole, sum(points.values())

    def score(self, program):
        """From 0 to 100: the shares of the required cases it passed; 100
        exactly when it passed them all."""
        shares = self.shares(program)
        if all(result.passed for result, _ in shares):
            return 100.0
        return min(sum(share for result, share in shares if result.passed), 99.99)


# ---------------------------------------------------------------- reports

def score_text(score):
    """A score as the reports show it: at most one decimal, rounded down,
    so that only a program that passed every required case shows 100."""
    return ("%.1f" % (math.floor(score * 10 + 1e-6) / 10)).rstrip("0").rstrip(".")


def told(result, hide):
    """A case's slip as a student may read it: in a hidden group, the lines
    of its input that the program quoted back (an error's words) left out,
    even one cut short where the slip ends."""
    said = result.slip or ""
    if result.case.group not in hide:
        return said
    for line in result.case.given.split(b"\n"):
        # As bytes, as the kit shows them, and as Python's errors quote them.
        forms = {form for text in (line, line.strip()) for form in (
            text.decode("latin-1"), visible(text), repr(text.decode("latin-1"))[1:-1])}
        for form in sorted(forms, key=len, reverse=True):
            if len(form) >= 3:
                said = said.replace(form, "[...]")
            cut = next((size for size in range(min(len(form), len(said)), 7, -1) if said.endswith(form[:size])), 0)
            said = said[:len(said) - cut] + "[...]" if cut else said
    return said


def shown_case(slip, hide):
    """The case a slip is shown by: its first in a group not hidden, or None."""
    return next((result for result in slip.results if result.case.group not in hide), None)


def slip_words(slip, hide=()):
    """A slip's words, as its first case not hidden says them."""
    return told(shown_case(slip, hide) or slip.results[0], hide)


def group_words(verdicts, group, results):
    """A group's counts: "reading: 1 passed, 32 failed (not required)"."""
    results = [result for result in results if result.case.group == group]
    if not results and verdicts.named:
        return None
    counts = verdicts.counts(results)[group]
    said = "%s: %d passed, %d failed" % (group, counts["passed"], counts["failed"])
    if counts["differs"]:
        said += ", %d differ" % counts["differs"]
    if any(verdicts.mark(result) == "advice" for result in results):
        said += " (not required)"
    return said


def verdict_words(verdicts, program):
    failing = [r for r in program.results if verdicts.fails(r)]
    required = [r for r in program.results if verdicts.is_required(r.case)]
    if not failing:
        return "passed (required: %s)" % verdicts.required_words()
    return "failed (required: %s; %d of %s failed)" % (
        verdicts.required_words(), len(failing), plural(len(required), "required case"))


# What a student reads in place of a hidden group's bytes.
HIDDEN_WORDS = "its input and expected output are not shown: its group is hidden"
SLIP_HEADS = {"failed": "FAILED", "advice": "ADVICE (a group not required), failed",
              "differs": "differs from matrix-search's own choice"}


def report_slip(slip, out, hide=()):
    """A slip, with the details of its first case; those of a hidden group's
    case left out."""
    names = slip.names
    shown = ", ".join(names[:12]) + (", and %d more" % (len(names) - 12) if len(names) > 12 else "")
    print("%s %s (%d): %s" % (SLIP_HEADS[slip.kind], "case" if len(names) == 1 else "cases", len(names), shown),
          file=out)
    first = shown_case(slip, hide)
    print("  " + slip_words(slip, hide), file=out)
    if first is None:
        print("  (%s)" % HIDDEN_WORDS, file=out)
        print(file=out)
        return
    if slip.kind == "differs":
        print("  (%s: %s; another program may choose otherwise)" % (first.case.name, first.case.why), file=out)
    if first.details:
        print("  in %s:" % first.case.name, file=out)
        for detail in first.details:
            print("    " + detail, file=out)
    # Standard error as the first case through pipes has it (at a terminal it is on the screen).
    piped = next((r for r in slip.results if r.run and r.run.error_size and r.case.group != "typed"
                  and r.case.group not in hide), None)
    if piped:
        size = piped.run.error_size
        print("    standard error of %s (%d bytes%s):" % (piped.case.name, size, ", the first %d" % SHOWN
                                                       if size > SHOWN else ""), file=out)
        for line in piped.run.error.decode("utf-8", "backslashreplace").rstrip("\n").split("\n")[-8:]:
            print("      " + (line if len(line) <= 160 else line[:160] + "..."), file=out)
    print(file=out)


def report_program(verdicts, program, out, hide=()):
    """The report on one program: each slip once, with the cases it spoils."""
    for slip in verdicts.slips(program):
        report_slip(slip, out, hide)
    results = program.results
    typed = [r for r in results if r.case.group == "typed"]
    if any(r.run and r.run.through_pipes for r in typed):
        print("typed: answers given through pipes, as %s: whether each prompt was on the screen before the program "
              "waited was not checked" % ("on Windows" if WINDOWS else "for this program"), file=out)
    counts = verdicts.counts(results)
    if typed and not counts["typed"]["failed"] and counts["reading"]["failed"]:
        print("the dialogue as typed passes; numbers given otherwise (several on a line, bad input) do not: see the "
              "reading cases", file=out)
    if program.strays:
        print("left running after it ended, and stopped by the kit: %s" % ", ".join(program.strays), file=out)
    if program.line_breaks():
        print("line breaks: %s" % program.line_breaks(), file=out)
    print("verdict: %s; score %s of 100" % (verdict_words(verdicts, program), score_text(verdicts.score(program))),
          file=out)


def summary(verdicts, program, hide=()):
    """A program's line in a class, and the slip that fails it, at a glance."""
    counts = verdicts.counts(program.results)
    groups = "; ".join(group_words(verdicts, group, program.results) for group in GROUPS if sum(counts[group].values()))
    lines = ["%s: %s, score %s; %s" % (program.name, verdicts.verdict(program), score_text(verdicts.score(program)),
                                       groups)]
    chief = verdicts.chief(program)
    if chief:
        others = sum(len(slip.results) for slip in verdicts.slips(program) if slip.kind == "failed") - len(
            chief.results)
        lines.append("  why: %s (%s%s)" % (slip_words(chief, hide), plural(len(chief.results), "case"),
                                          "; %s fail otherwise" % plural(others, "other case") if others else ""))
    if program.strays:
        lines.append("  left running after it ended, and stopped by the kit: %s" % ", ".join(program.strays))
    return lines


def report_terminal(verdicts, out, hide=()):
    """What the kit says on standard output: one program in full, or a line
    each for a class; then the verdicts and the counts. A hidden group's
    inputs and expected outputs are left out."""
    alone = len(verdicts.programs) == 1
    for program in verdicts.programs:
        if alone:
            report_program(verdicts, program, out, hide)
        else:
            for line in summary(verdicts, program, hide):
                print(line, file=out)
    if not alone:
        print("programs: %d passed, %d failed (required: %s); each failed case shows when a program is checked "
              "alone, or in the --html or --junit report" % (
                  len(verdicts.passed()), len(verdicts.programs) - len(verdicts.passed()),
                  verdicts.required_words()), file=out)
    every = [result for program in verdicts.programs for result in program.results]
    for said in filter(None, (group_words(verdicts, group, every) for group in GROUPS)):
        print(said, file=out)
    totals = verdicts.counts(every)
    total = {outcome: sum(totals[group][outcome] for group in GROUPS) for outcome in OUTCOMES}
    print("dialogues: %d passed, %d failed%s" % (total["passed"], total["failed"], ", %d differ" % total["differs"]
                                                   if total["differs"] else ""), file=out)


def xml_text(text):
    """Text XML 1.0 can hold: other control characters escaped."""
    return re.sub("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]",
                  lambda m: "\\x%02x" % ord(m.group()), text)


def junit_case(verdicts, suite, program, result):
    test = ET.SubElement(suite, "testcase", classname=xml_text("%s.%s" % (program.name, result.case.group)),
                         name=result.case.name)
    if not result.passed:
        details = [result.slip] + result.details
        if result.run and result.run.error_size:
            details.append("standard error:\n" + result.run.error.decode("utf-8", "backslashreplace"))
        if verdicts.fails(result):
            element = ET.SubElement(test, "failure", message=xml_text(result.slip), type=result.case.group)
        elif verdicts.outcome(result) == "differs":
            element = ET.SubElement(test, "skipped", message=xml_text(
                "differs from matrix-search's own choice, which another program may make otherwise: " + result.slip))
        else:
            element = ET.SubElement(test, "skipped", message=xml_text(
                "failed, but the %s group is not required (advice): %s" % (result.case.group, result.slip)))
        element.text = xml_text("\n".join(details))
    if result.run and result.run.strays:
        ET.SubElement(test, "system-out").text = xml_text(
            "left running after it ended, and stopped by the kit: %s" % ", ".join(result.run.strays))


def write_junit(path, verdicts):
    """A <testsuite> per program and group; only a case that fails its
    program is a <failure>, the rest that did not pass are <skipped>."""
    suites = ET.Element("testsuites")
    for program in verdicts.programs:
        for group in GROUPS:
            members = [r for r in program.results if r.case.group == group]
            if not members:
                continue
            failing = sum(verdicts.fails(r) for r in members)
            skipped = sum(not r.passed for r in members) - failing
            suite = ET.SubElement(suites, "testsuite", name=xml_text("%s: %s" % (program.name, group)),
                                  tests=str(len(members)), failures=str(failing), errors="0", skipped=str(skipped))
            for result in members:
                junit_case(verdicts, suite, program, result)
    ET.ElementTree(suites).write(path, encoding="utf-8", xml_declaration=True)


# ---------------------------------------------------------------- reports: the class report (HTML, CSV)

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
table.grid { border-collapse: separate; border-spacing: 0; font-size: .85rem; }
.grid th, .grid td { border: 1px solid #8a8a8a; padding: .15rem .3rem; text-align: center; }
.grid td { white-space: nowrap; }
.grid th.who { text-align: left; font-weight: normal; position: sticky; left: 0; z-index: 1; background: #fff;
               max-width: 14rem; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.grid th.case { vertical-align: bottom; font-weight: normal; }
.grid .name { display: inline-block; writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; }
.grid .rate { display: block; font-size: .75rem; }
.grid th.hard { background: #7a0000; color: #fff; font-weight: bold; }
td.passed, td.verdict.passed, .legend .passed { background: #dcf2dc; color: #0b4f0b; }
td.failed, td.verdict.failed, .legend .failed { background: #fbd3d3; color: #7a0000; font-weight: bold; }
td.advice, .legend .advice { background: #f1e6e6; color: #5a3030; }
td.differs, .legend .differs { background: #fdebc8; color: #5c3b00; }
.grid td a { color: inherit; display: block; }
table.why { border-collapse: collapse; margin-top: .5rem; }
.why th, .why td { border: 1px solid #8a8a8a; padding: .2rem .4rem; text-align: left; vertical-align: top; }
section.student { break-before: page; page-break-before: always; border-top: 2px solid #444; margin-top: 2rem; }
section.student.alone { break-before: auto; page-break-before: auto; border-top: none; margin-top: 0; }
.case { border-left: .4rem solid #7a0000; padding-left: .6rem; margin: 1rem 0; }
.case.advice { border-left-color: #8a6060; }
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
@page { size: A4 landscape; margin: 10mm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  .back, .more { display: none; }
  .sides { grid-template-columns: 1fr 1fr; }
  .scroll { overflow: visible; }
  .grid { font-size: 5pt; }
  .grid th, .grid td { padding: 0; }
  .grid .rate { font-size: 3.6pt; letter-spacing: -.02em; }
  .grid th.who { position: static; max-width: 7rem; }
  .grid tr { break-inside: avoid; }
  pre { font-size: 7.5pt; max-height: none; }
  a { color: inherit; text-decoration: none; }
  td, .legend span, .hard, mark, i { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  pre { break-inside: auto; }
}
"""
REPORT_SYMBOLS = {"passed": "\u2713", "failed": "\u2717", "advice": "\u2717", "differs": "\u2260"}


def escaped(text):
    return html.escape(str(text), quote=True)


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


def typed_written(result):
    """What a typed case's program wrote, its CR LF line breaks as LF."""
    written = bytes(result.run.written)
    return written.replace(b"\r\n", b"\n") if result.line_break == "CR LF" else written


def typed_places(result, written):
    """Where on the screen each answer was typed: where the kit typed it,
    or else where its prompt ends, as long as the screen showed what was
    expected up to it."""
    case, run = result.case, result.run
    if run.typed_at:
        return [place - bytes(run.written[:place]).count(b"\r\n") if result.line_break == "CR LF" else place
                for place in run.typed_at]
    places = []
    for end in case.prompt_ends[:run.answered]:
        if written[:end] != case.expected[:end]:
            break
        places.append(end)
    return places


def typed_screen(result):
    """A typed case's screen as the person would see it: each answer after
    its prompt, as long as the screen showed what was expected up to it."""
    case, run = result.case, result.run
    written = typed_written(result)
    parts, at, placed = [], 0, 0
    for index, end in enumerate(typed_places(result, written)):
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
    """How the program's run ended, in words: a program the kit stopped is
    never said to have crashed."""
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
    if result.limit and result.limit.words not in said:
        said.append(result.limit.words)
    if said or run.stopped:
        return "; ".join(said) or "stopped by the kit"
    crash = crash_words(run.status)
    if crash:
        return "crashed: " + crash
    return "exit status %d" % run.status if run.status is not None else "how it ended is not known"


CASE_HEADS = {"failed": "failed", "advice": "failed, in a group not required (advice)",
              "differs": "differs from matrix-search's own choice, which another program may make otherwise"}


def case_bytes(case, result):
    """A case's input or dialogue, then expected against written, then
    standard error, as HTML."""
    run, out = result.run, []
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
    return out


def case_article(verdicts, number, index, result, depth, hide=(), alone=False):
    """A case that did not pass: `depth` "full" shows the dialogue and the
    bytes, "short" the explanation alone, "brief" its first line; a hidden
    group's case its words alone. A page `alone` has no class to go back to."""
    case, run = result.case, result.run
    kind = verdicts.mark(result)
    hidden = case.group in hide
    slip = told(result, hide)
    if depth == "brief" and len(slip) > 100:
        slip = slip[:100] + "\u2026"
    out = ['<article class="case %s" id="p%d-c%d">' % (kind, number, index),
           "<h3>%s %s (%s): %s</h3>" % (REPORT_SYMBOLS[kind], escaped(case.name), case.group, CASE_HEADS[kind]),
           "<p>%s</p>" % escaped(upper_first(HIDDEN_WORDS) + "." if hidden else case.why),
           '<p class="slip">%s</p>' % escaped(slip)]
    if result.details and depth != "brief" and not hidden:
        out.append("<pre>%s</pre>" % escaped("\n".join(result.details)))
    if run is not None and depth == "full" and not hidden:
        out.extend(case_bytes(case, result))
    if run is not None:
        out.append("<p>How it ended: %s.</p>" % escaped(ending_words(result)))
    if run is not None and depth != "full" and not hidden:
        out.append('<p class="cut">Left out: the bytes%s, as this section is full.</p>'
                   % ("" if depth == "short" else " and the details"))
    out.append("</article>\n" if alone else '<p class="back"><a href="#grid">Back to the class</a></p></article>\n')
    return "".join(out)


def program_cases(verdicts, number, results, hide=(), alone=False):
    """The articles of a program's cases that did not pass, in case order:
    in full while REPORT_PROGRAM characters last, then their explanations
    while REPORT_SECTION lasts, then their first lines; the first case of
    each slip first, and only those printed."""
    failed = [index for index, result in enumerate(results) if not result.passed]
    slips = {}
    for index in failed:
        slips.setdefault(slip_kind(results[index].slip), index)
    firsts = sorted(slips.values())
    articles, used = {}, 0
    order = firsts + [index for index in failed if index not in firsts]
    for place, index in enumerate(order):
        # Room kept for the brief articles of the cases still to come.
        room = REPORT_SECTION - used - REPORT_BRIEF * (len(order) - place - 1)
        limits_ = (("full", min(room, REPORT_PROGRAM - used)), ("short", room), ("brief", None))
        if index not in firsts:
            limits_ = limits_[1:]  # a slip's other cases, on the screen alone
        for depth, limit in limits_:
            article = case_article(verdicts, number, index, results[index], depth, hide, alone) \
                if limit is None or limit > 0 else ""
            if article and (limit is None or len(article) <= limit):
                break
        if index not in firsts:
            article = article.replace('<article class="case ', '<article class="more case ', 1)
        used += len(article)
        articles[index] = article
    return [articles[index] for index in failed]


def page_start(title):
    """A page's head, whose policy allows its own style alone, by its hash,
    and the start of its body."""
    style_hash = base64.b64encode(hashlib.sha256(REPORT_STYLE.encode("utf-8")).digest()).decode()
    policy = "default-src 'none'; style-src 'sha256-%s'; base-uri 'none'; form-action 'none'" % style_hash
    return ['<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n',
            '<meta http-equiv="Content-Security-Policy" content="%s">\n' % policy,
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n',
            "<title>%s</title>\n" % escaped(title), "<style>%s</style>\n</head>\n<body>\n<main>\n" % REPORT_STYLE]


def report_head(verdicts, cases):
    count = len(verdicts.programs)
    return page_start("matrix-search: the class report, %d programs" % count) + [
        '<h1 id="grid">matrix-search: the class report</h1>\n',
        "<p>%d programs, %d cases each, checked by matrix-search-check %s on %s: %d passed, %d failed. A program "
        "passes when every case of the required groups (%s) passes; the other groups are advice, and a "
        "differing choice fails no one.</p>\n" % (
            count, len(cases), escaped(VERSION), time.strftime("%Y-%m-%d %H:%M"), len(verdicts.passed()),
            count - len(verdicts.passed()), escaped(verdicts.required_words())),
        '<p class="legend"><span class="passed">%s passed</span> <span class="failed">%s failed</span> '
        '<span class="advice">%s failed, not required</span> '
        '<span class="differs">%s differs from matrix-search\'s own choice</span> '
        "<span>! fewer than half of the programs that pass %s pass it</span></p>\n" % (
            REPORT_SYMBOLS["passed"], REPORT_SYMBOLS["failed"], REPORT_SYMBOLS["advice"],
            REPORT_SYMBOLS["differs"], escaped(first_case(cases).name if first_case(cases) else "any case"))]


def first_case(cases):
    """The case every program runs first (Example, or TypedExample)."""
    return next((case for case in cases if case.name == "Example"), None) or next(
        (case for case in cases if case.name == "TypedExample"), None)


def hard_cases(verdicts, cases):
    """The required cases that fewer than half of the programs that pass the
    first case pass: a hard lesson, or a common slip."""
    first = first_case(cases)
    index = cases.index(first) if first else None
    able = [program for program in verdicts.programs if index is None or program.results[index].passed]
    return {case.name for column, case in enumerate(cases) if verdicts.is_required(case) and able
            and 2 * sum(program.results[column].passed for program in able) < len(able)}


def grid_head(verdicts, cases, groups):
    hard = hard_cases(verdicts, cases)
    out = ['<div class="scroll" role="region" aria-label="Every program\'s cases" tabindex="0">\n'
           '<table class="grid">\n<caption class="vh">Each program\'s verdict and cases: passed, failed or '
           "differing; each column with the share of the class that passed</caption>\n<thead>\n<tr>"
           '<th scope="col" rowspan="2" class="who">Program</th><th scope="col" rowspan="2">Verdict</th>'
           '<th scope="col" rowspan="2">Score</th>']
    out += ['<th scope="col" rowspan="2">%s passed</th>' % group for group in groups]
    out += ['<th scope="colgroup" colspan="%d">%s%s</th>' % (
        sum(case.group == group for case in cases), group, "" if group in verdicts.required else " (advice)")
        for group in groups]
    out.append("</tr>\n<tr>")
    for column, case in enumerate(cases):
        passed = sum(program.results[column].passed for program in verdicts.programs)
        flag = case.name in hard
        out.append('<th scope="col" class="case%s" title="%s: %s"><span class="name">%s</span>'
                   '<span class="rate">%s%d%%</span><span class="vh"> passed%s</span></th>' % (
                       " hard" if flag else "", escaped(case.name), escaped(case.why), escaped(case.name),
                       "!" if flag else "", round(100 * passed / len(verdicts.programs)),
                       "; a hard case" if flag else ""))
    out.append("</tr>\n</thead>\n<tbody>\n")
    return out


CELL_WORDS = {"passed": "passed", "failed": "failed", "advice": "failed, not required", "differs": "differs"}


def grid(verdicts, cases):
    """The class at a glance: a row per program, a column per case, the
    cases grouped as their bands say."""
    groups = [group for group in GROUPS if any(case.group == group for case in cases)]
    out = grid_head(verdicts, cases, groups)
    for number, program in enumerate(verdicts.programs, 1):
        counts = verdicts.counts(program.results)
        said = verdicts.verdict(program)
        out.append('<tr><th scope="row" class="who" title="%s"><a href="#p%d">%s</a></th><td class="verdict %s">%s</td>'
                   '<td>%s</td>' % (escaped(program.name), number, escaped(program.name), said, said,
                                    score_text(verdicts.score(program))))
        out += ['<td>%d of %d</td>' % (counts[group]["passed"], sum(counts[group].values())) for group in groups]
        for index, result in enumerate(program.results):
            kind = verdicts.mark(result)
            words_ = "%s: %s" % (result.case.name, "not run" if result.not_run else CELL_WORDS[kind])
            cell = '%s<span class="vh">%s</span>' % (REPORT_SYMBOLS[kind], escaped(words_))
            if kind != "passed":
                cell = '<a href="#p%d-c%d" title="%s">%s</a>' % (number, index, escaped(words_), cell)
            out.append('<td class="%s">%s</td>' % (kind, cell))
        out.append("</tr>\n")
    out.append("</tbody>\n</table>\n</div>\n")
    return out


def why_tables(verdicts):
    """Who failed and why; the slips across the class; the advice."""
    numbered = list(enumerate(verdicts.programs, 1))
    failing = [(number, program, verdicts.chief(program)) for number, program in numbered
               if verdicts.verdict(program) == "failed"]
    out = []
    if failing:
        out.append('<h2 id="why">Who failed, and why</h2>\n<table class="why" id="why-table">\n<thead><tr>'
                   '<th scope="col">Program</th><th scope="col">The slip that spoils the most required cases</th>'
                   '<th scope="col">Cases</th><th scope="col">Other slips</th></tr></thead>\n<tbody>\n')
        for number, program, chief in failing:
            others = sum(slip.kind == "failed" for slip in verdicts.slips(program)) - 1
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td><td>%d</td><td>%d</td></tr>\n' % (
                number, escaped(program.name), escaped(chief.words), len(chief.results), others))
        out.append("</tbody>\n</table>\n")
        out.append('<h2 id="tally">The slips across the class</h2>\n<table class="why" id="tally-table">\n<thead><tr>'
                   '<th scope="col">Slip</th><th scope="col">Programs it fails</th><th scope="col">Which</th>'
                   "</tr></thead>\n<tbody>\n")
        for words_, programs in verdicts.tally():
            out.append("<tr><td>%s</td><td>%d</td><td>%s</td></tr>\n" % (
                escaped(words_), len(programs), escaped(", ".join(program.name for program in programs))))
        out.append("</tbody>\n</table>\n")
    advice = [(number, program, [slip for slip in verdicts.slips(program) if slip.kind == "advice"])
              for number, program in numbered]
    advice = [entry for entry in advice if entry[2]]
    if advice:
        out.append('<h2 id="advice">Advice: what the groups not required show</h2>\n<table class="why">\n<thead><tr>'
                   '<th scope="col">Program</th><th scope="col">The slip that spoils the most of those cases</th>'
                   '<th scope="col">Cases</th><th scope="col">Other slips</th></tr></thead>\n<tbody>\n')
        for number, program, slips in advice:
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td><td>%d</td><td>%d</td></tr>\n' % (
                number, escaped(program.name), escaped(slips[0].words), len(slips[0].results), len(slips) - 1))
        out.append("</tbody>\n</table>\n")
    return out


def counts_words(verdicts, results):
    counts = verdicts.counts(results)
    return "; ".join(group_words(verdicts, group, results) for group in GROUPS if sum(counts[group].values()))


def program_section(verdicts, number, program, hide=(), alone=False):
    """A program's own section: it prints on pages of its own, to hand back;
    `alone`, the one section of a page, with the slips in words first."""
    out = ['<section class="student%s" id="p%d" aria-labelledby="p%d-h">\n<h2 id="p%d-h">%s</h2>\n'
           % (" alone" if alone else "", number, number, number, escaped(program.name)),
           "<p>Verdict: %s. Score: %s of 100.</p>\n" % (escaped(verdict_words(verdicts, program)),
                                                        score_text(verdicts.score(program))),
           "<p>%s.</p>\n" % escaped(counts_words(verdicts, program.results))]
    if program.strays:
        out.append("<p>Left running after it ended, and stopped by the kit: %s.</p>\n" % escaped(
            ", ".join(program.strays)))
    passed = [result.case.name for result in program.results if result.passed]
    out.append("<p>Passed (%d): %s.</p>\n" % (len(passed), escaped(", ".join(passed)) or "none"))
    if alone:
        out.extend(slips_list(verdicts, program, hide))
    out.extend(program_cases(verdicts, number, program.results, hide, alone))
    out.append("</section>\n")
    return out


def slips_list(verdicts, program, hide):
    """A program's slips in words, each with how many of its cases it spoils."""
    slips = verdicts.slips(program)
    if not slips:
        return []
    # A table, not a list: a list's markers are a font the page's policy blocks.
    return ['<h3>The slips</h3>\n<table class="why">\n<thead><tr><th scope="col">Slip</th><th scope="col">Cases</th>'
            '<th scope="col">How it counts</th></tr></thead>\n<tbody>\n'] + [
        "<tr><td>%s</td><td>%d</td><td>%s</td></tr>\n" % (
            escaped(slip_words(slip, hide)), len(slip.results), upper_first(CASE_HEADS[slip.kind]))
        for slip in slips] + ["</tbody>\n</table>\n"]


def class_report(verdicts):
    """The class report: one page, self-contained, that runs nothing."""
    cases = [result.case for result in verdicts.programs[0].results] if verdicts.programs else []
    out = report_head(verdicts, cases) + grid(verdicts, cases) + why_tables(verdicts)
    for number, program in enumerate(verdicts.programs, 1):
        out += program_section(verdicts, number, program)
    out.append("</main>\n</body>\n</html>\n")
    return "".join(out)


def write_html(path, verdicts):
    # newline="\n": the style's hash is of its bytes as written, LF alone.
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(class_report(verdicts))


# A gradebook's cell for a case.
CSV_CELLS = {"passed": 1, "failed": 0, "advice": 0, "differs": "differs"}


def write_csv(path, verdicts):
    """A gradebook: a row per program, its verdict and score, its counts per
    group, then a cell a case: 1 passed, 0 failed, "differs" for a differing
    choice."""
    cases = [result.case.name for result in verdicts.programs[0].results] if verdicts.programs else []
    columns = [(group, outcome) for group in GROUPS for outcome in OUTCOMES if outcome != "differs" or
               group == "choices"]
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["program", "verdict", "score"] + ["%s_%s" % (group, COUNTED[outcome])
                                                            for group, outcome in columns]
                        + cases)
        for program in verdicts.programs:
            counts = verdicts.counts(program.results)
            # A spreadsheet takes a cell that starts with = + - @ for a formula.
            name = "'" + program.name if program.name[:1] in ("=", "+", "-", "@", "\t", "\r") else program.name
            writer.writerow([name, verdicts.verdict(program), score_text(verdicts.score(program))]
                            + [counts[g][o] for g, o in columns]
                            + [CSV_CELLS[verdicts.mark(result)] for result in program.results])


# ---------------------------------------------------------------- reports: graders (VPL, Gradescope, GitHub Classroom)

# The most a grader's text shows of one side of a case (its input, the
# expected output, the written one): a student reads it, in a grader's page.
GRADER_SIDE = 2048
GRADER_LINES = 60


def text_lines(data, whole=None):
    """Bytes as lines of text, each byte readable, cut past GRADER_SIDE bytes
    or GRADER_LINES lines; `whole` is the size before the kit kept only the
    first bytes."""
    whole = len(data) if whole is None else whole
    kept = bytes(data[:GRADER_SIDE])
    lines = kept.split(b"\n")
    ended = lines[-1] == b"" and len(lines) > 1
    if ended:
        lines.pop()
    shown = [visible(line) for line in lines[:GRADER_LINES]]
    if len(lines) > GRADER_LINES or whole > len(kept):
        shown.append("... cut here: %d of %d bytes shown" % (len(b"\n".join(lines[:GRADER_LINES])), whole))
    elif not data:
        shown = ["(nothing)"]
    elif not ended:
        shown[-1] += "   (no line break at the end)"
    return shown


def typed_join(screen, places, answers):
    """A typed screen with each answer after its place, as a terminal shows it."""
    joined, at = b"", 0
    for place, answer in zip(places, answers):
        joined += screen[at:place] + answer
        at = place
    return joined + screen[at:]


def case_sides(result):
    """A case's dialogue as text: (heading, lines) for its input or, typed,
    the screen turn by turn, then the expected output, the written one and
    standard error."""
    case, run = result.case, result.run
    if run is None:
        return []
    if case.group == "typed":
        written = typed_written(result)
        shown = typed_join(written, typed_places(result, written), case.answers)
        sides = [("Expected, each answer typed after its prompt",
                  text_lines(typed_join(case.expected, case.prompt_ends, case.answers))),
                 ("Written, each answer typed after its prompt",
                  text_lines(shown, len(shown) + run.written_size - len(run.written)))]
    else:
        sides = [("The input given, then %s" % ("left open" if case.left_open else "closed"), text_lines(case.given)),
                 ("Expected (%d bytes)" % len(case.expected), text_lines(case.expected)),
                 ("Written (%d bytes)" % run.written_size, text_lines(run.written, run.written_size))]
    if run.error_size:
        sides.append(("Standard error (%d bytes)" % run.error_size, text_lines(run.error, run.error_size)))
    return sides


def case_text(result, hide):
    """A case that did not pass, in words then turn by turn, as a student
    reads it; a hidden group's case in words alone."""
    lines = [told(result, hide)]
    if result.case.group in hide:
        return lines + [HIDDEN_WORDS]
    lines += result.details
    for heading, shown in case_sides(result):
        lines += ["", heading + ":"] + ["    " + line for line in shown]
    if result.run is not None:
        lines += ["", "How it ended: %s." % ending_words(result)]
    return lines


KIND_WORDS = {"failed": "Failed", "advice": "Failed, in a group not required (advice)",
              "differs": "Differs from matrix-search's own choice, which another program may make otherwise"}


def vpl_title(text):
    """A title line of a VPL comment: VPL takes a title that ends in a
    bracket for a grade's reduction."""
    text = " ".join(text.split())
    return "-" + text + ("." if text.endswith(")") else "")


def vpl_slip(slip, hide):
    """A VPL comment block for a slip: its words as the title, the cases it
    spoils, then a case that shows it, turn by turn, preformatted."""
    names = slip.names
    lines = ["<|--", vpl_title(slip_words(slip, hide)), "%s, %s: %s" % (
        KIND_WORDS[slip.kind], plural(len(names), "case"), ", ".join(names[:12]) + (
            ", and %d more" % (len(names) - 12) if len(names) > 12 else ""))]
    shown = shown_case(slip, hide)
    if shown is None:
        return lines + [upper_first(HIDDEN_WORDS) + ".", "--|>"]
    lines.append("In %s (%s): %s" % (shown.case.name, shown.case.group, " ".join(shown.case.why.split())))
    lines += [">" + detail for detail in shown.details]
    for heading, side in case_sides(shown):
        lines += [heading + ":"] + [">" + line for line in side]
    return lines + ["--|>"]


def upper_first(text):
    return text[:1].upper() + text[1:]


def grade_text(number):
    return ("%.2f" % number).rstrip("0").rstrip(".")


def vpl_output(verdicts, program, hide, grades, note=None):
    """What VPL reads on standard output: a comment block for the verdict,
    one per slip, then the grade, the score scaled to VPL's grades."""
    score = verdicts.score(program)
    lines = ["<|--", vpl_title("matrix-search-check %s: %s, score %s of 100" % (
        VERSION, verdicts.verdict(program), score_text(score))), upper_first(verdict_words(verdicts, program)) + ".",
        counts_words(verdicts, program.results) + "."]
    if note:
        lines.append(note)
    lines.append("--|>")
    for slip in verdicts.slips(program):
        lines += vpl_slip(slip, hide)
    low, high = grades
    lines.append("Grade :=>>%s" % grade_text(low + (high - low) * score / 100))
    return "\n".join(lines) + "\n"


def slips_text(verdicts, program, hide):
    """A program's verdict, score and slips, for a grader's summary."""
    lines = ["matrix-search-check %s: %s, score %s of 100" % (VERSION, verdicts.verdict(program),
                                                            score_text(verdicts.score(program))),
             upper_first(verdict_words(verdicts, program)) + ".", counts_words(verdicts, program.results) + "."]
    for slip in verdicts.slips(program):
        lines += ["", "%s, %s: %s" % (KIND_WORDS[slip.kind], plural(len(slip.results), "case"),
                                      slip_words(slip, hide))]
    return "\n".join(lines)


# How Gradescope names a case's test, by how it counts.
GRADESCOPE_MARKS = {"passed": "", "failed": "", "advice": ", not required", "differs": ", a choice that fails no one"}


def gradescope_test(verdicts, result, share, hide):
    """A case as a Gradescope test: its share of the score, and what a
    student reads of it."""
    mark = verdicts.mark(result)
    output = "passed" if result.passed else "\n".join(
        ["%s:" % KIND_WORDS[mark]] + case_text(result, hide))
    return {"name": "%s (%s%s)" % (result.case.name, result.case.group, GRADESCOPE_MARKS[mark]),
            "score": round(share if result.passed else 0.0, 4), "max_score": round(share, 4),
            "status": "passed" if result.passed else "failed", "output": output, "output_format": "text",
            "visibility": "visible"}


def gradescope_results(verdicts, program, hide, seconds):
    """results.json as Gradescope reads it: a test a case, each required
    case with its share of 100, and the score."""
    shares = {id(result): share for result, share in verdicts.shares(program)}
    return {"score": round(verdicts.score(program), 2), "execution_time": round(seconds),
            "output": slips_text(verdicts, program, hide), "output_format": "text",
            "tests": [gradescope_test(verdicts, result, shares.get(id(result), 0.0), hide)
                      for result in program.results]}


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def gradescope_fault(words, seconds):
    """results.json when the kit could not grade: Gradescope shows its
    words, where a missing file shows that the autograder failed."""
    return {"score": 0, "execution_time": round(seconds), "output_format": "text", "tests": [],
            "output": "The checking kit could not grade this submission, and gives it no points: %s" % words}


def classroom_result(verdicts, program, hide):
    """A grading step's result as GitHub Classroom's reporter reads it: a
    test a required case, with its points; the reporter sums the scores."""
    points, total = verdicts.whole_points(program)
    tests = [{"name": "%s (%s)" % (result.case.name, result.case.group), "status": "pass" if result.passed else "fail",
              "score": worth if result.passed else 0, "max_score": worth,
              "message": "" if result.passed else "\n".join(case_text(result, hide)),
              "test_code": "", "filename": "", "line_no": 0,
              "duration": round(1000 * result.run.seconds) if result.run else 0} for result, worth in points]
    return {"version": 1, "status": "pass" if verdicts.verdict(program) == "passed" else "fail", "max_score": total,
            "tests": tests}


def classroom_fault(words):
    """A grading step's result when the kit could not grade: an error."""
    return {"version": 1, "status": "error", "max_score": 0, "tests": [
        {"name": "matrix-search-check", "status": "error", "score": 0, "message": words, "test_code": "",
         "filename": "", "line_no": 0, "duration": 0}]}


def append_output(path, name, data):
    """An output of a GitHub Actions step, `name=` and the base64 of its JSON."""
    with open(path, "a", encoding="utf-8") as f:
        f.write("%s=%s\n" % (name, base64.b64encode(json.dumps(data).encode("utf-8")).decode("ascii")))


def vpl_fault(words):
    """What VPL reads when the kit could not grade: a comment, no grade."""
    title = vpl_title("The checking kit could not grade this program")
    return "<|--\n%s\n%s\n--|>\n" % (title, " ".join(words.split()))


# ---------------------------------------------------------------- reports: feedback pages

def feedback_page(verdicts, program, hide):
    """A page to hand back to one program's student: its section alone,
    inert as the class report, a hidden group's bytes left out."""
    out = page_start("matrix-search: feedback on %s" % program.name)
    out.append('<h1>matrix-search: feedback on %s</h1>\n' % escaped(program.name))
    out.append("<p>Checked by matrix-search-check %s on %s. It passes when every case of the required groups (%s) "
               "passes; the other groups are advice, and a differing choice fails no one.</p>\n" % (
                   escaped(VERSION), time.strftime("%Y-%m-%d %H:%M"), escaped(verdicts.required_words())))
    out += program_section(verdicts, 1, program, hide, alone=True)
    out.append("</main>\n</body>\n</html>\n")
    return "".join(out)


def page_names(programs):
    """Each program's page: named after its folder or source (ana.html), a
    name taken twice numbered (ana-2.html)."""
    names = []
    for program in programs:
        base = os.path.basename(os.path.normpath(os.path.abspath(program)))
        stem = base if os.path.isdir(program) else os.path.splitext(base)[0] or base
        name, number = stem, 1
        while name.lower() in (taken.lower() for taken in names):
            number += 1
            name = "%s-%d" % (stem, number)
        names.append(name)
    return [name + ".html" for name in names]


def write_feedback(folder, verdicts, given, hide):
    """A page per program in `folder`, named after the programs `given`."""
    os.makedirs(folder, exist_ok=True)
    for name, program in zip(page_names(given), verdicts.programs):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(feedback_page(verdicts, program, hide))


# ---------------------------------------------------------------- the command

class Mistake(Exception):
    """A mistake in the command: said once, before any case runs."""


class KitParser(argparse.ArgumentParser):
    """The kit's command line, whose mistakes are raised: the graders asked
    for are told of them too."""

    def error(self, message):
        raise Mistake("%s%s: error: %s\n" % (self.format_usage(), self.prog, message))


def make_parser(cases):
    parser = KitParser(
        prog=os.path.basename(sys.argv[0]), formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Checks programs with matrix-search's dialogue against its table: %s.\n%s"
        % (", ".join("%d %s" % (sum(c.group == g for c in cases), g) for g in GROUPS),
           __doc__[__doc__.index("The cases come"):__doc__.index("Exit status")].rstrip()),
        epilog=__doc__[__doc__.index("Exit status"):].strip())
    parser.add_argument("programs", nargs="*", metavar="PROGRAM",
                        help="a program to check: a source (.c, .cpp, .java, .py, .js), a folder with one, or a "
                             "program to run, under --launcher if given")
    parser.add_argument("--launcher", metavar="CMD",
                        help="the command that runs each program, such as wine, node or 'java -jar'")
    parser.add_argument("--require", default="typed", metavar="GROUP[,GROUP]",
                        help="the groups whose every case a program must pass: typed (the default), reading, or "
                             "both (typed,reading); the others are advice, and choices never count")
    parser.add_argument("--points", default="", metavar="GROUP=N[,GROUP=N]",
                        help="a group's points in the score (0 to 100), shared evenly among its cases, such as "
                             "typed=60,reading=40; a group given points is required; by default each required case "
                             "is worth as much as another")
    newline = parser.add_mutually_exclusive_group()
    newline.add_argument("--crlf", dest="line_break", action="store_const", const="crlf", default="either",
                         help="require CR LF line breaks (by default LF or CR LF, one of them throughout)")
    newline.add_argument("--lf", dest="line_break", action="store_const", const="lf",
                         help="require LF line breaks")
    only = parser.add_mutually_exclusive_group()
    only.add_argument("--typed", action="store_true", help="check the typed group alone")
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
                        help="also write a gradebook to FILE: a row per program, its verdict, its counts, a cell "
                             "a case")
    parser.add_argument("--vpl", action="store_true",
                        help="grade one program for Moodle VPL: on standard output, a comment a slip and the grade, "
                             "between VPL_GRADEMIN and VPL_GRADEMAX (0 and 10 unset); VPL_MAXTIME bounds the run")
    parser.add_argument("--gradescope", metavar="FILE",
                        help="grade one program for Gradescope: write its results.json to FILE, a test a case, "
                             "whatever happens")
    parser.add_argument("--classroom", action="store_true",
                        help="grade one program for GitHub Classroom: append result=BASE64, the reporter's JSON, to "
                             "the file GITHUB_OUTPUT names; a point a required case unless --points says otherwise")
    parser.add_argument("--hide", default="", metavar="GROUP[,GROUP]",
                        help="keep these groups' inputs and expected outputs out of what a student sees (the "
                             "terminal, --vpl, --gradescope, --classroom, --feedback); the class report keeps them")
    parser.add_argument("--feedback", metavar="DIR",
                        help="also write a page per program in DIR, named after its folder or source (ana.html), to "
                             "hand back: its verdict, score, slips and failed cases")
    parser.add_argument("--list", action="store_true", help="list the cases, each with its group and why, and stop")
    return parser


def parse(arguments, cases):
    parser = make_parser(cases)
    options = parser.parse_args(arguments)
    if not options.timeout > 0:
        parser.error("--timeout %g: give the seconds a case may run, such as 5 or 0.5" % options.timeout)
    if not options.programs and not options.list:
        parser.error("name at least one PROGRAM")
    if options.memory < 0:
        parser.error("--memory %d: give the MiB a case may use, such as 1024, or 0 for no limit" % options.memory)
    options.require = tuple(group.strip() for group in options.require.split(",") if group.strip())
    options.points = points_given(parser, options.points)
    options.hide = tuple(group.strip() for group in options.hide.split(",") if group.strip())
    for group in options.hide:
        if group not in GROUPS:
            parser.error("--hide %s: the groups are %s" % (group, ", ".join(GROUPS)))
    options.require += tuple(group for group in options.points if group not in options.require)
    for group in options.require:
        if group not in GROUPS[:2]:
            parser.error("--require %s: the groups a program may be required to pass are typed and reading" % group)
    if not options.require or "reading" in options.require and options.typed:
        parser.error("--require %s: name typed, reading or both, and not reading with --typed"
                     % ",".join(options.require))
    # Paths given relative to where the kit started, made absolute: each
    # program runs in a folder of its own.
    options.launcher = [os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
                        for word in words(options.launcher)] if options.launcher else []
    if options.launcher and not shutil.which(options.launcher[0]):
        parser.error("--launcher %s: no such program" % options.launcher[0])
    names = [case.name for case in cases]
    for name in options.case:
        if name not in names:
            close = difflib.get_close_matches(name, names, 1)
            parser.error("--case %s: no such case%s (--list lists them)"
                         % (name, "; did you mean %s?" % close[0] if close else ""))
    for option in ("junit", "html", "csv", "gradescope", "feedback"):
        path = getattr(options, option, None)
        folder = os.path.dirname(os.path.abspath(path)) if path else None
        if folder and not (os.path.isdir(folder) and os.access(folder, os.W_OK)):
            parser.error("--%s %s: no folder %s to write it in" % (option, path, folder))
    if options.feedback and os.path.exists(options.feedback) and not os.path.isdir(options.feedback):
        parser.error("--feedback %s: not a folder" % options.feedback)
    options.terminal = terminal_available(options.launcher)
    graders_given(parser, options)
    return options


def graders_given(parser, options):
    """The graders' options: one program each, and VPL's settings from its
    environment."""
    for option in ("vpl", "gradescope", "classroom"):
        if getattr(options, option) and len(options.programs) != 1:
            parser.error("--%s grades one program, a student's submission: name one PROGRAM" % option)
    if options.classroom and not os.environ.get("GITHUB_OUTPUT"):
        parser.error("--classroom: GITHUB_OUTPUT is not set: the kit runs as a step of a GitHub Actions workflow")
    options.grades = (0.0, 10.0)
    options.max_time = None
    if not options.vpl:
        return
    given = {name: os.environ.get(name, "").strip() for name in ("VPL_GRADEMIN", "VPL_GRADEMAX", "VPL_MAXTIME")}
    for name, text in given.items():
        if text and not re.fullmatch(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)", text):
            parser.error("--vpl: %s=%s is not a number" % (name, text))
    if given["VPL_GRADEMIN"] or given["VPL_GRADEMAX"]:
        options.grades = (float(given["VPL_GRADEMIN"] or 0), float(given["VPL_GRADEMAX"] or 0))
    if given["VPL_MAXTIME"]:
        options.max_time = float(given["VPL_MAXTIME"])


def fit_to_time(options, count):
    """Each case's limit, so that `count` cases end within VPL's time for the
    whole run (a fifth of it and a second kept for the build): as many run
    at once as there are processors, Example first. A note when even half a
    second a case does not fit."""
    if not options.max_time:
        return None
    rounds = 1 + math.ceil(max(count - 1, 0) / processors())
    fitted = (0.8 * options.max_time - 1) / rounds
    options.timeout = min(options.timeout, max(fitted, 0.5))
    if fitted < 0.5:
        return ("VPL's time for the run (VPL_MAXTIME=%g s) is short for %d cases: each may run 0.5 s, and a program "
                "that never ends may outlast it; give the run more time." % (options.max_time, count))
    return None


def points_given(parser, text):
    """--points typed=60,reading=40 as {"typed": 60, "reading": 40}."""
    points = {}
    for part in filter(None, (part.strip() for part in text.split(","))):
        group, _, number = part.partition("=")
        group = group.strip()
        if group not in GROUPS[:2] or not re.fullmatch(r"\s*[0-9]+\s*", number) or int(number) < 1:
            parser.error("--points %s: give a group its points as GROUP=N, N a whole number from 1, such as typed=60; "
                         "the groups that score are typed and reading" % part)
        if group in points:
            parser.error("--points %s: %s is given points twice" % (text, group))
        points[group] = int(number)
    return points


def interrupt(number, frame):
    """A kit told to stop stops as at Ctrl-C."""
    raise KeyboardInterrupt


def chosen_cases(cases, options):
    """The cases to run, grouped as every report shows them."""
    chosen = [case for case in cases if case.name in options.case or not options.case and (
        case.group == "typed" or not options.typed) and not (options.no_choices and case.group == "choices")]
    return sorted(chosen, key=lambda case: GROUPS.index(case.group))


def program_names(programs):
    """Each program's name in the reports: a folder's own name (ana, not
    class/ana/), a file's path as given; folders that share a name keep
    their paths."""
    names = [os.path.basename(os.path.normpath(os.path.abspath(program))) if os.path.isdir(program) else program
             for program in programs]
    return [name if not os.path.isdir(program) or names.count(name) == 1 else program
            for name, program in zip(names, programs)]


def check(options, cases):
    """Builds and checks every program: the verdicts, or None when stopped."""
    builds = Folder()
    try:
        commands = prepare(options.programs, options.launcher, options, builds.__enter__())
        with Shared(options.launcher):
            outcome = check_all(commands, cases, options)
    except KeyboardInterrupt:
        print("stopped before the end, with every program it had started", file=sys.stderr)
        return None
    finally:
        builds.__exit__()
        Folder.remove_left()
    programs = [Program(name, results) for name, results in zip(program_names(options.programs), outcome)]
    return Verdicts(programs, options.require, options.case, options.points)


def report(verdicts, options, done):
    """Every report asked for; the files whatever becomes of the terminal.
    `done` gathers the graders told."""
    try:
        if options.vpl:
            sys.stdout.write(vpl_output(verdicts, verdicts.programs[0], options.hide, options.grades, options.note))
            done.add("vpl")
        else:
            report_terminal(verdicts, sys.stdout, options.hide)
        sys.stdout.flush()
    except BrokenPipeError:
        # The report's reader went (| head): nothing more to say to it, and
        # the status stays what the cases made it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    finally:
        write_graders(verdicts, options, done)
        if options.junit:
            write_junit(options.junit, verdicts)
        if options.html:
            write_html(options.html, verdicts)
        if options.csv:
            write_csv(options.csv, verdicts)
        if options.feedback:
            write_feedback(options.feedback, verdicts, options.programs, options.hide)


def write_graders(verdicts, options, done):
    """The graders' files, before the teacher's: one of those that fails
    leaves them written."""
    if options.gradescope:
        write_json(options.gradescope, gradescope_results(verdicts, verdicts.programs[0], options.hide,
                                                          time.monotonic() - options.began))
        done.add("gradescope")
    if options.classroom:
        result = classroom_result(verdicts, verdicts.programs[0], options.hide)
        append_output(os.environ["GITHUB_OUTPUT"], "result", result)
        done.add("classroom")


def graders_fault(arguments, words, began, done):
    """Tells each grader asked for, and not told yet, that the kit could not
    grade: whatever happens, Gradescope finds its file."""
    asked = argparse.ArgumentParser(add_help=False, exit_on_error=False)
    asked.add_argument("--vpl", action="store_true")
    asked.add_argument("--gradescope")
    asked.add_argument("--classroom", action="store_true")
    try:
        found = asked.parse_known_args(arguments)[0]
    except (argparse.ArgumentError, SystemExit):
        return
    if found.vpl and "vpl" not in done:
        sys.stdout.write(vpl_fault(words))
        sys.stdout.flush()
    if found.gradescope and "gradescope" not in done:
        try:
            write_json(found.gradescope, gradescope_fault(words, time.monotonic() - began))
        except OSError as error:
            print("error: --gradescope %s: %s" % (found.gradescope, error.strerror or error), file=sys.stderr)
    if found.classroom and "classroom" not in done and os.environ.get("GITHUB_OUTPUT"):
        try:
            append_output(os.environ["GITHUB_OUTPUT"], "result", classroom_fault(words))
        except OSError as error:
            print("error: GITHUB_OUTPUT=%s: %s" % (os.environ["GITHUB_OUTPUT"], error.strerror or error),
                  file=sys.stderr)


def main(arguments):
    """The kit's command: its exit status. A grader asked for is told
    whatever happens, the kit's own fault included."""
    began, done = time.monotonic(), set()
    try:
        return graded(arguments, began, done)
    except BrokenPipeError:
        raise
    except Mistake as mistake:
        sys.stderr.write(str(mistake))
        graders_fault(arguments, str(mistake).strip().splitlines()[-1], began, done)
        return 2
    except Exception as error:
        graders_fault(arguments, "the checking kit itself failed (%s: %s); please report it" % (
            type(error).__name__, error), began, done)
        raise


def graded(arguments, began, done):
    # Whatever a program writes, the report is written: bytes that the
    # output's encoding cannot hold are escaped, never a crash.
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="backslashreplace")
    settle_signals(interrupt)
    cases = load_table()
    options = parse(arguments, cases)
    options.began = began
    if options.list:
        for case in cases:
            print("%-32s %-8s %s (input: %s)" % (case.name, case.group, case.why, layout(case)))
        return 0
    chosen = chosen_cases(cases, options)
    options.note = fit_to_time(options, len(chosen))
    verdicts = check(options, chosen)
    if verdicts is None:
        graders_fault(arguments, "stopped before the end", began, done)
        return 130
    report(verdicts, options, done)
    return verdicts.status()


if __name__ == "__main__":
    # Refused at once: an older Python runs the kit, but not as it must.
    if sys.version_info < (3, 9):
        sys.stderr.write("error: the kit needs Python 3.9 or later; this is Python %d.%d\n" % sys.version_info[:2])
        sys.exit(2)
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader of --list or --help went (| head).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(0)
    except Exception:  # noqa: BLE001 (a fault of the kit's own still ends with a status it documents)
        traceback.print_exc()
        print("error: the kit itself failed (above); please report it", file=sys.stderr)
        sys.exit(3)
