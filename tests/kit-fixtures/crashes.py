"""Faulty: reads the way many first attempts do, and ends with the same
traceback on every case."""
print("Numar linii ", end="", flush=True)
raise RuntimeError("no reading yet")
