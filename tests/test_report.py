"""The class report (--html) and the gradebook (--csv), as a teacher makes
them: the kit run as a command from an empty folder, its files read back.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    MATRIX_SEARCH_PROGRAM=build/.../matrix-search python3 -m pytest tests/test_report.py
"""
import base64
import csv
import hashlib
import html
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser
from pathlib import Path

import pytest
from conftest import listed, load_kit

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
PROGRAM = Path(os.environ["MATRIX_SEARCH_PROGRAM"]).resolve()
FIXTURES = Path(__file__).resolve().parent / "kit-fixtures"
# What kit-fixtures/writes_markup.py writes on standard output and error.
MARKUP = "<script>alert(1)</script></pre><img src=x onerror=alert(2)>&lt;"
PROGRAMS = [str(PROGRAM), str(FIXTURES / "columns_from_zero.py"), str(FIXTURES / "writes_markup.py")]
HEADER = ["program", "verdict", "score", "typed_passed", "typed_failed", "reading_passed", "reading_failed",
          "choices_passed", "choices_failed", "choices_differ"]


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    """One run of the kit on the programs, from an empty folder that stays
    empty: its status, and the paths of its HTML, CSV and JUnit files."""
    top = tmp_path_factory.mktemp("report")
    here = top / "here"
    here.mkdir()
    files = {kind: top / ("report." + kind) for kind in ("html", "csv", "xml")}
    done = subprocess.run([sys.executable, str(KIT), "--html", str(files["html"]), "--csv", str(files["csv"]),
                           "--junit", str(files["xml"]), "--memory", "0", *PROGRAMS], cwd=here, capture_output=True, timeout=240)
    assert list(here.iterdir()) == [], "the kit left files behind"
    assert done.stderr == b""
    return done.returncode, files


