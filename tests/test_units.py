"""The kit's fast tier: its modules imported from kit/, the verdict, the
score, the words and every report checked on made-up results, no program
run. It runs first, in seconds.

    python3 -m pytest tests/test_units.py
"""
import csv
import io
import json
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from kit.command import parse  # noqa: E402 (the kit's folder first)
from kit.judging import judge  # noqa: E402
from kit.language import Catalogue, count, decimal, locale_language, speak  # noqa: E402
from kit.pipes import Run  # noqa: E402
from kit.report_csv import write_csv  # noqa: E402
from kit.report_feedback import feedback_page  # noqa: E402
from kit.report_graders import classroom_result, gradescope_results, vpl_output  # noqa: E402
from kit.report_html import class_report  # noqa: E402
from kit.report_junit import write_junit  # noqa: E402
from kit.report_terminal import Progress, report_terminal  # noqa: E402
from kit.building import Unchecked  # noqa: E402
from kit.scheduling import check_all  # noqa: E402
from kit.table import load_table  # noqa: E402
from kit.texts import MARKS  # noqa: E402
from kit.verdict import Program, Status, Verdicts, score_text  # noqa: E402
from kit.words import explain_output  # noqa: E402

CASES = load_table()
SETTINGS = parse(["--memory", "0", "program"], CASES)
TYPED = [case for case in CASES if case.group == "typed"]
READING = [case for case in CASES if case.group == "reading"]


def ran(case, written=None):
    """A case's result for a run that wrote `written` (by default what is
    expected) and exited with 0."""
    run = Run()
    run.written = bytearray(case.expected if written is None else written)
    run.written_size, run.status, run.answered = len(run.written), 0, len(case.answers)
    return judge(case, run, SETTINGS)


def program(name, failing=(), slip=lambda expected: expected + b"."):
    """A program that passes every case but those named, where it writes
    what `slip` makes of the expected output: by default a full stop after it."""
    return Program(name, [ran(case, slip(case.expected) if case.name in failing else None) for case in CASES])


def not_checked(name, unchecked):
    """A program the kit could not run, its results made as the kit makes them."""
    return Program(name, check_all([unchecked], CASES, SETTINGS, Progress(len(CASES), 1, shown=False))[0])


@pytest.mark.parametrize("require, points, failing, score", [
    (["typed"], None, [], "100"),
    (["typed"], None, [TYPED[0].name], "95.2"),  # 20 of 21, rounded down
    (["typed"], None, [case.name for case in TYPED[:7]], "66.6"),
    (["typed"], None, [READING[0].name], "100"),  # advice never costs points
    (["typed", "reading"], {"typed": 99, "reading": 1}, [READING[-1].name], "99.9"),  # never 100 once failed
    (["typed", "reading"], {"typed": 60, "reading": 40}, [case.name for case in TYPED], "40"),
    (["typed"], None, [case.name for case in TYPED], "0"),
])
def test_the_score_is_the_required_cases_shares_rounded_down(require, points, failing, score):
    verdicts = Verdicts([program("p", failing)], require, points=points)
    assert score_text(verdicts.score(verdicts.programs[0])) == score
    assert (verdicts.verdict(verdicts.programs[0]) == "passed") == (score == "100")


def test_a_grade_is_the_maximum_only_for_a_program_that_passed():
    failed = Verdicts([program("p", [READING[-1].name])], ["typed", "reading"], points={"typed": 99, "reading": 1})
    assert failed.grade(failed.programs[0], 0, 10) == pytest.approx(9.99)
    # 99.9 of 3 is 2.997, which two decimals would round up to the maximum.
    assert vpl_output(failed, failed.programs[0], (), (0.0, 3.0)).endswith("Grade :=>>2.99\n")
    passed = Verdicts([program("p")], ["typed"])
    assert passed.grade(passed.programs[0], 2, 10) == 10


def test_the_tally_names_each_slip_once_with_the_programs_it_fails_most_first():
    first = TYPED[0].name
    verdicts = Verdicts([program("a", [first]), program("b", [first]), program("c"),
                         program("d", [TYPED[1].name], lambda expected: b"")], ["typed"])
    tally = verdicts.tally()
    assert [[p.name for p in programs] for _, programs in tally] == [["a", "b"], ["d"]]
    assert "which is no part of the dialogue" in tally[0][0] and "writes nothing" in tally[1][0]
    assert verdicts.status() == Status.FAILED == 1
    assert Verdicts([program("c")], ["typed"]).status() == Status.PASSED == 0


def test_the_exit_statuses_are_the_documented_numbers():
    assert [int(status) for status in Status] == [0, 1, 2, 3, 4, 130]


def test_every_mark_a_verdict_gives_has_its_words_in_every_report():
    choice = next(case for case in CASES if case.group == "choices")
    verdicts = Verdicts([program("p", [TYPED[0].name, READING[0].name, choice.name]),
                         not_checked("q", Unchecked("no Pascal compiler here"))], ["typed"])
    marks = {verdicts.mark(result) for program in verdicts.programs for result in program.results}
    assert marks == set(MARKS) == {"passed", "failed", "advice", "differs", "unchecked"}


