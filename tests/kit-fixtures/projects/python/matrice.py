"""The search, which main.py starts: it reads as matrix-search reads, a
number at a time, stopping at the first failed read."""
import os
import sys

WHITE_SPACE = b" \t\n\r\v\f"
LIMITS = (-2**31, 2**31 - 1)


def reader(reads_on=False):
    """Returns a function that reads one number: the number, 0 for something
    else, the nearest limit past the 32-bit range, or None at the end of the
    input and after any failed read (unless reads_on)."""
    buffer = bytearray()
    failed = False

    def peek():
        if not buffer:
            buffer.extend(os.read(0, 65536))
        return buffer[:1]

    def read():
        nonlocal failed
        if failed:
            return None
        while peek() and peek() in WHITE_SPACE:
            del buffer[0]
        if not peek():
            failed = True
            return None
        text = b""
        if peek() in (b"+", b"-"):
            text += buffer.pop(0).to_bytes(1, "big")
        while peek().isdigit():
            text += buffer.pop(0).to_bytes(1, "big")
        if not text.lstrip(b"+-"):
            failed = not reads_on
            return 0
        value = int(text)
        if not LIMITS[0] <= value <= LIMITS[1]:
            failed = not reads_on
            return min(max(value, LIMITS[0]), LIMITS[1])
        return value

    return read


def main(first_column=1, reads_on=False, say=lambda text: text, capacity=10):
    """The dialogue; `say` may change each text before it is written."""
    read = reader(reads_on)

    def ask(prompt):
        sys.stdout.write(say(prompt))
        sys.stdout.flush()
        value = read()
        return 0 if value is None else value

    n = min(ask("Numar linii "), capacity)
    m = min(ask("Numar coloane "), capacity)
    a = [[0] * max(m, 0) for _ in range(max(n, 0))]
    for i in range(n):
        for j in range(m):
            a[i][j] = ask("a[%d][%d]=" % (i + 1, j + 1))
    x = ask("Cauta elementul ")
    found = False
    for i in range(n):
        for j in range(m):
            if a[i][j] == x:
                sys.stdout.write(say("Elementul s-a gasit in linia %d si coloana %d\n" % (i + 1, j + first_column)))
                sys.stdout.flush()
                found = True
    if not found:
        sys.stdout.write(say("Nu s-a gasit elementul"))


if __name__ == "__main__":
    main()
