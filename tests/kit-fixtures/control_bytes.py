"""Faulty: control bytes and bytes above 127 on both outputs."""
import sys

sys.stdout.buffer.write(b"Numar linii \x00\x01\x1b[31m\xff")
sys.stderr.buffer.write(b"\x00\x07\x1b[0m\xfe\n")
