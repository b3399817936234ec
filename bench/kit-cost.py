#!/usr/bin/env python3
"""What the checking kit itself costs a case, in processor time:

    python3 bench/kit-cost.py [build/test/matrix-search-check-<version>.py]

The textbook C solution (tests/kit-fixtures/textbook.c, built with cc) is run
on the inputs of the typed and reading cases twice: by a plain loop, each
input given at once through pipes, and by the kit (--no-choices). Processor
time counts every process, children included (os.times), and is taken per
case. Target: the kit costs at most 5 times the plain loop. Prints both and
their ratio; exits 1 when the target is missed.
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


def processor_time(children_only=False):
    took = os.times()
    return took.children_user + took.children_system + (0 if children_only else took.user + took.system)


def load(kit):
    found = importlib.util.spec_from_file_location("matrix_search_check", kit)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def plain_loop(program, inputs):
    """Seconds of processor time a run, for a loop that runs the program on each input."""
    began = processor_time()
    for given in inputs:
        subprocess.run([program], input=given, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    return (processor_time() - began) / len(inputs)


def through_the_kit(kit, program, cases):
    """Seconds of processor time a case, for the kit run on the program."""
    began = processor_time(children_only=True)
    done = subprocess.run([sys.executable, kit, "--no-choices", program], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, check=False)
    if done.returncode not in (0, 1):  # it fails two cases of numbers past 32 bits: that costs the same
        sys.exit("the kit failed (%d): %s" % (done.returncode, done.stderr))
    return (processor_time(children_only=True) - began) / cases


def main(kit):
    module = load(kit)
    inputs = [case.given for case in module.load_table() if case.group in ("typed", "reading")]
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "textbook")
        subprocess.run(["cc", "-O2", "-w", "-o", program, str(ROOT / "tests" / "kit-fixtures" / "textbook.c")],
                       check=True)
        loop = min(plain_loop(program, inputs) for _ in range(ROUNDS))
        kit_cost = min(through_the_kit(kit, program, len(inputs)) for _ in range(ROUNDS))
    ratio = kit_cost / loop
    print("%d cases (typed and reading), the textbook C solution" % len(inputs))
    print("%-14s %6.2f ms of processor time a case" % ("a plain loop", loop * 1000))
    print("%-14s %6.2f ms of processor time a case" % ("the kit", kit_cost * 1000))
    print("%-14s %6.1f times (target %d)" % ("ratio", ratio, TARGET))
    return 1 if ratio > TARGET else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "kit" / "matrix-search-check.py")))
