import java.util.*;

public class Matrice {
    static int[][] a = new int[10][10];

    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        System.out.print("Numar linii ");
        int n = in.nextInt();
        System.out.print("Numar coloane ");
        int m = in.nextInt();
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++) {
                System.out.print("a[" + (i + 1) + "][" + (j + 1) + "]=");
                a[i][j] = in.nextInt();
            }
        System.out.print("Cauta elementul ");
        int x = in.nextInt();
        boolean gasit = false;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                if (a[i][j] == x) {
                    System.out.println("Elementul s-a gasit in linia " + (i + 1) + " si coloana " + j);
                    gasit = true;
                }
        if (!gasit)
            System.out.print("Nu s-a gasit elementul");
    }
}
