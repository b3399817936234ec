"""Faulty: reads a line for each answer and takes its first number, so that
the rest of a line is lost. Right as typed, one answer a line."""


def ask(prompt):
    return int(input(prompt).split()[0])


n = min(ask("Numar linii "), 10)
m = min(ask("Numar coloane "), 10)
a = [[ask("a[%d][%d]=" % (i + 1, j + 1)) for j in range(m)] for i in range(n)]
x = ask("Cauta elementul ")
found = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia %d si coloana %d" % (i + 1, j + 1))
            found = True
if not found:
    print("Nu s-a gasit elementul", end="")
