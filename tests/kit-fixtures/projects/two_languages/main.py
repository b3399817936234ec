# tot tema, in Python
n = int(input("Numar linii "))
m = int(input("Numar coloane "))
a = [[int(input("a[%d][%d]=" % (i + 1, j + 1))) for j in range(m)] for i in range(n)]
x = int(input("Cauta elementul "))
gasit = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia %d si coloana %d" % (i + 1, j + 1))
            gasit = True
if not gasit:
    print("Nu s-a gasit elementul", end="")
