# Scheduling: each program built, then its cases run, as many at once as
# there are processors, Example first.
import os
import shutil
import subprocess

from .language import _, language
from .running import Folder, RUNNING, RUNNING_LOCK, STOPPING, start, stop
from .pipes import run_piped
from .terminal import run_typed
from .building import Unchecked, build, sources_of, unplaced
from .judging import Result, judge


def prepare(programs, launcher, options, folder):
    """Each program's command, its sources built side by side in `folder`;
    a program that cannot be checked gets an Unchecked instead."""
    import concurrent.futures  # imported here: --list and --help need not pay for it
    def one(index, program):
        try:
            sources = None if launcher else sources_of(program)
            if not sources:
                return check_program(program, launcher, options)
            where = os.path.join(folder, str(index))
            os.mkdir(where)
            return build(sources, where, options)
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
                results[p][case.name].unchecked = None if command.students else command.words
                results[p][case.name].advice = command.advice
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
