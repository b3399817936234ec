"""Faulty in the one way that KIT_TEST_SLIP names: the slips students make,
each made on the correct solution."""
import os
import sys

sys.dont_write_bytecode = True
import solution  # noqa: E402

SAY = {
    "CR LF": lambda text: text.replace("\n", "\r\n"),
    "mixed line breaks": lambda text: text.replace("coloana 1\n", "coloana 1\r\n"),
    "blank missing": lambda text: text.replace("Numar coloane ", "Numar coloane"),
    "blank at a line's end": lambda text: text.replace("\n", " \n"),
    "line break after a prompt": lambda text: text.replace("Numar coloane ", "Numar coloane\n"),
    "misspelt": lambda text: text.replace("Cauta elementul ", "Cauta elemntul "),
    "diacritics": lambda text: text.replace("Numar", "Num\u0103r"),
    "letter case": lambda text: text.replace("Numar linii", "numar linii"),
    "line break after not found": lambda text: text + "\n" if text == "Nu s-a gasit elementul" else text,
    "debugging line": lambda text: "citit\n" + text if text == "Numar coloane " else text,
    "blanks in the element prompt": lambda text: text.replace("]=", "] = "),
}
slip = os.environ["KIT_TEST_SLIP"]
if slip == "columns from 0":
    solution.main(first_column=0)
elif slip == "columns from 2":
    solution.main(first_column=2)
elif slip == "no limit of 10":
    solution.main(capacity=2**31)
elif slip == "nothing":
    sys.exit(0)
elif slip == "standard error":
    sys.stderr.write("gata\n")
    solution.main()
else:
    solution.main(say=SAY[slip])
