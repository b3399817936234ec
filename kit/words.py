# The words: a slip between the expected output and the written one, named
# in one line for its likely cause.
import difflib
import os
import re
import unicodedata

from .language import _, N_, ngettext
from .table import CAPACITY, COLUMNS, ELEMENT, ELEMENT_AT, INT32, LineReader, MATCH, NOT_FOUND, PROMPT, RESULT, ROWS
from .table import Reader, SOUGHT, TEXTS, input_lines, spoken, whole


def readable_name(text):
    """A file's or a student's name as a report may print it: what is not
    printable (a terminal's control sequence, a byte that was no UTF-8)
    escaped."""
    return "".join(c if c.isprintable() and not "\ud800" <= c <= "\udfff" else
                   c.encode("utf-8", "surrogateescape").decode("latin-1").encode("unicode_escape").decode("ascii")
                   for c in text)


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
    lines = [ngettext("first difference at byte %(byte)d (line %(line)d, column %(column)d); %(size)d bytes expected",
                      "first difference at byte %(byte)d (line %(line)d, column %(column)d); %(size)d bytes expected",
                      len(expected)) % {"byte": offset + 1, "line": line, "column": column, "size": len(expected)}]
    # The two labels as wide as the longer and a blank, so that the sides and the caret line up.
    labels = (_("expected:"), _("written:"))
    width = max(len(label) for label in labels) + 1
    for label, side in zip(labels, (expected, written)):
        window = '"%s"' % visible(side[start:start + 64])
        if start:
            window = "..." + window
        if start + 64 < len(side):
            window += "..."
        lines.append(label.ljust(width) + window)
    lines.append(" " * (width + 1 + len(visible(expected[start:offset])) + (3 if start else 0)) + "^")
    return lines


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


def counted(shift, from_zero, from_two):
    """What is counted otherwise, by a shift: from 0 (1 less), or from 2."""
    return (_(from_zero) if shift > 0 else _(from_two)) if shift else None


def explain_output(expected, written, case=None):
    """One line that names the likely slip between two outputs (LF breaks),
    or None where they are the same. Given the case, a slip of reading is
    named for its cause where a variant of the dialogue's model writes what
    the program wrote. The kinds of slip, in the order tried:"""
    if written == expected:
        return None
    return (nothing_slip(written)
            or pause_slip(written)
            or unset_slip(expected, written)
            or line_end_slip(expected, written)
            or prompt_break_slip(expected, written)
            or ascii_slip(expected, written)
            or letter_case_slip(expected, written)
            or blank_slip(expected, written)
            or result_blank_slip(expected, written)
            or counting_slip(expected, written)
            or swapped_slip(expected, written)
            or reading_slip(case, written)
            or element_count_slip(expected, written)
            or spelling_slip(expected, written)
            or match_slip(expected, written)
            or extra_or_missing_slip(expected, written)
            or parting_slip(expected, written))


def nothing_slip(written):
    return None if written else _("writes nothing on standard output")


# What system("pause") leaves in the output: a shell without a pause
# command says so (dash, bash, BusyBox), Windows' cmd asks for a key (in
# English or Romanian).
PAUSE = re.compile(rb"sh: (?:line \d+: |\d+: )?pause: (?:command )?not found|Press any key to continue[ .]*"
                   rb"|Ap\S* orice \S+ pentru a continua[ .]*")


def pause_slip(data):
    """system("pause"), named from what it wrote, on either output."""
    said = PAUSE.search(data)
    if not said:
        return None
    return _('calls system("pause") at the end, a Windows habit, which writes %s: a program must not wait for a key '
             'when it is checked; leave it out') % quoted(said.group().strip(), 40)


# A build that failed on what Windows compilers alone have: <conio.h>, and
# getch() and the like from it, there to keep a window open.
CONIO = re.compile(r"conio\.h|\b(?:getch|getche|clrscr)\b")


