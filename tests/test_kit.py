"""The checking kit, run as a teacher runs it: a command in an empty folder,
its report, its exit status, its JUnit file, and nothing left behind.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    MATRIX_SEARCH_PROGRAM=build/.../matrix-search python3 -m pytest tests/test_kit.py

Every count comes from the kit's own --list, which reads its table.
"""
import ast
import glob
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time
import uuid
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest
from conftest import lacking, listed, load_kit

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
PROGRAM = Path(os.environ["MATRIX_SEARCH_PROGRAM"]).resolve()
HERE = Path(__file__).resolve().parent
FIXTURES = HERE / "kit-fixtures"
TABLE = json.loads((HERE.parent / "kit" / "dialogues.json").read_text())


# The built program may carry sanitizers, which reserve far more memory than
# a student's program may use: the kit checks it with no memory limit.
UNBOUNDED = ["--memory", "0"]


def fixture(name):
    return str(FIXTURES / name)


def kit(tmp_path, *arguments, environment=None, start=None, timeout=120):
    """Runs the kit from an empty folder, with an empty temporary folder, and
    checks that both stay empty. Returns (status, output, errors)."""
    run = tmp_path / uuid.uuid4().hex
    here = run / "here"
    temporary = run / "temporary"
    here.mkdir(parents=True)
    temporary.mkdir()
    env = dict(os.environ, TMPDIR=str(temporary), TEMP=str(temporary), TMP=str(temporary), **(environment or {}))
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=here, env=env, capture_output=True,
                          timeout=timeout, preexec_fn=start)
    assert list(here.iterdir()) == [] and list(temporary.iterdir()) == [], "the kit left files behind"
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def counts(*groups):
    return {group: sum(1 for _, g in listed(KIT) if g == group) for group in groups}


def closing(typed, reading, choices):
    """The report's last four lines, for (passed, failed) of each group."""
    lines = ["typed: %d passed, %d failed" % typed, "reading: %d passed, %d failed" % reading,
             "choices: %d passed, %d failed" % choices]
    total = [sum(pair[0] for pair in (typed, reading, choices)), sum(pair[1] for pair in (typed, reading, choices))]
    return lines + ["dialogues: %d passed, %d failed" % tuple(total)]


def test_the_kit_is_python_3_9_and_the_standard_library_alone():
    tree = ast.parse(KIT.read_text(), feature_version=(3, 9))
    imported = {alias.name.split(".")[0] for node in ast.walk(tree) if isinstance(node, ast.Import)
                for alias in node.names}
    imported |= {node.module.split(".")[0] for node in ast.walk(tree) if isinstance(node, ast.ImportFrom)}
    assert imported <= set(sys.stdlib_module_names)


def python_at(version):
    """An interpreter that reports Python `version`: the one MATRIX_SEARCH_PYTHON39 (say) names, one on PATH,
    or one of pyenv's versions (whose shim may exit 127 where no version is chosen). Under CI it must be
    there: .ci/run names it."""
    pyenv = os.environ.get("PYENV_ROOT") or os.path.expanduser("~/.pyenv")
    candidates = [os.environ.get("MATRIX_SEARCH_PYTHON" + version.replace(".", "")), shutil.which("python" + version)]
    candidates += sorted(glob.glob(os.path.join(pyenv, "versions", version + ".*", "bin", "python" + version)))
    for candidate in filter(None, candidates):
        try:
            said = subprocess.run([candidate, "--version"], capture_output=True, text=True, timeout=10).stdout
        except OSError:
            continue
        if said.startswith("Python %s." % version):
            return candidate
    lacking(version, "no interpreter here reports Python %s (pyenv's, say)" % version)


def test_the_kit_runs_under_python_3_9(tmp_path):
    done = subprocess.run([python_at("3.9"), str(KIT), *UNBOUNDED, "--case", "TypedExample", "--case", "Example",
                           "--case", "ElevenRows", str(PROGRAM)], cwd=tmp_path, capture_output=True, text=True,
                          timeout=60)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines()[-4:] == closing((1, 0), (1, 0), (1, 0))


def test_an_older_python_is_refused_at_once_naming_3_9(tmp_path):
    done = subprocess.run([python_at("3.8"), str(KIT), fixture("exits_one.py")], cwd=tmp_path, capture_output=True,
                          text=True, timeout=60)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == "error: the kit needs Python 3.9 or later; this is Python 3.8\n"


def test_list_names_every_case_of_the_table_and_a_typed_one_per_dialogue():
    cases = listed(KIT)
    # In the order of their groups, as every report shows them.
    table = sorted(((row["name"], row["group"]) for row in TABLE), key=lambda case: case[1] == "choices")
    assert [case for case in cases if case[1] != "typed"] == table
    typed = [name for name, group in cases if group == "typed"]
    assert typed and all(name.startswith("Typed") and (name[5:], "reading") in table for name in typed)
    # One per dialogue: Example, AllOnOneLine and MixedWhiteSpace give the same answers.
    assert "TypedExample" in typed and "TypedAllOnOneLine" not in typed and "TypedMixedWhiteSpace" not in typed
    # Only numbers a person types: no letters, no number past 32 bits, no size past 10.
    for name in ("TypedLetterForRows", "TypedOverflowUp", "TypedElevenRows", "TypedEndBeforeValue"):
        assert name not in typed


@pytest.mark.parametrize("program", [str(PROGRAM), fixture("solution.py")], ids=["built program", "python"])
def test_a_correct_program_passes_every_case(tmp_path, program):
    status, output, errors = kit(tmp_path, *UNBOUNDED, program)
    assert (status, errors) == (0, "")
    total = counts("typed", "reading", "choices")
    assert output.splitlines()[-6:] == ["line breaks: LF", "verdict: passed (required: typed); score 100 of 100"] \
        + closing((total["typed"], 0), (total["reading"], 0), (total["choices"], 0))


