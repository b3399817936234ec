"""Correct, but spends a second of processor time before its first prompt,
as a virtual machine that starts does."""
import sys
import time

sys.dont_write_bytecode = True
import solution  # noqa: E402

began = time.process_time()
while time.process_time() - began < 1:
    pass
solution.main()
