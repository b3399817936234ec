"""Slips named for their cause, where the output alone points elsewhere: the
kit run as a teacher runs it, on a small program per slip, each written as a
student writes it (tests/kit-fixtures/).

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    MATRIX_SEARCH_PROGRAM=build/.../matrix-search python3 -m pytest tests/test_slip_causes.py
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest
from conftest import load_kit

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
FIXTURES = Path(__file__).resolve().parent / "kit-fixtures"

# Windows' pause, as cmd runs it: it asks for a key and takes one. A shell
# finds it on PATH where a C program's system("pause") looks for it.
WINDOWS_PAUSE = "#!/bin/sh\nprintf 'Press any key to continue . . . '\nread key\necho\n"


def kit(tmp_path, *arguments, environment=None):
    """Runs the kit from an empty folder: (status, output)."""
    here = Path(tempfile.mkdtemp(dir=tmp_path))
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=here, capture_output=True, timeout=120,
                          env=dict(os.environ, **(environment or {})))
    return done.returncode, done.stdout.decode()


def windows_pause(tmp_path):
    """PATH with a pause command that behaves as Windows' does."""
    folder = tmp_path / "windows"
    folder.mkdir()
    (folder / "pause").write_text(WINDOWS_PAUSE)
    (folder / "pause").chmod(0o755)
    return {"PATH": "%s%s%s" % (folder, os.pathsep, os.environ["PATH"])}


# Each program, the case it fails, the words that name its cause (all in
# one line), and the words its output alone would suggest, never said.
CAUSES = [
    ("result_blank_missing.c", "TypedExample", None,
     ['the result line lacks a blank: writes "linia 1si coloana 1" where "linia 1 si coloana 1" is expected'],
     "does not report the match"),
    ("prompt_after_answer.c", "TypedExample", None,
     ["writes each prompt after its answer is read: nothing shows until the first answer is typed, where the prompt "
      "is written first, then its answer read"],
     "scanf format"),
    ("column_by_column.c", "Example", None,
     ["searches column by column (the loop over the columns outside the one over the rows): reports row 2, column 2 "
      "before row 1, column 3, where the matches come row by row, and within a row column by column"],
     "in another order"),
    # No pause command here: the shell says so, at the terminal among the
    # prompts, through pipes on standard error.
    ("system_pause.c", "TypedExample", None,
     ['calls system("pause") at the end, a Windows habit, which writes "sh: ', "pause: ",
      "not found\": a program must not wait for a key when it is checked; leave it out"],
     "no part of the dialogue"),
    ("system_pause.c", "Example", None,
     ['calls system("pause") at the end, a Windows habit, which writes "sh: ', "pause: ",
      "not found\": a program must not wait for a key when it is checked; leave it out"],
     "writes on standard error"),
    ("system_pause.c", "Example", windows_pause,
     ['calls system("pause") at the end, a Windows habit, which writes "Press any key to continue . . .": a program '
      "must not wait for a key when it is checked; leave it out"],
     "no part of the dialogue"),
    # Where a wrapped number and one kept whole write the same, both are named.
    ("long_long.cpp", "OverflowUp", None,
     ['reads 2147483648, past the 32-bit range, and reads on: an int wraps it around to -2147483648 (scanf("%d")), '
      "a wider type (long long) takes it past 32 bits; either way it should stop at 2147483647 and the reads after it "
      "fail"],
     "reads 2147483648 as"),
    ("conio_getch.cpp", "Example", None,
     ["does not compile: <conio.h> and getch() are a Windows habit, there only on Windows compilers (Dev-C++, "
      "Borland): a program must not wait for a key when it is checked; leave them out"],
     "does not compile: %s" % FIXTURES),
]


@pytest.mark.parametrize("program, case, environment, words, not_said", CAUSES,
                         ids=["%s %s%s" % (program, case, " on Windows" if environment else "")
                              for program, case, environment, _, _ in CAUSES])
def test_a_slip_is_named_for_its_cause(tmp_path, program, case, environment, words, not_said):
    status, output = kit(tmp_path, "--case", case, str(FIXTURES / program),
                         environment=environment(tmp_path) if environment else None)
    assert status == 1
    assert [line for line in output.splitlines() if all(piece in line for piece in words)], output
    assert not_said not in output


# A value sought past the 32-bit range, where a grid cell holds what
# scanf("%d") wraps it to: no case of the table tells a wrap from a number
# kept whole, as both write "Nu s-a gasit elementul" there, so the kit's own
# builder and runner run this one.
PAST_THE_RANGE = b"1 3 -2147483648 5 2147483647 2147483648\n"


@pytest.mark.parametrize("program, kind, words", [
    ("long_long.cpp", "C++", "reads 2147483648 whole, into a type wider than int (long long): a number past the "
                             "32-bit range should stop at 2147483647, and the reads after it fail"),
    ("textbook.c", "C", 'reads 2147483648 as -2147483648: a number past the 32-bit range wraps around (scanf("%d"))'),
], ids=["long long", "scanf %d"])
def test_a_number_kept_whole_is_told_from_one_wrapped(tmp_path, program, kind, words):
    module = load_kit(KIT)
    options = module.parse(["--memory", "0", "program"], module.load_table())
    case = module.Case("PastTheRange", "reading", "", PAST_THE_RANGE, module.spoken(module.Reader(PAST_THE_RANGE).read))
    sources = module.sources_of(str(FIXTURES / program))
    assert sources.kind == kind
    command = module.build(sources, str(tmp_path), options)
    result = module.run_case(command, case, options)
    assert not result.passed and words in result.slip, result.slip
