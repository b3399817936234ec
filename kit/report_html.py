# The class report: one inert HTML page, a grid of the class, then a
# section per program.
import base64
import html
import re
import time

from .language import _, decimal, language, ngettext
from .table import GROUPS, VERSION
from .texts import MARKS, STRAYS
from .words import parting, visible
from .verdict import slip_kind
from .reports import escaped, group_words, told, unchecked_reason, upper_first, verdict_words
from .report_terminal import HIDDEN_WORDS


# How much the class report shows of one case's bytes, a side (expected,
# written, standard error, the dialogue); the characters of a program's
# cases shown in full, and of its whole section; past them a case shows its
# explanation alone, then its first line (about REPORT_BRIEF characters).
# 30 programs, whatever they write, make a page of at most 3 MB.
REPORT_SIDE = 2048
REPORT_PROGRAM = 24 * 1024
REPORT_SECTION = 80 * 1024
REPORT_BRIEF = 400
# The page's only style. The page's own policy allows it by its hash and
# allows nothing else: no script, no request, no style="" attribute.
REPORT_STYLE = """
:root { color-scheme: light; color: #1a1a1a; background: #fff; font-family: system-ui, sans-serif; }
body { margin: 1rem; }
h1, h2, h3, p { overflow-wrap: anywhere; }
h2.verdict { padding: .3rem .6rem; }
h2.verdict.passed { background: #dcf2dc; color: #0b4f0b; }
h2.verdict.failed { background: #fbd3d3; color: #7a0000; }
h2.verdict.unchecked { background: #e4e4e4; color: #1a1a1a; }
summary { font-weight: bold; margin: 1rem 0 .5rem; }
.vh { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
.scroll { overflow-x: auto; }
.legend span { margin-right: 1rem; }
table.grid { border-collapse: separate; border-spacing: 0; font-size: .85rem; }
.grid th, .grid td { border: 1px solid #8a8a8a; padding: .15rem .3rem; text-align: center; }
.grid td { white-space: nowrap; }
.grid th.who { text-align: left; font-weight: normal; position: sticky; left: 0; z-index: 1; background: #fff;
               max-width: 14rem; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.grid th.case { vertical-align: bottom; font-weight: normal; }
.grid .name { display: inline-block; writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; }
.grid .rate { display: block; font-size: .75rem; }
.grid th.hard { background: #7a0000; color: #fff; font-weight: bold; }
td.passed, td.verdict.passed, .legend .passed { background: #dcf2dc; color: #0b4f0b; }
td.failed, td.verdict.failed, .legend .failed { background: #fbd3d3; color: #7a0000; font-weight: bold; }
td.advice, .legend .advice { background: #f1e6e6; color: #5a3030; }
td.differs, .legend .differs { background: #fdebc8; color: #5c3b00; }
td.unchecked, td.verdict.unchecked, .legend .unchecked { background: #e4e4e4; color: #1a1a1a; }
.grid td a { color: inherit; display: block; }
table.why { border-collapse: collapse; margin-top: .5rem; }
.why th, .why td { border: 1px solid #8a8a8a; padding: .2rem .4rem; text-align: left; vertical-align: top; }
section.student { break-before: page; page-break-before: always; border-top: 2px solid #444; margin-top: 2rem; }
section.student.alone { break-before: auto; page-break-before: auto; border-top: none; margin-top: 0; }
.case { border-left: .4rem solid #7a0000; padding-left: .6rem; margin: 1rem 0; }
.case.advice { border-left-color: #8a6060; }
.case.differs { border-left-color: #9a6a00; }
.slip { font-weight: bold; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; border: 1px solid #aaa; padding: .4rem; background: #f7f7f7;
      font-size: .85rem; margin: .2rem 0; }
i { font-style: normal; color: #4a4a4a; background: #e2e2e2; }
mark { background: #ffd84d; color: #000; outline: 2px solid #000; }
kbd { font-weight: bold; text-decoration: underline; }
.cut { font-style: italic; color: #4a4a4a; }
.sides { display: grid; grid-template-columns: 1fr 1fr; gap: .6rem; }
.sides > div { min-width: 0; }
h4 { margin: .6rem 0 .1rem; font-size: 1rem; }
@media (max-width: 50rem) { .sides { grid-template-columns: 1fr; } }
@page { size: A4 landscape; margin: 10mm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  .back, .more { display: none; }
  .sides { grid-template-columns: 1fr 1fr; }
  .scroll { overflow: visible; }
  .grid { font-size: 5pt; }
  .grid th, .grid td { padding: 0; }
  .grid .rate { font-size: 3.6pt; letter-spacing: -.02em; }
  .grid th.who { position: static; max-width: 7rem; }
  .grid tr { break-inside: avoid; }
  pre { font-size: 7.5pt; max-height: none; }
  a { color: inherit; text-decoration: none; }
  td, .legend span, .hard, mark, i { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  pre { break-inside: auto; }
}
"""


