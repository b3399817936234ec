#include <iostream>
#include "matrice.h"
using namespace std;

int main()
{
    int a[10][10], n = 0, m = 0, x = 0;
    citeste(a, n, m);
    cout << "Cauta elementul ";
    cin >> x;
    if (cauta(a, n, m, x) == 0)
        cout << "Nu s-a gasit elementul";
    return 0;
}
