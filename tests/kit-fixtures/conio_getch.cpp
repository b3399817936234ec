// Faulty: <conio.h> and getch() at the end, to keep the window open, as
// Borland C++ and Dev-C++ users write; g++ elsewhere has no such header.
#include <iostream>
#include <conio.h>
using namespace std;

int main()
{
    int a[10][10], n = 0, m = 0, x = 0, i, j, gasit = 0;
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
    getch();
    return 0;
}