def shown_bytes(data, mark=None, whole=None, segment=False):
    """Bytes as HTML text in a <pre>: invisible bytes made visible (a line
    break, CR and other control bytes, a blank at a line's end, no final line
    break), the byte at `mark` marked, cut at REPORT_SIDE bytes or 3 times as
    many characters; `whole` is the size before the kit kept only the first
    bytes; a `segment` of a screen is said to end nowhere."""
    whole = len(data) if whole is None else whole
    size = REPORT_SIDE
    shown = render_bytes(bytes(data[:size]), mark, whole, segment)
    while len(shown) > 3 * REPORT_SIDE:
        size //= 2
        shown = render_bytes(bytes(data[:size]), mark, whole, segment)
    return shown


# Each byte (as a latin-1 character) as the report shows it, and the marks
# that render_bytes puts in: the first difference and a blank at a line's end
# (those in words are put in by render_bytes, in the run's language).
SHOWN_BYTES = {b: "<i>%s</i>" % html.escape(visible(bytes([b])), quote=True) for b in range(256)}
SHOWN_BYTES.update({b: html.escape(chr(b), quote=True) for b in range(32, 127)})
SHOWN_BYTES.update({10: "<i>\u21b5</i>\n", 0xE001: "</mark>", 0xE002: "<i>\u00b7</i>"})


def page_text(text):
    """A fixed text of the page, translated, as HTML: in a text or in an
    attribute between double quotes."""
    return html.escape(text, quote=False).replace('"', "&quot;")


def render_bytes(kept, mark, whole, segment):
    cut = len(kept) < whole
    text = kept.decode("latin-1")
    if mark is not None and mark <= len(kept):
        text = text[:mark] + "\ue000" + (text[mark:mark + 1] or "\ue003") + "\ue001" + text[mark + 1:]
    text = re.sub(" (?=[ \ue000\ue001]*(?:\r?\n%s))" % ("" if cut or segment else "|\\Z"), "\ue002", text)
    marks = {0xE000: '<span class="vh">%s</span><mark>' % page_text(_("(the first difference:)")),
             0xE003: page_text(_("the end"))}
    shown = text.translate({**SHOWN_BYTES, **marks}).replace("</i><i>", "")
    if cut:
        shown += '<span class="cut"> \u2026 %s</span>' % page_text(ngettext(
            "cut here: the first %(shown)d of %(whole)d bytes shown",
            "cut here: the first %(shown)d of %(whole)d bytes shown", whole) % {"shown": len(kept), "whole": whole})
    elif segment:
        pass
    elif kept and not kept.endswith(b"\n"):
        shown += '<i>\u2205</i><span class="vh"> %s</span>' % page_text(_("(no line break at the end)"))
    elif not kept:
        shown = '<span class="cut">%s</span>' % page_text(_("nothing"))
    return shown


def first_difference(expected, written):
    return None if expected == written else parting(expected, written)


def typed_written(result):
    """What a typed case's program wrote, its CR LF line breaks as LF."""
    written = bytes(result.run.written)
    return written.replace(b"\r\n", b"\n") if result.line_break == "CR LF" else written


def typed_places(result, written):
    """Where on the screen each answer was typed: where the kit typed it,
    or else where its prompt ends, as long as the screen showed what was
    expected up to it."""
    case, run = result.case, result.run
    if run.typed_at:
        return [place - bytes(run.written[:place]).count(b"\r\n") if result.line_break == "CR LF" else place
                for place in run.typed_at]
    places = []
    for end in case.prompt_ends[:run.answered]:
        if written[:end] != case.expected[:end]:
            break
        places.append(end)
    return places


