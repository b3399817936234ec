"""Hostile standard input: whatever the bytes, the program writes exactly what
a small model of its reading rules says, nothing on standard error, and ends
with status 0."""

import re
import shlex
import subprocess
import sys

import pytest
from conftest import PATIENCE
from hypothesis import given
from hypothesis import strategies as st

LIMITS = (-(2**31), 2**31 - 1)
CAPACITY = 10  # the grid's rows and columns; larger sizes are taken as this
NUMBER = re.compile(rb"[ \t\n\r\v\f]*([+-]?)([0-9]*)")


class Reader:
    """Reads numbers from the bytes as the program does. A read stores a value
    or nothing; every target starts at 0, so nothing stored reads as 0."""

    def __init__(self, data):
        self.data = data
        self.at = 0
        self.failed = False

    def read(self):
        if self.failed:
            return 0
        match = NUMBER.match(self.data, self.at)
        self.at = match.end()
        sign, digits = match.groups()
        if not sign and not digits and self.at == len(self.data):
            self.failed = True
            return 0
        significant = digits.lstrip(b"0")
        # Past ten digits only the side matters (and int() refuses thousands).
        value = int(significant or b"0") if len(significant) <= 10 else 2**32
        value = -value if sign == b"-" else value
        stored = min(max(value, LIMITS[0]), LIMITS[1])
        # Something other than a number stores 0; a number out of range, its
        # limit. Either way the input has failed.
        self.failed = not digits or stored != value
        return stored


