# The report on the terminal, and the line that tells how far a check is.
import math
import os
import sys
import time

from .table import GROUPS
from .texts import MARKS, STRAYS
from .words import plural
from .running import PIPES_WHY, SHOWN
from .verdict import OUTCOMES, score_text
from .reports import group_words, shown_case, slip_words, verdict_words


# What a student reads in place of a hidden group's bytes.
HIDDEN_WORDS = "its input and expected output are not shown: its group is hidden"


def report_slip(slip, out, hide=()):
    """A slip, with the details of its first case; those of a hidden group's
    case left out."""
    names = slip.names
    shown = ", ".join(names[:12]) + (", and %d more" % (len(names) - 12) if len(names) > 12 else "")
    print("%s %s (%d): %s" % (MARKS[slip.kind].slip_head, "case" if len(names) == 1 else "cases", len(names), shown),
          file=out)
    first = shown_case(slip, hide)
    print("  " + slip_words(slip, hide), file=out)
    if first is None:
        print("  (%s)" % HIDDEN_WORDS, file=out)
        print(file=out)
        return
    if slip.kind == "differs":
        print("  (%s: %s; another program may choose otherwise)" % (first.case.name, first.case.why), file=out)
    if first.details:
        print("  in %s:" % first.case.name, file=out)
        for detail in first.details:
            print("    " + detail, file=out)
    # Standard error as the first case through pipes has it (at a terminal it is on the screen).
    piped = next((r for r in slip.results if r.run and r.run.error_size and r.case.group != "typed"
                  and r.case.group not in hide), None)
    if piped:
        size = piped.run.error_size
        print("    standard error of %s (%d bytes%s):" % (piped.case.name, size, ", the first %d" % SHOWN
                                                       if size > SHOWN else ""), file=out)
        for line in piped.run.error.decode("utf-8", "backslashreplace").rstrip("\n").split("\n")[-8:]:
            print("      " + (line if len(line) <= 160 else line[:160] + "..."), file=out)
    print(file=out)


def report_program(verdicts, program, out, hide=()):
    """The report on one program: each slip once, with the cases it spoils."""
    for slip in verdicts.slips(program):
        report_slip(slip, out, hide)
    results = program.results
    typed = [r for r in results if r.case.group == "typed"]
    if any(r.run and r.run.through_pipes for r in typed):
        print("typed: answers given through pipes, as %s: whether each prompt was on the screen before the program "
              "waited was not checked" % PIPES_WHY, file=out)
    counts = verdicts.counts(results)
    if typed and not counts["typed"]["failed"] and counts["reading"]["failed"]:
        print("the dialogue as typed passes; numbers given otherwise (several on a line, bad input) do not: see the "
              "reading cases", file=out)
    if program.strays:
        print(STRAYS % ", ".join(program.strays), file=out)
    if program.line_breaks():
        print("line breaks: %s" % program.line_breaks(), file=out)
    print("verdict: %s; score %s of 100" % (verdict_words(verdicts, program), score_text(verdicts.score(program))),
          file=out)


def summary(verdicts, program, hide=()):
    """A program's line in a class, and the slip that fails it, at a glance."""
    counts = verdicts.counts(program.results)
    groups = "; ".join(group_words(verdicts, group, program.results) for group in GROUPS if sum(counts[group].values()))
    lines = ["%s: %s, score %s; %s" % (program.name, verdicts.verdict(program), score_text(verdicts.score(program)),
                                       groups)]
    chief = verdicts.chief(program)
    if chief:
        others = sum(len(slip.results) for slip in verdicts.slips(program) if slip.kind == "failed") - len(
            chief.results)
        lines.append("  why: %s (%s%s)" % (slip_words(chief, hide), plural(len(chief.results), "case"),
                                          "; %s fail otherwise" % plural(others, "other case") if others else ""))
    if program.strays:
        lines.append("  " + STRAYS % ", ".join(program.strays))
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
    if not alone:
        print("programs: %d passed, %d failed (required: %s); each failed case shows when a program is checked "
              "alone, or in the --html or --junit report" % (
                  len(verdicts.passed()), len(verdicts.programs) - len(verdicts.passed()),
                  verdicts.required_words()), file=out)
    every = [result for program in verdicts.programs for result in program.results]
    for said in filter(None, (group_words(verdicts, group, every) for group in GROUPS)):
        print(said, file=out)
    totals = verdicts.counts(every)
    total = {outcome: sum(totals[group][outcome] for group in GROUPS) for outcome in OUTCOMES}
    print("dialogues: %d passed, %d failed%s" % (total["passed"], total["failed"], ", %d differ" % total["differs"]
                                                   if total["differs"] else ""), file=out)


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
        line = "%d of %d cases, %d of %d programs checked, about %d s left" % (
            self.cases_done, self.cases, self.programs_done, self.programs, math.ceil(left))
        sys.stderr.write("\r" + line.ljust(self.width))
        sys.stderr.flush()
        self.width = len(line)

    def close(self):
        if self.shown and self.width:
            sys.stderr.write("\r" + " " * self.width + "\r")
            sys.stderr.flush()
