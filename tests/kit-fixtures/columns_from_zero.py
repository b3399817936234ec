"""Faulty: names columns from 0 in its answers."""
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

solution.main(first_column=0)
