# The graders: Moodle VPL's comments and grade, Gradescope's results.json,
# GitHub Classroom's result.
import base64
import json

from .language import _, count, decimal, ngettext
from .table import VERSION
from .texts import MARKS
from .words import visible
from .verdict import score_text
from .reports import shown_case, slip_words, student_slips, told, unchecked_words, upper_first, verdict_words
from .report_terminal import HIDDEN_WORDS
from .report_html import counts_words, typed_places, typed_written


# The most a grader's text shows of one side of a case (its input, the
# expected output, the written one): a student reads it, in a grader's page.
GRADER_SIDE = 2048
GRADER_LINES = 60


def text_lines(data, whole=None):
    """Bytes as lines of text, each byte readable, cut past GRADER_SIDE bytes
    or GRADER_LINES lines; `whole` is the size before the kit kept only the
    first bytes."""
    whole = len(data) if whole is None else whole
    kept = bytes(data[:GRADER_SIDE])
    lines = kept.split(b"\n")
    ended = lines[-1] == b"" and len(lines) > 1
    if ended:
        lines.pop()
    shown = [visible(line) for line in lines[:GRADER_LINES]]
    if len(lines) > GRADER_LINES or whole > len(kept):
        shown.append("... " + ngettext("cut here: %(shown)d of %(whole)d bytes shown",
                                       "cut here: %(shown)d of %(whole)d bytes shown", whole) % {
            "shown": len(b"\n".join(lines[:GRADER_LINES])), "whole": whole})
    elif not data:
        shown = [_("(nothing)")]
    elif not ended:
        shown[-1] += "   " + _("(no line break at the end)")
    return shown


def typed_join(screen, places, answers):
    """A typed screen with each answer after its place, as a terminal shows it."""
    joined, at = b"", 0
    for place, answer in zip(places, answers):
        joined += screen[at:place] + answer
        at = place
    return joined + screen[at:]


def case_sides(result):
    """A case's dialogue as text: (heading, lines) for its input or, typed,
    the screen turn by turn, then the expected output, the written one and
    standard error."""
    case, run = result.case, result.run
    if run is None:
        return []
    if case.group == "typed":
        written = typed_written(result)
        shown = typed_join(written, typed_places(result, written), case.answers)
        sides = [(_("Expected, each answer typed after its prompt"),
                  text_lines(typed_join(case.expected, case.prompt_ends, case.answers))),
                 (_("Written, each answer typed after its prompt"),
                  text_lines(shown, len(shown) + run.written_size - len(run.written)))]
    else:
        # Each size said as "bytes" in English, whatever the number; Romanian's noun agrees with it.
        sides = [(_("The input given, then left open") if case.left_open else _("The input given, then closed"),
                  text_lines(case.given)),
                 (ngettext("Expected (%d bytes)", "Expected (%d bytes)", len(case.expected)) % len(case.expected),
                  text_lines(case.expected)),
                 (ngettext("Written (%d bytes)", "Written (%d bytes)", run.written_size) % run.written_size,
                  text_lines(run.written, run.written_size))]
    if run.error_size:
        sides.append((ngettext("Standard error (%d bytes)", "Standard error (%d bytes)", run.error_size)
                      % run.error_size, text_lines(run.error, run.error_size)))
    return sides


def case_text(result, hide):
    """A case that did not pass, in words then turn by turn, as a student
    reads it; a hidden group's case in words alone."""
    lines = [told(result, hide)]
    if result.case.group in hide:
        return lines + [_(HIDDEN_WORDS)]
    lines += result.details
    for heading, shown in case_sides(result):
        lines += ["", heading + ":"] + ["    " + line for line in shown]
    if result.run is not None:
        lines += ["", _("How it ended: %s.") % result.ending]
    return lines


def vpl_title(text):
    """A title line of a VPL comment: VPL takes a title that ends in a
    bracket for a grade's reduction."""
    text = " ".join(text.split())
    return "-" + text + ("." if text.endswith(")") else "")


