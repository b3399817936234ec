# The command: the options parsed once, the check, the reports, the status.
import argparse
import collections
import math
import os
import re
import shutil
import sys
import time
import traceback

from .language import LANGUAGES, _, N_, locale_language, ngettext, speak
from .table import GROUPS, layout, load_table
from .texts import ABOUT, EXIT_STATUS
from .words import readable_name
from .running import Folder, settle_signals, words
from .terminal import terminal_available
from .launchers import Shared
from .handins import hand_ins
from .scheduling import check_all, prepare, processors
from .verdict import Program, Status, Verdicts
from .report_terminal import Progress, report_terminal
from .report_junit import write_junit
from .report_html import write_html
from .report_csv import write_csv
from .report_graders import append_output, classroom_fault, classroom_result, gradescope_fault, gradescope_results
from .report_graders import vpl_fault, vpl_output, write_json
from .report_feedback import write_feedback


class Mistake(Exception):
    """A mistake in the command: said once, before any case runs."""


# argparse's own words, which it says in English: said in the run's language.
# The titles of its two groups of arguments (before Python 3.10, "optional arguments").
ARGPARSE_TITLES = (N_("positional arguments"), N_("options"), N_("optional arguments"))
# Its mistakes, as it words them (%r's quotes taken as part of the value).
ARGPARSE_MISTAKES = (N_("argument %(argument_name)s: %(message)s"), N_("unrecognized arguments: %s"),
                     N_("not allowed with argument %s"), N_("expected one argument"),
                     N_("invalid %(type)s value: %(value)s"), N_("ignored explicit argument %s"),
                     N_("ambiguous option: %(option)s could match %(matches)s"))


def said_again(message):
    """One of argparse's mistakes in the run's language: its English matched
    with ARGPARSE_MISTAKES, the values put in the translation (an argument's
    own mistake said again too); any other left as it is."""
    for template in ARGPARSE_MISTAKES:
        parts = re.split(r"(%\(\w+\)s|%s)", template)
        found = re.fullmatch("".join(re.escape(part) if index % 2 == 0 else "(.+?)"
                                     for index, part in enumerate(parts)), message, re.S)
        if found:
            values = [said_again(value) if name == "%(message)s" else value
                      for name, value in zip(parts[1::2], found.groups())]
            named = {name[2:-2]: value for name, value in zip(parts[1::2], values)}
            return _(template) % (named if "%(" in template else tuple(values))
    return message


class KitFormatter(argparse.RawDescriptionHelpFormatter):
    """argparse's help, its "usage: " in the run's language."""

    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, _("usage: ") if prefix is None else prefix)


class KitParser(argparse.ArgumentParser):
    """The kit's command line, whose mistakes are raised: the graders asked
    for are told of them too."""

    def error(self, message):
        raise Mistake(self.format_usage() + _("%(prog)s: error: %(message)s") % {
            "prog": self.prog, "message": said_again(message)} + "\n")


def language_of(arguments, environment):
    """--lang's language, else the locale's: known before the command line
    is parsed, so that its help and its mistakes are said in it."""
    for index, argument in enumerate(arguments):
        if argument.startswith("--lang="):
            return argument[len("--lang="):] if argument[len("--lang="):] in LANGUAGES else "en"
        if argument == "--lang" and index + 1 < len(arguments):
            return arguments[index + 1] if arguments[index + 1] in LANGUAGES else "en"
    return locale_language(environment)