def build_slip(words):
    """The words of a build that failed, named for the conio.h habit where
    the compiler's words show it."""
    # The build's words start as scheduling's do, in the run's language.
    failed = _("does not compile: %s")
    if not words.startswith(failed.partition("%s")[0]) or not CONIO.search(words):
        return words
    return failed % _("<conio.h> and getch() are a Windows habit, there only on Windows compilers (Dev-C++, "
                      "Borland): a program must not wait for a key when it is checked; leave them out")


# The values a C or C++ variable never set holds when the kit builds it
# (-ftrivial-auto-var-init=pattern), as int, unsigned and long long: GCC's
# and Clang's. A count or a sum that starts there ends near it.
NEVER_SET = (-16843010, 4278124286, -72340172838076674, -1431655766, 2863311530, -6148914691236517206)
NEAR = 1000


def unset_slip(expected, written):
    for number in re.findall(rb"-?\d+", written):
        if number not in expected and any(abs(int(number) - value) <= NEAR for value in NEVER_SET):
            return _("writes %s, near the value the kit gives a variable that is never set: a variable used before "
                     "it is set (give it a value first)") % number.decode()
    return None


def line_end_slip(expected, written):
    """Only blanks at lines' ends, or the final line break."""
    def tails(data):
        return re.sub(rb"[ \t]+(?=\n|$)", b"", data).rstrip(b"\n")
    if tails(written) != tails(expected):
        return None
    if expected.endswith(NOT_FOUND) and written == expected + b"\n":
        return _("writes a line break after %s, which ends the output with none (an endl or \\n too many); it would "
                 "pass without it") % quoted(NOT_FOUND)
    if written == expected + b"\n":
        return _("writes a line break at the very end, where none is expected; it would pass without it")
    if written + b"\n" == expected:
        return _("leaves out the line break at the very end; it would pass with it")
    return _("writes a blank at the end of a line, before its line break; it would pass without it")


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
    return _("writes a line break after the prompt %s, where the answer is typed on the prompt's line: no endl or \\n "
             "after a prompt") % (" %s " % _("and")).join(names)


def ascii_slip(expected, written):
    """Diacritics, or other bytes outside plain ASCII."""
    other = re.search(rb"[\x80-\xff]+", written)
    if not other or re.search(rb"[\x80-\xff]", expected):
        return None
    start = max(0, written.rfind(b" ", 0, other.start()) + 1)
    end = written.find(b" ", other.end())
    word = written[start:end if end >= 0 else len(written)][:40].decode("utf-8", "backslashreplace")
    if ascii_folded(written) == expected:
        return _("writes %s, outside plain ASCII: the dialogue's texts are Romanian without diacritics (with them "
                 "plain, it passes)") % ('"%s"' % word)
    return _("writes %s, outside plain ASCII: the dialogue's texts are Romanian without diacritics") % ('"%s"' % word)


def letter_case_slip(expected, written):
    if written.lower() != expected.lower():
        return None
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    return _("letter case differs: writes %(written)s where %(expected)s is expected") % {
        "written": quoted(after(written, start, spot - start + 12)),
        "expected": quoted(after(expected, start, spot - start + 12))}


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
            return _("the prompt %s lacks its blank at the end, before the answer") % quoted(text)
        if re.search(bare + b"  ", written) and not re.search(bare + b"  ", expected):
            return _("writes more than one blank after the prompt %s") % quoted(text)
    spaced = [m.group() for m in re.finditer(spaced_element(), written) if b" " in m.group()]
    if spaced:
        return _("writes the element prompt with blanks, as %(written)s, where it is %(expected)s, with none") % {
            "written": quoted(spaced[0]), "expected": quoted(ELEMENT % (1, 1))}
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    return _("blanks differ: writes %(written)s where %(expected)s is expected") % dict(zip(("written", "expected"), (
        quoted(before(side, start, 20) + after(side, start, spot - start + 10)) for side in (written, expected))))


