#ifndef MATRICE_H
#define MATRICE_H

void citeste(int a[10][10], int &n, int &m);
int cauta(int a[10][10], int n, int m, int x);

#endif
