# The report on the terminal, and the line that tells how far a check is.
import math
import os
import sys
import time

from .language import _, N_, count, decimal, ngettext
from .table import GROUPS
from .texts import MARKS, STRAYS
from .running import PIPES_WHY, SHOWN
from .verdict import OUTCOMES
from .reports import group_words, shown_case, slip_words, unchecked_reason, unchecked_words, verdict_words


# What a student reads in place of a hidden group's bytes.
HIDDEN_WORDS = N_("its input and expected output are not shown: its group is hidden")


def report_slip(slip, out, hide=()):
    """A slip, with the details of its first case; those of a hidden group's
    case left out."""
    names = slip.names
    shown = ", ".join(names[:12]) + (_(", and %d more") % (len(names) - 12) if len(names) > 12 else "")
    print(ngettext("%(head)s case (%(count)d): %(names)s", "%(head)s cases (%(count)d): %(names)s", len(names))
          % {"head": _(MARKS[slip.kind].slip_head), "count": len(names), "names": shown}, file=out)
    first = shown_case(slip, hide)
    print("  " + slip_words(slip, hide), file=out)
    if first is None:
        print("  (%s)" % _(HIDDEN_WORDS), file=out)
        print(file=out)
        return
    if slip.kind == "differs":
        print("  " + _("(%(case)s: %(why)s; another program may choose otherwise)")
              % {"case": first.case.name, "why": first.case.why}, file=out)
    if first.details:
        print("  " + _("in %s:") % first.case.name, file=out)
        for detail in first.details:
            print("    " + detail, file=out)
    # Standard error as the first case through pipes has it (at a terminal it is on the screen).
    piped = next((r for r in slip.results if r.run and r.run.error_size and r.case.group != "typed"
                  and r.case.group not in hide), None)
    if piped:
        size = piped.run.error_size
        said = {"case": piped.case.name, "size": size, "shown": SHOWN}
        # English says "bytes" whatever the number; another language may say it in its plural forms.
        print("    " + (ngettext("standard error of %(case)s (%(size)d bytes, the first %(shown)d):",
                                 "standard error of %(case)s (%(size)d bytes, the first %(shown)d):", size)
                        if size > SHOWN else ngettext("standard error of %(case)s (%(size)d bytes):",
                                                      "standard error of %(case)s (%(size)d bytes):", size)) % said,
              file=out)
        for line in piped.run.error.decode("utf-8", "backslashreplace").rstrip("\n").split("\n")[-8:]:
            print("      " + (line if len(line) <= 160 else line[:160] + "..."), file=out)
    print(file=out)


def report_unchecked(program, out):
    """A program the kit could not check: why, and no score."""
    print(_("verdict: %s; no score: the kit could not run it, and that is not the student's doing")
          % unchecked_words(program), file=out)
    for detail in program.results[0].details if program.results else ():
        print("  " + detail, file=out)


def report_program(verdicts, program, out, hide=()):
    """The report on one program: each slip once, with the cases it spoils."""
    if program.unchecked:
        report_unchecked(program, out)
        return
    for slip in verdicts.slips(program):
        report_slip(slip, out, hide)
    results = program.results
    typed = [r for r in results if r.case.group == "typed"]
    if any(r.run and r.run.through_pipes for r in typed):
        print(_("typed: answers given through pipes, as %s: whether each prompt was on the screen before the "
                "program waited was not checked") % _(PIPES_WHY), file=out)
    counts = verdicts.counts(results)
    if typed and not counts["typed"]["failed"] and counts["reading"]["failed"]:
        print(_("the dialogue as typed passes; numbers given otherwise (several on a line, bad input) do not: see "
                "the reading cases"), file=out)
    if program.strays:
        print(_(STRAYS) % ", ".join(program.strays), file=out)
    if program.line_breaks():
        print(_("line breaks: %s") % program.line_breaks(), file=out)
    print(_("verdict: %(verdict)s; score %(score)s of 100")
          % {"verdict": verdict_words(verdicts, program), "score": decimal(verdicts.score(program))}, file=out)


