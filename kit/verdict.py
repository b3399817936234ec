# The verdict: each case's outcome and mark, each program's verdict and
# score, and the exit status. Every report renders it, none decides.
import enum
import math
import re

from .language import _
from .table import GROUPS


# A case's outcome: a differing choice fails no one, unless named with
# --case; a case of a program the kit could not check is not checked.
OUTCOMES = ("passed", "failed", "differs", "unchecked")


class Status(enum.IntEnum):
    """The kit's exit status."""
    PASSED = 0  # every program passed
    FAILED = 1  # a program failed
    MISTAKE = 2  # a mistake in the command, said before any case ran
    FAULT = 3  # the kit itself failed, its traceback above
    UNCHECKED = 4  # a program could not be checked here, whatever the others did
    STOPPED = 130  # stopped (Ctrl-C), as a shell says of SIGINT


def slip_kind(slip):
    """A slip less what changes from case to case (quoted texts, numbers), so
    that one slip is told once for every case it spoils, whatever its group:
    where the last words of a crash were read (the terminal or standard
    error) is left out too."""
    # The words as the run's language says them, and as English does.
    where = {"standard error ends", "the terminal's last line", _("standard error ends"), _("the terminal's last line")}
    slip = re.sub("; (%s): .*" % "|".join(map(re.escape, sorted(where))), "", slip, flags=re.S)
    return re.sub(r'"(?:[^"\\]|\\.)*"|\'[^\']*(?:\'|$)|-?\d+', "_", slip)


class Slip:
    """One slip of a program and the cases it spoils: `kind` is failed (it
    spoils a required case), advice (cases of groups not required alone),
    differs (choices alone) or unchecked (why the kit could not run it)."""

    def __init__(self, words, results, kind):
        self.words, self.results, self.kind = words, results, kind

    @property
    def names(self):
        return [result.case.name for result in self.results]


class Program:
    """One program as the kit checked it: its name and a result per case."""

    def __init__(self, name, results):
        self.name, self.results = name, results

    @property
    def unchecked(self):
        """Why the kit could not check it, not by the student's doing; or None."""
        return self.results[0].unchecked if self.results else None

    @property
    def strays(self):
        """The processes it left running, each named once."""
        return list(dict.fromkeys(stray for result in self.results if result.run for stray in result.run.strays))

    def line_breaks(self):
        used = {r.line_break for r in self.results if r.passed and r.line_break}
        if len(used) == 2:
            return _("%s and %s") % tuple(sorted(used))
        return used.pop() if used else None


