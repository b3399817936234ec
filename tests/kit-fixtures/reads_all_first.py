"""Faulty at a terminal: reads all of its input before it writes a prompt,
so a person sees nothing until the input ends. Right through a pipe."""
import sys

numbers = iter(sys.stdin.read().split())
out = []


def ask(prompt):
    out.append(prompt)
    return int(next(numbers, 0))


n, m = min(ask("Numar linii "), 10), min(ask("Numar coloane "), 10)
a = [[ask("a[%d][%d]=" % (i + 1, j + 1)) for j in range(max(m, 0))] for i in range(max(n, 0))]
x = ask("Cauta elementul ")
found = ["Elementul s-a gasit in linia %d si coloana %d\n" % (i + 1, j + 1)
         for i in range(max(n, 0)) for j in range(max(m, 0)) if a[i][j] == x]
sys.stdout.write("".join(out + found) + ("" if found else "Nu s-a gasit elementul"))