def test_the_textbook_c_solution_passes_at_a_terminal(tmp_path):
    status, output, _ = kit(tmp_path, "--typed", fixture("textbook.c"))
    assert status == 0, output
    assert output.splitlines()[-4] == "typed: %d passed, 0 failed" % counts("typed")["typed"]


def test_sources_as_handed_in_are_built_and_one_that_does_not_compile_fails_alone(tmp_path):
    folder = tmp_path / "ana"
    folder.mkdir()
    shutil.copy(HERE.parent / "src" / "main.cpp", folder / "main.cpp")
    programs = [str(folder), fixture("textbook.c"), fixture("solution.py"), fixture("does_not_compile.cpp")]
    status, output, _ = kit(tmp_path, "--typed", *programs)
    assert status == 1
    typed = counts("typed")["typed"]
    # A folder is named by its own name, a file as given.
    assert output.splitlines()[:4] == ["%s: passed, score 100; typed: %d passed, 0 failed" % (program, typed)
                                       for program in ["ana"] + programs[1:3]] + [
        "%s: failed, score 0; typed: 0 passed, %d failed" % (programs[3], typed)]
    status, output, _ = kit(tmp_path, "--typed", programs[3])
    assert "does not compile: " in output and "error: expected initializer before" in output
    assert output.count("the compiler's first lines:") == 1


# Pascal, still taught, and C#, as Visual Studio leaves it: a right program
# and one with a slip in each, built by the kit as handed in.
PASCAL_AND_CSHARP = [("MATRICE.PAS", "fpc", None), ("prompt_lines.pas", "fpc", "writes a line break after the prompt"),
                     ("Program.cs", "mcs", None), ("rows_from_zero.cs", "mcs", "shows rows counted from 0")]


@pytest.mark.parametrize("source, compiler, said", PASCAL_AND_CSHARP, ids=[row[0] for row in PASCAL_AND_CSHARP])
def test_pascal_and_csharp_sources_are_built_and_checked(tmp_path, source, compiler, said):
    if not shutil.which(compiler) and not os.environ.get("CI"):
        pytest.skip("no %s here (CI installs it)" % compiler)
    before = sorted(FIXTURES.iterdir())
    status, output, errors = kit(tmp_path, "--typed", fixture(source))
    assert (status, errors) == (1 if said else 0, ""), output
    assert said is None or said in output
    # The build's object files are the kit's: nothing is left beside the source.
    assert sorted(FIXTURES.iterdir()) == before


def test_a_pascal_runtime_error_is_named_in_words(tmp_path):
    if not shutil.which("fpc") and not os.environ.get("CI"):
        pytest.skip("no fpc here (CI installs it)")
    status, output, _ = kit(tmp_path, "--case", "LetterForRows", fixture("MATRICE.PAS"))
    assert status == 1
    assert ("ends with exit status 106, not 0: a read met what is not a number (Free Pascal's runtime error 106, "
            "invalid numeric format); standard error ends: Runtime error 106 at ") in output


def test_a_missing_pascal_or_csharp_compiler_says_how_to_install_it(tmp_path):
    status, output, _ = kit(tmp_path, "--typed", fixture("MATRICE.PAS"), fixture("Program.cs"),
                            environment={"PATH": "/nonexistent"})
    assert status == 4
    assert "no Pascal compiler on PATH (fpc)" in output and "apt install fp-compiler" in output
    assert "no C# compiler on PATH (mcs)" in output and "apt install mono-mcs" in output


@pytest.mark.parametrize("environment, said", [
    ({"CC": "no-such-cc"}, "CC=no-such-cc: no such program, to build its C source"),
    ({"PATH": "/nonexistent"}, "no C compiler on PATH (cc, gcc, clang) nor CC set, which its C source needs"),
], ids=["CC", "PATH"])
def test_a_missing_compiler_leaves_the_programs_that_need_it_not_checked_alone(tmp_path, environment, said):
    environment = dict(environment, **({} if "CC" in environment else {"CC": ""}))
    status, output, errors = kit(tmp_path, "--typed", fixture("textbook.c"), fixture("solution.py"),
                                 environment=environment)
    assert (status, errors) == (4, "")
    lines = output.splitlines()
    assert lines[0] == fixture("textbook.c") + ": not checked, no score" and said in lines[1]
    assert lines[2].startswith(fixture("solution.py") + ": passed, score 100;")


@pytest.mark.parametrize("program, arguments, said", [
    ("takes_memory.py", ["--memory", "64"], "stopped: used more than 64 MiB of memory, the most a case may use"),
    ("writes_a_file.py", [], "stopped: wrote a file larger than 16 MiB, the most a case may write"),
], ids=["memory", "file size"])
def test_a_program_stopped_by_a_limit_is_told_so_and_leaves_nothing(tmp_path, program, arguments, said):
    # kit() checks that nothing lands where the kit runs, nor in the temporary folder.
    status, output, _ = kit(tmp_path, *arguments, "--case", "Example", fixture(program))
    assert status == 1
    assert said in output


def test_progress_shows_at_a_terminal_only(tmp_path):
    pexpect = pytest.importorskip("pexpect")
    environment = {key: value for key, value in os.environ.items() if key != "CI"}
    session = pexpect.spawn(sys.executable, [str(KIT), "--no-choices", fixture("solution.py")], cwd=str(tmp_path),
                            env=environment, timeout=60)
    session.expect(r"\r\d+ of \d+ cases, \d of 1 programs checked, about \d+ s left")
    session.expect(pexpect.EOF)
    session.close()
    assert session.exitstatus == 0


