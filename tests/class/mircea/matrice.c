/*
 * Does the table search with C stdio: reads sizes, cells and a value, then prints each match or,
 * with k at 0, a not-found message.
 */
#include <stdio.h>
/* Indices start at 1, so the eleventh row and column make index 10 valid. */
int a[11][11];
int main()
{
    int n, m, i, j, x, k = 0;
    printf("Numar linii ");
    scanf("%d", &n);
    printf("Numar coloane ");
    scanf("%d", &m);
    for (i = 1; i <= n; i++)
        for (j = 1; j <= m; j++)
        {
            printf("a[%d][%d]=", j, i);
            scanf("%d", &a[i][j]);
        }
    printf("Cauta elementul ");
    scanf("%d", &x);
    for (i = 1; i <= n; i++)
        for (j = 1; j <= m; j++)
            if (a[i][j] == x)
            {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i, j);
                k++;
            }
    if (k == 0)
        printf("Nu s-a gasit elementul");
    return 0;
}
