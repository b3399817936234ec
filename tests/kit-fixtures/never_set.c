/* A count of matches never set to 0: it starts with whatever the stack held,
   and says how many it found. */
#include <stdio.h>

int main(void)
{
    int a[10][10], n = 0, m = 0, x = 0, i, j, found;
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
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x) {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                found++;
            }
    if (found == 0)
        printf("Nu s-a gasit elementul");
    printf("%d\n", found);
    return 0;
}