def rendered(verdicts, tmp_path):
    """Every report and grader on one set of verdicts, as text."""
    alone = Verdicts(verdicts.programs[1:], verdicts.required, points=dict(verdicts.points))
    out = io.StringIO()
    report_terminal(verdicts, out)
    write_csv(str(tmp_path / "grades.csv"), verdicts)
    write_junit(str(tmp_path / "report.xml"), verdicts)
    return {"terminal": out.getvalue(), "csv": (tmp_path / "grades.csv").read_text(encoding="utf-8-sig"),
            "junit": (tmp_path / "report.xml").read_text(encoding="utf-8"), "html": class_report(verdicts),
            "vpl": vpl_output(alone, alone.programs[0], (), (0.0, 10.0)),
            "gradescope": gradescope_results(alone, alone.programs[0], (), 1.0),
            "classroom": classroom_result(alone, alone.programs[0], ()),
            "feedback": feedback_page(alone, alone.programs[0], ())}


def test_every_report_states_the_one_verdicts_numbers(tmp_path):
    """A program that passes, and one that failed a reading case worth a
    hundredth of a point: each report gives the same verdict and score."""
    verdicts = Verdicts([program("ana"), program("dan", [READING[-1].name])], ["typed", "reading"],
                        points={"typed": 99, "reading": 1})
    said = rendered(verdicts, tmp_path)
    assert "ana: passed, score 100;" in said["terminal"] and "dan: failed, score 99.9;" in said["terminal"]
    rows = {row["program"]: row for row in csv.DictReader(io.StringIO(said["csv"]))}
    assert (rows["ana"]["verdict"], rows["ana"]["score"]) == ("passed", "100")
    assert (rows["dan"]["verdict"], rows["dan"]["score"]) == ("failed", "99.9")
    assert re.search(r">dan<.*?>failed<.*?>99\.9<", said["html"], re.S)
    assert "failed, score 99.9 of 100" in said["vpl"] and said["vpl"].endswith("Grade :=>>9.99\n")
    assert said["gradescope"]["score"] == 99.9
    assert "failed, score 99.9 of 100" in said["gradescope"]["output"]
    assert said["classroom"]["status"] == "fail" and said["classroom"]["max_score"] == 100
    # The reporter's "Points" is its tests' scores summed, in that order, as JavaScript adds.
    total = 0
    for test in said["classroom"]["tests"]:
        total += test["score"]
    assert total == 99.9 and "failed, score 99.9 of 100" in said["classroom"]["tests"][0]["test_code"]
    assert "Score: 99.9 of 100" in said["feedback"]
    failures = {suite.get("name"): int(suite.get("failures")) for suite in ET.fromstring(said["junit"])}
    assert failures == {"ana: typed": 0, "ana: reading": 0, "ana: choices": 0,
                        "dan: typed": 0, "dan: reading": 1, "dan: choices": 0}
    json.dumps(said["gradescope"])  # what Gradescope reads is JSON


def test_a_program_not_checked_is_never_shown_failed_nor_given_a_score(tmp_path):
    """Not the student's doing (a compiler missing here): every report says
    "not checked", gives no score and no 0, and the exit status says so
    whatever the others did; a source that does not compile still fails."""
    why = "not checked: no Pascal compiler on PATH (fpc), which its Pascal source needs"
    verdicts = Verdicts([program("ana", [TYPED[0].name]), not_checked("ion", Unchecked(why))], ["typed"])
    said = rendered(verdicts, tmp_path)
    assert "ion: not checked, no score\n  why: no Pascal compiler on PATH (fpc)" in said["terminal"]
    assert "programs: 0 passed, 1 failed, 1 not checked" in said["terminal"]
    row = {row["program"]: row for row in csv.DictReader(io.StringIO(said["csv"]))}["ion"]
    assert (row["verdict"], row["score"], row[TYPED[0].name], row["typed_failed"]) == ("not checked", "", "", "0")
    suites = {suite.get("name"): suite for suite in ET.fromstring(said["junit"])}
    assert (suites["ion: typed"].get("failures"), suites["ion: typed"].get("errors")) == ("0", str(len(TYPED)))
    assert all(case.find("error").get("message") == why for case in suites["ion: typed"])
    assert re.search(r'>ion<.*?<td class="verdict unchecked">not checked</td><td>\u2013</td>', said["html"], re.S)
    assert "Not checked, and why" in said["html"] and ">failed<" not in said["html"].split(">ion<")[1][:200]
    assert "Grade :=>>" not in said["vpl"] and "did not check this program" in said["vpl"]
    assert "your teacher will look at it" in said["gradescope"]["output"]
    assert "score 0" not in said["gradescope"]["output"]
    assert said["classroom"]["status"] == "error"
    assert "Not checked. No score." in said["feedback"] and "Score:" not in said["feedback"]
    assert verdicts.status() == Status.UNCHECKED
    # What the teacher can do is said to the teacher alone.
    advised = Verdicts([not_checked("ion", Unchecked(why, advice="name its file as the PROGRAM"))], ["typed"])
    said = rendered(Verdicts([program("ana")] + advised.programs, ["typed"]), tmp_path)
    assert "why: no Pascal compiler on PATH (fpc), which its Pascal source needs; name its file" in said["terminal"]
    assert "name its file" in said["html"]
    assert not any("name its file" in str(said[grader]) for grader in ("vpl", "gradescope", "classroom", "feedback"))
    built = Verdicts([not_checked("dan", Unchecked("does not compile: main.cpp:3: error", students=True))], ["typed"])
    assert (built.verdict(built.programs[0]), built.score(built.programs[0]), built.status()) == (
        "failed", 0.0, Status.FAILED)


