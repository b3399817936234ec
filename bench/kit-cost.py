#!/usr/bin/env python3
"""What the checking kit itself costs, in processor time:

    python3 bench/kit-cost.py build/test/matrix-search-check-<version>.py

- The reading cases: the textbook C solution (tests/kit-fixtures/textbook.c,
  built with cc) given each reading case's input at once through pipes, by a
  plain loop (a script of subprocess.run) and by the kit (--case for each),
  each one run of its own interpreter, its start-up included. Target: the kit
  costs at most 5 times the plain loop.
- The typed cases, which the kit types at a pseudo-terminal, answer by answer:
  reported apart, per case, as no plain loop does the same.
- `--list`: the kit's start, less the interpreter's own (python3 -c pass).
  Target: at most 50 ms.
Processor time counts every process, children included (getrusage); each
figure is the least of a few rounds, as a busy machine only adds. Prints the
figures beside their targets; exits 1 when one is missed.
"""
import os
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RATIO, START = 5, 0.050
ROUNDS = 5

# The plain loop, a script as the kit is, so that each starts the same interpreter.
LOOP = """
import os, subprocess, sys
for name in sorted(os.listdir(sys.argv[2])):
    with open(os.path.join(sys.argv[2], name), "rb") as given:
        subprocess.run([sys.argv[1]], stdin=given, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
"""


def processor_time(command):
    """The least processor time, in seconds, that a command takes, its
    children included, over ROUNDS runs."""
    took = []
    for _ in range(ROUNDS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if done.returncode not in (0, 1):  # the textbook program fails two cases of numbers past 32 bits
            sys.exit("%s failed (%d): %s" % (command[:3], done.returncode, done.stderr.decode()))
        took.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return min(took)


def cases(kit):
    """Each case's name and group, as the kit lists them."""
    listed = subprocess.run([sys.executable, kit, "--list"], stdout=subprocess.PIPE, text=True, check=True).stdout
    return [tuple(line.split()[:2]) for line in listed.splitlines()]


def inputs(kit, folder):
    """The reading cases' inputs, a file each in `folder`, from the table
    the kit carries."""
    script = ("import importlib.util, sys\n"
              "found = importlib.util.spec_from_file_location('kit', sys.argv[1])\n"
              "kit = importlib.util.module_from_spec(found)\n"
              "found.loader.exec_module(kit)\n"
              "for number, case in enumerate(c for c in kit.load_table() if c.group == 'reading'):\n"
              "    open('%s/%03d' % (sys.argv[2], number), 'wb').write(case.given)\n")
    subprocess.run([sys.executable, "-c", script, kit, folder], check=True)
    return len(os.listdir(folder))


def main(kit):
    listed = cases(kit)
    reading = [name for name, group in listed if group == "reading"]
    typed = [name for name, group in listed if group == "typed"]
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "textbook")
        subprocess.run(["cc", "-O2", "-w", "-o", program, str(ROOT / "tests" / "kit-fixtures" / "textbook.c")],
                       check=True)
        given = os.path.join(folder, "inputs")
        os.mkdir(given)
        count = inputs(kit, given)
        loop = processor_time([sys.executable, "-c", LOOP, program, given])
        by_kit = processor_time([sys.executable, kit, *[word for name in reading for word in ("--case", name)],
                                 program])
        at_terminal = processor_time([sys.executable, kit, "--typed", program])
    interpreter = processor_time([sys.executable, "-c", "pass"])
    start = processor_time([sys.executable, kit, "--list"]) - interpreter
    ratio = by_kit / loop
    print("%d reading cases, the textbook C solution, one run each, start-up included" % count)
    print("%-28s %7.1f ms of processor time" % ("a plain loop", loop * 1000))
    print("%-28s %7.1f ms of processor time" % ("the kit", by_kit * 1000))
    print("%-28s %7.1f times (target %d)" % ("ratio", ratio, RATIO))
    print("%-28s %7.1f ms a case (%d cases, one run)" % ("typed, at a terminal", at_terminal * 1000 / len(typed),
                                                         len(typed)))
    print("%-28s %7.1f ms beyond the interpreter's %.1f ms (target %d)" % (
        "--list", start * 1000, interpreter * 1000, START * 1000))
    return 1 if ratio > RATIO or start > START else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
