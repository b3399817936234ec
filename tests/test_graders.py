"""The kit as the graders where schools grade read it, offline: Moodle VPL's
output parsed with VPL's own patterns, Gradescope's results.json checked
field by field against its documented schema, GitHub Classroom's step output
decoded and summed as its reporter does, --hide and the feedback pages.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    python3 -m pytest tests/test_graders.py
"""
import base64
import html
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import uuid
from html.parser import HTMLParser
from pathlib import Path

import pytest
from conftest import listed, load_kit

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
HERE = Path(__file__).resolve().parent
FIXTURES = HERE / "kit-fixtures"
TABLE = json.loads((HERE.parent / "kit" / "dialogues.json").read_text())
# solution.py is right; line_based.py reads a number a line (right as typed,
# the group required by default); columns_from_zero.py counts columns from 0.
RIGHT, LINE_BASED, FROM_ZERO = "solution.py", "line_based.py", "columns_from_zero.py"


def kit(folder, *arguments, environment=None, timeout=240):
    """Runs the kit from an empty folder of its own, which stays empty.
    Returns (status, output, errors)."""
    here = Path(folder) / uuid.uuid4().hex
    here.mkdir(parents=True)
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=here, capture_output=True, timeout=timeout,
                          env=dict(os.environ, **(environment or {})))
    assert list(here.iterdir()) == [], "the kit left files behind"
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def fixture(name):
    return str(FIXTURES / name)


# ---- Moodle VPL: its own patterns (mod_vpl's vpl_submission.class.php).

def vpl_grade(text):
    """The proposed grade: the last line that matches ^Grade :=>>(.*)$, trimmed."""
    found = re.findall(r"^Grade :=>>(.*)$", text, re.M)
    return found[-1].strip() if found else ""


def vpl_comments(text):
    """The comments VPL takes: `Comment :=>>` lines and blocks from a line
    `<|--` to a line `--|>`, as find_proposedcomment reads them (its lines
    may end in CR LF, as a terminal ends them)."""
    crlf = "\r\n" in text
    start = re.compile(r"^[ \t]*(Comment :=>>([^\r\n]*)|<\|--)[ \t]*%s$" % ("\r?" if crlf else ""), re.M)
    end = re.compile(r"^[ \t]*--\|>[ \t]*%s$" % ("\r?" if crlf else ""), re.M)
    comments, offset = "", 0
    while True:
        found = start.search(text, offset)
        if not found:
            return comments
        if found.group(1) == "<|--":
            begin = found.end() + 1
            closed = end.search(text, begin)
            assert closed, "a comment block that never ends"
            comments += text[begin:closed.start()].replace("\r\n", "\n") if crlf else text[begin:closed.start()]
            offset = closed.end() + 1
        else:
            comments += found.group(2) + "\n"
            offset = found.end() + 1


def vpl_blocks(comments):
    """The comments as VPL shows them (result_to_html): each title (a line
    starting with -) with its text lines and its preformatted lines (>)."""
    blocks = []
    for line in comments.split("\n"):
        clean = line.strip()
        if len(line) > 1 and line[0] == "-":
            # A title that ends in a bracket is read for a grade's reduction.
            assert not line.endswith(")"), line
            blocks.append({"title": line[1:].strip(), "text": [], "pre": []})
        elif clean.startswith(">"):
            blocks[-1]["pre"].append(line[line.index(">") + 1:])
        elif clean:
            blocks[-1]["text"].append(line)
    return blocks


