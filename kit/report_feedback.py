# The feedback pages: a page per program, to hand back.
import os
import time

from .table import VERSION
from .reports import escaped
from .report_html import page_start, program_section


def feedback_page(verdicts, program, hide):
    """A page to hand back to one program's student: its section alone,
    inert as the class report, a hidden group's bytes left out."""
    out = page_start("matrix-search: feedback on %s" % program.name)
    out.append('<h1>matrix-search: feedback on %s</h1>\n' % escaped(program.name))
    out.append("<p>Checked by matrix-search-check %s on %s. It passes when every case of the required groups (%s) "
               "passes; the other groups are advice, and a differing choice fails no one.</p>\n" % (
                   escaped(VERSION), time.strftime("%Y-%m-%d %H:%M"), escaped(verdicts.required_words())))
    out += program_section(verdicts, 1, program, hide, alone=True)
    out.append("</main>\n</body>\n</html>\n")
    return "".join(out)


def page_names(programs):
    """Each program's page: named after its folder or source (ana.html), a
    name taken twice numbered (ana-2.html)."""
    names = []
    for program in programs:
        base = os.path.basename(os.path.normpath(os.path.abspath(program)))
        stem = base if os.path.isdir(program) else os.path.splitext(base)[0] or base
        name, number = stem, 1
        while name.lower() in (taken.lower() for taken in names):
            number += 1
            name = "%s-%d" % (stem, number)
        names.append(name)
    return [name + ".html" for name in names]


def write_feedback(folder, verdicts, given, hide):
    """A page per program in `folder`, named after the programs `given`."""
    os.makedirs(folder, exist_ok=True)
    for name, program in zip(page_names(given), verdicts.programs):
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(feedback_page(verdicts, program, hide))