def test_programs_not_checked_make_no_case_hard_nor_any_share():
    # Without Example or TypedExample every program counts: one not checked passed nothing, and failed nothing.
    def without_first(one):
        return Program(one.name, [r for r in one.results if r.case.name not in ("Example", "TypedExample")])
    unchecked = without_first(not_checked("ion", Unchecked("no Pascal compiler here")))
    verdicts = Verdicts([without_first(program("ana")), unchecked], ["typed"])
    assert verdicts.first_case() is None and verdicts.hard() == set()
    assert '<span class="rate">100%</span>' in class_report(verdicts)
    alone = Verdicts([unchecked], ["typed"])
    assert alone.hard() == set() and '<span class="rate">\u2013</span>' in class_report(alone)


def test_a_case_named_makes_its_group_count_in_the_grids_header():
    case = next(case for case in CASES if case.group == "choices")
    results = [ran(case, case.expected + b".")]
    named = Verdicts([Program("p", results)], ["typed"], named=[case.name])
    assert named.verdict(named.programs[0]) == "failed"
    assert "choices (advice)" not in class_report(named)
    plain = Verdicts([Program("p", results)], ["typed"])
    assert "choices (advice)" in class_report(plain)


@pytest.mark.parametrize("value", [b"-16843010", b"-1431655766", b"-16843007"])
def test_a_value_never_set_is_named_as_such(value):
    case = READING[0]
    written = case.expected.replace(b"Elementul", value + b" Elementul", 1)
    assert "a variable used before it is set" in explain_output(case.expected, written, case)


def test_the_settings_are_parsed_once_and_stay_as_parsed():
    settings = parse(["--require", "typed,reading", "--points", "typed=60", "--timeout", "2", "program"], CASES)
    assert settings.require == ("typed", "reading") and dict(settings.points) == {"typed": 60}
    with pytest.raises(Exception):
        settings.timeout = 9


@pytest.fixture
def in_romanian():
    speak("ro")
    yield
    speak("en")


@pytest.mark.parametrize("number, said", [(0, "0 cazuri"), (1, "1 caz"), (2, "2 cazuri"), (19, "19 cazuri"),
                                          (20, "20 de cazuri"), (101, "101 cazuri"), (120, "120 de cazuri")])
def test_romanian_counts_with_its_three_plural_forms(in_romanian, number, said):
    catalogue = Catalogue(CATALOGUE_SAMPLE)
    assert catalogue.ngettext("%d case", "%d cases", number) % number == said


def test_romanian_numbers_take_a_decimal_comma(in_romanian):
    assert (decimal(33.3), decimal(100.0), decimal(9.99)) == ("33,3", "100", "9,99")
    speak("en")
    assert (decimal(33.3), count(1, "%d case", "%d cases"), count(2, "%d case", "%d cases")) == (
        "33.3", "1 case", "2 cases")


# A catalogue as a translator's tools leave it: comments, a fuzzy entry
# (left out, as msgfmt leaves it out), a text on several lines.
CATALOGUE_SAMPLE = r"""# Romanian
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2);\n"

#: kit/x.py:1
#, python-format
msgid "%d case"
msgid_plural "%d cases"
msgstr[0] "%d caz"
msgstr[1] "%d cazuri"
msgstr[2] "%d de cazuri"

#, fuzzy
msgid "failed"
msgstr "a picat"

msgid ""
"a long "
"text"
msgstr "un text "
"lung, cu \"ghilimele\""
"""


def test_a_catalogue_is_read_as_msgfmt_reads_it():
    catalogue = Catalogue(CATALOGUE_SAMPLE)
    assert catalogue.gettext("failed") == "failed"
    assert catalogue.gettext("a long text") == 'un text lung, cu "ghilimele"'
    assert catalogue.gettext("not there") == "not there"


@pytest.mark.parametrize("environment, language", [
    ({"LANG": "ro_RO.UTF-8"}, "ro"), ({"LANGUAGE": "de:ro:en", "LANG": "C"}, "ro"), ({"LANGUAGE": "en:ro"}, "en"),
    ({"LC_ALL": "C", "LANG": "ro_RO"}, "en"), ({"LC_MESSAGES": "ro_MD.UTF-8@latin"}, "ro"), ({}, "en")])
def test_the_locale_is_read_in_gettexts_order(environment, language):
    assert locale_language(environment) == language