# The slips students make, each on a program of its own (slips.py changes the
# correct solution as KIT_TEST_SLIP says), and the words that name it.
SLIPS = [
    ("CR LF", ["--lf"], "ends its lines with CR LF, where --lf asks for LF alone"),
    ("mixed line breaks", [], "mixes line breaks: some lines end in CR LF, others in LF alone"),
    ("blank missing", [], 'the prompt "Numar coloane " lacks its blank at the end'),
    ("blank at a line's end", [], "writes a blank at the end of a line, before its line break; it would pass without"),
    ("line break after a prompt", [], 'writes a line break after the prompt "Numar coloane "'),
    ("misspelt", [], 'writes "Cauta elemntul" where the text "Cauta elementul" is expected'),
    ("diacritics", [], 'writes "Num\u0103r", outside plain ASCII: the dialogue\'s texts are Romanian without diacritics'),
    ("letter case", [], 'letter case differs: writes "numar linii " where "Numar linii " is expected'),
    ("columns from 0", [], "shows columns counted from 0 (in the result lines): they are counted from 1"),
    ("columns from 2", [], "shows columns counted from 2 (in the result lines)"),
    ("debugging line", [], 'writes "citit\\n", which is no part of the dialogue (after "Numar linii ")'),
    ("line break after not found", [], 'writes a line break after "Nu s-a gasit elementul"'),
    ("standard error", [], 'writes on standard error (5 bytes), which must stay empty: "gata"'),
    ("blanks in the element prompt", [], 'writes the element prompt with blanks, as "a[1][1] = "'),
    ("nothing", [], "writes nothing on standard output"),
]


@pytest.mark.parametrize("slip, options, words", SLIPS, ids=[slip for slip, _, _ in SLIPS])
def test_each_slip_is_named_once_in_words_in_a_short_report(tmp_path, slip, options, words):
    status, output, _ = kit(tmp_path, "--no-choices", *options, fixture("slips.py"),
                            environment={"KIT_TEST_SLIP": slip})
    assert status == 1
    said = [line for line in output.splitlines() if words in line]
    assert len(said) == 1, output
    assert len(output.splitlines()) < 100


def test_a_program_with_crlf_throughout_passes_and_is_told_which(tmp_path):
    status, output, _ = kit(tmp_path, "--no-choices", fixture("slips.py"), environment={"KIT_TEST_SLIP": "CR LF"})
    assert status == 0
    assert "line breaks: CR LF" in output.splitlines()


def test_crlf_required_fails_lf_in_words(tmp_path):
    status, output, _ = kit(tmp_path, "--crlf", "--case", "Example", fixture("solution.py"))
    assert status == 1
    assert "ends its lines with LF alone, where --crlf asks for CR LF" in output
    assert 'expected: ..."-a gasit in linia 1 si coloana 1\\r\\nElementul s-a gasit in linia 1"...' in output


@pytest.mark.parametrize("program", ["reads_all_first.py", "never_flushes.py"])
def test_a_prompt_not_on_the_screen_when_the_program_waits_fails_the_typed_group(tmp_path, program):
    began = time.monotonic()
    status, output, _ = kit(tmp_path, "--typed", fixture(program))
    assert status == 1
    assert 'waited for an answer before its prompt "Numar linii " was on the screen' in output
    assert output.splitlines()[-4] == "typed: 0 passed, %d failed" % counts("typed")["typed"]
    # Failed at once, not at the end of each case's time.
    assert time.monotonic() - began < 5 * counts("typed")["typed"] / 2


def test_a_line_based_program_passes_typed_and_is_told_where_reading_fails(tmp_path):
    total = counts("typed")["typed"]
    status, output, _ = kit(tmp_path, "--typed", fixture("line_based.py"))
    assert status == 0
    assert output.splitlines()[-4:] == closing((total, 0), (0, 0), (0, 0))
    # Typed alone is required: the reading group's findings are advice.
    status, output, _ = kit(tmp_path, "--no-choices", fixture("line_based.py"))
    assert status == 0
    assert "the dialogue as typed passes; numbers given otherwise" in output
    assert "ADVICE (a group not required), failed cases" in output and "FAILED" not in output
    assert "ValueError: invalid literal for int()" in output
    assert output.splitlines()[-5] == "verdict: passed (required: typed); score 100 of 100"
    status, output, _ = kit(tmp_path, "--no-choices", "--require", "typed,reading", fixture("line_based.py"))
    assert status == 1
    assert output.splitlines()[-5].startswith("verdict: failed (required: typed, reading;")


# Slips of reading, each named for its cause: the kit's model of the dialogue,
# reading otherwise, writes byte for byte what the program wrote.
READING_SLIPS = [
    # What a wider type (long long) writes too: both are named.
    ("textbook.c", ["--case", "OverflowUp"], 'reads 2147483648, past the 32-bit range, and reads on: an int wraps it '
     'around to -2147483648 (scanf("%d")), a wider type (long long) takes it past 32 bits; either way it should '
     'stop at 2147483647 and the reads after it fail'),
    ("textbook.c", ["--case", "OverflowDown"], 'reads -99999999999999999999, past the 32-bit range, and reads on: an '
     'int wraps it around to 0 (scanf("%d")), a wider type (long long) takes it past 32 bits; either way it should '
     'stop at -2147483648'),
    ("first_number_a_line.py", ["--case", "OneByOneFound"], 'reads one number a line: the rest of a line ("1 1 42 42" '
     'gives 1) is dropped, where numbers may stand several on a line'),
    ("first_number_a_line.py", ["--case", "MixedWhiteSpace"], 'reads one number a line: the rest of a line '
     '("3\\v\\f5 7\\t5" gives 3) is dropped'),
    ("question_at_a_time.js", ["--case", "Example"], "reads only the first line of its input when all of it comes at "
     'once: the 8 lines that came with "2" are dropped'),
    ("question_at_a_time.js", ["--case", "MatchesInRowOrder"], 'the 3 lines that came with "2 5" are dropped'),
    # One line alone: what such a program does with it is all that shows.
    ("question_at_a_time.js", ["--case", "OneByOneFound"], 'reads one number a line: the rest of a line ("1 1 42 42" '
     'gives 1) is dropped'),
    ("reads_on.py", ["--timeout", "100", "--case", "OverflowInGridStopsReading"], "reads on after 99999999999, past "
     "the 32-bit range, where it should stop at 2147483647 and the reads after it fail"),
]


