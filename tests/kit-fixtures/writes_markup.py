"""Faulty: writes markup, on standard output after its first prompt and on
standard error, that a report must show as text."""
import sys

MARKUP = "<script>alert(1)</script></pre><img src=x onerror=alert(2)>&lt;"
print("Numar linii " + MARKUP, flush=True)
print(MARKUP, file=sys.stderr)
