# cautarea unui element in matrice
n = int(input("Numar linii "))
m = int(input("Numar coloane "))
a = [[0] * m for i in range(n)]
for i in range(n):
    for j in range(m):
        a[i][j] = int(input(f"a[{i+1}][{j+1}]="))
x = int(input("Cauta elementul "))
gasit = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print(f"Elementul s-a gasit in linia {i+1} si coloana {j+1}")
            gasit = True
if not gasit:
    print("Elementul nu s-a gasit", end="")