@pytest.mark.parametrize("program, options, words", READING_SLIPS,
                         ids=["%s %s" % (program, options[-1]) for program, options, _ in READING_SLIPS])
def test_a_slip_of_reading_is_named_for_its_cause(tmp_path, program, options, words):
    if program.endswith(".js") and not shutil.which("node"):
        pytest.skip("no node on PATH")
    status, output, _ = kit(tmp_path, *options, fixture(program), timeout=60)
    assert status == 1
    assert [line for line in output.splitlines() if words in line], output
    # Not the words its output alone suggests: a search's slip, or a part left out.
    assert "does not report the match" not in output and "leaves out" not in output


def test_a_variable_never_set_gives_the_same_verdict_every_run_and_is_named(tmp_path):
    """Built so that a variable never set holds one value, a C program that
    prints it is told of it in words, the same twice."""
    said = []
    for _ in range(2):
        status, output, _ = kit(tmp_path, "--case", "Example", "--case", "OneByOneNotFound", fixture("never_set.c"))
        assert status == 1
        said.append(output)
    assert said[0] == said[1]
    assert "a variable used before it is set" in said[0], said[0]


@pytest.mark.skipif(not shutil.which("node"), reason="no node on PATH")
def test_a_node_program_waiting_in_its_event_loop_for_more_input_is_seen_waiting(tmp_path):
    """Node waits for input in epoll, not in a read: a program that reads
    all of its input first is seen waiting for more of an input left open,
    and stopped, not left to its time."""
    status, output, _ = kit(tmp_path, "--timeout", "100", "--case", "LetterInGrid", fixture("reads_all_first.js"),
                            timeout=60)
    assert status == 1
    assert "waited for more input after all of its bytes" in output and "timed out" not in output, output


def test_the_textbook_c_solution_fails_only_the_numbers_past_32_bits(tmp_path):
    status, output, _ = kit(tmp_path, "--no-choices", "--require", "typed,reading", fixture("textbook.c"))
    assert status == 1
    assert "FAILED cases (2): OverflowUp, OverflowDown" in output.splitlines()
    assert output.count('scanf("%d")') == 1


@pytest.mark.parametrize("program", ["first_number_a_line.py", "question_at_a_time.js"])
def test_a_program_that_reads_a_line_for_each_answer_passes_as_typed(tmp_path, program):
    if program.endswith(".js") and not shutil.which("node"):
        pytest.skip("no node on PATH")
    status, output, _ = kit(tmp_path, "--typed", fixture(program))
    assert status == 0, output


def test_the_model_of_the_dialogue_writes_every_case_as_expected():
    """The words that name a slip of reading rest on it."""
    module = load_kit(KIT)
    for case in module.load_table():
        assert module.spoken(module.Reader(case.given, left_open=bool(case.left_open)).read) == case.expected, case.name


DIALOGUE = b"Numar linii Numar coloane Cauta elementul Nu s-a gasit elementul"


# Quotes start and end between words, numbers and prompts, "..." where cut.
@pytest.mark.parametrize("written, words", [
    (b"NuCauta elementul Nu s-a gasit elementul",
     'after nothing, writes "NuCauta elementul " where "Numar linii Numar coloane " is expected'),
    (b"Numar linii Cauta elementul Nu s-a gasit elementul", 'leaves out "Numar coloane " (after "Numar linii ")'),
    (b"Numar linii Nu s-a gasit elementul", 'leaves out "Numar coloane Cauta elementul " (after "Numar linii ")'),
    (DIALOGUE + b"!", 'writes "!", which is no part of the dialogue (after "Nu s-a gasit elementul")'),
    (DIALOGUE.replace(b"Cauta e", b"Cauta E"), 'writes "Cauta Elementul " where "Cauta elementul " is expected'),
    (DIALOGUE + b", dar am cautat peste tot si nu l-am gasit nicaieri in tot tabloul acesta",
     'writes ", dar am cautat peste tot si nu l-am gasit nicaieri in tot...", which is no part of the dialogue'),
], ids=["a word against a prompt", "a prompt left out", "two left out", "a mark added", "letter case", "cut"])
def test_a_quote_cuts_no_word(written, words):
    said = load_kit(KIT).explain_output(DIALOGUE, written)
    assert words in said, said


