/*
 * Reads a table and a value, prints the place of each match, and ends with a message when ok is
 * still 0.
 */
#include <bits/stdc++.h>
using namespace std;
int a[10][10];
int main()
{
    int n, m, i, j, x, ok = 0;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (i = 1; i <= n; i++)
        for (j = 1; j <= m; j++)
        {
            cout << "a[" << i << "][" << j << "]=";
            // The counters start at 1 as displayed, so the answer to a[1][1] is stored in a[0][0].
            cin >> a[i - 1][j - 1];
        }
    cout << "Cauta elementul ";
    cin >> x;
    for (i = 1; i <= n; i++)
        for (j = 1; j <= m; j++)
            if (a[i - 1][j - 1] == x)
            {
                cout << "Elementul s-a gasit in linia " << i << " si coloana " << j << endl;
                ok = 1;
            }
    if (ok == 0)
        cout << "Nu s-a gasit elementul.";
    return 0;
}
