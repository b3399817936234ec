package main

import "fmt"

func main() {
	var a [10][10]int
	var n, m, x int
	fmt.Print("Numar linii ")
	fmt.Scan(&n)
	fmt.Print("Numar coloane ")
	fmt.Scan(&m)
	for i := 0; i < n; i++ {
		for j := 0; j < m; j++ {
			fmt.Printf("a[%d][%d]=", i+1, j+1)
			fmt.Scan(&a[i][j])
		}
	}
	fmt.Print("Cauta elementul ")
	fmt.Scan(&x)
	gasit := false
	for i := 0; i < n; i++ {
		for j := 0; j < m; j++ {
			if a[i][j] == x {
				fmt.Printf("Elementul s-a gasit in linia %d si coloana %d\n", i+1, j+1)
				gasit = true
			}
		}
	}
	if !gasit {
		fmt.Print("Nu s-a gasit elementul")
	}
}
