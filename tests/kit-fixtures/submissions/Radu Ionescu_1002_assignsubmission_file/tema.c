#include <stdio.h>

int main()
{
    int a[10][10];
    int n, m, x, i, j, gasit = 0;
    printf("Numar linii");
    scanf("%d", &n);
    printf("Numar coloane ");
    scanf("%d", &m);
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
        {
            printf("a[%d][%d]=", i + 1, j + 1);
            scanf("%d", &a[i][j]);
        }
    printf("Cauta elementul ");
    scanf("%d", &x);
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x)
            {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                gasit = 1;
            }
    if (gasit == 0)
        printf("Nu s-a gasit elementul");
    return 0;
}
