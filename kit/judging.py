# Judging: a run against its case: passed, or the slip that fails it, with
# how the run ended decided here once.
import re

from .language import N_, _, language, ngettext
from .table import PROMPT
from .texts import STRAYS
from .words import build_slip, difference, explain_output, last_line, pause_slip, quoted
from .running import FILE_SIZE, OVERRUN, cpu_seconds, crash_words


class Limit:
    """A limit that stopped a program: its kind ("cpu", "output", "file" or
    "memory"), the words that name it, and what the program did, in short."""

    def __init__(self, kind, words, deed):
        self.kind, self.words, self.deed = kind, words, deed



class Result:
    """A case's verdict on a program: passed or not, the one line that names
    the slip, and the details."""

    def __init__(self, case, run=None, not_run=None):
        self.case, self.run = case, run
        self.passed = False
        self.slip = build_slip(not_run) if not_run else not_run
        self.details = []
        self.line_break = None
        self.limit = None  # the limit that stopped it: a Limit
        self.not_run = bool(not_run)
        # Why the kit could not check its program, where that is not the
        # student's doing (a compiler missing here, two entry points).
        self.unchecked = None
        self.advice = None  # what the teacher can do about it

    @property
    def ending(self):
        """How its run ended, in words, or None where it never ran."""
        return ending_words(self) if self.run is not None else None


def ending_words(result):
    """How the program's run ended, in words: a program the kit stopped is
    never said to have crashed."""
    run = result.run
    said = []
    if run.timed_out:
        said.append(_("timed out, and was stopped"))
    if run.overran:
        said.append(_("stopped: it wrote too much on %s") % run.overran)
    if run.cpu_limit:
        said.append(_("stopped at its limit of processor time"))
    if run.waited_early is not None or run.waits_after:
        said.append(_("stopped while it waited for an answer"))
    if result.limit and result.limit.words not in said:
        said.append(result.limit.words)
    if said or run.stopped:
        return "; ".join(said) or _("stopped by the kit")
    crash = crash_words(run.status)
    if crash:
        return _("crashed: %s") % crash
    return _("exit status %d") % run.status if run.status is not None else _("how it ended is not known")