def test_list_tells_how_each_case_lays_out_its_numbers():
    lines = subprocess.run([sys.executable, str(KIT), "--list"], capture_output=True, check=True,
                           text=True).stdout.splitlines()
    layouts = {line.split()[0]: line[line.rindex("(input: "):] for line in lines}
    for name, words in [("Example", "one number a line"), ("OneByOneFound", "all on one line"),
                        ("MatchesInRowOrder", "several numbers a line"), ("AllOnOneLine", "no final line break"),
                        ("MixedWhiteSpace", "tabs, CR LF, vertical tabs, form feeds, empty lines"),
                        ("PlusSigns", "a plus sign"), ("SignThenBlank", "a lone sign"), ("OverflowUp", "past 32 bits"),
                        ("LetterForRows", "a letter"), ("EndBeforeValue", "cut short"),
                        ("ExtraInputAfterValueIgnored", "more after the value sought"),
                        ("OverflowInGridStopsReading", "; left open: after 99999999999")]:
        assert words in layouts[name], (name, layouts[name])
    assert "past 32 bits" not in layouts["LargestValue"] and "cut short" not in layouts["Example"]


def test_a_choice_that_differs_is_shown_but_fails_only_when_named(tmp_path):
    environment = {"KIT_TEST_SLIP": "no limit of 10"}
    status, output, _ = kit(tmp_path, "--case", "Example", "--case", "ElevenRows", fixture("slips.py"),
                            environment=environment)
    assert status == 1  # named with --case, and said so
    assert "FAILED case (1): ElevenRows" in output
    status, output, _ = kit(tmp_path, "--no-choices", fixture("slips.py"), environment=environment)
    assert status == 0
    status, output, _ = kit(tmp_path, "--timeout", "2", fixture("slips.py"), environment=environment)
    assert status == 0
    assert "differs from matrix-search's own choice cases (2): ElevenRows, ElevenColumns" in output
    assert 'asks for more elements than the grid holds: "a[11][1]="' in output


def test_a_slow_starter_passes_beside_programs_that_never_end(tmp_path):
    """Each never-ending program costs its own limit once, at Example; the
    slow starters get processors of their own."""
    cases = ["Example", "TypedExample", "TypedEveryCellMatches", "AllOnOneLine", "ZeroRows", "EveryCellMatches"]
    chosen = [option for name in cases for option in ("--case", name)]
    programs = [fixture("slow_start.py"), fixture("never_ends.py"), fixture("slow_start.py"), fixture("busy_forever.py")]
    status, output, _ = kit(tmp_path, *chosen, *programs)
    assert status == 1
    lines = output.splitlines()
    assert lines[0] == lines[3] == "%s: passed, score 100; typed: 2 passed, 0 failed; reading: 4 passed, 0 failed" % (
        programs[0])
    assert lines[1:3] == ["%s: failed, score 0; typed: 0 passed, 2 failed; reading: 0 passed, 4 failed" % programs[1],
                          "  why: timed out: still running after 5 s, before its first prompt; its input was closed "
                          "after its bytes (--timeout S gives each case longer) (1 case; 5 other cases fail otherwise)"]


@pytest.mark.parametrize("group, first", [("--no-choices", "Example"), ("--typed", "TypedExample")])
def test_a_program_that_never_ends_runs_no_case_after_the_first(tmp_path, group, first):
    status, output, _ = kit(tmp_path, "--timeout", "1", group, fixture("never_ends.py"))
    assert status == 1
    assert "timed out: still running after 1 s" in output
    assert "not run: the program did not finish %s within 1 s" % first in output


def test_a_program_that_reads_on_after_a_failed_read_is_stopped_as_it_waits(tmp_path):
    """Its input left open, it waits for more, as at a terminal: told at once,
    not at the end of its time (100 s, past this test's own 60 s)."""
    status, output, _ = kit(tmp_path, "--timeout", "100", "--case", "OverflowInGridStopsReading",
                            fixture("reads_on.py"), timeout=60)
    assert status == 1
    assert "waited for more input after all of its bytes, its input left open as a person's would be" in output


def running_with(mark):
    """The processes that carry a mark in their command line (Linux)."""
    found = []
    for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
        try:
            if mark.encode() in cmdline.read_bytes():
                found.append(cmdline.parent.name)
        except OSError:
            pass
    return found


@pytest.mark.skipif(not Path("/proc/self/cmdline").exists(), reason="looks for processes in /proc")
def test_a_program_that_never_ends_is_stopped_with_its_children(tmp_path):
    mark = "kit-test-" + uuid.uuid4().hex
    began = time.monotonic()
    status, output, _ = kit(tmp_path, "--timeout", "1", "--case", "Example", "--case", "ZeroRows",
                            fixture("never_ends.py"), environment={"KIT_TEST_MARK": mark}, timeout=60)
    assert time.monotonic() - began < 30
    assert status == 1
    assert "timed out: still running after 1 s" in output
    time.sleep(0.2)
    assert running_with(mark) == []


@pytest.mark.skipif(not Path("/proc/self/cmdline").exists(), reason="looks for processes in /proc")
def test_a_process_left_holding_the_output_is_named_and_stopped(tmp_path):
    mark = "kit-test-" + uuid.uuid4().hex
    began = time.monotonic()
    reports = [str(tmp_path / name) for name in ("report.xml", "class.html")]
    status, output, _ = kit(tmp_path, "--junit", reports[0], "--html", reports[1], "--case", "Example", "--case",
                            "TypedExample", fixture("leaves_a_process.py"), environment={"KIT_TEST_MARK": mark})
    assert time.monotonic() - began < 5
    assert status == 0, output
    time.sleep(0.2)
    assert running_with(mark) == []
    # Named in every report: its number and its name.
    named = re.compile(r"left running after it ended, and stopped by the kit: \d+ \(\w+\)")
    assert named.search(output), output
    assert named.search(Path(reports[0]).read_text()) and named.search(Path(reports[1]).read_text().replace(
        "Left running", "left running"))


