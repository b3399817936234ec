"""Faulty: answers right, then exits with status 1."""
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

solution.main()
sys.exit(1)
