#!/usr/bin/env python3
"""What the checking kit itself costs a case, in processor time:

    python3 bench/kit-cost.py [build/test/matrix-search-check-<version>.py]

The textbook C solution (tests/kit-fixtures/textbook.c, built with cc) is run
on the inputs of the typed and reading cases twice: by a plain loop, a
Python script that gives each input at once through pipes, and by the kit
(--no-choices), each started by this interpreter. Processor time counts
every process, children included (os.times), and is taken per case.
Target: the kit costs at most 5 times the plain loop. Prints both and their
ratio; exits 1 when the target is missed.
"""
import importlib.util
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TARGET = 5
ROUNDS = 3  # the least of a few rounds: a busy machine only adds


def processor_time():
    """The processor time of this process's children that ended, in seconds."""
    took = os.times()
    return took.children_user + took.children_system


def load(kit):
    found = importlib.util.spec_from_file_location("matrix_search_check", kit)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


# The plain loop, a script as the kit is, so that each starts the same interpreter.
LOOP = """
import os, subprocess, sys
for name in sorted(os.listdir(sys.argv[2])):
    with open(os.path.join(sys.argv[2], name), "rb") as given:
        subprocess.run([sys.argv[1]], stdin=given, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
"""


def plain_loop(program, inputs):
    """Seconds of processor time a run, for a loop that runs the program on
    each input (`inputs`, a folder of files), through pipes."""
    began = processor_time()
    subprocess.run([sys.executable, "-c", LOOP, program, inputs], check=True)
    return (processor_time() - began) / len(os.listdir(inputs))


def through_the_kit(kit, program, cases):
    """Seconds of processor time a case, for the kit run on the program."""
    began = processor_time()
    done = subprocess.run([sys.executable, kit, "--no-choices", program], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, check=False)
    if done.returncode not in (0, 1):  # it fails two cases of numbers past 32 bits: that costs the same
        sys.exit("the kit failed (%d): %s" % (done.returncode, done.stderr))
    return (processor_time() - began) / cases


def main(kit):
    module = load(kit)
    inputs = [case.given for case in module.load_table() if case.group in ("typed", "reading")]
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "textbook")
        subprocess.run(["cc", "-O2", "-w", "-o", program, str(ROOT / "tests" / "kit-fixtures" / "textbook.c")],
                       check=True)
        given = os.path.join(folder, "inputs")
        os.mkdir(given)
        for number, data in enumerate(inputs):
            with open(os.path.join(given, "%03d" % number), "wb") as f:
                f.write(data)
        loop = min(plain_loop(program, given) for _ in range(ROUNDS))
        kit_cost = min(through_the_kit(kit, program, len(inputs)) for _ in range(ROUNDS))
    ratio = kit_cost / loop
    print("%d cases (typed and reading), the textbook C solution" % len(inputs))
    print("%-14s %6.2f ms of processor time a case" % ("a plain loop", loop * 1000))
    print("%-14s %6.2f ms of processor time a case" % ("the kit", kit_cost * 1000))
    print("%-14s %6.1f times (target %d)" % ("ratio", ratio, TARGET))
    return 1 if ratio > TARGET else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "kit" / "matrix-search-check.py")))
