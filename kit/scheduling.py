# Scheduling: each program built, then its cases run, as many at once as
# there are processors, Example first.
import os
import re
import shutil
import subprocess
import sys

from .language import N_, _, language, ngettext
from .running import Folder, RUNNING, RUNNING_LOCK, STOPPING, bounded, executable_name, start, stop, words
from .pipes import run_piped
from .terminal import run_typed
from .judging import Result, judge


# What each kind of source needs: how it is built, then run.
SOURCES = {".c": "C", ".cpp": "C++", ".cc": "C++", ".cxx": "C++", ".py": "Python", ".java": "Java", ".js": "JavaScript",
           ".pas": "Pascal", ".pp": "Pascal", ".dpr": "Pascal", ".cs": "C#"}
COMPILERS = {"C": ("CC", ["cc", "gcc", "clang"]), "C++": ("CXX", ["c++", "g++", "clang++"]), "Java": (None, ["javac"]),
             "JavaScript": (None, ["node"]), "Pascal": (None, ["fpc"]), "C#": (None, ["mcs"]), "mono": (None, ["mono"])}
# Where a kind's tools come from, for a machine that lacks them.
INSTALL = {"Pascal": N_("on Debian, apt install fp-compiler; on Windows, Free Pascal from freepascal.org"),
           "C#": N_("on Debian, apt install mono-mcs; on Windows, Mono from mono-project.com"),
           "mono": N_("on Debian, apt install mono-runtime; on Windows, Mono from mono-project.com"),
           "Java": N_("on Debian, apt install default-jdk-headless; on Windows, a JDK from adoptium.net"),
           "JavaScript": N_("on Debian, apt install nodejs; on Windows, Node.js from nodejs.org")}
# The seconds a source may take to build.
BUILD_TIME = 120
# Flags that take ordinary student code: the GNU dialects, warnings off.
FLAGS = {"C": ["-std=gnu11", "-O2", "-w"], "C++": ["-std=gnu++17", "-O2", "-w"]}
# A short run's JVM: its first compiler alone and the serial collector start
# fastest, and no performance data file is written.
JAVA = ["-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-XX:-UsePerfData"]
# A variable never set holds the same value every run, where the compiler
# can (GCC 12, Clang 16 and later): the same program, the same verdict.
PATTERN = "-ftrivial-auto-var-init=pattern"


class Unchecked(Exception):
    """What keeps one program from being checked (two sources in its folder,
    a missing compiler, a build that failed, a program that cannot start):
    it fails that program alone, in these words, and the class goes on."""

    def __init__(self, words, details=()):
        super().__init__(words)
        self.words, self.details = words, list(details)


def source_of(program):
    """The source file a PROGRAM names, a file or a folder holding one, or
    None for a program that runs as it is."""
    if os.path.isdir(program):
        found = sorted(name for name in os.listdir(program) if os.path.splitext(name)[1].lower() in SOURCES)
        if len(found) != 1:
            raise Unchecked(_("not checked: its folder holds %(found)s, where the kit takes one source file "
                              "(%(kinds)s)") % {"found": sources_found(found), "kinds": ", ".join(sorted(SOURCES))})
        return os.path.join(program, found[0])
    if os.path.isfile(program) and os.path.splitext(program)[1].lower() in SOURCES:
        return program
    return None


def sources_found(found):
    """The sources a folder holds, other than one, in words: the first
    three named."""
    if not found:
        return _("no source")
    more = len(found) - 3
    named = found[:3] + ([ngettext("%d more", "%d more", more) % more] if len(found) > 4 else found[3:])
    listed = _("%(some)s and %(last)s") % {"some": ", ".join(named[:-1]), "last": named[-1]}
    return ngettext("%(count)d source, %(names)s", "%(count)d sources, %(names)s", len(found)) % {
        "count": len(found), "names": listed}


def tool(kind):
    """The command that builds or runs a kind of source."""
    variable, names = COMPILERS[kind]
    if variable and os.environ.get(variable):
        found = words(os.environ[variable])
        if shutil.which(found[0]):
            return found
        raise Unchecked(_("not checked: %(variable)s=%(value)s: no such program, to build its %(kind)s source") % {
            "variable": variable, "value": os.environ[variable], "kind": kind})
    for name in names:
        if shutil.which(name):
            return [name]
    if kind in ("C", "C++", "Java", "Pascal", "C#"):
        missing = _("not checked: no %(kind)s compiler on PATH (%(names)s)%(nor)s, which its %(kind)s source needs")
    elif kind == "mono":
        missing = _("not checked: no mono on PATH, which runs a C# program")
    else:
        missing = _("not checked: no %(kind)s interpreter on PATH (%(names)s)%(nor)s, which its %(kind)s source needs")
    raise Unchecked(missing % {"kind": kind, "names": ", ".join(names),
                               "nor": _(" nor %s set") % variable if variable else ""} + (
        " (%s)" % _(INSTALL[kind]) if kind in INSTALL else ""))