def typed_screen(result):
    """A typed case's screen as the person would see it: each answer after
    its prompt, as long as the screen showed what was expected up to it."""
    case, run = result.case, result.run
    written = typed_written(result)
    parts, at, placed = [], 0, 0
    for index, end in enumerate(typed_places(result, written)):
        parts.append(shown_bytes(written[at:end], segment=True) if end > at else "")
        parts.append("<kbd>%s</kbd>\n" % escaped(visible(case.answers[index].rstrip(b"\n"))))
        at, placed = end, index + 1
    parts.append(shown_bytes(written[at:], whole=run.written_size - at))
    notes = []
    if placed < run.answered:
        notes.append(_("typed after that, where the screen had parted from the expected: %s") % ", ".join(
            visible(answer.rstrip(b"\n")) for answer in case.answers[placed:run.answered]))
    elif run.parted is not None:
        notes.append(_("the screen parted from the expected before the answer to \"%s\"; the kit typed on, so that "
                       "the whole dialogue shows") % case.prompt(run.parted))
    if run.answered < len(case.answers):
        notes.append(_("not typed, as its prompt never came: %s") % ", ".join(
            visible(answer.rstrip(b"\n")) for answer in case.answers[run.answered:]))
    if run.through_pipes:
        notes.append(_("the answers were given through pipes, not typed at a terminal"))
    return "".join(parts), notes


def case_bytes(case, result):
    """A case's input or dialogue, then expected against written, then
    standard error, as HTML."""
    run, out = result.run, []
    if case.group == "typed":
        screen, notes = typed_screen(result)
        out.append("<h4>%s</h4>" % page_text(_("The dialogue, as the person would see it (answers typed underlined)")))
        out.append("<pre>%s</pre>" % screen)
        out.extend("<p>%s</p>" % escaped(note) for note in notes)
    else:
        out.append("<h4>%s</h4>" % (escaped(_("The input given, then left open (%s)") % case.left_open)
                                     if case.left_open else page_text(_("The input given, then closed"))))
        out.append("<pre>%s</pre>" % shown_bytes(case.given))
    expected = case.expected.replace(b"\n", b"\r\n") if result.line_break == "CR LF" else case.expected
    mark = first_difference(expected, bytes(run.written))
    # Each size said as "bytes" in English, whatever the number; Romanian's noun agrees with it.
    out.append('<div class="sides"><div><h4>%s</h4><pre>%s</pre></div>' % (page_text(ngettext(
        "Expected (%d bytes)", "Expected (%d bytes)", len(expected)) % len(expected)), shown_bytes(expected, mark)))
    out.append('<div><h4>%s</h4><pre>%s</pre></div></div>' % (page_text(ngettext(
        "Written (%d bytes)", "Written (%d bytes)", run.written_size) % run.written_size),
        shown_bytes(run.written, mark, run.written_size)))
    if run.error_size:
        out.append("<h4>%s</h4><pre>%s</pre>" % (page_text(ngettext(
            "Standard error (%d bytes)", "Standard error (%d bytes)", run.error_size) % run.error_size),
            shown_bytes(run.error, whole=run.error_size)))
    else:
        out.append("<p>%s</p>" % page_text(_("Standard error: empty.")))
    return out


def case_article(verdicts, number, index, result, depth, hide=(), alone=False):
    """A case that did not pass: `depth` "full" shows the dialogue and the
    bytes, "short" the explanation alone, "brief" its first line; a hidden
    group's case its words alone. A page `alone` has no class to go back to."""
    case, run = result.case, result.run
    kind = verdicts.mark(result)
    hidden = case.group in hide
    slip = told(result, hide)
    if depth == "brief" and len(slip) > 100:
        slip = slip[:100] + "\u2026"
    out = ['<article class="case %s" id="p%d-c%d">' % (kind, number, index),
           "<h3>%s %s (%s): %s</h3>" % (MARKS[kind].symbol, escaped(case.name), case.group,
                                        page_text(_(MARKS[kind].head))),
           "<p>%s</p>" % escaped(upper_first(_(HIDDEN_WORDS)) + "." if hidden else case.why),
           '<p class="slip">%s</p>' % escaped(slip)]
    if result.details and depth != "brief" and not hidden:
        out.append("<pre>%s</pre>" % escaped("\n".join(result.details)))
    if run is not None and depth == "full" and not hidden:
        out.extend(case_bytes(case, result))
    if run is not None:
        out.append("<p>%s</p>" % escaped(_("How it ended: %s.") % result.ending))
    if run is not None and depth != "full" and not hidden:
        left = _("Left out: the bytes, as this section is full.") if depth == "short" else _(
            "Left out: the bytes and the details, as this section is full.")
        out.append('<p class="cut">%s</p>' % page_text(left))
    out.append("</article>\n" if alone else '<p class="back"><a href="#grid">%s</a></p></article>\n'
               % page_text(_("Back to the class")))
    return "".join(out)


