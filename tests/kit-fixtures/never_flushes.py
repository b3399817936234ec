"""Faulty at a terminal: writes each prompt without flushing it, and reads
a line, which does not flush it either: the prompt shows only later."""
import sys

out = open(sys.stdout.fileno(), "w", buffering=4096, closefd=False)


def ask(prompt):
    out.write(prompt)
    return int(sys.stdin.readline())


n, m = ask("Numar linii "), ask("Numar coloane ")
a = [[ask("a[%d][%d]=" % (i + 1, j + 1)) for j in range(m)] for i in range(n)]
x = ask("Cauta elementul ")
found = ["Elementul s-a gasit in linia %d si coloana %d\n" % (i + 1, j + 1)
         for i in range(n) for j in range(m) if a[i][j] == x]
out.write("".join(found) or "Nu s-a gasit elementul")
out.flush()
