# The table: the dialogue, modelled as C++'s >> reads it, and the cases of
# dialogues.json, with a typed case made of each reading case typed.
import json
import os
import re

from .language import N_, _

VERSION = "source"
# The table of dialogues. The release's kit carries it here, put in by the
# build; in the source tree the kit reads dialogues.json beside it.
TABLE = None

GROUPS = ("typed", "reading", "choices")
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

    # Each why in the run's language: ro.po carries the table's whys too.
    cases = [Case(row["name"], row["group"], _(row["why"]), as_bytes(row["input"]), as_bytes(row["output"]),
                  _(row["left_open"]) if row.get("left_open") else "") for row in rows]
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
    said = [N_("nothing at all") if not given else N_("white space alone") if not tokens
            else N_("one number") if len(tokens) == 1 else N_("all on one line") if len(lines) == 1
            else N_("one number a line") if all(len(line.split()) == 1 for line in lines)
            else N_("several numbers a line")]
    marks = ((b"\t", N_("tabs")), (b"\r\n", "CR LF"), (b"\v", N_("vertical tabs")), (b"\f", N_("form feeds")),
             (b"\0", N_("a NUL byte")))
    said += [name for mark, name in marks if mark in given]
    said += [N_("empty lines")] if re.search(rb"\n[ \t\r\v\f]*\n", given.lstrip()) else []
    numbers = [whole(*m.groups()) for m in (re.fullmatch(rb"([+-]?)([0-9]+)", token) for token in tokens) if m]
    kinds = ((N_("a minus sign"), lambda t: t[:1] == b"-" and t[1:2].isdigit()),
             (N_("a plus sign"), lambda t: t[:1] == b"+" and t[1:2].isdigit()),
             (N_("a lone sign"), lambda t: t in (b"+", b"-")),
             (N_("leading zeros"), lambda t: re.match(rb"[+-]?0[0-9]", t)),
             (N_("a letter"), lambda t: re.search(rb"[A-Za-z]", t)), (N_("a decimal point"), lambda t: b"." in t))
    said += [name for name, kind in kinds if any(kind(token) for token in tokens)]
    said += [N_("a 32-bit limit")] if any(number in INT32 for number in numbers) else []
    said += [N_("past 32 bits")] if any(not INT32[0] <= number <= INT32[1] for number in numbers) else []
    reader = Reader(given)
    conversation(reader.read)
    said += [N_("cut short")] if reader.ended else []
    said += [N_("more after the value sought")] if not reader.failed and given[reader.at:].strip() else []
    said += [N_("no final line break")] if given.strip() and not given.endswith(b"\n") else []
    return ", ".join(_(name) for name in said) + (_("; left open: %s") % case.left_open if case.left_open else "")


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
        answers = tuple(answer for prompt, answer in turns or ())
        if not turns or answers in seen:
            continue
        seen.add(answers)
        ends, end = [], 0
        for prompt, answer in turns:
            end += len(prompt)
            ends.append(end)
        if case.expected[:end] != b"".join(prompt for prompt, answer in turns):
            raise AssertionError("%s: its output does not begin with its prompts" % case.name)
        why = _("as typed, one answer a line after its prompt: %s") % case.why
        typed.append(Case("Typed" + case.name, "typed", why,
                          b"".join(answer + b"\n" for answer in answers), case.expected, "",
                          [answer + b"\n" for answer in answers], ends))
    return typed
