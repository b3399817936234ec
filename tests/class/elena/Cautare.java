import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

// citire cu BufferedReader, cate un numar pe linie
public class Cautare {
    public static void main(String[] args) throws IOException {
        BufferedReader br = new BufferedReader(new InputStreamReader(System.in));
        System.out.print("Numar linii ");
        int n = Integer.parseInt(br.readLine());
        System.out.print("Numar coloane ");
        int m = Integer.parseInt(br.readLine());
        int[][] mat = new int[10][10];
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++) {
                System.out.print("a[" + (i + 1) + "][" + (j + 1) + "]=");
                mat[i][j] = Integer.parseInt(br.readLine());
            }
        System.out.print("Cauta elementul ");
        int x = Integer.parseInt(br.readLine());
        boolean gasit = false;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                if (mat[i][j] == x) {
                    System.out.println("Elementul s-a gasit in linia " + (i + 1) + " si coloana " + (j + 1));
                    gasit = true;
                }
        if (!gasit)
            System.out.print("Nu s-a gasit elementul");
    }
}
