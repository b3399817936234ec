"""The teachers' guide's terminal examples are what the kit prints now: each
block in docs/teachers.md that starts with
"$ python3 matrix-search-check-<version>.py" is run, in tests/kit-fixtures
(where its programs are; a zip is made from the folder of its name there),
and compared line by line. A line "[...]" stands for any lines, and "[...]"
inside a line for any text. A change of words shows here first.

    MATRIX_SEARCH_KIT=... python3 -m pytest tests/test_teachers_guide.py
    MATRIX_SEARCH_KIT=... python3 tests/test_teachers_guide.py --update   # writes what the kit prints now
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest
from conftest import class_tools

HERE = Path(__file__).resolve().parent
GUIDE = HERE.parent / "docs" / "teachers.md"
FIXTURES = HERE / "kit-fixtures"
COMMAND = "$ python3 matrix-search-check-<version>.py "
BLOCK = re.compile(r"^```\n(\$ python3 matrix-search-check-<version>\.py [^\n]*)\n(.*?)^```\n", re.M | re.S)


def examples():
    return [(found.group(1), found.group(2)) for found in BLOCK.finditer(GUIDE.read_text(encoding="utf-8"))]


def printed(command, tmp_path):
    """What the kit prints for a command of the guide, run where its programs are: the class in tests/class,
    a program alone in tests/kit-fixtures; the reports it writes go to `tmp_path`."""
    words = shlex.split(command[len(COMMAND):])
    where = HERE if any(word.startswith("class/") for word in words) else FIXTURES
    if where == HERE:
        class_tools()
    arguments = []
    for word in words:
        if "*" in word:
            arguments += sorted(os.path.relpath(path, where) + "/" for path in where.glob(word.rstrip("/"))
                                if path.is_dir())
        elif word.endswith((".xml", ".html", ".csv")):
            arguments.append(str(tmp_path / word))
        elif word.endswith(".zip") and (where / word[:-len(".zip")]).is_dir():
            # A platform's zip, made from its folder here as the platform makes it: no zip is kept in git.
            arguments.append(shutil.make_archive(str(tmp_path / word[:-len(".zip")]), "zip", where / word[:-4]))
        else:
            arguments.append(word)
    done = subprocess.run([sys.executable, os.environ["MATRIX_SEARCH_KIT"], *arguments], cwd=where,
                          capture_output=True, text=True, timeout=600, env=dict(os.environ, CI="true"))
    return done.stdout


def matches(shown, said):
    """Whether the guide's lines stand for the kit's, with [...] for what is left out."""
    if not shown:
        return not said
    if shown[0] == "[...]":
        return any(matches(shown[1:], said[skip:]) for skip in range(len(said) + 1))
    pattern = ".*".join(re.escape(part) for part in shown[0].split("[...]"))
    return bool(said) and re.fullmatch(pattern, said[0]) is not None and matches(shown[1:], said[1:])


def test_every_command_the_guide_shows_is_an_example_run_here():
    """A block whose layout this test does not read would pass unseen."""
    text = GUIDE.read_text(encoding="utf-8")
    shown = [line for line in text.splitlines() if line.startswith(COMMAND)]
    assert [command for command, _ in examples()] == shown
    assert any("class/" in command for command in shown) and any("class/" not in command for command in shown)


@pytest.mark.parametrize("command, shown", examples(), ids=[command[len(COMMAND):] for command, _ in examples()])
def test_each_example_is_what_the_kit_prints_now(command, shown, tmp_path):
    said = printed(command, tmp_path)
    assert matches(shown.splitlines(), said.splitlines()), "the kit now prints:\n" + said


if __name__ == "__main__" and sys.argv[1:] == ["--update"]:
    # Each example whole, as the kit prints it now: shorten it again by hand with [...].
    text = GUIDE.read_text(encoding="utf-8")
    with tempfile.TemporaryDirectory() as folder:
        text = BLOCK.sub(lambda found: "```\n%s\n%s```\n" % (found.group(1), printed(found.group(1), Path(folder))),
                         text)
    GUIDE.write_text(text, encoding="utf-8")
