// prima varianta, nu merge bine
#include <iostream>
using namespace std;

int main()
{
    int a[10][10], n, m, x;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    // Cells are read row by row: with 2 rows and 3 columns, the fourth number typed goes to
    // a[1][0]. The search below visits them in the same order.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            cin >> a[i][j];
    cout << "Cauta elementul ";
    cin >> x;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            if (a[i][j] == x)
                cout << "Elementul s-a gasit in linia " << i << " si coloana " << j << endl;
    return 0;
}