@pytest.mark.skipif(not Path("/proc/self/cmdline").exists(), reason="looks for processes in /proc")
@pytest.mark.parametrize("how", [signal.SIGINT, signal.SIGTERM], ids=["Ctrl-C", "SIGTERM"])
def test_the_kit_stopped_stops_every_program_it_started(tmp_path, how):
    mark = "kit-test-" + uuid.uuid4().hex
    env = dict(os.environ, KIT_TEST_MARK=mark)
    kit_run = subprocess.Popen([sys.executable, str(KIT), "--timeout", "100", "--case", "Example",
                                fixture("never_ends.py"), fixture("never_ends.py")], cwd=tmp_path, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 30
    while len(running_with(mark)) < 2 and time.monotonic() < deadline:
        time.sleep(0.1)
    assert len(running_with(mark)) == 2, "the programs did not start"
    kit_run.send_signal(how)
    _, errors = kit_run.communicate(timeout=20)
    assert kit_run.returncode == 130
    assert b"stopped before the end" in errors
    time.sleep(0.2)
    assert running_with(mark) == []


@pytest.mark.parametrize("case", ["Example", "TypedExample"])
def test_a_program_that_writes_without_end_is_stopped_at_once(tmp_path, case):
    """Stopped 64 KiB past the expected output, not at its time (100 s,
    past this test's own 60 s): what the kit holds of it stays that small."""
    status, output, _ = kit(tmp_path, "--timeout", "100", "--case", case, fixture("writes_forever.py"), timeout=60)
    assert status == 1
    assert "stopped: wrote more than 64 KiB past the expected output on " in output


def test_a_crash_is_named_with_its_signal(tmp_path):
    status, output, _ = kit(tmp_path, "--case", "Example", fixture("segfaults.py"))
    assert status == 1
    assert "crashed: killed by SIGSEGV (Segmentation fault)" in output


def test_a_slip_that_spoils_every_group_is_told_once_for_the_program(tmp_path):
    status, output, _ = kit(tmp_path, fixture("crashes.py"))
    assert status == 1
    heads = [line for line in output.splitlines() if line.startswith(("FAILED", "ADVICE", "differs"))]
    assert len(heads) == 1 and heads[0].startswith("FAILED cases (%d): " % sum(counts(
        "typed", "reading", "choices").values())), output


def test_a_windows_crash_is_named():
    module = load_kit(KIT)
    assert module.crash_words(3221225477) == "crashed with 0xC0000005 (access violation)"
    assert module.crash_words(3221225725) == "crashed with 0xC00000FD (stack overflow)"
    assert module.crash_words(1) is None


def test_the_same_standard_error_is_shown_once(tmp_path):
    status, output, _ = kit(tmp_path, "--no-choices", fixture("crashes.py"))
    assert status == 1
    assert "RuntimeError: no reading yet" in output
    assert output.count("standard error of ") == 1


def test_control_bytes_are_shown_escaped(tmp_path):
    status, output, _ = kit(tmp_path, "--case", "Example", fixture("control_bytes.py"))
    assert status == 1
    assert 'written:  "Numar linii \\x00\\x01\\x1b[31m\\xff"' in output


def test_any_bytes_on_an_output_that_takes_only_cp1252_are_reported_and_junit_written(tmp_path):
    report = tmp_path / "report.xml"
    status, output, errors = kit(tmp_path, "--junit", str(report), "--case", "Example", fixture("writes_romanian.py"),
                                 environment={"PYTHONIOENCODING": "cp1252"})
    assert (status, errors) == (1, "")
    assert "gre\\u0219it" in output
    assert ET.parse(report).getroot().find(".//failure") is not None


def test_out_of_file_handles_is_said_so(tmp_path):
    """However few handles the kit may open, it says so in words, never in a
    traceback, and exits with a status it documents."""
    said = set()
    for handles in range(6, 16):
        def few_handles():
            resource.setrlimit(resource.RLIMIT_NOFILE, (handles, handles))

        status, output, errors = kit(tmp_path, *UNBOUNDED, "--case", "TypedExample", "--case", "Example", str(PROGRAM),
                                     start=few_handles)
        ran_out = {line for line in output.splitlines() if "ran out of file handles" in line}
        # A case that ran out fails its program; with enough handles, every case passes.
        assert status == (1 if ran_out else 0) and "Traceback" not in errors + output, (handles, status, errors)
        said |= ran_out
    assert said


def test_a_launcher_whose_path_holds_a_hash_runs(tmp_path):
    folder = tmp_path / "class #3"
    folder.mkdir()
    launcher = folder / "run"
    launcher.write_text('#!/bin/sh\nexec "%s" "$@"\n' % sys.executable)
    launcher.chmod(0o755)
    status, output, _ = kit(tmp_path, "--launcher", "'%s'" % launcher, "--case", "Example", fixture("solution.py"))
    assert status == 0, output


SOLUTION = fixture("solution.py")


@pytest.mark.parametrize("arguments, said", [
    (["--frobnicate", SOLUTION], "unrecognized arguments: --frobnicate"),
    (["--case", "Exampel", SOLUTION], "--case Exampel: no such case; did you mean Example?"),
    (["--timeout", "0", SOLUTION], "--timeout 0: give the seconds"),
    (["--typed", "--no-choices", SOLUTION], "not allowed with argument"),
    (["--launcher", "no-such-launcher --flag", SOLUTION], "--launcher no-such-launcher: no such program"),
    (["--require", "choices", SOLUTION], "--require choices: the groups a program may be required to pass"),
    (["--typed", "--require", "typed,reading", SOLUTION], "--require typed,reading: name typed, reading or both"),
    ([], "name at least one PROGRAM"),
    (["--junit", "/nonexistent/report.xml", SOLUTION], "--junit /nonexistent/report.xml: no folder /nonexistent"),
], ids=["unknown option", "misspelt case", "no time", "typed and no choices", "missing launcher", "require choices",
        "require reading with typed", "no program", "report folder missing"])
def test_command_mistakes_exit_2_before_any_case(tmp_path, arguments, said):
    status, output, errors = kit(tmp_path, *arguments)
    assert (status, output) == (2, "")
    assert said in errors
    assert errors.count("error") == 1


def two_sources(tmp_path):
    """A student's folder with the final source and an older attempt."""
    folder = tmp_path / "ion"
    folder.mkdir()
    shutil.copy(FIXTURES / "textbook.c", folder / "tema.c")
    shutil.copy(FIXTURES / "solution.py", folder / "tema_veche.py")
    return str(folder)


@pytest.mark.parametrize("program, said", [
    ("no-such-program", "no such program"),
    ("./no-such-solution.py", "no such program"),
    (str(FIXTURES), "its folder holds"),
    (str(HERE.parent / "kit" / "dialogues.json"), "cannot start: "),
    (two_sources, "its folder holds 2 sources, tema.c and tema_veche.py"),
], ids=["missing program", "missing .py", "a folder of many", "cannot start", "two sources"])
def test_a_program_that_cannot_be_checked_is_not_checked_alone_and_the_class_goes_on(tmp_path, program, said):
    program = program(tmp_path) if callable(program) else program
    # Time to spare for the one that is checked: it is not what this test is about.
    status, output, errors = kit(tmp_path, "--typed", "--timeout", "30", program, SOLUTION)
    assert (status, errors) == (4, "")  # 4: not checked, whatever the others did
    lines = output.splitlines()
    name = Path(program).name if Path(program).is_dir() else program  # a folder by its own name
    assert lines[0] == name + ": not checked, no score"
    assert lines[1].startswith("  why: " + said), output
    assert lines[2].startswith(SOLUTION + ": passed, score 100;")
    assert "programs: 1 passed, 0 failed, 1 not checked (required: typed)" in output


def test_several_programs_give_a_line_each_and_totals_per_group(tmp_path):
    programs = [str(PROGRAM), fixture("solution.py"), fixture("columns_from_zero.py")]
    status, output, _ = kit(tmp_path, *UNBOUNDED, "--no-choices", *programs)
    assert status == 1
    total = counts("typed", "reading")
    lines = output.splitlines()
    right = "typed: %d passed, 0 failed; reading: %d passed, 0 failed" % (total["typed"], total["reading"])
    assert lines[:2] == ["%s: passed, score 100; %s" % (programs[0], right),
                         "%s: passed, score 100; %s" % (programs[1], right)]
    wrong = re.fullmatch(r".*: failed, score [\d.]+; typed: (\d+) passed, (\d+) failed; reading: (\d+) passed, "
                         r"(\d+) failed \(not required\)", lines[2])
    assert wrong and int(wrong.group(2)) > 0 and int(wrong.group(4)) > 0
    # The score: the share of the required (typed) cases passed.
    score = float(re.search(r"score ([\d.]+);", lines[2]).group(1))
    assert score == pytest.approx(100 * int(wrong.group(1)) / total["typed"], abs=0.1)
    # Who failed and why, at a glance: the slip that spoils every failed case.
    failed = int(wrong.group(2)) + int(wrong.group(4))
    assert lines[3] == "  why: shows columns counted from 0 (in the result lines): they are counted from 1 (%d cases)" % (
        failed)
    assert lines[-4] == "typed: %d passed, %s failed" % (2 * total["typed"] + int(wrong.group(1)), wrong.group(2))


def test_junit_reports_each_group_apart(tmp_path):
    report = tmp_path / "report.xml"
    programs = [fixture("solution.py"), fixture("control_bytes.py")]
    status, _, _ = kit(tmp_path, "--junit", str(report), *programs)
    assert status == 1
    total = counts("typed", "reading", "choices")
    suites = ET.parse(report).getroot().findall("testsuite")
    assert [suite.get("name") for suite in suites] == ["%s: %s" % (p, g) for p in programs for g in total]
    assert [(int(s.get("tests")), int(s.get("failures")), int(s.get("skipped"))) for s in suites] == [
        (total["typed"], 0, 0), (total["reading"], 0, 0), (total["choices"], 0, 0),
        (total["typed"], total["typed"], 0), (total["reading"], 0, total["reading"]),
        (total["choices"], 0, total["choices"])]
    failure = suites[3].find("testcase[@name='TypedExample']/failure")
    assert failure.text.startswith(failure.get("message"))
    # A group not required, and a differing choice, are skipped with their words, never failures.
    advice = suites[4].find("testcase[@name='Example']/skipped")
    assert advice.get("message").startswith("failed, but the reading group is not required (advice): ")
    assert "\\x00\\x07\\x1b[0m" in advice.text
    assert suites[5].find("testcase/skipped") is not None


def test_an_exit_status_of_1_fails_also_with_sigchld_ignored_by_the_parent(tmp_path):
    def ignore_sigchld():
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)

    status, output, _ = kit(tmp_path, "--case", "Example", fixture("exits_one.py"), start=ignore_sigchld)
    assert status == 1
    assert "ends with exit status 1, not 0" in output


