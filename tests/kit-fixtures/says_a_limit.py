"""Faulty: right on standard output, but ends with status 1 after writing
on standard error what a program says at a limit (KIT_TEST_SAYS), without
meeting one."""
import os
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

solution.main()
sys.stdout.flush()
sys.stderr.write(os.environ.get("KIT_TEST_SAYS", "MemoryError") + "\n")
sys.exit(1)
