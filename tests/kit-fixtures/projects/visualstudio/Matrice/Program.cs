using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using System.Threading.Tasks;

namespace Matrice
{
    class Program
    {
        static void Main(string[] args)
        {
            int[,] a = new int[10, 10];
            Console.Write("Numar linii ");
            int n = int.Parse(Console.ReadLine());
            Console.Write("Numar coloane ");
            int m = int.Parse(Console.ReadLine());
            for (int i = 0; i < n; i++)
                for (int j = 0; j < m; j++)
                {
                    Console.Write("a[" + (i + 1) + "][" + (j + 1) + "]=");
                    a[i, j] = int.Parse(Console.ReadLine());
                }
            Console.Write("Cauta elementul ");
            int x = int.Parse(Console.ReadLine());
            bool gasit = false;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < m; j++)
                    if (a[i, j] == x)
                    {
                        Console.WriteLine("Elementul s-a gasit in linia " + (i + 1) + " si coloana " + (j + 1));
                        gasit = true;
                    }
            if (!gasit)
                Console.Write("Nu s-a gasit elementul");
        }
    }
}
