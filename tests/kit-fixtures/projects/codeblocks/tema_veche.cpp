// prima incercare, nu e in proiect
#include <iostream>
using namespace std;

int main()
{
    int n, m;
    cout << "Numar linii ";
    cin >> n;
    cout << "Numar coloane ";
    cin >> m;
    return 0;
}