@pytest.mark.parametrize("program, environment, graded", [
    (RIGHT, {"VPL_GRADEMIN": "0", "VPL_GRADEMAX": "10"}, lambda grade: grade == 10),
    (LINE_BASED, {"VPL_GRADEMIN": "0", "VPL_GRADEMAX": "10"}, lambda grade: grade == 10),
    (FROM_ZERO, {"VPL_GRADEMIN": "0", "VPL_GRADEMAX": "10"}, lambda grade: 0 < grade < 10),
    (RIGHT, {}, lambda grade: grade == 10),
    (FROM_ZERO, {"VPL_GRADEMIN": "2", "VPL_GRADEMAX": "5"}, lambda grade: 2 < grade < 5),
], ids=["right", "line-based", "columns from 0", "grades unset", "grades 2 to 5"])
def test_vpl_reads_a_grade_and_a_comment_a_slip(tmp_path, program, environment, graded):
    environment = dict({"VPL_GRADEMIN": "", "VPL_GRADEMAX": "", "VPL_MAXTIME": ""}, **environment)
    status, output, errors = kit(tmp_path, "--vpl", fixture(program), environment=environment)
    assert errors == ""
    assert graded(float(vpl_grade(output))), output
    # Nothing on standard output but the comments and the one grade, last.
    assert output.endswith("\n") and output.splitlines()[-1].startswith("Grade :=>>")
    assert re.sub(r"(?ms)^<\|--$.*?^--\|>$\n", "", output).splitlines() == [output.splitlines()[-1]]
    blocks = vpl_blocks(vpl_comments(output))
    score = re.search(r"score ([\d.]+) of 100", blocks[0]["title"])
    assert ("passed" in blocks[0]["title"]) == (status == 0) and score
    low, high = float(environment["VPL_GRADEMIN"] or 0), float(environment["VPL_GRADEMAX"] or 10)
    assert float(vpl_grade(output)) == pytest.approx(low + (high - low) * float(score.group(1)) / 100, abs=0.01)
    if program == FROM_ZERO:
        slip = next(block for block in blocks if "columns counted from 0" in block["title"])
        assert slip["text"][0].startswith("Failed, ") and "TypedExample" in slip["text"][0]
        # The dialogue that shows it, preformatted, turn by turn: the answer after its prompt.
        assert "Numar linii 2" in slip["pre"]
        assert "Elementul s-a gasit in linia 1 si coloana 0" in slip["pre"]


def test_vpl_maxtime_bounds_each_case(tmp_path):
    """VPL stops the whole run at VPL_MAXTIME: the kit fits its cases'
    limits in four fifths of it, less a second (two cases: two rounds)."""
    status, output, _ = kit(tmp_path, "--vpl", "--case", "Example", "--case", "TypedExample", fixture("never_ends.py"),
                            environment={"VPL_MAXTIME": "5"})
    assert status == 1
    assert "still running after 1.5 s" in output
    assert vpl_grade(output) == "0"


# ---- Gradescope: results.json as Gradescope's own documents describe it.

TOP_LEVEL = {"score", "execution_time", "output", "output_format", "test_output_format", "test_name_format",
             "visibility", "stdout_visibility", "extra_data", "tests", "leaderboard"}
TEST_FIELDS = {"score", "max_score", "status", "name", "name_format", "number", "output", "output_format", "tags",
               "visibility", "extra_data"}
FORMATS = {"text", "html", "simple_format", "md", "ansi"}
VISIBILITY = {"hidden", "after_due_date", "after_published", "visible"}


def check_gradescope(results):
    """Every field Gradescope reads, of the type and values it documents."""
    assert set(results) <= TOP_LEVEL
    assert isinstance(results["score"], (int, float)) and 0 <= results["score"] <= 100
    assert isinstance(results["execution_time"], int) and results["execution_time"] >= 0
    assert isinstance(results.get("output", ""), str) and results.get("output_format", "text") in FORMATS
    for test in results["tests"]:
        assert set(test) <= TEST_FIELDS, test
        assert isinstance(test["name"], str) and isinstance(test["output"], str)
        assert all(isinstance(test[field], (int, float)) for field in ("score", "max_score"))
        assert 0 <= test["score"] <= test["max_score"]
        assert test["status"] in ("passed", "failed") and test["output_format"] in FORMATS
        assert test["visibility"] in VISIBILITY


@pytest.fixture(scope="module")
def graded(tmp_path_factory):
    """The kit's run on a fixture, with --gradescope, --classroom (into a
    GITHUB_OUTPUT that already holds a line) and --feedback, once each:
    (status, output, results.json, Classroom's file, the feedback folder)."""
    runs = {}

    def run(program, *options):
        if (program, options) not in runs:
            top = tmp_path_factory.mktemp("graded")
            (top / "github_output").write_text("earlier=1\n")
            # Time to spare on a loaded machine: the limit is not what these tests are about.
            status, output, errors = kit(top, "--timeout", "20", "--gradescope", str(top / "results.json"),
                                         "--classroom", "--feedback", str(top / "feedback"), *options, fixture(program),
                                         environment={"GITHUB_OUTPUT": str(top / "github_output")})
            assert errors == ""
            runs[program, options] = (status, output, json.loads((top / "results.json").read_text()),
                                      (top / "github_output").read_text(), top / "feedback")
        return runs[program, options]
    return run