def build(source, kind, folder, options):
    """Builds a source in `folder`: the command that runs it."""
    absolute = os.path.abspath(source)
    if kind == "Python":
        return [sys.executable, absolute]
    if kind == "JavaScript":
        return tool(kind) + [absolute]
    if kind == "Java":
        classes = os.path.join(folder, "classes")
        command = tool(kind) + ["-encoding", "UTF-8", "-d", classes, absolute]
        run = [shutil.which("java") or "java", *JAVA, "-cp", classes, os.path.splitext(os.path.basename(source))[0]]
    elif kind == "Pascal":
        program = os.path.join(folder, executable_name("program"))
        # Its object files in the kit's folder too: nothing is left beside the student's source.
        command = tool(kind) + ["-O2", "-ve", "-FE" + folder, "-FU" + folder, "-o" + program, absolute]
        run = [program]
    elif kind == "C#":
        program = os.path.join(folder, "program.exe")
        command = tool(kind) + ["-optimize+", "-out:" + program, absolute]
        run = tool("mono") + [program]
    else:
        program = os.path.join(folder, executable_name("program"))
        command = tool(kind) + FLAGS[kind] + [PATTERN, "-o", program, absolute] + (["-lm"] if kind == "C" else [])
        run = [program]
    done = compiled(command, folder, options)
    if done.returncode and PATTERN in command and PATTERN.encode() in done.stdout:
        done = compiled([word for word in command if word != PATTERN], folder, options)  # an older compiler
    if done.returncode:
        lines = unplaced(done.stdout, absolute).decode("utf-8", "replace").splitlines() or [
            _("the compiler said nothing")]
        said = next((line for line in lines if re.search(r"\b(error|fatal)\b", line, re.I)), lines[0])
        raise Unchecked(_("does not compile: %s") % said.strip()[:160], [_("the compiler's first lines:")] + [
            line[:160] for line in lines[:12]] + (["..."] if len(lines) > 12 else []))
    return run


def compiled(command, folder, options):
    """A build's run, bounded as a case is, longer: a source can make a
    compiler run without end."""
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=folder, timeout=BUILD_TIME,
                              **bounded(options._replace(timeout=BUILD_TIME, memory=0)))
    except subprocess.TimeoutExpired:
        raise Unchecked(_("does not compile: the compiler still ran after %d s, and was stopped")
                        % BUILD_TIME) from None


def prepare(programs, launcher, options, folder):
    """Each program's command, its sources built side by side in `folder`;
    a program that cannot be checked gets an Unchecked instead."""
    import concurrent.futures  # imported here: --list and --help need not pay for it
    def one(index, program):
        try:
            source = None if launcher else source_of(program)
            if not source:
                return check_program(program, launcher, options)
            kind = SOURCES[os.path.splitext(source)[1].lower()]
            where = os.path.join(folder, str(index))
            os.mkdir(where)
            return build(source, kind, where, options)
        except Unchecked as unchecked:
            return unchecked

    with concurrent.futures.ThreadPoolExecutor(processors()) as pool:
        return list(pool.map(one, range(len(programs)), programs))


def check_program(program, launcher, options):
    """The command that runs a program, once it was seen to start."""
    if launcher:
        if not os.path.isfile(program):
            raise Unchecked(_("not checked: no such file"))
        command = [*launcher, os.path.abspath(program)]
    elif os.path.isfile(program):
        command = [os.path.abspath(program)]  # not looked for on PATH
    elif os.path.basename(program) == program and shutil.which(program):
        command = [shutil.which(program)]  # an installed program, by its name
    else:
        raise Unchecked(_("not checked: no such program"))
    try:
        with Folder() as folder:
            trial = start(command, subprocess.DEVNULL, subprocess.DEVNULL, subprocess.DEVNULL, options,
                          os.urandom(16).hex(), folder)
            stop(trial)
            trial.waiter.join()
    except OSError as error:
        hint = ""
        if program.lower().endswith((".exe", ".jar", ".js")) and not launcher:
            hint = _(" (a program that another one runs is given with --launcher, such as --launcher wine)")
        raise Unchecked(_("cannot start: %(error)s%(hint)s") % {
            "error": error.strerror or error, "hint": hint}) from None
    return command


