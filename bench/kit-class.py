#!/usr/bin/env python3
"""How long the checking kit takes, as a teacher meets it:

    python3 bench/kit-class.py build/test/matrix-search-check-<version>.py

- one correct Python program, every group (target: at most 3 s);
- a class of 30 sources as students hand them: C++ (this program's own
  source), C (the textbook solution), Python, correct and faulty, two that
  never end (one asleep, one busy), one that does not compile and one that
  takes memory without end, with every report the kit writes (target: at
  most 90 s on 2 cores), and of that the HTML report alone (target: under
  1 s): the kit imported and run in this process, its write_html timed;
- tests/class/, a teacher's class of 25 students' folders (C, C++, Java,
  Python, JavaScript, one that never ends on some cases, one that does not
  compile, one with two sources), with every report, as a command from an
  empty folder (target: at most 90 s on 2 idle cores).
Prints each time beside its target; exits 1 when one is missed."""
import contextlib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "kit-fixtures"
CLASS = ROOT / "tests" / "class"


def timed(kit, arguments):
    """The kit run as a command: its seconds and its last line."""
    began = time.monotonic()
    done = subprocess.run([sys.executable, kit, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode not in (0, 1):
        sys.exit("the kit failed: %s" % done.stderr)
    return time.monotonic() - began, done.stdout.splitlines()[-1]


def main(kit):
    def fixture(name):
        return str(FIXTURES / name)

    klass = ([str(ROOT / "src" / "main.cpp")] * 8 + [fixture("textbook.c")] * 6 + [fixture("solution.py")] * 6
             + [fixture("line_based.py")] * 3
             + [fixture("columns_from_zero.py"), fixture("never_flushes.py"), fixture("slips.py")]
             + [fixture("never_ends.py"), fixture("busy_forever.py"), fixture("does_not_compile.cpp"),
                fixture("takes_memory.py")])
    seconds, last = timed(kit, [fixture("solution.py")])
    missed = seconds > 3
    print("%-22s %6.1f s (target 3 s)  %s" % ("one Python program", seconds, last))

    # The class, once, in this process, so that the HTML report is timed on its own too.
    found = importlib.util.spec_from_file_location("matrix_search_check", kit)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    write_html, took = module.write_html, []

    def timed_html(*arguments):
        began = time.monotonic()
        write_html(*arguments)
        took.append(time.monotonic() - began)

    module.write_html = timed_html
    with tempfile.TemporaryDirectory() as reports:
        files = {option: os.path.join(reports, name)
                 for option, name in (("--junit", "report.xml"), ("--html", "report.html"), ("--csv", "grades.csv"))}
        report = io.StringIO()
        began = time.monotonic()
        with contextlib.redirect_stdout(report):
            module.main([word for pair in files.items() for word in pair] + klass)
        seconds = time.monotonic() - began
        missed |= seconds > 90 or took[0] >= 1
        print("%-22s %6.1f s (target 90 s)  %s" % ("a class of %d" % len(klass), seconds,
                                                    report.getvalue().splitlines()[-1]))
        print("%-22s %6.2f s (target 1 s)" % ("the HTML report alone", took[0]))
        for name in sorted(os.listdir(reports)):
            print("%-22s %6d KiB" % (name, os.path.getsize(os.path.join(reports, name)) // 1024))
    missed |= teachers_class(kit)
    return 1 if missed else 0


def teachers_class(kit):
    """tests/class/ checked as its teacher checks it; whether its target was missed."""
    folders = sorted(str(path) + os.sep for path in CLASS.iterdir() if path.is_dir())
    with tempfile.TemporaryDirectory() as here:
        began = time.monotonic()
        command = [sys.executable, os.path.abspath(kit), "--html", "class.html", "--csv", "grades.csv", "--junit",
                   "report.xml", *folders]
        done = subprocess.run(command, cwd=here, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
        seconds = time.monotonic() - began
    label = "tests/class (%d)" % len(folders)
    if done.returncode not in (0, 1):
        print("%-22s    not measured: the kit stopped with %d: %s" % (label, done.returncode, done.stderr.strip()))
        return True
    print("%-22s %6.1f s (target 90 s on 2 idle cores)  %s" % (label, seconds, done.stdout.splitlines()[-1]))
    return seconds > 90


if __name__ == "__main__":
    os.environ["KIT_TEST_SLIP"] = "debugging line"  # what tests/kit-fixtures/slips.py gets wrong
    sys.exit(main(sys.argv[1]))