def make_parser(cases):
    parser = KitParser(
        prog="python3 -m kit" if sys.argv[0].endswith("__main__.py") else os.path.basename(sys.argv[0]),
        formatter_class=KitFormatter, add_help=False,
        description=_("Checks programs with matrix-search's dialogue against its table: %s.")
        % ", ".join("%d %s" % (sum(c.group == g for c in cases), g) for g in GROUPS) + "\n" + _(ABOUT).rstrip(),
        epilog=_(EXIT_STATUS).strip())
    parser._positionals.title, parser._optionals.title = _(parser._positionals.title), _(parser._optionals.title)
    parser.add_argument("-h", "--help", action="help", help=_("show this help message and exit"))
    parser.add_argument("programs", nargs="*", metavar="PROGRAM",
                        help=_("a program to check: a source (.c, .cpp, .java, .py, .js, .pas, .cs), a student's "
                               "folder (an IDE's project too), or a program to run, under --launcher if given; or a "
                               "class: Moodle's "
                               "\"Download all submissions\" zip (or the folder it unpacks to), a folder of GitHub "
                               "Classroom's repositories (gh classroom clone student-repos), or the repositories"))
    parser.add_argument("--launcher", metavar="CMD",
                        help=_("the command that runs each program, such as wine, node or 'java -jar'"))
    parser.add_argument("--require", default="typed", metavar="GROUP[,GROUP]",
                        help=_("the groups whose every case a program must pass: typed (the default), reading, or "
                               "both (typed,reading); the others are advice, and a choice counts only when named "
                               "with --case"))
    parser.add_argument("--points", default="", metavar="GROUP=N[,GROUP=N]",
                        help=_("a group's weight in the score, a whole number from 1, shared evenly among its cases, "
                               "such as typed=60,reading=40; the score is out of 100 whatever the weights add up to; "
                               "a group given points is required; by default each required case weighs the same"))
    newline = parser.add_mutually_exclusive_group()
    newline.add_argument("--crlf", dest="line_break", action="store_const", const="crlf", default="either",
                         help=_("require CR LF line breaks (by default LF or CR LF, one of them throughout)"))
    newline.add_argument("--lf", dest="line_break", action="store_const", const="lf",
                         help=_("require LF line breaks"))
    only = parser.add_mutually_exclusive_group()
    only.add_argument("--typed", action="store_true", help=_("check the typed group alone"))
    only.add_argument("--no-choices", action="store_true", help=_("leave out the choices group"))
    parser.add_argument("--case", action="append", default=[], metavar="NAME",
                        help=_("run this case only (repeatable); it fails the program whatever its group"))
    parser.add_argument("--timeout", type=float, default=5.0, metavar="S",
                        help=_("the seconds a case may run before it is stopped (default 5)"))
    parser.add_argument("--memory", type=int, default=1024, metavar="MIB",
                        help=_("the memory a case may use, in MiB (default 1024; 0: no limit); not bounded on "
                               "Windows"))
    report_options(parser)
    parser.add_argument("--lang", choices=LANGUAGES, default=language_of([], os.environ),
                        help=_("the language of every report: ro (Romanian) or en (English); by default the "
                               "locale's, as gettext reads it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English unless "
                               "it is Romanian"))
    parser.add_argument("--list", action="store_true", help=_("list the cases, each with its group and why, and stop"))
    return parser


def report_options(parser):
    """The reports' and the graders' options."""
    parser.add_argument("--junit", metavar="FILE", help=_("also write a JUnit XML report to FILE"))
    parser.add_argument("--html", metavar="FILE",
                        help=_("also write the class report to FILE: one page, each program's cases at a glance"))
    parser.add_argument("--csv", metavar="FILE",
                        help=_("also write a gradebook to FILE: a row per program, its verdict, its counts, a cell "
                               "a case"))
    parser.add_argument("--vpl", action="store_true",
                        help=_("grade one program for Moodle VPL: on standard output, a comment a slip and the "
                               "grade, between VPL_GRADEMIN and VPL_GRADEMAX (0 and 10 unset); VPL_MAXTIME bounds "
                               "the run"))
    parser.add_argument("--gradescope", metavar="FILE",
                        help=_("grade one program for Gradescope: write its results.json to FILE, a test a case, "
                               "whatever happens"))
    parser.add_argument("--classroom", action="store_true",
                        help=_("grade one program for GitHub Classroom: append result=BASE64, the reporter's JSON, "
                               "to the file GITHUB_OUTPUT names; a point a required case unless --points says "
                               "otherwise"))
    parser.add_argument("--hide", default="", metavar="GROUP[,GROUP]",
                        help=_("keep these groups' inputs and expected outputs out of what a student sees (the "
                               "terminal, --vpl, --gradescope, --classroom, --feedback); the class report keeps "
                               "them"))
    parser.add_argument("--feedback", metavar="DIR",
                        help=_("also write a page per program in DIR, named after its student, folder or source "
                               "(ana.html), to hand back: its verdict, score, slips and failed cases"))


