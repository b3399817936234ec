"""Faulty: writes a file beside itself, in the folder it runs in, without
end."""
with open("notes.txt", "wb") as notes:
    while True:
        notes.write(b"x" * 65536)
