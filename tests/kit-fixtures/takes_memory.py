"""Faulty: a list that grows without end."""
grown = []
while True:
    grown.append(bytearray(1 << 20))
