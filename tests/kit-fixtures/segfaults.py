"""Faulty: writes its first prompt, then dies of a segmentation fault."""
import os
import signal

print("Numar linii ", end="", flush=True)
os.kill(os.getpid(), signal.SIGSEGV)