def vpl_slip(slip, hide):
    """A VPL comment block for a slip: its words as the title, the cases it
    spoils, then a case that shows it, turn by turn, preformatted."""
    names = slip.names
    lines = ["<|--", vpl_title(slip_words(slip, hide)), "%s, %s: %s" % (
        _(MARKS[slip.kind].kind), count(len(names), "%d case", "%d cases"), ", ".join(names[:12]) + (
            _(", and %d more") % (len(names) - 12) if len(names) > 12 else ""))]
    shown = shown_case(slip, hide)
    if shown is None:
        return lines + [upper_first(_(HIDDEN_WORDS)) + ".", "--|>"]
    lines.append(_("In %(case)s (%(group)s): %(why)s") % {
        "case": shown.case.name, "group": shown.case.group, "why": " ".join(shown.case.why.split())})
    lines += [">" + detail for detail in shown.details]
    for heading, side in case_sides(shown):
        lines += [heading + ":"] + [">" + line for line in side]
    return lines + ["--|>"]


def verdict_line(verdicts, program):
    """The kit's version, the verdict and the score, in a line."""
    return _("matrix-search-check %(version)s: %(verdict)s, score %(score)s of 100") % {
        "version": VERSION, "verdict": _("passed") if verdicts.verdict(program) == "passed" else _("failed"),
        "score": decimal(verdicts.score(program))}


def unchecked_text(program):
    """What a student reads of a program the kit could not check."""
    return _("%(why)s. The kit could not check your program here, so it gives it no score: your teacher will look at "
             "it.") % {"why": upper_first(unchecked_words(program, teacher=False))}


def vpl_output(verdicts, program, hide, grades, note=None):
    """What VPL reads on standard output: a comment block for the verdict,
    one per slip, then the grade, the score scaled to VPL's grades; no grade
    for a program not checked."""
    if program.unchecked:
        return vpl_comment(_("The checking kit did not check this program"), unchecked_text(program))
    lines = ["<|--", vpl_title(verdict_line(verdicts, program)), upper_first(verdict_words(verdicts, program)) + ".",
             counts_words(verdicts, program.results) + "."]
    if note:
        lines.append(note)
    lines.append("--|>")
    for slip in student_slips(verdicts, program):
        lines += vpl_slip(slip, hide)
    low, high = grades
    lines.append("Grade :=>>%s" % score_text(verdicts.grade(program, low, high)))
    return "\n".join(lines) + "\n"


def student_text(verdicts, program, hide):
    """What a grader shows a student first: the verdict and score, the slip
    to fix first with a case that shows it, then the other slips in words,
    advice last and marked as not counting."""
    lines = [verdict_line(verdicts, program), upper_first(verdict_words(verdicts, program)) + ".",
             counts_words(verdicts, program.results) + "."]
    chief = verdicts.chief(program)
    for slip in student_slips(verdicts, program):
        lines += ["", "%s, %s: %s" % (_("Fix this first") if slip is chief else _(MARKS[slip.kind].kind),
                                      count(len(slip.results), "%d case", "%d cases"), slip_words(slip, hide))]
        shown = shown_case(slip, hide) if slip is chief else None
        for heading, side in case_sides(shown) if shown else ():
            lines += [heading + ":"] + ["    " + line for line in side]
    return "\n".join(lines)


def gradescope_test(verdicts, result, share, hide):
    """A case as a Gradescope test: its share of the score, and what a
    student reads of it."""
    mark = verdicts.mark(result)
    output = _("passed") if result.passed else "\n".join(
        ["%s:" % _(MARKS[mark].kind)] + case_text(result, hide))
    # A suffix in words, or none ("").
    suffix = _(MARKS[mark].gradescope) if MARKS[mark].gradescope else ""
    return {"name": "%s (%s%s)" % (result.case.name, result.case.group, suffix),
            "score": round(share if result.passed else 0.0, 4), "max_score": round(share, 4),
            "status": "passed" if result.passed else "failed", "output": output, "output_format": "text",
            "visibility": "visible"}