def answer(data):
    """What the program must write for `data`."""
    reader = Reader(data)
    out = b"Numar linii "
    rows = min(reader.read(), CAPACITY)
    out += b"Numar coloane "
    columns = min(reader.read(), CAPACITY)
    cells = []  # row by row
    for row in range(1, rows + 1):
        for column in range(1, columns + 1):
            out += b"a[%d][%d]=" % (row, column)
            cells.append(reader.read())
    out += b"Cauta elementul "
    sought = reader.read()
    found = b"".join(at(k // columns + 1, k % columns + 1) for k, cell in enumerate(cells) if cell == sought)
    return out + (found or b"Nu s-a gasit elementul")


START = b"Numar linii Numar coloane "
ASK = b"Cauta elementul "
NONE = b"Nu s-a gasit elementul"


def at(row, column):
    return b"Elementul s-a gasit in linia %d si coloana %d\n" % (row, column)


def prompts(rows, columns):
    return b"".join(b"a[%d][%d]=" % (row, column) for row in range(1, rows + 1) for column in range(1, columns + 1))


# The model itself, against answers worked out by hand.
@pytest.mark.parametrize(
    "data, expected",
    [
        (b"", START + ASK + NONE),
        (b" \t\n\r\v\f", START + ASK + NONE),
        # The README's example.
        (b"2\n3\n5\n7\n5\n1\n5\n9\n5\n", START + prompts(2, 3) + ASK + at(1, 1) + at(1, 3) + at(2, 2)),
        # Every kind of white space between numbers, and both signs.
        (b"\v2\f\r1\t+4 -4\n-4", START + prompts(2, 1) + ASK + at(2, 1)),
        # Cut off inside the grid: every prompt still whole, the rest 0.
        (b"2 2 4", START + prompts(2, 2) + ASK + at(1, 2) + at(2, 1) + at(2, 2)),
        (b"1 1 9", START + prompts(1, 1) + ASK + NONE),
        # A letter stores 0; nothing after it is read.
        (b"1 3 7 z 7 7", START + prompts(1, 3) + ASK + at(1, 2) + at(1, 3)),
        (b"1 1 - 3", START + prompts(1, 1) + ASK + at(1, 1)),
        (b"1 2 12abc 0", START + prompts(1, 2) + ASK + at(1, 2)),
        # Past the 32-bit range: the nearest limit, and reading stops.
        (b"1 1 2147483647 99999999999999999999 5", START + prompts(1, 1) + ASK + at(1, 1)),
        (b"1 2 -2147483648 3 -2147483649", START + prompts(1, 2) + ASK + at(1, 1)),
        (b"99999999999 4 0", START + ASK + NONE),
        (b"1 1 " + b"0" * 5000 + b"7 7", START + prompts(1, 1) + ASK + at(1, 1)),
        # Above 10: ten.
        (b"11 1 1 2 3 4 5 6 7 8 9 10 10 11", START + prompts(10, 1) + ASK + at(10, 1)),
        (b"-1 4 0", START + ASK + NONE),
    ],
)
def test_model_answers_known_dialogues(data, expected):
    assert answer(data) == expected


def expect_answer(answers, data):
    answers(data, answer(data))


# The tests themselves: a parent may start them with SIGCHLD ignored, and a
# program that answers right but exits 1 must still fail them.
def test_a_program_that_exits_1_fails_with_sigchld_ignored(program, pytestconfig, tmp_path):
    stand_in = tmp_path / "exits-1"
    stand_in.write_text('#!/bin/sh\n"$@"\nexit 1\n')
    stand_in.chmod(0o755)
    ignoring = "import signal, sys, pytest; signal.signal(signal.SIGCHLD, signal.SIG_IGN); sys.exit(pytest.main())"
    result = subprocess.run(
        [sys.executable, "-B", "-c", ignoring, "-q", "-p", "no:cacheprovider", f"{__file__}::test_input_cut_short[0]",
         f"--program={program[-1]}", f"--kit={pytestconfig.getoption('--kit')}", f"--launcher={shlex.join([str(stand_in)] + program[:-1])}"],
        capture_output=True, text=True, timeout=PATIENCE, check=False,
    )
    assert result.returncode == 1, result.stdout
    assert "exit status 1, not 0" in result.stdout


# Input cut off after every byte of a dialogue.
FULL = b"3 4\n1 -2 3 -4\n+5 6 7 1\n9 1 2 1\n1\n"


@pytest.mark.parametrize("cut", range(len(FULL) + 1))
def test_input_cut_short(answers, cut):
    expect_answer(answers, FULL[:cut])


def joined(*parts):
    return st.tuples(*parts).map(b"".join)


def numeral(values):
    return values.map(lambda value: b"%d" % value)


BLANK = st.sampled_from([b" ", b"\t", b"\n", b"\r", b"\v", b"\f"])
SIGN = st.sampled_from([b"", b"-", b"+"])


def blanks(most):
    return st.lists(BLANK, min_size=1, max_size=most).map(b"".join)


# Sizes that matter: inside the grid most often, none, just past it, far past
# it, and past the 32-bit range on both sides.
DIMENSION = st.one_of(
    st.integers(1, CAPACITY),
    st.integers(-2, CAPACITY + 2),
    st.sampled_from([10**6, 2**31 - 1, -(2**31), 2**31, -(2**31) - 1, 10**20]),
)
SIZE = numeral(DIMENSION)
# Thousands of digits, made of a run so that they stay cheap to draw.
LONG_DIGITS = st.builds(
    lambda head, digit, length: head + digit * length,
    numeral(st.integers(1, 10**12)),
    st.sampled_from([b"0", b"7", b"9"]),
    st.integers(0, 5000),
)
TOKEN = st.one_of(
    joined(SIGN, numeral(st.integers(0, 20))),
    SIZE,
    joined(SIGN, numeral(st.integers(10**9, 10**12))),
    joined(SIGN, LONG_DIGITS),
    SIGN,
    st.sampled_from([b"+-", b"abc", b"3.5", b"12abc", b"0x1f"]),
    st.binary(max_size=8),
    st.integers(1, 3).map(lambda count: b"\0" * count),
)
# Numbers and junk in any order.
SOUP = st.lists(joined(TOKEN, blanks(3)), max_size=40).map(b"".join)


# Small values, and those at the edges of types narrower than 32 bits.
VALUE = numeral(st.integers(-2, 2) | st.sampled_from([127, 128, -129, 255, 256, 32767, 32768, -32769, 65536]))


@st.composite
def dialogues(draw):
    """Close to a real dialogue, with a few distinct values so that matches
    are common, often cut short or followed by junk."""
    values = st.sampled_from(draw(st.lists(VALUE, min_size=1, max_size=3)))
    rows, columns = draw(DIMENSION), draw(DIMENSION)
    count = max(0, min(rows, CAPACITY)) * max(0, min(columns, CAPACITY)) + 1  # the grid and the value sought
    text = b"%d%s%d" % (rows, draw(blanks(2)), columns)
    text += b"".join(draw(st.lists(joined(blanks(2), values), min_size=count, max_size=count)))
    ending = draw(st.sampled_from(["whole", "cut", "junk"]))
    if ending == "cut":
        return text[: draw(st.integers(0, len(text)))]
    if ending == "junk":
        return text + draw(joined(blanks(3), TOKEN))
    return text


HOSTILE = st.one_of(
    st.binary(max_size=512),
    SOUP,
    dialogues(),
    # Past any buffer: a long run of one kind of white space, then a dialogue.
    joined(st.builds(lambda blank, length: blank * length, BLANK, st.integers(1, 200_000)), dialogues()),
)


@given(HOSTILE)
def test_answers_as_the_reading_rules_say(answers, data):
    expect_answer(answers, data)
