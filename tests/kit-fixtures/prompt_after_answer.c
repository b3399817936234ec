/* Faulty: each scanf comes before its printf, so a person at the terminal
   sees nothing and must guess what to type; each prompt shows only once
   its answer is in. Through pipes, where the output is read at the end,
   the bytes are all right. */
#include <stdio.h>

int main()
{
    int a[10][10], n = 0, m = 0, x = 0, i, j, gasit = 0;
    scanf("%d", &n);
    printf("Numar linii ");
    scanf("%d", &m);
    printf("Numar coloane ");
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++) {
            scanf("%d", &a[i][j]);
            printf("a[%d][%d]=", i + 1, j + 1);
        }
    scanf("%d", &x);
    printf("Cauta elementul ");
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x) {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                gasit = 1;
            }
    if (gasit == 0)
        printf("Nu s-a gasit elementul");
    return 0;
}