class Page(HTMLParser):
    """What the tests look at in the page: its style's text, its policy,
    every attribute, each element with an id and the text inside it, and
    the grid's cells with the link each holds."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.attributes, self.styles, self.policy = [], [], [], None
        self.text_of, self.open_ids, self.cells, self.row = {}, [], [], None
        self.in_style, self.cell = False, None
        self.text = []
        self.verdicts = {}  # each program's verdict, as its row in the grid says

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        self.attributes += list(attrs)
        if tag == "style":
            self.in_style = True
            self.styles.append("")
        if tag == "meta" and attrs.get("http-equiv") == "Content-Security-Policy":
            self.policy = attrs["content"]
        if "id" in attrs and tag not in ("meta", "br", "img", "input"):
            self.open_ids.append([attrs["id"], tag])
            self.text_of[attrs["id"]] = ""
        if tag == "tr":
            self.row = None
        if tag == "th" and attrs.get("scope") == "row":
            self.row = ""
        if tag == "td" and self.row is not None and attrs.get("class", "").startswith("verdict "):
            self.verdicts[self.row] = attrs["class"].split()[1]
        if tag == "td" and self.row is not None and attrs.get("class") in ("passed", "failed", "advice", "differs"):
            self.cell = {"program": self.row, "kind": attrs["class"], "href": None, "text": ""}
            self.cells.append(self.cell)
        if tag == "a" and self.cell is not None:
            self.cell["href"] = attrs.get("href")

    def handle_endtag(self, tag):
        if tag == "style":
            self.in_style = False
        if tag == "td":
            self.cell = None
        if self.open_ids and self.open_ids[-1][1] == tag:
            self.open_ids.pop()

    def handle_data(self, data):
        self.text.append(data)
        if self.in_style:
            self.styles[-1] += data
        for name, _ in self.open_ids:
            self.text_of[name] += data
        if self.row is not None and self.cell is None and self.tags[-1] == "a":
            self.row += data
        if self.cell is not None:
            self.cell["text"] += data


def page_of(files):
    source = files["html"].read_text(encoding="utf-8")
    page = Page()
    page.feed(source)
    page.close()
    return source, page


def test_the_gradebook_counts_each_program_as_the_kit_lists_its_cases(made):
    status, files = made
    assert status == 1, "two of the programs fail"
    assert files["csv"].read_bytes().startswith(b"\xef\xbb\xbf"), "no BOM: a spreadsheet takes the file for ANSI"
    with open(files["csv"], encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    cases = listed(KIT)
    assert rows[0] == HEADER + [name for name, _ in cases]
    assert [row[0] for row in rows[1:]] == PROGRAMS
    # The cases that did not pass, as the JUnit report says; a failure there only where the verdict is failed.
    junit = ET.parse(files["xml"]).getroot()
    for row in rows[1:]:
        cells = dict(zip(rows[0], row))
        for group in ("typed", "reading", "choices"):
            names = [name for name, in_group in cases if in_group == group]
            # A differing choice is told apart from a failure, in the cells and the counts.
            assert {cells[name] for name in names} <= ({"0", "1", "differs"} if group == "choices" else {"0", "1"})
            assert int(cells[group + "_passed"]) == sum(cells[name] == "1" for name in names)
            assert int(cells[group + "_failed"]) == sum(cells[name] == "0" for name in names)
        assert int(cells["choices_differ"]) == sum(cell == "differs" for cell in row)
        suites = [suite for suite in junit if suite.get("name").rsplit(": ", 1)[0] == row[0]]
        not_passed = {test.get("name") for suite in suites for test in suite
                      if test.find("failure") is not None or test.find("skipped") is not None}
        assert {name for name, _ in cases if cells[name] in ("0", "differs")} == not_passed
        failures = [test for suite in suites for test in suite if test.find("failure") is not None]
        assert bool(failures) == (cells["verdict"] == "failed")
    built, from_zero, markup = rows[1:]
    first = len(HEADER)
    assert built[1] == "passed" and set(built[first:]) == {"1"} and built[4:first:2] == ["0", "0", "0"]
    assert from_zero[1] == "failed" and dict(zip(rows[0], from_zero))["Example"] == "0"
    # The score: the share of the required (typed) cases passed, out of 100.
    typed = [name for name, group in cases if group == "typed"]
    cells = dict(zip(rows[0], from_zero))
    assert built[2] == "100" and markup[2] == "0"
    assert float(cells["score"]) == pytest.approx(100 * sum(cells[name] == "1" for name in typed) / len(typed), abs=0.1)
    assert markup[1] == "failed" and set(markup[first:]) <= {"0", "differs"}


def test_the_page_allows_its_own_style_alone_by_its_hash(made):
    source, page = page_of(made[1])
    assert len(page.styles) == 1
    digest = base64.b64encode(hashlib.sha256(page.styles[0].encode("utf-8")).digest()).decode()
    assert page.policy is not None, "no Content-Security-Policy in the page"
    policy = dict((part.split() + [""])[:2] for part in page.policy.split(";") if part.strip())
    assert policy["default-src"] == "'none'"
    assert policy["style-src"] == "'sha256-%s'" % digest
    assert "script-src" not in policy and "script" not in page.tags
    assert "style" not in page.attributes, "a style attribute, which the policy blocks"
    assert not [name for name in page.attributes if name.startswith("on")]


def test_what_a_program_writes_stays_text(made):
    source, page = page_of(made[1])
    assert MARKUP not in source and "<img" not in source and source.count("<script") == 0
    assert "img" not in page.tags
    shown = "".join(page.text)
    # On standard output and on standard error, shown as text.
    assert shown.count(MARKUP + "\u21b5") >= 2
    section = page.text_of["p3"]
    assert "Standard error" in section and MARKUP in section


def test_each_failed_cell_leads_to_its_case_and_the_slip(made):
    _, files = made
    source, page = page_of(files)
    with open(files["csv"], encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    groups = dict(listed(KIT))
    names = rows[0][len(HEADER):]
    assert len(page.cells) == len(names) * len(PROGRAMS)
    for number, row in enumerate(rows[1:]):
        cells = page.cells[number * len(names):(number + 1) * len(names)]
        assert {cell["program"] for cell in cells} == {row[0]}
        assert page.verdicts[row[0]] == row[1]
        for name, mark, cell in zip(names, row[len(HEADER):], cells):
            assert name in cell["text"]
            if mark == "1":
                assert (cell["kind"], cell["href"]) == ("passed", None)
                assert "\u2713" in cell["text"]
                continue
            # A differing choice is not shown as failed; a failure in a group not required is advice.
            assert cell["kind"] == {"choices": "differs", "typed": "failed", "reading": "advice"}[groups[name]]
            assert ("\u2260" if groups[name] == "choices" else "\u2717") in cell["text"]
            target = cell["href"][1:]
            assert name in page.text_of[target]
    # The slip, in the case the cell leads to.
    example = page.cells[len(names) + names.index("TypedExample")]
    assert "columns counted from 0" in page.text_of[example["href"][1:]]
    # Who failed and why, below the grid: each failing program once, with its chief slip.
    why = page.text_of["why-table"]
    assert "columns counted from 0" in why and PROGRAMS[1] in why and PROGRAMS[2] in why
    assert PROGRAMS[0] not in why


def test_thirty_programs_that_write_anything_make_a_page_of_at_most_3_mb(tmp_path):
    """Every case of 30 programs failed, each with a slip of its own, each
    writing the most the kit keeps of bytes that the page must escape or
    make visible: the page stays small. (bench/kit-class.py measures how
    long a class's page takes.)"""
    kit = load_kit(KIT)
    cases = kit.load_table()

    options = kit.parse(["--memory", "0", "program"], cases)
    programs = []
    for program in range(30):
        results = []
        for index, case in enumerate(cases):
            run = kit.Run()
            hostile = (b"<&\x01 \r\n\xff"[index % 7:] * 10000)[:len(case.expected) + kit.OVERRUN]
            run.written, run.written_size = bytearray(hostile), len(hostile) + 1
            run.error, run.error_size = bytearray(hostile[:kit.SHOWN]), kit.OVERRUN
            run.status, run.answered = 1, 1
            result = kit.judge(case, run, options)
            result.slip += " (%d)" % index
            results.append(result)
        programs.append(kit.Program("student-%02d/<b>&amp;</b>.py" % program, results))
    kit.write_html(str(tmp_path / "class.html"), kit.Verdicts(programs, ["typed"]))
    page = (tmp_path / "class.html").read_bytes()
    assert len(page) <= 3 * 1000 * 1000
    assert re.search(rb"<b>|&amp;</b>", page) is None and html.escape(programs[0].name).encode() in page


def test_a_hard_case_is_one_that_most_of_the_programs_that_pass_example_fail():
    """Counted among the programs that pass the first case, so that those
    that fail everything mark nothing; a group not required is never hard."""
    kit = load_kit(KIT)
    cases = [case for case in kit.load_table() if case.name in ("Example", "TypedExample", "TypedOneByOneFound",
                                                               "OneByOneFound")]

    def program(name, failing):
        results = []
        for case in cases:
            result = kit.Result(case)
            result.passed, result.slip = case.name not in failing, None if case.name not in failing else "slip"
            results.append(result)
        return kit.Program(name, results)

    # Two of three programs that pass Example fail TypedOneByOneFound and OneByOneFound; two fail everything.
    programs = [program("a", ()), program("b", ("TypedOneByOneFound", "OneByOneFound")),
                program("c", ("TypedOneByOneFound", "OneByOneFound"))]
    programs += [program(name, [case.name for case in cases]) for name in ("d", "e")]
    hard = kit.Verdicts(programs, ["typed"]).hard()
    assert hard == {"TypedOneByOneFound"}
    # Those that fail everything alone: nothing is hard.
    hard = kit.Verdicts(programs[:1] + programs[3:], ["typed"]).hard()
    assert hard == set()
