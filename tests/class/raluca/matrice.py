n = int(input("Numar linii "))
m = int(input("Numar coloane "))
a = []
for i in range(1, n + 1):
    rand = []
    for j in range(1, m + 1):
        rand.append(int(input("a[" + str(i) + "][" + str(j) + "]=")))
    a.append(rand)
x = int(input("Cauta elementul "))
ok = False
for i in range(n):
    for j in range(m):
        if a[i][j] == x:
            print("Elementul s-a gasit in linia " + str(i + 1) + " si coloana " + str(j + 1))
            ok = True
if ok == False:
    print("Nu s-a gasit elementul")
