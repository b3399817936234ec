# The language the kit speaks: English, or Romanian from its gettext
# catalogue, kit/ro.po, which the release carries written in.
import codecs
import gettext
import json
import os

# Romanian's catalogue as ro.po holds it. The release's kit carries it here,
# put in by the build; in the source tree the kit reads ro.po beside it.
CATALOGUE = None
LANGUAGES = ("en", "ro")


class Catalogue(gettext.NullTranslations):
    """A .po file's messages. Python's gettext reads only compiled .mo files,
    and the release is one text file made by CMake alone: this reads the .po
    itself (its entries, their plural forms, fuzzy ones left out)."""

    def __init__(self, text):
        super().__init__()
        self.messages, self.plural = {}, lambda n: int(n != 1)
        entry, key = {}, None
        for line in text.splitlines() + [""]:
            line = line.strip()
            # An entry ends at a blank line, or where the next one's comments or msgid start.
            if not line or "msgstr" in entry and line.startswith(("#", "msgctxt ", "msgid ")):
                self.keep(entry)
                entry = {}
            if not line:
                continue
            if line.startswith("#"):
                entry["fuzzy"] = entry.get("fuzzy") or line.startswith("#,") and "fuzzy" in line
            elif line.startswith('"'):
                entry[key] += json.loads(line)
            else:
                key, space, quoted = line.partition(" ")
                entry[key] = json.loads(quoted)

    def keep(self, entry):
        if entry.get("msgid") == "" and "msgstr" in entry:
            for header in entry["msgstr"].splitlines():
                name, colon, value = header.partition(":")
                if name.strip().lower() == "plural-forms":
                    self.plural = gettext.c2py(value.split("plural=")[1].strip().rstrip(";"))
        elif entry.get("msgid") and not entry.get("fuzzy"):
            if "msgid_plural" in entry:
                forms = [entry["msgstr[%d]" % index] for index in range(10) if "msgstr[%d]" % index in entry]
                if all(forms):
                    self.messages[entry["msgid"], entry["msgid_plural"]] = forms
            elif entry.get("msgstr"):
                self.messages[entry["msgid"]] = entry["msgstr"]

    def gettext(self, message):
        return self.messages.get(message, message)

    def ngettext(self, singular, plural, n):
        forms = self.messages.get((singular, plural))
        if forms is None:
            return singular if n == 1 else plural
        return forms[min(self.plural(n), len(forms) - 1)]


def read_catalogue():
    if CATALOGUE is None:
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "ro.po"), encoding="utf-8") as f:
            return Catalogue(f.read())
    return Catalogue(CATALOGUE)


def locale_language(environment):
    """The language the locale asks for, as gettext reads it: the first of
    LANGUAGE (a list), LC_ALL, LC_MESSAGES and LANG that is set; Romanian
    where it comes before English, English otherwise."""
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        if environment.get(name):
            for wanted in environment[name].split(":"):
                code = wanted.split("_")[0].split(".")[0].split("@")[0].lower()
                if code in LANGUAGES:
                    return code
            return "en"
    return "en"


# The one language of a run, chosen by the command before anything is said.
SPEAKING = {"language": "en", "catalogue": gettext.NullTranslations()}


def speak(language):
    """Makes `language` the one every text is said in from now on."""
    SPEAKING["language"] = language
    SPEAKING["catalogue"] = read_catalogue() if language == "ro" else gettext.NullTranslations()


def _(message):
    """A text in the run's language."""
    return SPEAKING["catalogue"].gettext(message)


def N_(message):
    """A text marked for the catalogue, translated where it is used."""
    return message


def ngettext(singular, plural, n):
    """A text with a number, in the run's language and its plural form."""
    return SPEAKING["catalogue"].ngettext(singular, plural, n)


def count(number, singular, plural):
    """A number with its noun, in the run's language: count(2, "%d case",
    "%d cases") is "2 cases", or "2 cazuri"."""
    return ngettext(singular, plural, number) % number


def language():
    """The run's language: "en" or "ro"."""
    return SPEAKING["language"]


def decimal(number):
    """A score or grade as people read it: no trailing zeros, and a decimal
    comma in Romanian."""
    text = ("%.2f" % number).rstrip("0").rstrip(".")
    return text.replace(".", ",") if SPEAKING["language"] == "ro" else text


# Romanian's ș and ț (with a comma) as cp1250 has them (with a cedilla).
CEDILLA = {"\u0219": "\u015f", "\u0218": "\u015e", "\u021b": "\u0163", "\u021a": "\u0162"}


def readable(error):
    """What an output's encoding cannot hold, said as near as it can: ș and
    ț with a cedilla (as cp1250 and cp852, Romania's code pages, have them),
    else escaped, as a program's bytes must stay told apart."""
    import sys  # the error names a code page's codec "charmap": the streams' own encodings tell which
    encodings = {error.encoding} if error.encoding != "charmap" else {sys.stdout.encoding, sys.stderr.encoding}
    said = []
    for char in error.object[error.start:error.end]:
        form = CEDILLA.get(char)
        try:
            for encoding in encodings if form else ():
                form.encode(encoding or "ascii")
        except (UnicodeEncodeError, LookupError):
            form = None
        said.append(form or char.encode("ascii", "backslashreplace").decode())
    return "".join(said), error.end


codecs.register_error("readable", readable)