# What the command line asks for, each with its value when not asked.
SETTINGS = (("programs", ()), ("launcher", ()), ("require", ("typed",)), ("points", ()), ("line_break", "either"),
            ("typed", False), ("no_choices", False), ("case", ()), ("timeout", 5.0), ("memory", 1024),
            ("terminal", False), ("junit", None), ("html", None), ("csv", None), ("feedback", None), ("hide", ()),
            ("vpl", False), ("gradescope", None), ("classroom", False), ("grades", (0.0, 10.0)), ("max_time", None),
            ("note", None), ("list", False), ("began", 0.0), ("jobs", 1))


class Settings(collections.namedtuple("Settings", [name for name, _ in SETTINGS],
                                      defaults=[value for _, value in SETTINGS])):
    """What the command line asks for, parsed once and never changed after:
    every layer reads its part (running the limits and the launcher, judging
    the line breaks, the verdict the requirement, the reports their files).
    `points` holds (group, points) pairs."""
    __slots__ = ()


def parse(arguments, cases, began=None):
    """The command line as Settings; a mistake in it raised as Mistake."""
    parser = make_parser(cases)
    given = parser.parse_args(arguments)
    if not given.timeout > 0:
        parser.error(_("--timeout %g: give the seconds a case may run, such as 5 or 0.5") % given.timeout)
    if not given.programs and not given.list:
        parser.error(_("name at least one PROGRAM"))
    if given.memory < 0:
        parser.error(_("--memory %d: give the MiB a case may use, such as 1024, or 0 for no limit") % given.memory)
    require, points, hide = groups_given(parser, given)
    launcher = launcher_given(parser, given.launcher)
    names = [case.name for case in cases]
    for name in given.case:
        if name not in names:
            import difflib  # imported here, for a mistake alone
            close = difflib.get_close_matches(name, names, 1)
            parser.error(_("--case %(name)s: no such case%(close)s (--list lists them)")
                         % {"name": name, "close": _("; did you mean %s?") % close[0] if close else ""})
    files_given(parser, given)
    grades, max_time = graders_given(parser, given)
    settings = Settings(
        programs=tuple(given.programs), launcher=launcher, require=require, points=tuple(points.items()),
        line_break=given.line_break, typed=given.typed, no_choices=given.no_choices, case=tuple(given.case),
        timeout=given.timeout, memory=given.memory, terminal=terminal_available(launcher), junit=given.junit,
        html=given.html, csv=given.csv, feedback=given.feedback, hide=hide, vpl=given.vpl,
        gradescope=given.gradescope, classroom=given.classroom, grades=grades, max_time=max_time, list=given.list,
        began=time.monotonic() if began is None else began,
        # VPL's jail bounds the memory of all of a student's processes together: there, one case at a time.
        jobs=1 if given.vpl else processors())
    timeout, note = fit_to_time(settings, len(chosen_cases(cases, settings)))
    return settings._replace(timeout=timeout, note=note)


def groups_given(parser, given):
    """--require, --points and --hide: the groups required (those given
    points among them), the points, the groups hidden."""
    require = tuple(group.strip() for group in given.require.split(",") if group.strip())
    points = points_given(parser, given.points)
    hide = tuple(group.strip() for group in given.hide.split(",") if group.strip())
    for group in hide:
        if group not in GROUPS:
            parser.error(_("--hide %(group)s: the groups are %(groups)s")
                         % {"group": group, "groups": ", ".join(GROUPS)})
    require += tuple(group for group in points if group not in require)
    for group in require:
        if group not in GROUPS[:2]:
            parser.error(_("--require %s: the groups a program may be required to pass are typed and reading")
                         % group)
    if not require or "reading" in require and given.typed:
        parser.error(_("--require %s: name typed, reading or both, and not reading with --typed") % ",".join(require))
    return require, points, hide


