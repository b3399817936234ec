"""Faulty: greets with a long banner before the dialogue."""
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

for row in range(60):
    print("*" * 30 + " Cautare in matrice, tema de laborator, versiunea %02d " % row + "*" * 30)
solution.main()
