"""The checking kit, run as a teacher runs it: a command in an empty folder,
its report, its exit status, its JUnit file, and nothing left behind.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    MATRIX_SEARCH_PROGRAM=build/.../matrix-search python3 -m pytest tests/test_kit.py
"""
import ast
import os
import re
import resource
import signal
import subprocess
import sys
import time
import uuid
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
PROGRAM = Path(os.environ["MATRIX_SEARCH_PROGRAM"]).resolve()
FIXTURES = Path(__file__).resolve().parent / "kit-fixtures"


def fixture(name):
    return str(FIXTURES / name)


def kit(tmp_path, *arguments, environment=None, start=None, timeout=60):
    """Runs the kit from an empty folder, with an empty temporary folder, and
    checks that both stay empty. Returns (status, output, errors)."""
    here = tmp_path / "here"
    temporary = tmp_path / "temporary"
    here.mkdir()
    temporary.mkdir()
    env = dict(os.environ, TMPDIR=str(temporary), TEMP=str(temporary), TMP=str(temporary), **(environment or {}))
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=here, env=env, capture_output=True,
                          timeout=timeout, preexec_fn=start)
    assert list(here.iterdir()) == [] and list(temporary.iterdir()) == [], "the kit left files behind"
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def case_names():
    listed = subprocess.run([sys.executable, str(KIT), "--list"], capture_output=True, check=True, text=True)
    return [line.split()[0] for line in listed.stdout.splitlines()]


def test_the_kit_is_python_3_9_and_the_standard_library_alone():
    source = KIT.read_text()
    tree = ast.parse(source, feature_version=(3, 9))
    imported = {alias.name.split(".")[0] for node in ast.walk(tree) if isinstance(node, ast.Import)
                for alias in node.names}
    imported |= {node.module.split(".")[0] for node in ast.walk(tree) if isinstance(node, ast.ImportFrom)}
    assert imported <= set(sys.stdlib_module_names)


def test_list_names_every_case_with_its_kind():
    listed = subprocess.run([sys.executable, str(KIT), "--list"], capture_output=True, check=True, text=True)
    table = Path(__file__).resolve().parent / "dialogues"
    assert case_names() == sorted(path.stem for path in table.glob("*.in"))
    assert re.search(r"^Example +required$", listed.stdout, re.M)
    assert re.search(r"^ElevenRows +choice: 11 rows are limited to 10$", listed.stdout, re.M)
    assert re.search(r"^OverflowInGridStopsReading +choice: .* \(input left open\)$", listed.stdout, re.M)


@pytest.mark.parametrize("program", [str(PROGRAM), fixture("solution.py")], ids=["built program", "python"])
def test_a_correct_program_passes_every_case(tmp_path, program):
    status, output, errors = kit(tmp_path, program)
    assert (status, errors) == (0, "")
    assert output.splitlines()[-1] == "dialogues: %d passed, 0 failed" % len(case_names())


def test_a_faulty_program_fails_with_where_the_bytes_part(tmp_path):
    status, output, _ = kit(tmp_path, fixture("columns_from_zero.py"))
    assert status == 1
    assert "Example: FAILED\n" in output
    assert "byte 133 (line 1, column 133); 222 bytes expected, 222 written" in output
    assert 'expected: ..."s-a gasit in linia 1 si coloana 1\\nElementul s-a gasit in linia 1"...' in output
    assert 'written:  ..."s-a gasit in linia 1 si coloana 0\\nElementul s-a gasit in linia 1"...' in output
    lines = output.splitlines()
    mark = lines[lines.index(next(line for line in lines if line.startswith("    written:  ..."))) + 1]
    assert mark.index("^") == len('    written:  ..."s-a gasit in linia 1 si coloana ')
    assert "NoMatchEndsWithoutLineBreak: FAILED" not in output
    assert output.splitlines()[-1] == "dialogues: 14 passed, 37 failed"


@pytest.mark.parametrize("arguments, last_lines", [
    (["--case", "Example", "--case", "LetterInGrid", "--case", "ZeroRows"],
     ["failed: Example LetterInGrid", "required of every program: 1 passed, 1 failed",
      "matrix-search's own choices: 0 passed, 1 failed", "dialogues: 1 passed, 2 failed"]),
    (["--no-choices"],
     ["matrix-search's own choices: 18 cases left out (--no-choices)", "dialogues: 10 passed, 23 failed"]),
    (["--no-choices", "--case", "LetterInGrid"],
     ["failed: LetterInGrid", "required of every program: 0 passed, 0 failed",
      "matrix-search's own choices: 0 passed, 1 failed", "dialogues: 0 passed, 1 failed"]),
], ids=["named cases", "no choices", "a named case wins"])
def test_cases_chosen_and_counted_by_kind(tmp_path, arguments, last_lines):
    status, output, _ = kit(tmp_path, *arguments, fixture("columns_from_zero.py"))
    assert status == 1
    assert output.splitlines()[-len(last_lines):] == last_lines


def test_line_breaks_as_crlf_are_expected_with_crlf(tmp_path):
    status, output, _ = kit(tmp_path, "--crlf", "--case", "Example", fixture("solution.py"))
    assert status == 1
    assert "byte 134 (line 1, column 134); 225 bytes expected, 222 written; each \\n of the case expected as \\r\\n" in output
    assert 'expected: ..."-a gasit in linia 1 si coloana 1\\r\\nElementul s-a gasit in linia 1"...' in output