def launcher_given(parser, text):
    """--launcher's words, paths given relative to where the kit started
    made absolute: each program runs in a folder of its own."""
    launcher = tuple(os.path.abspath(word) if os.sep in word and os.path.exists(word) else word
                     for word in words(text)) if text else ()
    if launcher and not shutil.which(launcher[0]):
        parser.error(_("--launcher %s: no such program") % launcher[0])
    return launcher


def files_given(parser, given):
    """The reports' files: each in a folder that can be written."""
    for option in ("junit", "html", "csv", "gradescope", "feedback"):
        path = getattr(given, option, None)
        folder = os.path.dirname(os.path.abspath(path)) if path else None
        if folder and not (os.path.isdir(folder) and os.access(folder, os.W_OK)):
            parser.error(_("--%(option)s %(path)s: no folder %(folder)s to write it in")
                         % {"option": option, "path": path, "folder": folder})
    if given.feedback and os.path.exists(given.feedback) and not os.path.isdir(given.feedback):
        parser.error(_("--feedback %s: not a folder") % given.feedback)


def graders_given(parser, given):
    """The graders' options: one program each; VPL's grades and time for
    the whole run from its environment."""
    for option in ("vpl", "gradescope", "classroom"):
        if getattr(given, option) and len(given.programs) != 1:
            parser.error(_("--%s grades one program, a student's submission: name one PROGRAM") % option)
    if given.classroom and not os.environ.get("GITHUB_OUTPUT"):
        parser.error(_("--classroom: GITHUB_OUTPUT is not set: the kit runs as a step of a GitHub Actions workflow"))
    if not given.vpl:
        return (0.0, 10.0), None
    found = {name: os.environ.get(name, "").strip() for name in ("VPL_GRADEMIN", "VPL_GRADEMAX", "VPL_MAXTIME")}
    for name, text in found.items():
        if text and not re.fullmatch(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)", text):
            parser.error(_("--vpl: %(name)s=%(text)s is not a number") % {"name": name, "text": text})
    grades = (0.0, 10.0)
    if found["VPL_GRADEMIN"] or found["VPL_GRADEMAX"]:
        grades = (float(found["VPL_GRADEMIN"] or 0), float(found["VPL_GRADEMAX"] or 0))
    return grades, float(found["VPL_MAXTIME"]) if found["VPL_MAXTIME"] else None


def fit_to_time(settings, count):
    """Each case's limit, so that `count` cases end within VPL's time for the
    whole run (a fifth of it and a second kept for the build): as many run
    at once as there are jobs, Example first. With it, a note when
    even half a second a case does not fit."""
    if not settings.max_time:
        return settings.timeout, None
    rounds = 1 + math.ceil(max(count - 1, 0) / settings.jobs)
    fitted = (0.8 * settings.max_time - 1) / rounds
    timeout = min(settings.timeout, max(fitted, 0.5))
    if fitted < 0.5:
        # English says "cases" whatever the number; another language may say it in its plural forms.
        return timeout, ngettext("VPL's time for the run (VPL_MAXTIME=%(time)g s) is short for %(count)d cases: each "
                                 "may run 0.5 s, and a program that never ends may outlast it; give the run more time.",
                                 "VPL's time for the run (VPL_MAXTIME=%(time)g s) is short for %(count)d cases: each "
                                 "may run 0.5 s, and a program that never ends may outlast it; give the run more time.",
                                 count) % {"time": settings.max_time, "count": count}
    return timeout, None


