#include <iostream>
#include "matrice.h"
using namespace std;

void citeste(int a[10][10], int &n, int &m)
{
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
}

int cauta(int a[10][10], int n, int m, int x)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            if (a[i][j] == x) {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                k++;
            }
    return k;
}
