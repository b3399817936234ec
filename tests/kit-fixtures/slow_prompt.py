"""Faulty: right in every byte, but shows its first prompt in two pieces,
half a second apart, already reading as the first shows; and never ends."""
import os
import sys
import threading
import time

sys.dont_write_bytecode = True
import solution  # noqa: E402

pending = []


def say(text):
    for thread in pending:
        thread.join()  # the rest of the first prompt before anything else
    if text != "Numar linii ":
        return text
    sys.stdout.write(text[:5])
    sys.stdout.flush()
    rest = threading.Thread(target=lambda: (time.sleep(0.5), os.write(1, text[5:].encode())))
    rest.start()
    pending.append(rest)
    return ""


solution.main(say=say)
sys.stdout.flush()
while True:
    time.sleep(1)