def gradescope_results(verdicts, program, hide, seconds):
    """results.json as Gradescope reads it: the verdict and what to fix first,
    then a test a required case with its share of 100, failed ones first,
    and the score; advice is told in words, as no test of its own."""
    if program.unchecked:
        # Gradescope takes no submission without a score: 0, said not to be one.
        return {"score": 0, "execution_time": round(seconds), "output_format": "text", "tests": [],
                "output": unchecked_text(program) + " " + _("Gradescope needs a number: this 0 is not a grade.")}
    shares = sorted(verdicts.shares(program), key=lambda pair: pair[0].passed)
    return {"score": verdicts.score(program), "execution_time": round(seconds),
            "output": student_text(verdicts, program, hide), "output_format": "text",
            "tests": [gradescope_test(verdicts, result, share, hide) for result, share in shares]}


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def gradescope_fault(words, seconds):
    """results.json when the kit could not grade: Gradescope shows its
    words, where a missing file shows that the autograder failed."""
    return {"score": 0, "execution_time": round(seconds), "output_format": "text", "tests": [],
            "output": _("The checking kit could not grade this submission, and gives it no points: %s") % words}


# GitHub Classroom's reporter takes the result in an environment variable,
# and Linux takes at most 128 KiB in one: a result is kept within half that.
CLASSROOM_SIZE = 64 * 1024


def classroom_result(verdicts, program, hide):
    """A grading step's result as GitHub Classroom's reporter (v1) reads it:
    a test a required case, failed ones first. The reporter prints a test's
    name and code alone, so the first test's code is the verdict, the score
    and what to fix first. It records the sum of the tests' scores, out of
    max_score, and shows no test's own: the score is held by one test (the
    first passed), so that the sum is the kit's very number, out of 100."""
    if program.unchecked:
        return classroom_fault(unchecked_text(program))
    required = [result for result in program.results if verdicts.is_required(result.case)]
    ordered = sorted(required, key=lambda result: result.passed)
    carrier = next((result for result in ordered if result.passed), None)
    tests = [{"name": "%s (%s)" % (result.case.name, result.case.group), "status": "pass" if result.passed else "fail",
              "score": verdicts.score(program) if result is carrier else 0, "max_score": 0,
              "message": "" if result.passed else "\n".join(case_text(result, hide)), "test_code": "",
              "filename": "", "line_no": 0, "duration": round(1000 * result.run.seconds) if result.run else 0}
             for result in ordered]
    if tests:
        tests[0]["test_code"] = student_text(verdicts, program, hide)
    return fitted({"version": 1, "status": "pass" if verdicts.verdict(program) == "passed" else "fail",
                   "max_score": 100, "tests": tests})


def encoded_size(result):
    return len(base64.b64encode(json.dumps(result).encode("utf-8")))


def fitted(result):
    """The result within CLASSROOM_SIZE, whatever a program wrote: the
    tests' messages cut, then dropped, then the first test's code cut,
    each saying so."""
    cut = "\n... " + _("cut here: the result must fit in 64 KiB")
    for limit in (2048, 256, 0):
        if encoded_size(result) <= CLASSROOM_SIZE:
            return result
        for test in result["tests"]:
            if len(test["message"]) > limit:
                test["message"] = test["message"][:limit] + cut if limit else _("cut: the result must fit in 64 KiB")
    if result["tests"] and encoded_size(result) > CLASSROOM_SIZE:
        result["tests"][0]["test_code"] = result["tests"][0]["test_code"][:8192] + cut
    return result


def classroom_fault(words):
    """A grading step's result when the kit could not grade: an error."""
    return {"version": 1, "status": "error", "max_score": 0, "tests": [
        {"name": "matrix-search-check", "status": "error", "score": 0, "message": words, "test_code": "",
         "filename": "", "line_no": 0, "duration": 0}]}


def append_output(path, name, data):
    """An output of a GitHub Actions step, `name=` and the base64 of its JSON."""
    with open(path, "a", encoding="utf-8") as f:
        f.write("%s=%s\n" % (name, base64.b64encode(json.dumps(data).encode("utf-8")).decode("ascii")))


def vpl_fault(words):
    """What VPL reads when the kit could not grade: a comment, no grade."""
    return vpl_comment(_("The checking kit could not grade this program"), words)


def vpl_comment(title, words):
    """A VPL comment block of one title and one paragraph, and no grade."""
    return "<|--\n%s\n%s\n--|>\n" % (vpl_title(title), " ".join(words.split()))
