import matrice

if __name__ == "__main__":
    matrice.main()