def limit_met(run, options):
    """The limit that stopped a program, as a Limit, or None: known from the
    kit's own facts alone (the signal, the status, the peak memory and the
    files it wrote), never from what the program said."""
    # The deed follows "the program" or "the program was" in the kit's
    # account of a run it stopped early.
    if run.cpu_limit:
        return Limit("cpu", _("stopped after %d s of processor time: a loop without end?") % cpu_seconds(options),
                     _("stopped after %d s of processor time") % cpu_seconds(options))
    if run.overran:
        deed = _("wrote more than %(size)d KiB past the expected output on %(stream)s") % {
            "size": OVERRUN // 1024, "stream": run.overran}
        return Limit("output", _("stopped: %s") % deed, deed)
    if run.file_limit:
        deed = _("wrote a file larger than %d MiB") % (FILE_SIZE >> 20)
        return Limit("file", _("stopped: %s, the most a case may write") % deed, deed)
    if options.memory and run.status and not run.stopped and not run.timed_out and (
            (run.peak or 0) >= 0.9 * options.memory * 1024 * 1024):
        deed = _("used more than %s of memory") % (
            "%d GiB" % (options.memory >> 10) if options.memory % 1024 == 0 else "%d MiB" % options.memory)
        return Limit("memory", _("stopped: %s, the most a case may use (--memory)") % deed, deed)
    return None


def waiting_faults(case, run, options, written):
    """What a run's time and waits say, in words."""
    faults = []
    if run.timed_out:
        shown = PROMPT.findall(written)
        where = _("after the prompt \"%s\"") % shown[-1].decode() if shown else _("before its first prompt")
        if case.group == "typed" and run.answered < len(case.answers):
            where = _("waiting for the prompt \"%s\"") % case.prompt(run.answered)
        # Seconds with a decimal comma in Romanian, as people write them.
        seconds = "%g" % options.timeout
        text = _("timed out: still running after %(seconds)s s, %(where)s") % {
            "seconds": seconds.replace(".", ",") if language() == "ro" else seconds, "where": where}
        if case.group == "typed":
            text = ngettext("%(text)s, with %(typed)d of %(all)d answers typed",
                            "%(text)s, with %(typed)d of %(all)d answers typed", len(case.answers)) % {
                                "text": text, "typed": run.answered, "all": len(case.answers)}
        elif case.left_open:
            text = _("%s; its input was left open after its bytes, where a program that reads on after a failed "
                     "read, or reads all of its input first, waits") % text
        else:
            text = _("%s; its input was closed after its bytes") % text
        faults.append(_("%s (--timeout S gives each case longer)") % text)
    if run.late_prompts and run.waited_early == 0:
        # The first prompt came after the first answer, before any scanf format could read on.
        late = _("writes each prompt after its answer is read: nothing shows until the first answer is typed, "
                 "where the prompt is written first, then its answer read")
        faults.insert(0, _("%s; and after the last answer it waits for more") % late if run.waits_after else late)
        return faults
    if run.late_prompts:
        # The cause first: the time it took follows from it.
        late = _("each prompt shows only after the next answer is typed: a scanf format that ends in a blank or "
                 "\"\\n\" (%s) reads on past the line break until the next number comes") % '"%d\\n", "%d "'
        faults.insert(0, _("%s; and after the last answer it waits for more") % late if run.waits_after else late)
        return faults
    if run.waited_early is not None:
        faults.append(_("waited for an answer before its prompt \"%s\" was on the screen: flush each prompt before "
                        "reading (or does it read all of its input first?)") % case.prompt(run.waited_early))
    if run.waits_after and case.group == "typed":
        faults.append(_("waited for more input after its whole dialogue, at the terminal"))
    elif run.waits_after:
        faults.append(_("waited for more input after all of its bytes, its input left open as a person's would be: "
                        "a program that reads on after a failed read, or reads all of its input first, waits there"))
    return faults


# Free Pascal's runtime errors, as its programs end with them (its exit
# status, and "Runtime error N at $ADDRESS" on standard error).
PASCAL_ERRORS = {106: N_("a read met what is not a number (Free Pascal's runtime error 106, invalid numeric format)"),
                 200: N_("a division by zero (Free Pascal's runtime error 200)"),
                 201: N_("an index outside its array, or a value outside its type (Free Pascal's runtime error 201, "
                         "range check)"),
                 202: N_("a stack overflow (Free Pascal's runtime error 202)"),
                 215: N_("an arithmetic overflow (Free Pascal's runtime error 215)"),
                 216: N_("memory that is not the program's (Free Pascal's runtime error 216, general protection "
                         "fault)")}


def pascal_error(status, tail):
    """A Free Pascal program's runtime error, in words, or None."""
    found = re.match(r"Runtime error (\d+) at ", tail or "")
    return _(PASCAL_ERRORS[status]) if found and int(found.group(1)) == status in PASCAL_ERRORS else None


def ending_faults(case, run, options, written, result):
    """What is wrong with how a run ended, in words: its time, its waits, a
    limit met (kept in the result), a crash, its exit status. Returns the
    faults, the crash's words and the status that fails it."""
    faults = waiting_faults(case, run, options, written)
    result.limit = limit_met(run, options)
    if result.limit:
        faults.append(result.limit.words)
    if run.timed_out or run.stopped or result.limit:
        return faults, None, 0  # the kit ended it, not the program
    if run.status is None:
        faults.append(_("ended, but the kit could not learn how: its exit status never reached the kit, so it cannot "
                        "pass (did something else wait for the program?)"))
        return faults, None, 0
    # Where its last words were read is said as verdict's slip_kind finds it: "; WHERE: words".
    crash = crash_words(run.status)
    if crash:
        tail = last_line(run.error)
        faults.append(_("crashed: %s") % crash + ("; %s: %s" % (_("standard error ends"), tail) if tail else ""))
        return faults, crash, 0
    if run.status:
        tail = last_line(run.error) if case.group != "typed" else last_line(written)
        where = _("standard error ends") if case.group != "typed" else _("the terminal's last line")
        pascal = pascal_error(run.status, tail)
        said = _("ends with exit status %d, not 0") % run.status + (": %s" % pascal if pascal else "")
        faults.append(said + ("; %s: %s" % (where, tail) if tail else ""))
    return faults, None, run.status


def judge(case, run, options):
    result = Result(case, run)
    expected = case.expected
    if run.not_started:
        result.slip = run.not_started
        return result
    written = run.written
    line_break = None
    if b"\r\n" in written and options.line_break != "lf":
        lf = written.replace(b"\r\n", b"\n")
        if b"\n" in lf and lf.count(b"\n") == written.count(b"\r\n"):
            line_break, written = "CR LF", lf
    elif b"\n" in written and options.line_break != "crlf":
        line_break = "LF"
    result.line_break = line_break
    faults, crash, status = ending_faults(case, run, options, written, result)
    output_slip = None
    if written != expected or (options.line_break == "crlf" and b"\n" in expected and line_break != "CR LF"):
        if written == expected or written.replace(b"\r\n", b"\n") == expected:
            if b"\r\n" in written and re.search(rb"(?<!\r)\n", written):
                output_slip = _("mixes line breaks: some lines end in CR LF, others in LF alone; use one throughout")
            elif options.line_break == "crlf":
                output_slip = _("ends its lines with LF alone, where --crlf asks for CR LF")
            else:
                output_slip = _("ends its lines with CR LF, where --lf asks for LF alone")
        else:
            output_slip = explain_output(expected, written.replace(b"\r\n", b"\n"), case)
        if not faults:
            faults.append(output_slip)
        crlf = line_break == "CR LF" or options.line_break == "crlf"
        result.details = difference(expected.replace(b"\n", b"\r\n") if crlf else expected, run.written)
    if run.error_size and case.group != "typed" and not crash and not status:
        faults.append(pause_slip(run.error) or ngettext(
            "writes on standard error (%(size)d bytes), which must stay empty: %(first)s",
            "writes on standard error (%(size)d bytes), which must stay empty: %(first)s", run.error_size) % {
                "size": run.error_size, "first": quoted(run.error.split(b"\n")[0])})
    if run.strays:
        result.details.append(_(STRAYS) % ", ".join(run.strays))
    result.passed = not faults
    result.slip = faults[0] if faults else None
    result.details = faults[1:] + ([output_slip] if output_slip and output_slip not in faults else []) \
        + result.details
    return result
