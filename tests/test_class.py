"""A teacher's class, checked as the teacher checks it: 25 students' programs
(class/, a folder each, in C, C++, Java, Python and JavaScript), given to the
kit in one command from an empty folder, with every report it writes. Each
program's verdict must be the one its teacher wrote down in
class/verdicts.json before any kit saw it: a program passes when its
dialogue, typed by a person, is right.

    MATRIX_SEARCH_KIT="$(echo "$PWD"/build/test/matrix-search-check-*.py)" python3 -m pytest tests/test_class.py

It needs a C and a C++ compiler, javac and java, and node.
"""
import csv
import json
import os
import subprocess
import sys
import types
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest
from conftest import class_tools

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
CLASS = Path(__file__).resolve().parent / "class"
VERDICTS = json.loads((CLASS / "verdicts.json").read_text(encoding="utf-8"))
REPORTS = ["class.html", "grades.csv", "report.xml"]
TWO_SOURCES = "stefan"


def given(name):
    """A folder as a shell's tests/class/*/ names it, made absolute: the kit
    runs in an empty folder."""
    return str(CLASS / name) + os.sep


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """The kit's one run on the whole class: its status, its words, and the
    folder it wrote its reports in."""
    class_tools()
    here = tmp_path_factory.mktemp("teacher")
    # A shell that asks Python for unbuffered output: the kit runs each program
    # as a student's own shell would, so that a prompt never flushed still
    # shows late.
    environment = dict(os.environ, PYTHONUNBUFFERED="1")
    done = subprocess.run([sys.executable, str(KIT), "--html", REPORTS[0], "--csv", REPORTS[1], "--junit", REPORTS[2],
                           *[given(name) for name in sorted(VERDICTS)]],
                          cwd=here, env=environment, capture_output=True, text=True, timeout=540)
    return types.SimpleNamespace(status=done.returncode, output=done.stdout, errors=done.stderr, here=here)


def why_lines(output):
    """Each program's line and the first why line among the indented lines
    under it ("" if none), by folder name."""
    lines, current = {}, None
    for line in output.splitlines():
        program = next((name for name in VERDICTS if line.startswith(name + ":")), None)
        if program:
            current = program
            lines[current] = [line, ""]
        elif not line.startswith(" "):
            current = None
        elif current and line.startswith("  why: ") and not lines[current][1]:
            lines[current][1] = line
    return lines


def test_every_folder_of_the_class_has_its_teachers_verdict():
    folders = sorted(path.name for path in CLASS.iterdir() if path.is_dir())
    assert folders == sorted(VERDICTS)
    assert {entry["verdict"] for entry in VERDICTS.values()} == {"passed", "failed", "not checked"}


def test_the_class_fails_some_and_the_command_holds(checked):
    # 4: a program was not checked, whatever the others did.
    assert (checked.status, checked.errors) == (4, ""), checked.errors
    assert sorted(os.listdir(checked.here)) == sorted(REPORTS)


def test_the_gradebook_gives_each_program_its_teachers_verdict(checked):
    data = (checked.here / "grades.csv").read_bytes()
    assert data.startswith(b"\xef\xbb\xbf")
    rows = list(csv.reader(data.decode("utf-8-sig").splitlines()))
    assert rows[0][:2] == ["program", "verdict"]
    # Named by their folders' own names: that is how the teacher knows them.
    assert sorted(row[0] for row in rows[1:]) == sorted(VERDICTS)
    assert {row[0]: row[1] for row in rows[1:]} == {name: entry["verdict"] for name, entry in VERDICTS.items()}


def test_a_folder_with_two_programs_is_not_checked_and_names_both(checked):
    line, why = why_lines(checked.output).get(TWO_SOURCES, ["", ""])
    assert why, "no why line under %s" % TWO_SOURCES
    told = line + " " + why
    sources = sorted(path.name for path in (CLASS / TWO_SOURCES).iterdir())
    assert len(sources) == 2 and all(source in told for source in sources), told
    # The others are checked all the same: each has its line.
    assert sorted(why_lines(checked.output)) == sorted(VERDICTS)


@pytest.mark.parametrize("name", sorted(name for name, entry in VERDICTS.items() if entry.get("slip")))
def test_a_failing_programs_why_names_its_slip(checked, name):
    line, why = why_lines(checked.output).get(name, ["", ""])
    assert VERDICTS[name]["slip"] in why, "%s\n%s" % (line, why)


def test_the_junit_report_fails_only_the_programs_the_teacher_fails(checked):
    # A program the teacher passes has no <failure> in any of its suites; one
    # the teacher fails has a <failure>, also one whose source does not
    # compile; one the kit could not run (two programs in its folder) has an
    # <error> in each case, and no <failure>.
    suites = ET.parse(str(checked.here / "report.xml")).getroot().findall("testsuite")
    failures, errors = {}, {}
    for name in VERDICTS:
        mine = [suite for suite in suites if suite.get("name", "").startswith(name + ":")]
        assert mine and all(suite.findall("testcase") for suite in mine), "no test cases for %s" % name
        failures[name] = any(suite.findall("testcase/failure") for suite in mine)
        errors[name] = all(case.find("error") is not None for suite in mine for case in suite.findall("testcase"))
    assert failures == {name: entry["verdict"] == "failed" for name, entry in VERDICTS.items()}
    assert errors == {name: entry["verdict"] == "not checked" for name, entry in VERDICTS.items()}