def program_cases(verdicts, number, results, hide=(), alone=False):
    """The articles of a program's cases that did not pass, in case order:
    in full while REPORT_PROGRAM characters last, then their explanations
    while REPORT_SECTION lasts, then their first lines; the first case of
    each slip first, and only those printed."""
    failed = [index for index, result in enumerate(results) if not result.passed]
    slips = {}
    for index in failed:
        slips.setdefault(slip_kind(results[index].slip), index)
    firsts = sorted(slips.values())
    articles, used = {}, 0
    order = firsts + [index for index in failed if index not in firsts]
    for place, index in enumerate(order):
        # Room kept for the brief articles of the cases still to come.
        room = REPORT_SECTION - used - REPORT_BRIEF * (len(order) - place - 1)
        limits_ = (("full", min(room, REPORT_PROGRAM - used)), ("short", room), ("brief", None))
        if index not in firsts:
            limits_ = limits_[1:]  # a slip's other cases, on the screen alone
        for depth, limit in limits_:
            article = case_article(verdicts, number, index, results[index], depth, hide, alone) \
                if limit is None or limit > 0 else ""
            if article and (limit is None or len(article) <= limit):
                break
        if index not in firsts:
            article = article.replace('<article class="case ', '<article class="more case ', 1)
        used += len(article)
        articles[index] = article
    return [articles[index] for index in failed]


def page_start(title):
    """A page's head, whose policy allows its own style alone, by its hash,
    and the start of its body."""
    import hashlib  # imported here, as only the pages need it
    style_hash = base64.b64encode(hashlib.sha256(REPORT_STYLE.encode("utf-8")).digest()).decode()
    policy = "default-src 'none'; style-src 'sha256-%s'; base-uri 'none'; form-action 'none'" % style_hash
    return ['<!DOCTYPE html>\n<html lang="%s">\n<head>\n<meta charset="utf-8">\n' % language(),
            '<meta http-equiv="Content-Security-Policy" content="%s">\n' % policy,
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n',
            "<title>%s</title>\n" % escaped(title), "<style>%s</style>\n</head>\n<body>\n<main>\n" % REPORT_STYLE]


def report_head(verdicts, cases):
    count, each = len(verdicts.programs), verdicts.tell()
    # Each number said as English says it ("1 programs" too); Romanian's nouns agree with theirs.
    said = _("%(programs)s, %(cases)s, checked by matrix-search-check %(version)s on %(date)s: %(passed)s, "
             "%(failed)s%(unchecked)s. A program passes when every case of the required groups (%(required)s) passes; "
             "the other groups are advice, and a differing choice fails no one.") % {
        "programs": ngettext("%d programs", "%d programs", count) % count,
        "cases": ngettext("%d cases each", "%d cases each", len(cases)) % len(cases),
        "version": VERSION, "date": time.strftime("%Y-%m-%d %H:%M"),
        "passed": ngettext("%d passed", "%d passed", each["passed"]) % each["passed"],
        "failed": ngettext("%d failed", "%d failed", each["failed"]) % each["failed"],
        "unchecked": ngettext(", %d not checked", ", %d not checked", each["unchecked"]) % each["unchecked"]
        if each["unchecked"] else "",
        "required": verdicts.required_words()}
    # The legend in the grid's own words.
    legend = [(kind, "%s %s" % (MARKS[kind].symbol, _(MARKS[kind].cell))) for kind in ("passed", "failed", "advice")]
    legend.append(("differs", "%s %s" % (MARKS["differs"].symbol, _(MARKS["differs"].slip_head))))
    if each["unchecked"]:
        legend.append(("unchecked", "%s %s" % (MARKS["unchecked"].symbol, _(MARKS["unchecked"].cell))))
    first = verdicts.first_case().name if verdicts.first_case() else _("any case")
    return page_start(ngettext("matrix-search: the class report, %d programs",
                               "matrix-search: the class report, %d programs", count) % count) + [
        '<h1 id="grid">%s</h1>\n' % page_text(_("matrix-search: the class report")),
        "<p>%s</p>\n" % escaped(said),
        '<p class="legend">%s ' % " ".join('<span class="%s">%s</span>' % (kind, page_text(words_))
                                           for kind, words_ in legend),
        "<span>%s</span></p>\n" % escaped(_("! fewer than half of the programs that pass %s pass it") % first)]