@pytest.mark.parametrize("program", [RIGHT, LINE_BASED, FROM_ZERO])
def test_gradescope_reads_the_verdict_first_then_a_test_a_required_case(graded, program):
    status, _, results, _, _ = graded(program)
    check_gradescope(results)
    required = [name for name, group in listed(KIT) if group == "typed"]
    # Only the required group (typed) is tests, failed ones first: advice is told in words alone.
    assert sorted(test["name"] for test in results["tests"]) == sorted("%s (typed)" % name for name in required)
    statuses = [test["status"] for test in results["tests"]]
    assert statuses == sorted(statuses, key=lambda said: said == "passed")
    earned = sum(test["score"] for test in results["tests"])
    # The score as every report states it: 100 for a pass, else the tests' sum rounded down to a tenth.
    if status == 0:
        assert results["score"] == 100
    else:
        assert earned - 0.11 < results["score"] <= earned + 0.001 and round(results["score"] * 10, 6).is_integer()
    assert sum(test["max_score"] for test in results["tests"]) == pytest.approx(100, abs=0.01)
    for test in results["tests"]:
        assert (test["status"] == "passed") == (test["output"] == "passed")
    assert results["output"].startswith("matrix-search-check")
    if program == FROM_ZERO:
        assert status == 1 and results["score"] < 100
        failed = next(test for test in results["tests"] if test["name"] == "TypedExample (typed)")
        assert "columns counted from 0" in failed["output"] and "Written, each answer typed" in failed["output"]
        # What to fix first leads, with a case that shows it.
        assert "\n\nFix this first, " in results["output"] and "Expected, each answer typed" in results["output"]
    else:
        assert status == 0 and results["score"] == 100
    if program == LINE_BASED:
        assert "Failed, in a group not required (advice), " in results["output"]


def running_with(mark):
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and mark.encode() in (entry / "cmdline").read_bytes():
                found.append(entry.name)
        except OSError:
            pass
    return found


def broken_kit(folder, *arguments, environment):
    """The kit, its checking broken by a fault of its own."""
    driver = ("import importlib.util, sys\n"
              "found = importlib.util.spec_from_file_location('kit', sys.argv[1])\n"
              "kit = importlib.util.module_from_spec(found)\n"
              "found.loader.exec_module(kit)\n"
              "def broken(*arguments):\n"
              "    raise RuntimeError('a fault of its own')\n"
              "kit.check = broken\n"
              "sys.argv[1:2] = []\n"
              "kit.as_command()\n")
    done = subprocess.run([sys.executable, "-c", driver, str(KIT), *arguments, fixture(RIGHT)], cwd=folder,
                          capture_output=True,
                          timeout=60, env=dict(os.environ, **environment))
    return done.returncode, done.stderr.decode()


