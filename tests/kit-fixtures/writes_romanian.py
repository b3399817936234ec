"""Faulty: Romanian with its diacritics, on both outputs, in UTF-8."""
import sys

sys.stdout.buffer.write("Num\u0103r linii ".encode())
sys.stderr.buffer.write("num\u0103r gre\u0219it\n".encode())