def grid_head(verdicts, cases, groups):
    hard = verdicts.hard()
    out = ['<div class="scroll" role="region" aria-label="%s" tabindex="0">\n' % page_text(_("Every program's cases")),
           '<table class="grid">\n<caption class="vh">%s</caption>\n<thead>\n<tr>' % page_text(_(
               "Each program's verdict and cases: passed, failed or differing; each column with the share of the class "
               "that passed")),
           '<th scope="col" rowspan="2" class="who">%s</th><th scope="col" rowspan="2">%s</th>'
           '<th scope="col" rowspan="2">%s</th>' % (page_text(_("Program")), page_text(_("Verdict")),
                                                    page_text(_("Score")))]
    out += ['<th scope="col" rowspan="2">%s</th>' % page_text(_("%s passed") % group) for group in groups]
    out += ['<th scope="colgroup" colspan="%d">%s</th>' % (
        sum(case.group == group for case in cases),
        group if verdicts.group_required(group) else page_text(_("%s (advice)") % group)) for group in groups]
    out.append("</tr>\n<tr>")
    # A column's share among the programs checked: one not checked passed nothing and failed nothing.
    checked = [program for program in verdicts.programs if not program.unchecked]
    for column, case in enumerate(cases):
        passed = sum(program.results[column].passed for program in checked)
        flag = case.name in hard
        out.append('<th scope="col" class="case%s" title="%s: %s"><span class="name">%s</span>'
                   '<span class="rate">%s%s</span><span class="vh"> %s</span></th>' % (
                       " hard" if flag else "", escaped(case.name), escaped(case.why), escaped(case.name),
                       "!" if flag else "", "%d%%" % round(100 * passed / len(checked)) if checked else "\u2013",
                       page_text(_("passed; a hard case") if flag else _("passed"))))
    out.append("</tr>\n</thead>\n<tbody>\n")
    return out


def grid(verdicts, cases):
    """The class at a glance: a row per program, a column per case, the
    cases grouped as their bands say."""
    groups = [group for group in GROUPS if any(case.group == group for case in cases)]
    out = grid_head(verdicts, cases, groups)
    for number, program in enumerate(verdicts.programs, 1):
        counts = verdicts.counts(program.results)
        said, score = verdicts.verdict(program), verdicts.score(program)
        out.append('<tr><th scope="row" class="who" title="%s"><a href="#p%d">%s</a></th><td class="verdict %s">%s</td>'
                   '<td>%s</td>' % (escaped(program.name), number, escaped(program.name), said,
                                    page_text(_(MARKS[said].counted)),
                                    decimal(score) if score is not None else "\u2013"))
        out += ['<td>%s</td>' % ("\u2013" if program.unchecked else page_text(_("%(passed)d of %(all)d") % {
            "passed": counts[group]["passed"], "all": sum(counts[group].values())})) for group in groups]
        for index, result in enumerate(program.results):
            kind = verdicts.mark(result)
            words_ = "%s: %s" % (result.case.name, _("not run") if result.not_run and kind != "unchecked"
                                 else _(MARKS[kind].cell))
            cell = '%s<span class="vh">%s</span>' % (MARKS[kind].symbol, escaped(words_))
            if kind != "passed":
                anchor = "p%d" % number if kind == "unchecked" else "p%d-c%d" % (number, index)
                cell = '<a href="#%s" title="%s">%s</a>' % (anchor, escaped(words_), cell)
            out.append('<td class="%s">%s</td>' % (kind, cell))
        out.append("</tr>\n")
    out.append("</tbody>\n</table>\n</div>\n")
    return out


def table_heads(*heads):
    """A table's column heads, and the start of its body."""
    return "".join('<th scope="col">%s</th>' % page_text(head) for head in heads) + "</tr></thead>\n<tbody>\n"


