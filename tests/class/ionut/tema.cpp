/*
 * Reads a table, prints it back, then asks for a value and lists where it occurs, or says that it
 * does not.
 */
#include <bits/stdc++.h>
using namespace std;

int a[10][10], n, m, x;

int main()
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
    // verific ce am citit
    cout << "Matricea este:" << endl;
    // One line for each row, with a space after every number, the last included: 1 and 2 give "1 2
    // " before the line break.
    for (int i = 0; i < n; i++)
    {
        for (int j = 0; j < m; j++)
            cout << a[i][j] << " ";
        cout << endl;
    }
    cout << "Cauta elementul ";
    cin >> x;
    int gasit = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                gasit = 1;
            }
    if (gasit == 0)
        cout << "Nu s-a gasit elementul";
    return 0;
}
