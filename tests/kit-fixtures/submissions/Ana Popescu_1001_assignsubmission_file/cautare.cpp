#include <bits/stdc++.h>
using namespace std;

int a[10][10], n, m, x;

int main()
{
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    // citim matricea linie cu linie
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
        {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
    cout << "Cauta elementul ";
    cin >> x;
    bool gasit = false;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                gasit = true;
            }
    if (!gasit)
        cout << "Nu s-a gasit elementul";
    return 0;
}
