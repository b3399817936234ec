/*
 * Reads a table and a value and lists the matches, with nr counting them so that zero brings the
 * not-found message.
 */
#include <iostream>
using namespace std;

// Row 0 and column 0 stay unused, so indices 1 to 10 match the numbers shown.
int mat[11][11]; // indici de la 1

int main()
{
    int n, m, x, nr = 0;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (int i = 1; i <= n; i++)
        for (int j = 1; j <= m; j++) {
            cout << "a[" << i << "][" << j << "]=";
            cin >> mat[i][j];
        }
    cout << "Cauta elementul ";
    cin >> x;
    for (int i = 1; i <= n; i++)
        for (int j = 1; j <= m; j++)
            if (mat[i][j] == x) {
                cout << "Elementul s-a gasit in linia " << i << " si coloana " << j << '\n';
                nr++;
            }
    if (nr == 0) cout << "Nu s-a gasit elementul";
    return 0;
}
