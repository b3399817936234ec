/*
 * Reads a table and a value, prints each place where they agree, and uses the count k to tell
 * whether a not-found message is due.
 */
#include <iostream>
using namespace std;

int main()
{
    int a[10][10], n, m, x, i, j, k = 0;
    // endl puts the answer on a line of its own and flushes the prompt.
    cout << "Numar linii " << endl;
    cin >> n;
    cout << "Numar coloane " << endl;
    cin >> m;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
        {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
    cout << "Cauta elementul " << endl;
    cin >> x;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                k++;
            }
    if (k == 0)
        cout << "Nu s-a gasit elementul";
    return 0;
}
