import java.util.Scanner;

public class Matrice {

    public static void main(String[] args) {
        Scanner sc = new Scanner(System.in);
        int[][] a = new int[10][10];
        System.out.print("Numar linii ");
        int n = sc.nextInt();
        System.out.print("Numar coloane ");
        int m = sc.nextInt();
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < m; j++) {
                System.out.print("a[" + (i + 1) + "][" + (j + 1) + "]=");
                a[i][j] = sc.nextInt();
            }
        }
        System.out.print("Cauta elementul ");
        int x = sc.nextInt();
        boolean gasit = false;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < m; j++) {
                if (a[i][j] == x) {
                    System.out.println("Elementul s-a gasit in linia " + (i + 1) + " si coloana " + (j + 1));
                    gasit = true;
                }
            }
        }
        if (!gasit) {
            System.out.print("Nu s-a gasit elementul");
        }
    }
}
