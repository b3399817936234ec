"""The way most students write it in Python: one number a line, each read
with input() after its prompt. Right as typed; it cannot read several
numbers on one line."""
n = int(input("Numar linii "))
m = int(input("Numar coloane "))
a = [[int(input("a[%d][%d]=" % (i + 1, j + 1))) for j in range(m)] for i in range(n)]
x = int(input("Cauta elementul "))
found = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia %d si coloana %d" % (i + 1, j + 1))
            found = True
if not found:
    print("Nu s-a gasit elementul", end="")