def result_blank_slip(expected, written):
    """A blank left out of a result line, its words run together."""
    def bare(data):
        return re.sub(rb"[ \t]+", b"", data)
    if bare(written) != bare(expected):
        return None
    spot = parting(expected, written)
    # The result line it parts in: after the last prompt, on that prompt's line.
    line = next((m.start() for m in RESULT.finditer(expected) if m.start() <= spot < m.end()), None)
    if line is None:
        return None
    shown, wanted = (side[line:].split(b"\n")[0] for side in (written, expected))
    if len(shown) >= len(wanted):
        return None
    # From two words before the blank left out, where it shows.
    blank = wanted.rfind(b" ", 0, spot - line)
    start = wanted.rfind(b" ", 0, blank) + 1 if blank > 0 else 0
    return _("the result line lacks a blank: writes %(written)s where %(expected)s is expected") % {
        "written": quoted(shown[start:], 40), "expected": quoted(wanted[start:], 40)}


def counting_slip(expected, written):
    """Rows or columns counted otherwise."""
    moves = (0, 1, -1)
    for shifts in ((pr, pc, rr, rc) for pr in moves for pc in moves for rr in moves for rc in moves):
        if any(shifts) and shifted(written, *shifts) == expected:
            parts = [counted(shifts[0], N_("rows counted from 0 (in the element prompts)"),
                             N_("rows counted from 2 (in the element prompts)")),
                     counted(shifts[1], N_("columns counted from 0 (in the element prompts)"),
                             N_("columns counted from 2 (in the element prompts)")),
                     counted(shifts[2], N_("rows counted from 0 (in the result lines)"),
                             N_("rows counted from 2 (in the result lines)")),
                     counted(shifts[3], N_("columns counted from 0 (in the result lines)"),
                             N_("columns counted from 2 (in the result lines)"))]
            return _("shows %s: they are counted from 1") % "; ".join(part for part in parts if part)
    return None


def swapped_slip(expected, written):
    """The element prompts with the column first: a[j][i] for a[i][j]."""
    asked, wanted = ELEMENT_AT.findall(written), ELEMENT_AT.findall(expected)
    if asked == wanted or [(column, row) for row, column in asked] != wanted:
        return None
    first = next(place for place, prompt in enumerate(asked) if prompt != wanted[place])
    return _("writes the element prompts with the column first: %(written)s where %(expected)s is expected; the row "
             "comes first") % {"written": quoted(ELEMENT % tuple(int(n) for n in asked[first])),
                               "expected": quoted(ELEMENT % tuple(int(n) for n in wanted[first]))}


class WideReader(Reader):
    """Reads as into a long long: a number past the 32-bit range kept as it
    is, up to the 64-bit limits, and the reads after it go on."""

    def __init__(self, given, left_open=False):
        super().__init__(given, "limit", left_open)

    def read(self):
        before = len(self.past_read)
        value = super().read()
        if len(self.past_read) > before:
            text = self.past_read[-1][0]
            sign, digits = (text[:1], text[1:]) if text[:1] in b"+-" else (b"", text)
            value = min(max(whole(sign, digits), -2**63), 2**63 - 1)
            self.past_read[-1] = (text, value)
        return value


def reading_slip(case, written):
    """A slip of reading, named where a variant of the dialogue's model writes
    what the program wrote, byte for byte, given the case's input: numbers
    past the 32-bit range, one number a line, the first line alone. Not at a
    terminal, where each line comes alone, after its prompt."""
    if case is None or case.group == "typed":
        return None
    past = past_range_slip(case, written)
    if past:
        return past
    lines = LineReader(case.given)
    if spoken(lines.read) == written and lines.dropped:
        return _("reads one number a line: the rest of a line (%(line)s gives %(number)d) is dropped, where numbers "
                 "may stand several on a line") % {"line": quoted(lines.dropped[0], 30), "number": lines.dropped[1]}
    given_lines = input_lines(case.given)
    if len(given_lines) > 1 and spoken(LineReader(case.given, first_line=True).read) == written:
        return ngettext("reads only the first line of its input when all of it comes at once: the %(count)d line that "
                        "came with %(first)s is dropped, where a program reads every line it is given, however the "
                        "lines arrive",
                        "reads only the first line of its input when all of it comes at once: the %(count)d lines that "
                        "came with %(first)s are dropped, where a program reads every line it is given, however the "
                        "lines arrive", len(given_lines) - 1) % {
                            "count": len(given_lines) - 1, "first": quoted(given_lines[0], 30)}
    return None


