import sys
input = sys.stdin.readline  # citire mai rapida

print("Numar linii ", end="")
n = int(input())
print("Numar coloane ", end="")
m = int(input())
a = []
for i in range(n):
    a.append([])
    for j in range(m):
        print("a[%d][%d]=" % (i + 1, j + 1), end="")
        a[i].append(int(input()))
print("Cauta elementul ", end="")
x = int(input())
gasit = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia %d si coloana %d" % (i + 1, j + 1))
            gasit = True
if not gasit:
    print("Nu s-a gasit elementul", end="")