def run_case(command, case, options):
    """Runs one case of one program and judges it."""
    with Folder() as folder:
        if case.group == "typed" and options.terminal:
            run = run_typed(command, case, options, folder)
        else:
            run = run_piped(command, case.given, bool(case.left_open), options, len(case.expected), folder)
            run.through_pipes = case.group == "typed"
    # A traceback (on standard error, or on the screen at a terminal) names
    # the student's own file, not the folders it was handed in from.
    for side in ("written", "error"):
        kept = unplaced(bytes(getattr(run, side)), command[-1])
        setattr(run, side + "_size", getattr(run, side + "_size") - len(getattr(run, side)) + len(kept))
        setattr(run, side, kept)
    return judge(case, run, options)


def unplaced(data, path):
    """Bytes with the folder of a program's file left out where they name it."""
    if not os.path.isabs(path):
        return data
    return data.replace(os.fsencode(os.path.dirname(path) + os.sep), b"")


def processors():
    """The processors this process may use."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


def check_all(commands, cases, options, progress):
    """Every case of every program that can be checked; a program that
    cannot fails each case with the reason. As many cases at once as there
    are jobs (a processor each), so that a case's time is the program's own. `progress`
    is told of each case done, and closed at the end."""
    import concurrent.futures
    results = [dict() for command in commands]
    for p, command in enumerate(commands):
        if isinstance(command, Unchecked):
            for case in cases:
                results[p][case.name] = Result(case, not_run=command.words)
                results[p][case.name].details = list(command.details)
            progress.done(len(cases), finished=True)
    runnable = [p for p, command in enumerate(commands) if not isinstance(command, Unchecked)]
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        try:
            run_gated(pool, commands, runnable, cases, options, results, progress)
        except KeyboardInterrupt:
            STOPPING.set()
            pool.shutdown(wait=False, cancel_futures=True)
            with RUNNING_LOCK:
                running = list(RUNNING.items())
            for process, token in running:
                stop(process, token)
            raise
    progress.close()
    return [[result[case.name] for case in cases] for result in results]


def run_gated(pool, commands, programs, cases, options, results, progress):
    """Example first (TypedExample where Example is not chosen), each
    program's other cases once it ended that within its limit: a program that
    never ends costs its limit once."""
    import concurrent.futures
    gate = next((case for case in cases if case.name == "Example"), None) or next(
        (case for case in cases if case.name == "TypedExample"), None)

    def submit(p, chosen):
        return {pool.submit(run_case, commands[p], case, options): (p, case) for case in chosen}

    pending = {}
    for p in programs:
        pending.update(submit(p, [gate] if gate else cases))
    left = {p: len(cases) for p in programs}
    while pending:
        done, waiting = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
        for future in done:
            p, case = pending.pop(future)
            results[p][case.name] = future.result()
            left[p] -= 1
            if case is gate:
                stopped = gate_stop(results[p][case.name], options)
                rest = [other for other in cases if other is not gate]
                if stopped:
                    for other in rest:
                        results[p][other.name] = Result(other, not_run=_("not run: %s") % stopped)
                    progress.done(left[p])
                    left[p] = 0
                else:
                    pending.update(submit(p, rest))
            progress.done(1, finished=not left[p])


def gate_stop(result, options):
    """Why a program's other cases do not run, after Example: it did not end
    within its limit, or a limit stopped it there, as it would on every case."""
    run = result.run
    if not run:
        return None
    # One whose prompts come an answer late is stopped as it waits, at no cost: its other cases run.
    if run.timed_out or run.waited_early is not None and not run.late_prompts:
        seconds = "%g" % options.timeout
        return _("the program did not finish %(case)s within %(seconds)s s") % {
            "case": result.case.name, "seconds": seconds.replace(".", ",") if language() == "ro" else seconds}
    if result.limit and result.limit.kind == "cpu":
        return _("the program was %(deed)s, at %(case)s") % {"deed": result.limit.deed, "case": result.case.name}
    if result.limit:
        return _("the program %(deed)s, at %(case)s") % {"deed": result.limit.deed, "case": result.case.name}
    return None
