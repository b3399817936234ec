"""Faulty: a loop without end that never sleeps."""
while True:
    pass
