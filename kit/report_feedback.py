# The feedback pages: a page per program, to hand back to its student.
import os
import time

from .language import _, count, decimal
from .table import VERSION
from .texts import MARKS, STRAYS
from .reports import escaped, shown_case, slip_words, student_slips, upper_first
from .handins import safe_file_name
from .report_html import REPORT_PROGRAM, REPORT_SECTION, case_article, page_start
from .report_graders import unchecked_text

# The most case names a slip lists on a student's page.
NAMES_SHOWN = 12


def slip_part(verdicts, program, slip, hide, room):
    """A slip on a student's page: its words, the cases it spoils, then the
    first of them not hidden, turn by turn while `room` lasts."""
    names = slip.names
    listed = ", ".join(names[:NAMES_SHOWN]) + (_(", and %d more") % (len(names) - NAMES_SHOWN)
                                                if len(names) > NAMES_SHOWN else "")
    out = ['<p class="slip">%s</p>\n' % escaped(upper_first(slip_words(slip, hide))),
           "<p>%s: %s.</p>\n" % (escaped(upper_first(count(len(names), "%d case", "%d cases"))), escaped(listed))]
    shown = shown_case(slip, hide)
    if shown is not None:
        index = program.results.index(shown)
        for depth in ("full", "short", "brief"):
            article = case_article(verdicts, 1, index, shown, depth, hide, alone=True)
            if depth == "brief" or len(article) <= room:
                break
        out.append(article)
    return out


def feedback_page(verdicts, program, hide):
    """A page to hand back to one student: the verdict and score first,
    then what to fix first, the other slips that count, and advice folded
    away; inert as the class report, a hidden group's bytes left out."""
    verdict = verdicts.verdict(program)
    # The student's own file or folder, not where the teacher keeps it.
    name = os.path.basename(os.path.normpath(program.name)) or program.name
    out = page_start(_("matrix-search: feedback on %s") % name)
    out.append('<h1>%s</h1>\n' % escaped(_("matrix-search: feedback on %s") % name))
    out.append('<section class="student alone" id="p1" aria-labelledby="p1-h">\n')
    if verdict == "unchecked":
        out.append('<h2 id="p1-h" class="verdict unchecked">%s</h2>\n<p>%s</p>\n' % (
            escaped(_("Not checked. No score.")), escaped(unchecked_text(program))))
        return "".join(out + [page_end(verdicts)])
    required = [result for result in program.results if verdicts.is_required(result.case)]
    out.append('<h2 id="p1-h" class="verdict %s">%s</h2>\n' % (verdict, escaped(
        _("%(verdict)s. Score: %(score)s of 100.") % {"verdict": _(MARKS[verdict].slip_head).capitalize(),
                                                       "score": decimal(verdicts.score(program))})))
    out.append("<p>%s</p>\n" % escaped(_("%(passed)d of %(cases)s passed (required: %(required)s).") % {
        "passed": sum(result.passed for result in required),
        "cases": count(len(required), "%d required case", "%d required cases"),
        "required": verdicts.required_words()}))
    if program.strays:
        out.append("<p>%s.</p>\n" % upper_first(_(STRAYS) % escaped(", ".join(program.strays))))
    slips = student_slips(verdicts, program)
    chief = verdicts.chief(program)
    counting = [slip for slip in slips if slip.kind == "failed"]
    advice = [slip for slip in slips if slip.kind == "advice"]
    room = REPORT_PROGRAM
    for slip in counting:
        out.append("<h3>%s</h3>\n" % escaped(_("Fix this first") if slip is chief else _("Then this")))
        part = slip_part(verdicts, program, slip, hide, room)
        room -= sum(map(len, part))
        out += part
    if advice:
        out.append('<details>\n<summary>%s</summary>\n' % escaped(
            _("Advice, which does not count toward the score: %s") % count(len(advice), "%d slip", "%d slips")))
        for slip in advice:
            part = slip_part(verdicts, program, slip, hide, min(room, REPORT_SECTION // 8))
            room -= sum(map(len, part))
            out += part
        out.append("</details>\n")
    return "".join(out + [page_end(verdicts)])


def page_end(verdicts):
    return '<p class="cut">%s</p>\n</section>\n</main>\n</body>\n</html>\n' % escaped(_(
        "Checked by matrix-search-check %(version)s on %(date)s. A program passes when every case of the required "
        "groups (%(required)s) passes.") % {"version": VERSION, "date": time.strftime("%Y-%m-%d %H:%M"),
                                             "required": verdicts.required_words()})


def page_names(handins):
    """Each hand-in's page: named after its student, made a name every file
    system holds (Ștefan Ionescu.html), or after its folder or source
    (ana.html); a name taken twice numbered (ana-2.html)."""
    names = []
    for handin in handins:
        base = os.path.basename(os.path.normpath(os.path.abspath(handin.path)))
        stem = os.path.splitext(base)[0] or base
        if handin.page is not None:
            stem = safe_file_name(handin.page)
        elif os.path.isdir(handin.path):
            stem = base
        name, number = stem, 1
        while name.lower() in (taken.lower() for taken in names):
            number += 1
            name = "%s-%d" % (stem, number)
        names.append(name)
    return [name + ".html" for name in names]


def write_feedback(folder, verdicts, handins, hide):
    """A page per program in `folder`, named after its hand-in."""
    os.makedirs(folder, exist_ok=True)
    for name, program in zip(page_names(handins), verdicts.programs):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(feedback_page(verdicts, program, hide))