@pytest.mark.parametrize("said", ["MemoryError", "OSError: [Errno 27] File too large", "std::bad_alloc",
                                  "Out of memory"])
def test_a_limit_is_known_from_the_kits_own_facts_never_from_what_a_program_says(tmp_path, said):
    status, output, _ = kit(tmp_path, "--memory", "64", "--case", "Example", fixture("says_a_limit.py"),
                            environment={"KIT_TEST_SAYS": said})
    assert status == 1
    assert "ends with exit status 1, not 0; standard error ends: %s" % said in output
    assert "stopped" not in output


@pytest.mark.parametrize("program, arguments, said", [
    ("takes_memory.py", ["--memory", "64"], "the program used more than 64 MiB of memory, at Example"),
    ("writes_a_file.py", [], "the program wrote a file larger than 16 MiB, at Example"),
    ("writes_forever.py", ["--timeout", "100"],
     "the program wrote more than 64 KiB past the expected output on standard output, at Example"),
], ids=["memory", "file size", "output"])
def test_a_limit_met_at_the_first_case_is_said_for_the_others(tmp_path, program, arguments, said):
    status, output, _ = kit(tmp_path, *arguments, "--no-choices", fixture(program))
    assert status == 1
    assert "not run: " + said in output


def kit_module():
    module = load_kit(KIT)
    return module, {case.name: case for case in module.load_table()}