def test_a_program_that_reads_on_after_a_failed_read_waits_and_is_stopped(tmp_path):
    status, output, _ = kit(tmp_path, "--timeout", "1", "--case", "OverflowInGridStopsReading",
                            fixture("reads_on.py"))
    assert status == 1
    assert "timed out: still running after 1 s" in output
    assert "its input was left open" in output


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
    assert output.count("timed out: still running after 1 s, and stopped") == 2
    time.sleep(0.2)
    assert running_with(mark) == []


@pytest.mark.skipif(not Path("/proc/self/cmdline").exists(), reason="looks for processes in /proc")
@pytest.mark.parametrize("how", [signal.SIGINT, signal.SIGTERM], ids=["Ctrl-C", "SIGTERM"])
def test_the_kit_stopped_stops_every_program_it_started(tmp_path, how):
    mark = "kit-test-" + uuid.uuid4().hex
    env = dict(os.environ, KIT_TEST_MARK=mark)
    kit_run = subprocess.Popen([sys.executable, str(KIT), "--timeout", "100", "--case", "Example", "--case",
                                "ZeroRows", fixture("never_ends.py")], cwd=tmp_path, env=env,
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


def test_a_program_that_writes_without_end_is_stopped(tmp_path):
    status, output, _ = kit(tmp_path, "--timeout", "100", "--case", "Example", fixture("writes_forever.py"),
                            timeout=60)
    assert status == 1
    assert "stopped: wrote more than 65536 bytes past the expected on standard output" in output
    assert "222 bytes expected, more than" in output
    assert resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss < 200 * 1024


def test_the_same_standard_error_is_shown_once(tmp_path):
    status, output, _ = kit(tmp_path, fixture("crashes.py"))
    assert status == 1
    assert output.count("RuntimeError: no reading yet") == 1
    assert "standard error of all 51 failed cases (" in output
    assert output.count("standard error is not empty") == 51


def test_control_bytes_are_shown_escaped(tmp_path):
    status, output, _ = kit(tmp_path, "--case", "Example", fixture("control_bytes.py"))
    assert status == 1
    assert 'written:  "Numar linii \\x00\\x01\\x1b[31m\\xff"' in output


SOLUTION = fixture("solution.py")


@pytest.mark.parametrize("arguments, said", [
    (["--frobnicate", SOLUTION], "unrecognized arguments: --frobnicate"),
    (["--case", "Exampel", SOLUTION], "--case Exampel: no such case; did you mean Example?"),
    (["--timeout", "0", SOLUTION], "--timeout 0: give the seconds"),
    (["no-such-program"], "no-such-program: no such program"),
    ([SOLUTION, "./no-such-solution.py"], "./no-such-solution.py: no such program"),
    (["--launcher", "no-such-launcher --flag", SOLUTION], "--launcher no-such-launcher: no such program"),
    ([str(FIXTURES)], "no such program"),
    (["--timeout", "100", fixture("never_ends.py"), fixture("../dialogues/Example.in")], "cannot start"),
    ([], "name at least one PROGRAM"),
], ids=["unknown option", "misspelt case", "no time", "missing program", "missing .py", "missing launcher",
        "a folder", "cannot start", "no program"])
def test_command_mistakes_exit_2_before_any_case(tmp_path, arguments, said):
    status, output, errors = kit(tmp_path, *arguments)
    assert (status, output) == (2, "")
    assert said in errors
    assert errors.count("error") == 1


def test_several_programs_give_a_line_each_and_a_total(tmp_path):
    programs = [str(PROGRAM), fixture("solution.py"), fixture("columns_from_zero.py")]
    status, output, _ = kit(tmp_path, *programs)
    assert status == 1
    lines = output.splitlines()
    assert lines[:3] == [
        "%s: 51 passed, 0 failed (required: 33 passed, 0 failed; choices: 18 passed, 0 failed)" % programs[0],
        "%s: 51 passed, 0 failed (required: 33 passed, 0 failed; choices: 18 passed, 0 failed)" % programs[1],
        "%s: 14 passed, 37 failed (required: 10 passed, 23 failed; choices: 4 passed, 14 failed)" % programs[2]]
    assert lines[-1] == "dialogues: 116 passed, 37 failed"


def test_junit_report_is_well_formed_with_the_right_counts(tmp_path):
    report = tmp_path / "report.xml"
    programs = [fixture("solution.py"), fixture("control_bytes.py")]
    status, _, _ = kit(tmp_path, "--junit", str(report), *programs)
    assert status == 1
    suites = ET.parse(report).getroot().findall("testsuite")
    assert [suite.get("name") for suite in suites] == programs
    assert [(suite.get("tests"), suite.get("failures")) for suite in suites] == [("51", "0"), ("51", "51")]
    assert all(len(suite.findall("testcase")) == 51 for suite in suites)
    failure = suites[1].find("testcase[@name='Example']/failure")
    assert failure.get("message").startswith("standard output: the first difference is at byte 13")
    assert "\\x00\\x07\\x1b[0m" in failure.text
    assert suites[0].find("testcase/failure") is None


def test_an_exit_status_of_1_fails_also_with_sigchld_ignored_by_the_parent(tmp_path):
    def ignore_sigchld():
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)

    status, output, _ = kit(tmp_path, "--case", "Example", fixture("exits_one.py"), start=ignore_sigchld)
    assert status == 1
    assert "exit status 1, not 0" in output
