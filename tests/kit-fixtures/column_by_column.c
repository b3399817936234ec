/* Faulty: the search goes down each column in turn (j outside, i inside),
   so the matches come column by column, not row by row. */
#include <stdio.h>

int main()
{
    int a[10][10], n = 0, m = 0, x = 0, i, j, gasit = 0;
    printf("Numar linii ");
    scanf("%d", &n);
    printf("Numar coloane ");
    scanf("%d", &m);
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++) {
            printf("a[%d][%d]=", i + 1, j + 1);
            scanf("%d", &a[i][j]);
        }
    printf("Cauta elementul ");
    scanf("%d", &x);
    for (j = 0; j < m; j++)
        for (i = 0; i < n; i++)
            if (a[i][j] == x) {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                gasit = 1;
            }
    if (gasit == 0)
        printf("Nu s-a gasit elementul");
    return 0;
}
