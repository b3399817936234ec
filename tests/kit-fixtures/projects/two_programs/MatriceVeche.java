import java.util.Scanner;

// prima varianta
public class MatriceVeche {

    public static void main(String[] args) {
        Scanner sc = new Scanner(System.in);
        System.out.print("Numar linii ");
        int n = sc.nextInt();
        System.out.print("Numar coloane ");
        int m = sc.nextInt();
    }
}
