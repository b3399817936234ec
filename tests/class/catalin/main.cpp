/*
 * Fills a table from prompted input, then scans it row by row and prints each match, or one
 * message when gasit stays false.
 */
#include <iostream>
using namespace std;

int a[10][10];

int main()
{
    int n, m, x;
    bool gasit = false;
    cout << "Număr linii ";
    cin >> n;
    cout << "Număr coloane ";
    cin >> m;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
        {
            // Shown positions start at 1, stored ones at 0: cell a[0][2] is asked for as a[1][3].
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
    cout << "Cauta elementul ";
    cin >> x;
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
