/*
 * Asks for sizes until they fit the table, reads the cells and a value, then prints every match or
 * a not-found message.
 */
#include <iostream>
using namespace std;

int a[10][10];

int main()
{
    int n, m, x, i, j;
    bool gasit = false;
    // nu accept dimensiuni gresite
    do
    {
        cout << "Numar linii ";
        cin >> n;
    } while (n < 1 || n > 10);
    do
    {
        cout << "Numar coloane ";
        cin >> m;
    } while (m < 1 || m > 10);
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
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                gasit = true;
            }
    if (!gasit)
        cout << "Nu s-a gasit elementul";
    return 0;
}
