# The gradebook: a CSV row per program.
import csv

from .language import _, decimal, language
from .table import GROUPS
from .texts import MARKS
from .verdict import OUTCOMES, score_text


def write_csv(path, verdicts):
    """A gradebook: a row per program, its verdict and score, its counts per
    group, then a cell a case: 1 passed, 0 failed, "differs" for a differing
    choice; a program not checked has no score and empty cells, not 0. In
    Romanian, its words too, and as a spreadsheet set for Romanian reads it:
    `;` between cells, a decimal comma in the score; the group and case
    names stay."""
    romanian = language() == "ro"
    cases = [result.case.name for result in verdicts.programs[0].results] if verdicts.programs else []
    unchecked = any(program.unchecked for program in verdicts.programs)
    columns = [(group, outcome) for group in GROUPS for outcome in OUTCOMES
               if (outcome != "differs" or group == "choices") and (outcome != "unchecked" or unchecked)]
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        writer = csv.writer(f, delimiter=";" if romanian else ",")
        # A column's name has no blank: typed_not_checked.
        heads = ["%s_%s" % (group, _(MARKS[outcome].counted).replace(" ", "_")) for group, outcome in columns]
        writer.writerow([_("program"), _("verdict"), _("score")] + heads + cases)
        for program in verdicts.programs:
            counts = verdicts.counts(program.results)
            # A spreadsheet takes a cell that starts with = + - @ for a formula.
            name = "'" + program.name if program.name[:1] in ("=", "+", "-", "@", "\t", "\r") else program.name
            score = verdicts.score(program)
            said = "" if score is None else decimal(score) if romanian else score_text(score)
            writer.writerow([name, _(MARKS[verdicts.verdict(program)].counted), said]
                            + [counts[g][o] for g, o in columns]
                            + [_(cell) if isinstance(cell, str) and cell else cell
                               for cell in (MARKS[verdicts.mark(result)].csv for result in program.results)])
