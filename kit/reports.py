# What the reports share: a case and a slip told as a student may read them.
import html
import re

from .language import _, count, ngettext
from .words import visible

SAID_NUMBER = re.compile(r"-?\d+")


def number_kind(text):
    """A hidden number named by its kind alone."""
    value = int(text)
    if not -2 ** 63 <= value < 2 ** 63:
        return _("[a number past 64 bits]")
    if not -2 ** 31 <= value < 2 ** 31:
        return _("[a number past 32 bits]")
    return _("[a negative number]") if value < 0 else _("[a number]")


def told(result, hide):
    """A case's slip as a student may read it: in a hidden group, the lines
    of its input that the program quoted back (an error's words) left out,
    even one cut short where the slip ends, and its numbers (a number read
    back, or what it became) named by their kind."""
    said = result.slip or ""
    if result.case.group not in hide:
        return said
    # Digits alone name no case: every case's sizes are one digit.
    secret = {number.lstrip(b"-").decode() for side in (result.case.given, result.case.expected)
              for number in re.findall(rb"-?\d+", side) if len(number.lstrip(b"-")) > 1}
    said = SAID_NUMBER.sub(lambda found: number_kind(found.group()) if found.group().lstrip("-") in secret
                      else found.group(), said)
    for line in result.case.given.split(b"\n"):
        # As bytes, as the kit shows them, and as Python's errors quote them.
        forms = {form for text in (line, line.strip()) for form in (
            text.decode("latin-1"), visible(text), repr(text.decode("latin-1"))[1:-1])}
        for form in sorted(forms, key=len, reverse=True):
            if len(form) >= 3:
                said = said.replace(form, "[...]")
            cut = next((size for size in range(min(len(form), len(said)), 7, -1) if said.endswith(form[:size])), 0)
            said = said[:len(said) - cut] + "[...]" if cut else said
    return said


def shown_case(slip, hide):
    """The case a slip is shown by: its first in a group not hidden, or None."""
    return next((result for result in slip.results if result.case.group not in hide), None)


def slip_words(slip, hide=()):
    """A slip's words, as its first case not hidden says them."""
    return told(shown_case(slip, hide) or slip.results[0], hide)


def student_slips(verdicts, program):
    """What a student is told of: the slips that count, then advice; a
    choice that differs from matrix-search's own fails no one, and is left
    to the teacher's report."""
    return [slip for slip in verdicts.slips(program) if slip.kind != "differs"]


def group_words(verdicts, group, results):
    """A group's counts: "reading: 1 passed, 32 failed (not required)"."""
    results = [result for result in results if result.case.group == group]
    if not results and verdicts.named:
        return None
    counts = verdicts.counts(results)[group]
    # Each count with its own verb: Romanian's agrees with the number.
    said = "%s: %s, %s" % (group, ngettext("%d passed", "%d passed", counts["passed"]) % counts["passed"],
                          ngettext("%d failed", "%d failed", counts["failed"]) % counts["failed"])
    if counts["differs"]:
        said += ", " + ngettext("%d differ", "%d differ", counts["differs"]) % counts["differs"]
    if counts["unchecked"]:
        said += ", " + ngettext("%d not checked", "%d not checked", counts["unchecked"]) % counts["unchecked"]
    if any(verdicts.mark(result) == "advice" for result in results):
        said += _(" (not required)")
    return said


def unchecked_reason(program, teacher=True):
    """Why a program was not checked, without saying it was not; for the
    teacher, with what they can do about it."""
    prefix = _("not checked: %s") % ""
    said = program.unchecked
    said = said[len(prefix):] if said.startswith(prefix) else said
    advice = program.results[0].advice if teacher else None
    return "%s; %s" % (said, advice) if advice else said


def unchecked_words(program, teacher=True):
    return _("not checked: %s") % unchecked_reason(program, teacher)


def verdict_words(verdicts, program):
    if program.unchecked:
        return unchecked_words(program)
    failing = [r for r in program.results if verdicts.fails(r)]
    required = [r for r in program.results if verdicts.is_required(r.case)]
    if not failing:
        return _("passed (required: %s)") % verdicts.required_words()
    return _("failed (required: %(required)s; %(failed)d of %(cases)s failed)") % {
        "required": verdicts.required_words(), "failed": len(failing),
        "cases": count(len(required), "%d required case", "%d required cases")}


def escaped(text):
    return html.escape(str(text), quote=True)


def upper_first(text):
    return text[:1].upper() + text[1:]
