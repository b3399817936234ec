"""Faulty: writes the first prompt, then ends with the same traceback on
every case."""
print("Numar linii ", end="", flush=True)
raise RuntimeError("no reading yet")