def past_range_slip(case, written):
    """A number past the 32-bit range read otherwise: wrapped, cut to its
    limit and read on, or kept whole in a wider type; where a wrapped and a
    whole number write the same, both are named."""
    readers = {past: Reader(case.given, past, bool(case.left_open)) for past in ("wrap", "limit")}
    readers["wide"] = WideReader(case.given, bool(case.left_open))
    alike = [past for past, reader in readers.items() if spoken(reader.read) == written and reader.past_read]
    if alike == ["wide"]:
        text, value = readers["wide"].past_read[0]
        return _("reads %(text)s whole, into a type wider than int (long long): a number past the 32-bit range "
                 "should stop at %(limit)d, and the reads after it fail") % {
                     "text": text.decode(), "limit": INT32[0] if value < 0 else INT32[1]}
    wide = "wide" in alike
    alike = [past for past in alike if past != "wide"]
    if not alike:
        return None
    text, value = readers[alike[0]].past_read[0]
    said = {"text": text.decode(), "value": value, "limit": INT32[0] if text.startswith(b"-") else INT32[1]}
    if wide and alike == ["wrap"]:
        return _('reads %(text)s, past the 32-bit range, and reads on: an int wraps it around to %(value)d '
                 '(scanf("%%d")), a wider type (long long) takes it past 32 bits; either way it should stop at '
                 '%(limit)d and the reads after it fail') % said
    if len(alike) > 1:  # it wrote no more before the two would part
        return _("reads on after %(text)s, past the 32-bit range, where it should stop at %(limit)d and the reads "
                 "after it fail") % said
    if alike == ["wrap"]:
        return _('reads %(text)s as %(value)d: a number past the 32-bit range wraps around (scanf("%%d")), where it '
                 'should stop at %(limit)d and the reads after it fail') % said
    return _("reads %(text)s as %(value)d and reads on: a number past the 32-bit range stops at its limit, as it "
             "should, but the reads after it must fail") % said


def element_count_slip(expected, written):
    """Element prompts: more or fewer than the grid holds."""
    asked, wanted = ELEMENT_AT.findall(written), ELEMENT_AT.findall(expected)
    def past_the_grid(prompts):
        return [prompt for prompt in prompts if max(int(number) for number in prompt) > CAPACITY]
    def shown(prompt):
        return quoted(ELEMENT.replace(b"%d", b"%s") % prompt)
    if asked and past_the_grid(asked) and not past_the_grid(wanted):
        return ngettext("asks for more elements than the grid holds: %(prompt)s, past its %(rows)d rows and "
                        "%(columns)d columns (matrix-search takes %(most)d)",
                        "asks for more elements than the grid holds: %(prompt)s, past its %(rows)d rows and "
                        "%(columns)d columns (matrix-search takes %(most)d)", CAPACITY) % {
                            "prompt": shown(past_the_grid(asked)[0]), "rows": CAPACITY, "columns": CAPACITY,
                            "most": CAPACITY}
    said = {"asked": len(asked), "wanted": len(wanted)}
    if asked and len(asked) > len(wanted) and asked[:len(wanted)] == wanted:
        return ngettext("asks for %(asked)d elements, where %(wanted)d are expected; the first one too many is "
                        "%(prompt)s", "asks for %(asked)d elements, where %(wanted)d are expected; the first one too "
                        "many is %(prompt)s", len(asked)) % dict(said, prompt=shown(asked[len(wanted)]))
    if asked and len(asked) < len(wanted) and wanted[:len(asked)] == asked:
        return ngettext("asks for %(asked)d elements, where %(wanted)d are expected: %(prompt)s is never asked for",
                        "asks for %(asked)d elements, where %(wanted)d are expected: %(prompt)s is never asked for",
                        len(asked)) % dict(said, prompt=shown(wanted[len(asked)]))
    return None