def points_given(parser, text):
    """--points typed=60,reading=40 as {"typed": 60, "reading": 40}."""
    points = {}
    for part in filter(None, (part.strip() for part in text.split(","))):
        group, equals, number = part.partition("=")
        group = group.strip()
        if group not in GROUPS[:2] or not re.fullmatch(r"\s*[0-9]+\s*", number) or int(number) < 1:
            parser.error(_("--points %s: give a group its points as GROUP=N, N a whole number from 1, such as "
                           "typed=60; the groups that score are typed and reading") % part)
        if group in points:
            parser.error(_("--points %(points)s: %(group)s is given points twice") % {"points": text, "group": group})
        points[group] = int(number)
    return points


def interrupt(number, frame):
    """A kit told to stop stops as at Ctrl-C."""
    raise KeyboardInterrupt


def chosen_cases(cases, options):
    """The cases to run, grouped as every report shows them."""
    chosen = [case for case in cases if case.name in options.case or not options.case and (
        case.group == "typed" or not options.typed) and not (options.no_choices and case.group == "choices")]
    return sorted(chosen, key=lambda case: GROUPS.index(case.group))


def program_names(handins):
    """Each hand-in's name in the reports: a student's as the platform
    names them; a program given as it is, a folder's own name (ana, not
    class/ana/), a file's path as given, folders that share a name keep
    their paths."""
    names = [handin.name or (os.path.basename(os.path.normpath(os.path.abspath(handin.path)))
                             if os.path.isdir(handin.path) else handin.path) for handin in handins]
    return [readable_name(name if handin.name or not os.path.isdir(handin.path) or names.count(name) == 1
                          else handin.path) for name, handin in zip(names, handins)]


def check(options, cases):
    """Builds and checks every hand-in: the verdicts and the hand-ins, or
    None when stopped. A class's archive is unpacked into a folder of the
    kit's, there while its programs run."""
    try:
        with Folder() as unpacked, Folder() as builds:
            handins = hand_ins(options.programs, unpacked)
            grader = next((name for name in ("vpl", "gradescope", "classroom") if getattr(options, name)), None)
            if grader and len(handins) != 1:
                raise Mistake(_("error: --%(grader)s grades one program, a student's submission: %(given)s holds "
                                "%(count)d") % {"grader": grader, "given": options.programs[0], "count": len(handins)}
                              + "\n")
            # One that cannot be checked goes to the checking as its Unchecked, in its place.
            built = iter(prepare([handin.path for handin in handins if not handin.unchecked], options.launcher,
                                 options, builds))
            commands = [handin.unchecked or next(built) for handin in handins]
            with Shared(options.launcher):
                for_grader = options.vpl or options.gradescope or options.classroom
                outcome = check_all(commands, cases, options,
                                    Progress(len(commands) * len(cases), len(commands), shown=not for_grader))
    except KeyboardInterrupt:
        print(_("stopped before the end, with every program it had started"), file=sys.stderr)
        return None
    finally:
        Folder.remove_left()
    programs = [Program(name, results) for name, results in zip(program_names(handins), outcome)]
    return Verdicts(programs, options.require, options.case, options.points), handins


def report(verdicts, handins, options, done):
    """Every report asked for; the files whatever becomes of the terminal.
    `done` gathers the graders told."""
    try:
        if options.vpl:
            sys.stdout.write(vpl_output(verdicts, verdicts.programs[0], options.hide, options.grades, options.note))
            done.add("vpl")
        else:
            report_terminal(verdicts, sys.stdout, options.hide)
        sys.stdout.flush()
    except BrokenPipeError:
        # The report's reader went (| head): nothing more to say to it, and
        # the status stays what the cases made it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    finally:
        write_graders(verdicts, options, done)
        if options.junit:
            write_junit(options.junit, verdicts)
        if options.html:
            write_html(options.html, verdicts)
        if options.csv:
            write_csv(options.csv, verdicts)
        if options.feedback:
            write_feedback(options.feedback, verdicts, handins, options.hide)