def why_tables(verdicts):
    """Who failed and why; the slips across the class; the advice."""
    numbered = list(enumerate(verdicts.programs, 1))
    failing = [(number, program, verdicts.chief(program)) for number, program in numbered
               if verdicts.verdict(program) == "failed"]
    out = []
    unchecked = [(number, program) for number, program in numbered if program.unchecked]
    if unchecked:
        out.append('<h2 id="unchecked">%s</h2>\n<table class="why" id="unchecked-table">\n<thead><tr>' % page_text(
            _("Not checked, and why: no score; the kit could not run them")) + table_heads(_("Program"), _("Why")))
        for number, program in unchecked:
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td></tr>\n' % (
                number, escaped(program.name), escaped(unchecked_reason(program))))
        out.append("</tbody>\n</table>\n")
    if failing:
        out.append('<h2 id="why">%s</h2>\n<table class="why" id="why-table">\n<thead><tr>' % page_text(
            _("Who failed, and why")) + table_heads(_("Program"), _("The slip that spoils the most required cases"),
                                                    _("Cases"), _("Other slips")))
        for number, program, chief in failing:
            others = sum(slip.kind == "failed" for slip in verdicts.slips(program)) - 1
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td><td>%d</td><td>%d</td></tr>\n' % (
                number, escaped(program.name), escaped(chief.words), len(chief.results), others))
        out.append("</tbody>\n</table>\n")
        out.append('<h2 id="tally">%s</h2>\n<table class="why" id="tally-table">\n<thead><tr>' % page_text(
            _("The slips across the class")) + table_heads(_("Slip"), _("Programs it fails"), _("Which")))
        for words_, programs in verdicts.tally():
            out.append("<tr><td>%s</td><td>%d</td><td>%s</td></tr>\n" % (
                escaped(words_), len(programs), escaped(", ".join(program.name for program in programs))))
        out.append("</tbody>\n</table>\n")
    advice = [(number, program, [slip for slip in verdicts.slips(program) if slip.kind == "advice"])
              for number, program in numbered]
    advice = [entry for entry in advice if entry[2]]
    if advice:
        out.append('<h2 id="advice">%s</h2>\n<table class="why">\n<thead><tr>' % page_text(
            _("Advice: what the groups not required show")) + table_heads(
            _("Program"), _("The slip that spoils the most of those cases"), _("Cases"), _("Other slips")))
        for number, program, slips in advice:
            out.append('<tr><th scope="row"><a href="#p%d">%s</a></th><td>%s</td><td>%d</td><td>%d</td></tr>\n' % (
                number, escaped(program.name), escaped(slips[0].words), len(slips[0].results), len(slips) - 1))
        out.append("</tbody>\n</table>\n")
    return out


def counts_words(verdicts, results):
    counts = verdicts.counts(results)
    return "; ".join(group_words(verdicts, group, results) for group in GROUPS if sum(counts[group].values()))


def program_section(verdicts, number, program):
    """A program's own section in the class report: it prints on pages of
    its own."""
    out = ['<section class="student" id="p%d" aria-labelledby="p%d-h">\n<h2 id="p%d-h">%s</h2>\n'
           % (number, number, number, escaped(program.name))]
    if program.unchecked:
        details = program.results[0].details if program.results else []
        return out + ["<p>%s</p>\n" % escaped(_("Verdict: %s. No score.") % verdict_words(verdicts, program))] + (
            ["<pre>%s</pre>\n" % escaped("\n".join(details))] if details else []) + ["</section>\n"]
    out += ["<p>%s</p>\n" % escaped(_("Verdict: %(verdict)s. Score: %(score)s of 100.") % {
               "verdict": verdict_words(verdicts, program), "score": decimal(verdicts.score(program))}),
           "<p>%s.</p>\n" % escaped(counts_words(verdicts, program.results))]
    if program.strays:
        out.append("<p>%s.</p>\n" % upper_first(_(STRAYS) % escaped(", ".join(program.strays))))
    passed = [result.case.name for result in program.results if result.passed]
    out.append("<p>%s</p>\n" % escaped(_("Passed (%(count)d): %(cases)s.") % {
        "count": len(passed), "cases": ", ".join(passed) or _("none")}))
    out.extend(program_cases(verdicts, number, program.results))
    out.append("</section>\n")
    return out


def class_report(verdicts):
    """The class report: one page, self-contained, that runs nothing."""
    cases = [result.case for result in verdicts.programs[0].results] if verdicts.programs else []
    out = report_head(verdicts, cases) + grid(verdicts, cases) + why_tables(verdicts)
    for number, program in enumerate(verdicts.programs, 1):
        out += program_section(verdicts, number, program)
    out.append("</main>\n</body>\n</html>\n")
    return "".join(out)


def write_html(path, verdicts):
    # newline="\n": the style's hash is of its bytes as written, LF alone.
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(class_report(verdicts))
