// Right, but with long long for every number, "to be safe", as some
// students do: a number past the 32-bit range is read as it is.
#include <iostream>
using namespace std;

int main()
{
    long long a[10][10], n, m, x;
    int i, j, gasit = 0;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++) {
            cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            cin >> a[i][j];
        }
    cout << "Cauta elementul ";
    cin >> x;
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x) {
                cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << endl;
                gasit = 1;
            }
    if (gasit == 0)
        cout << "Nu s-a gasit elementul";
    return 0;
}