def write_graders(verdicts, options, done):
    """The graders' files, before the teacher's: one of those that fails
    leaves them written."""
    if options.gradescope:
        write_json(options.gradescope, gradescope_results(verdicts, verdicts.programs[0], options.hide,
                                                          time.monotonic() - options.began))
        done.add("gradescope")
    if options.classroom:
        result = classroom_result(verdicts, verdicts.programs[0], options.hide)
        append_output(os.environ["GITHUB_OUTPUT"], "result", result)
        done.add("classroom")


def graders_fault(arguments, words, began, done):
    """Tells each grader asked for, and not told yet, that the kit could not
    grade: whatever happens, Gradescope finds its file."""
    asked = argparse.ArgumentParser(add_help=False, exit_on_error=False)
    asked.add_argument("--vpl", action="store_true")
    asked.add_argument("--gradescope")
    asked.add_argument("--classroom", action="store_true")
    try:
        found = asked.parse_known_args(arguments)[0]
    except (argparse.ArgumentError, SystemExit):
        return
    if found.vpl and "vpl" not in done:
        sys.stdout.write(vpl_fault(words))
        sys.stdout.flush()
    if found.gradescope and "gradescope" not in done:
        try:
            write_json(found.gradescope, gradescope_fault(words, time.monotonic() - began))
        except OSError as error:
            print(_("error: --gradescope %(file)s: %(why)s")
                  % {"file": found.gradescope, "why": error.strerror or error}, file=sys.stderr)
    if found.classroom and "classroom" not in done and os.environ.get("GITHUB_OUTPUT"):
        try:
            append_output(os.environ["GITHUB_OUTPUT"], "result", classroom_fault(words))
        except OSError as error:
            print(_("error: GITHUB_OUTPUT=%(file)s: %(why)s") % {"file": os.environ["GITHUB_OUTPUT"],
                                                                 "why": error.strerror or error}, file=sys.stderr)


def main(arguments):
    """The kit's command: its exit status. A grader asked for is told
    whatever happens, the kit's own fault included."""
    began, done = time.monotonic(), set()
    try:
        return graded(arguments, began, done)
    except BrokenPipeError:
        raise
    except Mistake as mistake:
        sys.stderr.write(str(mistake))
        graders_fault(arguments, str(mistake).strip().splitlines()[-1], began, done)
        return Status.MISTAKE
    except Exception as error:
        graders_fault(arguments, _("the checking kit itself failed (%(error)s: %(why)s); please report it") % {
            "error": type(error).__name__, "why": error}, began, done)
        raise


def graded(arguments, began, done):
    # Whatever a program writes, the report is written: what the output's
    # encoding cannot hold is said as near as it can, never a crash.
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="readable")
    speak(language_of(arguments, os.environ))
    settle_signals(interrupt)
    cases = load_table()
    options = parse(arguments, cases, began)
    if options.list:
        for case in cases:
            print("%-32s %-8s %s" % (case.name, case.group, _("%(why)s (input: %(input)s)")
                                     % {"why": case.why, "input": layout(case)}))
        return Status.PASSED
    chosen = chosen_cases(cases, options)
    checked = check(options, chosen)
    if checked is None:
        graders_fault(arguments, _("stopped before the end"), began, done)
        return Status.STOPPED
    verdicts, handins = checked
    report(verdicts, handins, options, done)
    return verdicts.status()


def as_command():
    """The kit as a command: its status, also for a fault of its own."""
    speak(language_of(sys.argv[1:], os.environ))
    # Refused at once: an older Python runs the kit, but not as it must.
    if sys.version_info < (3, 9):
        sys.stderr.write(_("error: the kit needs Python 3.9 or later; this is Python %(major)d.%(minor)d")
                         % {"major": sys.version_info[0], "minor": sys.version_info[1]} + "\n")
        sys.exit(Status.MISTAKE)
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader of --list or --help went (| head).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(Status.PASSED)
    except Exception:  # noqa: BLE001 (a fault of the kit's own still ends with a status it documents)
        traceback.print_exc()
        print(_("error: the kit itself failed (above); please report it"), file=sys.stderr)
        sys.exit(Status.FAULT)


if __name__ == "__main__":
    as_command()
