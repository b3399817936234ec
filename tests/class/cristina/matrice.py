# Tema: caut un numar in matrice
n = int(input("Numar linii "))
m = int(input("Numar coloane "))
a = []
for i in range(n):
    linie = []
    for j in range(m):
        linie.append(int(input("a[" + str(i + 1) + "][" + str(j + 1) + "]=")))
    a.append(linie)
x = int(input("Cauta elementul "))
gasit = 0
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia", i + 1, "si coloana", j + 1)
            gasit = 1
if gasit == 0:
    print("Nu s-a gasit elementul", end="")
