"""Faulty: reads on after a failed read, where it must stop."""
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

solution.main(reads_on=True)
