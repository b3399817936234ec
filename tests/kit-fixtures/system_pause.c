/* Faulty: right, but with system("pause") at the end, as Dev-C++ users
   add it to keep the window open. Elsewhere than Windows there is no
   pause command, and the shell says so on standard error. */
#include <stdio.h>
#include <stdlib.h>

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
    for (i = 0; i < n; i++)
        for (j = 0; j < m; j++)
            if (a[i][j] == x) {
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                gasit = 1;
            }
    if (gasit == 0)
        printf("Nu s-a gasit elementul");
    system("pause");
    return 0;
}