def stopped_kit(folder, *arguments, environment):
    """The kit stopped (Ctrl-C) while a program runs."""
    mark = "kit-test-" + uuid.uuid4().hex
    run = subprocess.Popen([sys.executable, str(KIT), *arguments, "--timeout", "100", "--case", "Example",
                            fixture("never_ends.py")], cwd=folder, env=dict(os.environ, KIT_TEST_MARK=mark,
                                                                            **environment),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 30
    while not running_with(mark) and time.monotonic() < deadline:
        time.sleep(0.1)
    run.send_signal(signal.SIGINT)
    _, errors = run.communicate(timeout=30)
    return run.returncode, errors.decode()


def mistaken_kit(folder, *arguments, environment):
    done = subprocess.run([sys.executable, str(KIT), *arguments, "--frobnicate", fixture(RIGHT)], cwd=folder,
                          capture_output=True, timeout=60, env=dict(os.environ, **environment))
    return done.returncode, done.stderr.decode()


@pytest.mark.parametrize("how, status, said", [
    (mistaken_kit, 2, "unrecognized arguments: --frobnicate"),
    (stopped_kit, 130, "stopped before the end"),
    (broken_kit, 3, "the checking kit itself failed (RuntimeError: a fault of its own)"),
], ids=["a mistake in the command", "stopped", "the kit's own fault"])
def test_the_graders_are_told_whatever_happens(tmp_path, how, status, said):
    results, output = tmp_path / "results.json", tmp_path / "github_output"
    output.write_text("")
    code, errors = how(tmp_path, "--gradescope", str(results), "--classroom",
                       environment={"GITHUB_OUTPUT": str(output)})
    assert code == status, errors
    results = json.loads(results.read_text())
    check_gradescope(results)
    assert results["score"] == 0 and said in results["output"]
    step = classroom_result(output.read_text())
    assert step["status"] == "error" and said in step["tests"][0]["message"]


# ---- GitHub Classroom: the reporter's reading (autograding-grading-reporter).

def classroom_result(text):
    """The step's output `result`, decoded as the reporter decodes it."""
    lines = [line for line in text.splitlines() if line.startswith("result=")]
    assert len(lines) == 1, text
    return json.loads(base64.b64decode(lines[0][len("result="):], validate=True).decode("utf-8"))


def reporter_points(result):
    """What the reporter tells Classroom: "Points" the tests' scores summed,
    out of max_score (notify-classroom.js), and what its table shows, the
    share of tests that passed times max_score (test-helpers.js)."""
    total = 0
    for test in result["tests"]:
        total += test["score"]
    passed = sum(test["status"] == "pass" for test in result["tests"])
    return total, result["max_score"], passed / len(result["tests"]) * result["max_score"]


@pytest.mark.parametrize("program, options", [
    (RIGHT, ()), (LINE_BASED, ()), (FROM_ZERO, ()), (LINE_BASED, ("--points", "typed=60,reading=40")),
], ids=["right", "line-based", "columns from 0", "points given"])
def test_classroom_records_the_kits_score_and_leads_with_the_verdict(graded, program, options):
    status, _, results, text, _ = graded(program, *options)
    assert text.startswith("earlier=1\n"), "the step's other outputs were not kept"
    result = classroom_result(text)
    assert result["version"] == 1 and result["status"] == ("pass" if status == 0 else "fail")
    for test in result["tests"]:
        assert isinstance(test["name"], str) and test["status"] in ("pass", "fail")
        assert isinstance(test["message"], str) and test["line_no"] == 0
    total, most, table = reporter_points(result)
    # What Classroom records is the kit's own score, out of 100, to the tenth.
    assert (total, most) == (results["score"], 100)
    assert (total == most) == (status == 0)
    # The reporter prints a test's name and code alone: the first says the verdict, then the slip to fix first.
    first = result["tests"][0]
    assert first["test_code"].startswith("matrix-search-check") and "score %s of 100" % (
        "100" if total == 100 else total) in first["test_code"]
    assert (first["status"] == "fail") == (status != 0)
    if status:
        assert "\n\nFix this first, " in first["test_code"] and "Expected" in first["test_code"]
    if not options:
        # A point a required case: the reporter's log, which counts the tests passed, says the same number
        # to its two decimals, where the kit's is cut to a tenth.
        assert math.floor(round(table, 2) * 10) / 10 == total


def test_classroom_result_fits_an_environment_variable_whatever_a_program_writes(graded):
    _, _, _, text, _ = graded("long_banner.py", "--require", "typed,reading")
    encoded = text.split("result=", 1)[1].split("\n", 1)[0]
    assert len(encoded) <= 64 * 1024
    result = classroom_result(text)
    assert result["tests"][0]["test_code"].startswith("matrix-search-check")


# ---- --hide: what a student sees holds no input of a hidden group.

def inputs_of(group):
    """The lines of a group's inputs that hold several numbers (a typed
    answer holds one), that no case of another group gives too: as bytes,
    as the kit writes bytes, and as Python's errors quote them."""
    def lines(rows):
        return {line.strip() for row in rows for line in "".join(row["input"]).split("\n")
                if len(line.split()) > 1 and len(line.strip()) >= 5}
    shared = lines(row for row in TABLE if row["group"] != group)
    visible = load_kit(KIT).visible
    found = set()
    for line in lines(row for row in TABLE if row["group"] == group) - shared:
        found |= {line, visible(line.encode("latin-1")), repr(line)[1:-1]}
    return found


def numbers_of(group):
    """The numbers of two digits or more, with their signs, in a group's
    inputs and expected outputs that no case of another group (the typed
    ones made from them among them) holds."""
    def numbers(cases):
        return {number.decode() for case in cases for side in (case.given, case.expected)
                for number in re.findall(rb"[-+]?\d+", side) if len(number.lstrip(b"-+")) > 1}
    cases = load_kit(KIT).load_table()
    return numbers(case for case in cases if case.group == group) - numbers(
        case for case in cases if case.group != group)


def seen_by_students(graded, program, *options):
    """Every text a student reads: the terminal (a Classroom step's log),
    Gradescope's outputs, Classroom's messages and the feedback page."""
    status, output, results, text, feedback = graded(program, *options)
    said = [output, results["output"]] + [test["output"] for test in results["tests"]]
    said += [test[part] for test in classroom_result(text)["tests"] for part in ("name", "message", "test_code")]
    said += [page.read_text() for page in feedback.iterdir()]
    return "\n".join(said), results


@pytest.mark.parametrize("program, options", [
    (LINE_BASED, ("--require", "typed,reading")), ("textbook.c", ()),
    ("textbook.c", ("--require", "typed,reading"))])
def test_hide_keeps_a_groups_input_out_of_what_students_see(graded, tmp_path, program, options):
    hidden = inputs_of("reading")
    numbers = numbers_of("reading")
    said, _ = seen_by_students(graded, program, *options)
    found = re.findall(r"[-+]?\d+", said)
    assert any(line in said for line in hidden) or numbers.intersection(found), "the check would find nothing"
    said, results = seen_by_students(graded, program, "--hide", "reading", *options)
    status, vpl, _ = kit(tmp_path, "--vpl", "--hide", "reading", *options, fixture(program))
    said += vpl
    assert [line for line in hidden if line in said] == []
    assert sorted(numbers.intersection(re.findall(r"[-+]?\d+", said))) == []
    # The required cases' names, their verdicts and the slips' words stay.
    reading = [test for test in results["tests"] if "(reading" in test["name"]]
    assert len(reading) == (sum(group == "reading" for _, group in listed(KIT)) if options else 0)
    assert not options or any(test["status"] == "failed" and "not shown" in test["output"] for test in reading)


# ---- --feedback: a page per program, that program's alone.

class Page(HTMLParser):
    """A page's text, its headings', tags, attributes, policy and student
    sections."""

    def __init__(self, source):
        super().__init__(convert_charrefs=True)
        self.text, self.tags, self.attributes, self.policy, self.sections = [], [], [], None, []
        self.headings, self.heading = {}, None
        self.feed(source)
        self.close()
        self.text = "".join(self.text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        self.attributes += list(attrs)
        if tag == "meta" and attrs.get("http-equiv") == "Content-Security-Policy":
            self.policy = attrs["content"]
        if tag == "section":
            self.sections.append(attrs.get("class"))
        self.classes = getattr(self, "classes", []) + (attrs.get("class") or "").split()
        if tag in ("h1", "h2", "h3"):
            self.heading = tag
            self.headings.setdefault(tag, []).append("")

    def handle_endtag(self, tag):
        if tag == self.heading:
            self.heading = None

    def handle_data(self, data):
        self.text.append(data)
        if self.heading:
            self.headings[self.heading][-1] += data


def test_feedback_writes_a_page_per_program_naming_it_alone(tmp_path):
    for name, source in (("ana", RIGHT), ("ion", LINE_BASED)):
        (tmp_path / "class" / name).mkdir(parents=True)
        shutil.copy(FIXTURES / source, tmp_path / "class" / name / source)
    programs = [str(tmp_path / "class" / "ana") + "/", str(tmp_path / "class" / "ion"), fixture(FROM_ZERO)]
    status, output, _ = kit(tmp_path, "--feedback", str(tmp_path / "pages"), "--csv", str(tmp_path / "grades.csv"),
                            *programs)
    assert status == 1
    # A folder is named by its own name in every report.
    assert [line.split(":")[0] for line in output.splitlines()[:4] if not line.startswith(" ")] == [
        "ana", "ion", fixture(FROM_ZERO)]
    assert [row.split(",")[0] for row in (tmp_path / "grades.csv").read_text("utf-8-sig").splitlines()[1:]] == [
        "ana", "ion", fixture(FROM_ZERO)]
    pages = {page.name: Page(page.read_text(encoding="utf-8")) for page in (tmp_path / "pages").iterdir()}
    assert sorted(pages) == ["ana.html", "columns_from_zero.html", "ion.html"]
    names = {"ana.html": "ana", "ion.html": "ion", "columns_from_zero.html": FROM_ZERO}
    for page_name, page in pages.items():
        assert page.sections == ["student alone"]
        assert page.headings["h1"] == ["matrix-search: feedback on " + names[page_name]]
        others = [name for other, name in names.items() if other != page_name]
        assert not [name for name in others if re.search(r"(?<![\w/.-])%s(?![\w/.-])" % re.escape(name), page.text)]
        # Inert, as the class report: its own style alone, nothing run, nothing fetched, nothing to go back to.
        assert "default-src 'none'" in page.policy and "script" not in page.tags and "style" not in page.attributes
        assert not [name for name in page.attributes if name.startswith("on")] and "href" not in page.attributes
    # The verdict and the score lead; a pass shows nothing failed, nothing red; advice is folded away.
    for name in ("ana.html", "ion.html"):
        assert pages[name].headings["h2"] == ["Passed. Score: 100 of 100."]
        assert "failed" not in pages[name].classes
        assert all("not required" in heading for heading in pages[name].headings.get("h3", []))
    assert "details" not in pages["ana.html"].tags
    assert "details" in pages["ion.html"].tags and "does not count" in pages["ion.html"].text
    wrong = pages["columns_from_zero.html"]
    assert re.fullmatch(r"Failed\. Score: [\d.]+ of 100\.", wrong.headings["h2"][0])
    assert wrong.headings["h3"][0] == "Fix this first"
    assert "columns counted from 0" in wrong.text and "Expected (" in wrong.text
    # The choices that differ from matrix-search's own are the teacher's to weigh, not the student's.
    assert "differs" not in wrong.classes and "matrix-search's own choice" not in wrong.text


def test_a_traceback_names_the_students_file_and_no_folder_of_the_teachers(tmp_path):
    results = tmp_path / "results.json"
    status, output, _ = kit(tmp_path, "--feedback", str(tmp_path / "pages"), "--gradescope", str(results),
                            fixture("crashes.py"))
    graded = json.loads(results.read_text())
    said = [output, "\n".join([graded["output"]] + [test["output"] for test in graded["tests"]]),
            html.unescape((tmp_path / "pages" / "crashes.html").read_text())]
    # As the kit shows a program's bytes: a quote may stand escaped.
    assert status == 1 and all(re.search(r'File \\?"crashes\.py\\?", line 4', text) for text in said)
    # The terminal is the teacher's, and names the program as the teacher did.
    assert not [text for text in said[1:] if str(FIXTURES) in text]


# ---- docs/teachers.md's set-ups, run as written, each grader's service played here.

GUIDE = (HERE.parent / "docs" / "teachers.md").read_text(encoding="utf-8")


def guide_block(first_lines):
    """The guide's fenced block that starts with these lines, its kit named
    matrix-search-check-test.py."""
    found = re.search(r"^```(?:sh|yaml)\n(%s.*?)^```$" % re.escape(first_lines), GUIDE, re.M | re.S)
    assert found, "no block starting %r in the guide" % first_lines
    return found.group(1).replace("<version>", "test")


def with_kit(folder):
    """The kit in `folder`, as the guide names it (and its table, for the source kit)."""
    shutil.copy(KIT, folder / "matrix-search-check-test.py")
    if (KIT.parent / "dialogues.json").exists():
        shutil.copy(KIT.parent / "dialogues.json", folder / "dialogues.json")


def at_a_terminal(command, folder, environment):
    """What a command writes at a pseudo-terminal, standard output and
    error together, as VPL's jail runs vpl_execution (forkpty)."""
    import pty
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(command, [command], environment)
    written = []
    while True:
        try:
            data = os.read(terminal, 65536)
        except OSError:  # EIO: the terminal's other end closed
            break
        if not data:
            break
        written.append(data)
    os.waitpid(pid, 0)
    os.close(terminal)
    return b"".join(written).decode()


def vpl_jail(tmp_path, keep=True):
    """VPL's jail as the guide sets it up: the execution files, the
    submission, vpl_environment.sh; vpl_evaluate.sh; every execution file not
    in the guide's keep-list deleted; vpl_execution run at a terminal, with
    no CI variable: what it writes."""
    jail = tmp_path / "jail"
    jail.mkdir()
    with_kit(jail)
    for name in (FROM_ZERO, RIGHT):  # columns_from_zero.py imports solution.py
        shutil.copy(FIXTURES / name, jail / name)
    (jail / "vpl_environment.sh").write_text("VPL_SUBFILE0=%s\nVPL_GRADEMIN=1\nVPL_GRADEMAX=4\nVPL_MAXTIME=60\n"
                                             % FROM_ZERO)
    (jail / "vpl_evaluate.sh").write_text(guide_block("#!/bin/bash\n# vpl_evaluate.sh"))
    subprocess.run(["bash", "vpl_evaluate.sh"], cwd=jail, check=True, timeout=30)
    kept = re.search(r'"Files to keep when\s+running",\s+tick `([^`]+)`', GUIDE).group(1).replace("<version>", "test")
    for name in ("matrix-search-check-test.py", "dialogues.json", "vpl_evaluate.sh"):
        if (jail / name).exists() and not (keep and name in (kept, "dialogues.json")):
            (jail / name).unlink()
    environment = {name: value for name, value in os.environ.items() if not name.startswith("VPL_") and name != "CI"}
    return at_a_terminal(str(jail / "vpl_execution"), jail, environment)


def vpl_as_written(tmp_path):
    """The guide's VPL set-up grades: at VPL's terminal, nothing but whole
    lines, the verdict's comment first, the grade."""
    output = vpl_jail(tmp_path)
    # Nothing rewrites a line: no CR but the terminal's before LF, no other control byte.
    assert not re.search(r"[\x00-\x08\x0b-\x1f\x7f]", output.replace("\r\n", "\n")), repr(output[:300])
    blocks = vpl_blocks(vpl_comments(output))
    assert re.match(r"matrix-search-check [\d.]+: failed, score", blocks[0]["title"])
    score = float(re.search(r"score ([\d.]+) of 100", blocks[0]["title"]).group(1))
    assert 0 < score < 100
    assert float(vpl_grade(output)) == pytest.approx(1 + 3 * score / 100, abs=0.01)
    assert "columns counted from 0" in blocks[1]["title"]


def test_vpl_with_the_kit_not_kept_tells_the_student_to_tell_the_teacher(tmp_path):
    output = vpl_jail(tmp_path, keep=False)
    blocks = vpl_blocks(vpl_comments(output))
    assert len(blocks) == 1 and "not graded: the checking kit" in blocks[0]["title"], output
    assert "Files to keep when running" in blocks[0]["text"][0] and vpl_grade(output) == ""


def gradescope_as_written(tmp_path):
    """The zip made as the guide says, from files an editor wrote (not
    executable); then Gradescope's /autograder: the zip in source/ (each
    file's mode as the zip holds it), run_autograder copied up and run as a
    program, the submission in submission/, results/results.json read."""
    if not shutil.which("zip") and not os.environ.get("CI"):
        pytest.skip("no zip here, for the guide's two lines (CI installs it)")
    root, teacher = tmp_path / "autograder", tmp_path / "teacher"
    for folder in ("source", "submission", "results"):
        (root / folder).mkdir(parents=True)
    teacher.mkdir()
    with_kit(teacher)
    (teacher / "setup.sh").write_text(guide_block("#!/usr/bin/env bash\n# setup.sh"))
    (teacher / "run_autograder").write_text(
        guide_block("#!/usr/bin/env bash\n# run_autograder").replace("/autograder", str(root)))
    subprocess.run(["bash", "-e", "-c", guide_block("chmod +x")], cwd=teacher, check=True, timeout=60)
    import zipfile
    with zipfile.ZipFile(teacher / "autograder.zip") as packed:
        for member in packed.infolist():
            packed.extract(member, root / "source")
            os.chmod(root / "source" / member.filename, member.external_attr >> 16 & 0o777)
    shutil.copy2(root / "source" / "run_autograder", root / "run_autograder")
    shutil.copy(FIXTURES / LINE_BASED, root / "submission" / LINE_BASED)
    subprocess.run([str(root / "run_autograder")], cwd=root, capture_output=True, timeout=240)
    results = json.loads((root / "results" / "results.json").read_text())
    check_gradescope(results)
    assert results["score"] == 100 and results["output"].startswith("matrix-search-check")
    assert all(test["status"] == "passed" for test in results["tests"])


def classroom_as_written(tmp_path):
    """The workflow's kit step in a student's repository, then its output
    read as the reporter's step reads it, by the runner's id."""
    workflow = guide_block("name: Autograding Tests\n")
    step = re.search(r"^ +id: (\S+)\n +run: (.+)$", workflow, re.M)
    runner = re.search(r"^ +runners: (\S+)$", workflow, re.M).group(1)
    variable = re.search(r"^ +(\S+_RESULTS): \"\$\{\{ steps\.(\S+)\.outputs\.result \}\}\"$", workflow, re.M)
    assert variable.group(1) == runner.upper() + "_RESULTS" and variable.group(2) == step.group(1)
    repository = tmp_path / "repository"
    repository.mkdir()
    with_kit(repository)
    shutil.copy(HERE.parent / "src" / "main.cpp", repository / "solution.cpp")
    (tmp_path / "output").write_text("")
    done = subprocess.run(["bash", "-e", "-c", step.group(2)], cwd=repository, capture_output=True, timeout=240,
                          env=dict(os.environ, GITHUB_OUTPUT=str(tmp_path / "output")))
    assert done.returncode == 0, done.stdout.decode()
    result = classroom_result((tmp_path / "output").read_text())
    total, most, _ = reporter_points(result)
    assert result["status"] == "pass" and total == most > 0


@pytest.mark.parametrize("grader", [vpl_as_written, gradescope_as_written, classroom_as_written],
                         ids=["VPL", "Gradescope", "Classroom"])
def test_the_guides_set_ups_run_as_written(tmp_path, grader):
    grader(tmp_path)


@pytest.mark.skipif(not shutil.which("shellcheck"), reason="shellcheck is not installed")
def test_the_guides_scripts_are_shellcheck_clean(tmp_path):
    for first in ("#!/bin/bash\n# vpl_evaluate.sh", "#!/usr/bin/env bash\n# setup.sh", "#!/usr/bin/env bash\n"
                  "# run_autograder"):
        script = tmp_path / "script"
        script.write_text(guide_block(first))
        done = subprocess.run(["shellcheck", str(script)], capture_output=True, text=True)
        assert done.returncode == 0, done.stdout


@pytest.mark.parametrize("arguments, environment, said", [
    (["--points", "choices=5"], {}, "--points choices=5: give a group its points as GROUP=N"),
    (["--points", "typed=0"], {}, "--points typed=0: give a group its points as GROUP=N"),
    (["--points", "typed=5,typed=6"], {}, "--points typed=5,typed=6: typed is given points twice"),
    (["--points", "reading=40", "--typed"], {}, "name typed, reading or both, and not reading with --typed"),
    (["--hide", "hidden"], {}, "--hide hidden: the groups are typed, reading, choices"),
    (["--vpl", fixture(LINE_BASED)], {}, "--vpl grades one program, a student's submission: name one PROGRAM"),
    (["--vpl"], {"VPL_GRADEMAX": "ten"}, "--vpl: VPL_GRADEMAX=ten is not a number"),
    (["--classroom"], {"GITHUB_OUTPUT": ""}, "--classroom: GITHUB_OUTPUT is not set"),
    (["--feedback", str(FIXTURES / RIGHT)], {}, "not a folder"),
], ids=["points for choices", "no points", "points twice", "points for reading with --typed", "no such group",
        "two programs", "VPL's grade not a number", "no GITHUB_OUTPUT", "feedback in a file"])
def test_graders_mistakes_exit_2_before_any_case(tmp_path, arguments, environment, said):
    status, output, errors = kit(tmp_path, *arguments, fixture(RIGHT), environment=environment)
    assert status == 2
    assert said in errors and errors.count("error") == 1
    if "--vpl" in arguments:
        # VPL is told in a comment, and given no grade.
        assert said in vpl_comments(output) and vpl_grade(output) == ""
    else:
        assert output == ""
