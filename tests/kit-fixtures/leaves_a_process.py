"""Correct, but leaves a process of its own session behind, holding its
output open; the process carries the test's mark (KIT_TEST_MARK)."""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)", os.environ.get("KIT_TEST_MARK", "")],
                 start_new_session=True)
solution.main()