def summary(verdicts, program, hide=()):
    """A program's line in a class, and the slip that fails it, at a glance."""
    if program.unchecked:
        return [_("%(program)s: not checked, no score") % {"program": program.name},
                "  " + _("why: %s") % unchecked_reason(program)]
    counts = verdicts.counts(program.results)
    groups = "; ".join(group_words(verdicts, group, program.results) for group in GROUPS if sum(counts[group].values()))
    lines = [_("%(program)s: %(verdict)s, score %(score)s; %(groups)s") % {
        "program": program.name, "verdict": _(verdicts.verdict(program)), "score": decimal(verdicts.score(program)),
        "groups": groups}]
    chief = verdicts.chief(program)
    if chief:
        others = sum(len(slip.results) for slip in verdicts.slips(program) if slip.kind == "failed") - len(
            chief.results)
        lines.append("  " + _("why: %(slip)s (%(cases)s%(others)s)") % {
            "slip": slip_words(chief, hide), "cases": count(len(chief.results), "%d case", "%d cases"),
            "others": ngettext("; %d other case fail otherwise", "; %d other cases fail otherwise", others) % others
            if others else ""})
    if program.strays:
        lines.append("  " + _(STRAYS) % ", ".join(program.strays))
    return lines


def report_terminal(verdicts, out, hide=()):
    """What the kit says on standard output: one program in full, or a line
    each for a class; then the verdicts and the counts. A hidden group's
    inputs and expected outputs are left out."""
    alone = len(verdicts.programs) == 1
    for program in verdicts.programs:
        if alone:
            report_program(verdicts, program, out, hide)
        else:
            for line in summary(verdicts, program, hide):
                print(line, file=out)
    each = verdicts.tell()
    if not alone:
        print(_("programs: %(passed)d passed, %(failed)d failed%(unchecked)s (required: %(required)s); each failed "
                "case shows when a program is checked alone, or in the --html or --junit report") % {
                    "passed": each["passed"], "failed": each["failed"], "required": verdicts.required_words(),
                    "unchecked": ngettext(", %d not checked", ", %d not checked", each["unchecked"])
                    % each["unchecked"] if each["unchecked"] else ""}, file=out)
    every = [result for program in verdicts.programs for result in program.results]
    for said in filter(None, (group_words(verdicts, group, every) for group in GROUPS)):
        print(said, file=out)
    totals = verdicts.counts(every)
    total = {outcome: sum(totals[group][outcome] for group in GROUPS) for outcome in OUTCOMES}
    print(_("dialogues: %(passed)d passed, %(failed)d failed") % {"passed": total["passed"], "failed": total["failed"]}
          + (_(", %d differ") % total["differs"] if total["differs"] else "")
          + (ngettext(", %d not checked", ", %d not checked", total["unchecked"]) % total["unchecked"]
             if total["unchecked"] else ""), file=out)


class Progress:
    """How far a long check is, on one line of standard error that rewrites
    itself: at a terminal only, never in a log or under CI, nor for a grader
    (VPL runs the kit at a terminal and reads a line's start)."""

    def __init__(self, cases, programs, shown=True):
        self.shown = shown and sys.stderr.isatty() and not os.environ.get("CI")
        self.cases, self.programs = cases, programs
        self.cases_done = self.programs_done = 0
        self.began = time.monotonic()
        self.width = 0

    def done(self, cases, finished=False):
        self.cases_done += cases
        self.programs_done += bool(finished)
        if not self.shown:
            return
        elapsed = time.monotonic() - self.began
        left = elapsed / self.cases_done * (self.cases - self.cases_done) if self.cases_done else 0
        # English says "cases" and "programs" whatever the numbers; another language may say them in its plural forms.
        line = _("%(cases)s, %(programs)s, about %(left)d s left") % {
            "cases": ngettext("%(done)d of %(all)d cases", "%(done)d of %(all)d cases", self.cases)
            % {"done": self.cases_done, "all": self.cases},
            "programs": ngettext("%(done)d of %(all)d programs checked", "%(done)d of %(all)d programs checked",
                                 self.programs) % {"done": self.programs_done, "all": self.programs},
            "left": math.ceil(left)}
        sys.stderr.write("\r" + line.ljust(self.width))
        sys.stderr.flush()
        self.width = len(line)

    def close(self):
        if self.shown and self.width:
            sys.stderr.write("\r" + " " * self.width + "\r")
            sys.stderr.flush()