class Verdicts:
    """The one verdict on a class: each case's outcome, each program's
    verdict, the counts and the exit status. The reports only render it.
    A program passes when every case of the required groups (and every case
    named with --case) passes. Its score, from 0 to 100, shares `points`
    among the groups it names (a group given points is required), each
    required group's points among its cases evenly; a group without them
    has a point a case."""

    def __init__(self, programs, required, named=(), points=None):
        self.points = dict(points or {})
        required = tuple(required)
        self.programs, self.named = programs, set(named)
        self.required = required + tuple(group for group in GROUPS if group in self.points and group not in required)
        self.made = {}  # each program's slips, by id(program)

    def outcome(self, result):
        if result.unchecked:
            return "unchecked"
        if result.passed:
            return "passed"
        if result.case.group == "choices" and result.case.name not in self.named and not result.not_run:
            return "differs"
        return "failed"

    def required_words(self):
        return _("the cases named") if self.named else ", ".join(self.required)

    def is_required(self, case):
        return case.group in self.required or case.name in self.named

    def fails(self, result):
        """Whether a case's result fails its program."""
        return self.outcome(result) == "failed" and self.is_required(result.case)

    def mark(self, result):
        """How a report marks a case: passed, failed (it fails its program),
        advice (failed, in a group not required) or differs."""
        outcome = self.outcome(result)
        return "advice" if outcome == "failed" and not self.is_required(result.case) else outcome

    def verdict(self, program):
        """passed, failed, or unchecked: the kit could not run it, and it is
        not the student's doing."""
        if program.unchecked:
            return "unchecked"
        return "failed" if any(self.fails(result) for result in program.results) else "passed"

    def tell(self):
        """How many programs have each verdict."""
        found = {"passed": 0, "failed": 0, "unchecked": 0}
        for program in self.programs:
            found[self.verdict(program)] += 1
        return found

    def passed(self):
        return [program for program in self.programs if self.verdict(program) == "passed"]

    def status(self):
        """A program not checked says so first: the class's verdicts are not
        all in, whatever the others did."""
        found = self.tell()
        if found["unchecked"]:
            return Status.UNCHECKED
        return Status.FAILED if found["failed"] else Status.PASSED

    @property
    def cases(self):
        """The cases every program ran, in the order of the reports."""
        return [result.case for result in self.programs[0].results] if self.programs else []

    def group_required(self, group):
        """Whether any case of a group counts toward the verdict."""
        return any(self.is_required(case) for case in self.cases if case.group == group)

    def first_case(self):
        """The case every program runs first (Example, or TypedExample)."""
        names = [case.name for case in self.cases]
        first = "Example" if "Example" in names else "TypedExample" if "TypedExample" in names else None
        return self.cases[names.index(first)] if first else None

    def hard(self):
        """The names of the required cases that fewer than half of the
        programs that pass the first case pass: a hard lesson, or a common
        slip."""
        first, cases = self.first_case(), self.cases
        index = cases.index(first) if first else None
        able = [program for program in self.programs if not program.unchecked and (
            index is None or program.results[index].passed)]
        return {case.name for column, case in enumerate(cases) if self.is_required(case) and able
                and 2 * sum(program.results[column].passed for program in able) < len(able)}

    def counts(self, results):
        """Per group, how many cases of each outcome."""
        counts = {group: dict.fromkeys(OUTCOMES, 0) for group in GROUPS}
        for result in results:
            counts[result.case.group][self.outcome(result)] += 1
        return counts

    def slips(self, program):
        """A program's slips, each once whatever groups it spoils: those that
        fail it first (most cases first, cases not run last), then advice,
        then differing choices. Made once, so that every report points at the
        same slip (chief())."""
        if id(program) not in self.made:
            self.made[id(program)] = self.found_slips(program)
        return self.made[id(program)]

    def found_slips(self, program):
        found = {}
        for result in program.results:
            if not result.passed:
                found.setdefault(slip_kind(result.slip), []).append(result)
        slips = []
        for results in found.values():
            kind = "unchecked" if results[0].unchecked else "failed" if any(self.fails(r) for r in results) else (
                "advice" if any(self.outcome(r) == "failed" for r in results) else "differs")
            slips.append(Slip(results[0].slip, results, kind))
        order = {"unchecked": 0, "failed": 0, "advice": 1, "differs": 2}
        return sorted(slips, key=lambda slip: (order[slip.kind], all(r.not_run for r in slip.results),
                                               -len(slip.results)))

    def chief(self, program):
        """The slip that fails the most of a program's required cases, or None."""
        return next((slip for slip in self.slips(program) if slip.kind == "failed"), None)

    def tally(self):
        """The class's slips that fail programs, each with the programs it
        spoils, most programs first."""
        found = {}
        for program in self.programs:
            for slip in self.slips(program):
                if slip.kind == "failed":
                    found.setdefault(slip_kind(slip.words), (slip.words, []))[1].append(program)
        return sorted(found.values(), key=lambda entry: -len(entry[1]))

    def group_points(self, results):
        """The points of each group among the required cases of `results`,
        and those cases, by group."""
        scored = {}
        for result in results:
            if self.is_required(result.case):
                scored.setdefault(result.case.group, []).append(result)
        return {group: self.points.get(group, len(members)) for group, members in scored.items()}, scored

    def shares(self, program):
        """Each required case of a program with its share of 100."""
        points, scored = self.group_points(program.results)
        total = sum(points.values())
        return [(result, 100.0 * points[group] / len(members) / total)
                for group, members in scored.items() for result in members] if total else []

    def score(self, program):
        """From 0 to 100, as every report and grader states it: the shares of
        the required cases it passed, rounded down to a tenth; 100 only when
        it passed them all. None for a program not checked: no score."""
        if program.unchecked:
            return None
        shares = self.shares(program)
        if all(result.passed for result, _ in shares):
            return 100.0
        return min(math.floor(sum(share for result, share in shares if result.passed) * 10 + 1e-6) / 10, 99.9)

    def grade(self, program, low, high):
        """The score on a grader's scale from `low` to `high`, rounded down to
        a hundredth: the highest grade only for a program that passed; None
        for one not checked."""
        if program.unchecked:
            return None
        grade = low + (high - low) * self.score(program) / 100
        return grade if self.verdict(program) == "passed" else math.floor(grade * 100 + 1e-6) / 100


def score_text(score):
    """A score or grade as the reports write it: no trailing zeros."""
    return ("%.2f" % score).rstrip("0").rstrip(".")
