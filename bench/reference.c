/* The same dialogue written with C stdio (scanf and printf), as a yardstick
 * for matrix-search: the same bytes out, a flush before every read and after
 * every result line, sizes above 10 limited to 10. */
#include <stdio.h>

/* Once a read has failed, later ones read nothing, as in the program. */
static int failed;

static void read_number(int* target)
{
    fflush(stdout);
    if (!failed && scanf("%d", target) != 1) {
        failed = 1;
    }
}

int main(void)
{
    int a[10][10] = {{0}};
    int n = 0;
    int m = 0;
    int x = 0;
    int k = 0;

    fputs("Numar linii ", stdout);
    read_number(&n);
    n = n < 10 ? n : 10;
    fputs("Numar coloane ", stdout);
    read_number(&m);
    m = m < 10 ? m : 10;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            printf("a[%d][%d]=", i + 1, j + 1);
            read_number(&a[i][j]);
        }
    }
    fputs("Cauta elementul ", stdout);
    read_number(&x);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            if (a[i][j] == x) {
                ++k;
                printf("Elementul s-a gasit in linia %d si coloana %d\n", i + 1, j + 1);
                fflush(stdout);
            }
        }
    }
    if (k == 0) {
        fputs("Nu s-a gasit elementul", stdout);
    }
    return 0;
}
