#!/usr/bin/env python3
"""How long the checking kit takes, as a teacher meets it:

    python3 bench/kit-class.py build/test/matrix-search-check-<version>.py build/test/matrix-search

- one correct Python program, every group (target: at most 3 s);
- a class of 30: the built C++ program, correct and faulty Python programs,
  and two that never end, one asleep and one busy (target:
  at most 60 s).
Prints each time beside its target; exits 1 when one is missed."""
import subprocess
import sys
import time
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent.parent / "tests" / "kit-fixtures"


def timed(kit, programs):
    began = time.monotonic()
    done = subprocess.run([sys.executable, kit, *programs], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode not in (0, 1):
        sys.exit("the kit failed: %s" % done.stderr)
    return time.monotonic() - began, done.stdout.splitlines()[-1]


def main(kit, program):
    fixture = lambda name: str(FIXTURES / name)  # noqa: E731
    klass = ([program] * 10 + [fixture("solution.py")] * 8 + [fixture("line_based.py")] * 4
             + [fixture("columns_from_zero.py"), fixture("never_flushes.py"), fixture("reads_all_first.py"),
                fixture("crashes.py"), fixture("slips.py"), fixture("segfaults.py")]
             + [fixture("never_ends.py"), fixture("busy_forever.py")])
    missed = False
    for what, programs, target in (("one Python program", [fixture("solution.py")], 3),
                                   ("a class of %d" % len(klass), klass, 60)):
        seconds, last = timed(kit, programs)
        missed |= seconds > target
        print("%-22s %6.1f s (target %d s)  %s" % (what, seconds, target, last))
    return 1 if missed else 0


if __name__ == "__main__":
    import os
    os.environ.setdefault("KIT_TEST_SLIP", "debugging line")
    sys.exit(main(*sys.argv[1:3]))