def test_an_exit_status_the_kit_never_learnt_is_no_pass():
    module, cases = kit_module()
    options = module.parse(["--memory", "0", "program"], list(cases.values()))
    for status, passed in ((0, True), (None, False)):
        run = module.Run()
        run.written, run.status = cases["Example"].expected, status
        result = module.judge(cases["Example"], run, options)
        assert result.passed == passed
    assert "the kit could not learn how" in result.slip


@pytest.mark.parametrize("program, case, what", [
    ("never_ends.py", "Example", "timed_out"),
    ("never_ends.py", "TypedExample", "timed_out"),
    ("writes_forever.py", "Example", "overran"),
    ("writes_forever.py", "TypedExample", "overran"),
    ("reads_on.py", "OverflowInGridStopsReading", "waits_after"),
    ("never_flushes.py", "TypedExample", "waited_early"),
])
def test_a_program_the_kit_stopped_is_told_stopped_never_crashed(program, case, what):
    module, cases = kit_module()
    options = module.parse(["--timeout", "2", "--memory", "0", "program"], list(cases.values()))
    result = module.run_case([sys.executable, fixture(program)], cases[case], options)
    found = getattr(result.run, what)
    assert found is not None and found is not False
    assert result.run.stopped
    assert not result.passed and "crashed" not in " ".join([result.slip] + result.details)


# Runs two cases of leaves_a_process.py as the kit runs them, adopting what
# they leave behind (Linux) or not: each case's stray, and any zombie left.
STRAYS = """
import importlib.util, json, sys, types
found = importlib.util.spec_from_file_location("kit", sys.argv[1])
kit = importlib.util.module_from_spec(found)
found.loader.exec_module(kit)
cases = {case.name: case for case in kit.load_table()}
options = kit.parse(["--memory", "0", "program"], list(cases.values()))
strays = {}
with kit.Shared([]) if sys.argv[3] == "adopting" else open(sys.argv[1]):
    for name in ("Example", "TypedExample"):
        strays[name] = kit.run_case([sys.executable, sys.argv[2]], cases[name], options).run.strays
zombies = [pid for pid in kit.children() or [] if kit.process_state(pid)[0] == "Z"]
print(json.dumps([strays, zombies]))
"""


@pytest.mark.skipif(not Path("/proc/self/cmdline").exists(), reason="looks for processes in /proc")
@pytest.mark.parametrize("how", ["adopting", "looking"])
def test_a_process_left_running_is_named_for_every_case(tmp_path, how):
    mark = "kit-test-" + uuid.uuid4().hex
    done = subprocess.run([sys.executable, "-c", STRAYS, str(KIT), fixture("leaves_a_process.py"), how],
                          cwd=tmp_path, env=dict(os.environ, KIT_TEST_MARK=mark), capture_output=True, text=True,
                          timeout=60, check=True)
    strays, zombies = json.loads(done.stdout)
    for name in ("Example", "TypedExample"):
        assert len(strays[name]) == 1 and re.fullmatch(r"\d+ \(python[\d.]*\)", strays[name][0]), strays
    assert zombies == []
    time.sleep(0.2)
    assert running_with(mark) == []


@pytest.mark.parametrize("group", ["--no-choices", "--typed"])
def test_prompts_that_show_one_answer_late_are_told_so(tmp_path, group):
    """scanf("%d\\n") reads on past the line break: each prompt shows once
    the next answer is typed, and it waits after the last; through pipes,
    where the input ends, it passes. Stopped as it waits, at no cost, it
    runs every case after the first."""
    status, output, _ = kit(tmp_path, group, fixture("scanf_newline.c"))
    assert status == 1
    assert ('each prompt shows only after the next answer is typed: a scanf format that ends in a blank or "\\n" '
            '("%d\\n", "%d ") reads on past the line break until the next number comes; and after the last answer '
            'it waits for more') in output
    assert output.splitlines()[-4] == "typed: 0 passed, %d failed" % counts("typed")["typed"]
    assert "waited for an answer before its prompt" not in output and "not run" not in output
    failed = {name for line in re.findall(r"^FAILED cases? \(\d+\): (.*)", output, re.M) for name in line.split(", ")}
    assert "TypedExample" in failed and "Example" not in failed


@pytest.mark.parametrize("program, slip, parted", [
    ("slow_prompt.py", None, False),
    ("slips.py", "blank missing", True),
], ids=["right, slow", "parted"])
def test_the_screen_is_said_to_part_only_where_it_did(tmp_path, program, slip, parted):
    report = tmp_path / "report.html"
    status, _, _ = kit(tmp_path, "--timeout", "3", "--case", "TypedExample", "--html", str(report), fixture(program),
                       environment={"KIT_TEST_SLIP": slip} if slip else None)
    assert status == 1
    assert ("the screen parted from the expected" in report.read_text()) == parted