def spelling_slip(expected, written):
    """A text misspelt."""
    for text in TEXTS:
        if text.strip() in expected and text.strip() not in written:
            close = misspelling(text.strip(), written)
            if close:
                return _("writes %(written)s where the text %(expected)s is expected") % {
                    "written": quoted(close), "expected": quoted(text.strip())}
    return None


def match_slip(expected, written):
    """The prompts right, the matches not."""
    found, matches = RESULT.findall(written), RESULT.findall(expected)
    if PROMPT.findall(written) != PROMPT.findall(expected):
        return None
    said = written.count(NOT_FOUND)
    if found == matches and said > max(1, expected.count(NOT_FOUND)):
        return ngettext("says %(text)s %(times)d times: once for each cell that differs (an else inside the search "
                        "loop?), where it is said once, after the search, and only when no cell holds the value",
                        "says %(text)s %(times)d times: once for each cell that differs (an else inside the search "
                        "loop?), where it is said once, after the search, and only when no cell holds the value",
                        said) % {"text": quoted(NOT_FOUND), "times": said}
    if found == matches and (NOT_FOUND in written) == (NOT_FOUND in expected):
        return None
    def position(match):
        return _("row %(row)s, column %(column)s") % {"row": match[0].decode(), "column": match[1].decode()}
    def in_order(found):
        return sorted(found, key=lambda m: (int(m[0]), int(m[1])))
    by_columns = sorted(matches, key=lambda m: (int(m[1]), int(m[0])))
    if found != matches and found == by_columns:
        first = next(place for place, match in enumerate(found) if match != matches[place])
        return _("searches column by column (the loop over the columns outside the one over the rows): reports "
                 "%(found)s before %(wanted)s, where the matches come row by row, and within a row column by "
                 "column") % {"found": position(found[first]), "wanted": position(matches[first])}
    if found != matches and in_order(found) == in_order(matches):
        return _("reports the right matches in another order: row by row, and within a row column by column")
    missed = [m for m in matches if m not in found]
    extra = [m for m in found if m not in matches]
    if missed:
        return ngettext("does not report the match at %(position)s (%(reported)d of %(all)d matches reported)",
                        "does not report the match at %(position)s (%(reported)d of %(all)d matches reported)",
                        len(matches)) % {"position": position(missed[0]), "reported": len(matches) - len(missed),
                                         "all": len(matches)}
    if extra:
        return _("reports a match at %s, which does not hold the value sought") % position(extra[0])
    if NOT_FOUND in expected:
        return _("does not say %s when no cell holds the value sought") % quoted(NOT_FOUND)
    return _("says %s although the value was found") % quoted(NOT_FOUND)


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
    said = {"text": quoted(b"".join(theirs[j1:j2] if kind == "insert" else ours[i1:i2])),
            "where": quoted(before(expected, at, 24)) if at else None}
    if kind == "insert":
        return (_("writes %(text)s, which is no part of the dialogue (after %(where)s)") if at
                else _("writes %(text)s, which is no part of the dialogue (first)")) % said
    return (_("leaves out %(text)s (after %(where)s)") if at else _("leaves out %(text)s (first)")) % said


def parting_slip(expected, written):
    """Where the outputs part, each side from a piece's start."""
    spot = parting(expected, written)
    start = common_cut(expected, written, spot)
    line = expected.rfind(b"\n", 0, start) + 1
    said = {"written": quoted(after(written, start, spot - start + 30)),
            "expected": quoted(after(expected, start, spot - start + 30))}
    if not start:
        return _("after nothing, writes %(written)s where %(expected)s is expected") % said
    return _("after %(before)s, writes %(written)s where %(expected)s is expected") % dict(
        said, before=quoted(before(expected, start, min(30, start - line))))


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
