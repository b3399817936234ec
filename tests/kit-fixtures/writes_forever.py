"""Faulty: prompts without end."""
import sys

while True:
    sys.stdout.write("Numar linii " * 1000)
