"""Faulty: never ends, nor does the child it starts, which carries the test's
mark (KIT_TEST_MARK) as its argument, so that a test can look for it."""
import os
import subprocess
import sys
import time

subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)", os.environ.get("KIT_TEST_MARK", "")])
while True:
    time.sleep(1)
