/*
 * Reads a table and a value, prints the position of each match, and falls back to a not-found
 * message while gasit is 0.
 */
#include <iostream>
using namespace std;

int a[10][10];

void main()
{
    int n, m, x, i, j, gasit = 0;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
        {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
    cout << "Cauta elementul ";
    cin >> x;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                // Adding 1 turns the stored indices into the numbering used by the prompts.
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                gasit = 1;
            }
    if (gasit == 0)
        cout << "Nu s-a gasit elementul";
}
