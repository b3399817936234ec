/* Faulty: the textbook solution with scanf("%d\n"), as students write it.
   The blank or "\n" at the end of the format skips white space, so each
   read goes on past the line break until the next number is typed: each
   prompt shows one answer late, and after the last answer it waits. */
#include <stdio.h>

int main(void)
{
    int a[10][10], n = 0, m = 0, x = 0, i, j, k = 0;
    printf("Numar linii ");
    scanf("%d\n", &n);
    printf("Numar coloane ");
    scanf("%d\n", &m);
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++) {
            printf("a[%d][%d]=", i + 1, j + 1);
            scanf("%d\n", &a[i][j]);
        }
    printf("Cauta elementul ");
    scanf("%d\n", &x);
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x) {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                k++;
            }
    if (k == 0)
        printf("Nu s-a gasit elementul");
    return 0;
}
