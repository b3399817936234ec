"""The kit in Romanian: every report and grader, chosen with --lang ro or by
the locale, with Romanian plural forms, a decimal comma where people read a
number, a gradebook a Romanian spreadsheet opens, and an output in cp1250.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    python3 -m pytest tests/test_romanian.py
"""
import base64
import csv
import io
import json
import os
import re
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

import pytest

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
FIXTURES = Path(__file__).resolve().parent / "kit-fixtures"
# A program that passes, one that fails every group (its output Romanian, its
# standard error empty), one that passes with advice.
PROGRAMS = ["solution.py", "columns_from_zero.py", "textbook.c"]
# Words of English prose, none a Romanian word ("program" is both).
ENGLISH = re.compile(r"\b(the|and|of|is|are|was|with|which|its|this|that|from|not|passed|failed|cases?|score|"
                     r"slips?|expected|written|group|required)\b", re.I)


def run_kit(folder, *arguments, environment=None):
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=folder, capture_output=True, timeout=600,
                          env=dict(os.environ, **(environment or {})))
    return done.returncode, done.stdout, done.stderr


class Text(HTMLParser):
    """A page's text for people: its words and the attributes people hear or
    see (alt, title, aria-label), without what <pre> shows of a program, nor
    its style."""

    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.words, self.pre, self.lang = [], 0, None
        self.feed(page)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.lang = attrs.get("lang", self.lang) if tag == "html" else self.lang
        self.pre += tag in ("pre", "style")
        self.words += [attrs[name] for name in ("title", "aria-label", "alt") if attrs.get(name)]

    def handle_endtag(self, tag):
        self.pre -= tag in ("pre", "style")

    def handle_data(self, data):
        if not self.pre:
            self.words.append(data)


def prose(text):
    """What is left of a report's text once the program's own bytes (quoted
    in double quotes, or lines given and written), the cases' names, the
    groups' names and the files' names are taken out."""
    text = re.sub(r'"(?:[^"\\\n]|\\.)*"', " ", text)
    text = re.sub(r"^\s*>.*$", " ", text, flags=re.M)  # VPL's preformatted lines
    text = re.sub(r"\b[A-Z][a-z]+(?:[A-Z0-9][a-z0-9]*)+\b", " ", text)  # case names: TypedExample
    text = re.sub(r"\b(typed|reading|choices)\b", " ", text)
    return re.sub(r"[\w./-]+\.(py|c|cpp|html|csv|xml|json)\b", " ", text)


@pytest.fixture(scope="module")
def romanian(tmp_path_factory):
    """Every report and grader, in Romanian, on the three programs."""
    top = tmp_path_factory.mktemp("ro")
    said = {}
    status, output, errors = run_kit(FIXTURES, "--lang", "ro", "--html", str(top / "class.html"), "--csv",
                                     str(top / "grades.csv"), "--junit", str(top / "report.xml"), "--feedback",
                                     str(top / "pages"), *PROGRAMS)
    assert status == 1 and errors == b""
    said["terminal"] = output.decode("utf-8")
    said["class report"] = (top / "class.html").read_text(encoding="utf-8")
    said["gradebook"] = (top / "grades.csv").read_text(encoding="utf-8-sig")
    junit = (top / "report.xml").read_text(encoding="utf-8")
    said["junit"] = "\n".join(re.findall(r'message="([^"]*)"', junit) + re.findall(r">([^<]+)<", junit))
    for page in sorted((top / "pages").iterdir()):
        said["feedback " + page.name] = page.read_text(encoding="utf-8")
    (top / "github_output").write_text("")
    status, output, errors = run_kit(FIXTURES, "--lang", "ro", "--vpl", "--gradescope", str(top / "results.json"),
                                     "--classroom", "columns_from_zero.py",
                                     environment={"GITHUB_OUTPUT": str(top / "github_output")})
    said["vpl"] = output.decode("utf-8")
    said["gradescope"] = (top / "results.json").read_text(encoding="utf-8")
    encoded = (top / "github_output").read_text().split("result=", 1)[1].strip()
    said["classroom"] = base64.b64decode(encoded).decode("utf-8")
    return said


def test_no_report_says_a_sentence_in_english(romanian):
    found = {}
    for name, text in romanian.items():
        if name in ("gradescope", "classroom"):
            data = json.loads(text)
            tests = data["tests"]
            text = "\n".join([data.get("output", "")] + [test.get(part, "") for test in tests
                                                        for part in ("name", "output", "message", "test_code")])
        elif name.startswith(("class report", "feedback")):
            page = Text(text)
            assert page.lang == "ro", name
            text = "\n".join(page.words)
        english = sorted(set(word.lower() for word in ENGLISH.findall(prose(text))))
        if english:
            found[name] = english
    assert found == {}


def test_romanian_says_its_plurals_and_decimals_as_romanian_does(romanian):
    # 21 typed cases: "21 de cazuri"; a score with a decimal comma; VPL's grade a number VPL reads.
    assert re.search(r"\b21 de cazuri\b", romanian["feedback solution.html"])
    assert re.search(r"\b\d+,\d\b", romanian["terminal"])
    assert re.search(r"(?m)^Grade :=>>\d+(\.\d+)?$", romanian["vpl"])
    assert re.search(r"\d+,\d din 100", romanian["vpl"])
    assert "ă" in romanian["feedback columns_from_zero.html"] and "ș" in romanian["class report"]


def test_the_gradebook_opens_in_a_romanian_spreadsheet(romanian):
    rows = list(csv.reader(io.StringIO(romanian["gradebook"]), delimiter=";"))
    assert len({len(row) for row in rows}) == 1 and len(rows) == 1 + len(PROGRAMS)
    scores = [row[2] for row in rows[1:]]
    assert scores[0] == "100" and re.fullmatch(r"\d+,\d", scores[1]), scores


@pytest.mark.parametrize("environment, language", [
    ({"LANG": "ro_RO.UTF-8"}, "ro"),
    ({"LC_ALL": "ro_RO.UTF-8", "LANG": "en_US.UTF-8"}, "ro"),
    ({"LANGUAGE": "fr:ro", "LANG": "en_US.UTF-8"}, "ro"),
    ({"LANGUAGE": "en", "LANG": "ro_RO.UTF-8"}, "en"),
    ({"LANG": "de_DE.UTF-8"}, "en"),
    ({}, "en"),
], ids=["LANG", "LC_ALL first", "LANGUAGE a list", "LANGUAGE first", "neither", "none"])
def test_the_locale_chooses_as_gettext_does(tmp_path, environment, language):
    clean = {name: "" for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    status, output, _ = run_kit(tmp_path, "--typed", str(FIXTURES / "solution.py"), environment={**clean,
                                                                                                 **environment})
    assert status == 0
    last = output.decode("utf-8").splitlines()[-1]
    assert ("dialogues:" in last) == (language == "en"), last


@pytest.mark.parametrize("encoding", ["cp1250", "cp852", "cp1252"])
def test_an_output_in_a_windows_code_page_is_written_whole(tmp_path, encoding):
    status, output, errors = run_kit(tmp_path, "--lang", "ro", "--typed", str(FIXTURES / "columns_from_zero.py"),
                                     environment={"PYTHONIOENCODING": encoding})
    assert status == 1 and errors == b""
    text = output.decode(encoding)
    if encoding != "cp1252":
        # Romania's code pages (Windows' cp1250, its console's cp852) hold every letter, ș and ț with a cedilla.
        assert "\\u" not in text and ("ş" in text or "ţ" in text)
    else:
        assert "\\u0219" in text or "\\u021b" in text or "\\u0103" in text
