/*
 * Reads a table into globals, then searches it for a value; citire must run before cautare, which
 * takes the sizes and cells from those globals.
 */
#include <iostream>

using namespace std;

int a[10][10], n, m;

// subprogram pentru citirea matricei
void citire()
{
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
        {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
}

// întoarce câte apariții are x și le afișează
int cautare(int x)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                k++;
            }
    return k;
}

int main()
{
    int x;
    citire();
    cout << "Cauta elementul ";
    cin >> x;
    // The call prints the matches itself, so just the case of none is left to report here.
    if (cautare(x) == 0)
        cout << "Nu s-a gasit elementul";
    return 0;
}
