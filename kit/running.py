# Running: a program's process, its limits, its folder and what it leaves
# behind. All that differs between platforms is here and in the modules up
# to launchers, nowhere after.
import math
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from .language import N_, _

try:
    import fcntl
    import resource
    import termios
except ImportError:  # Windows
    fcntl = resource = termios = None
WINDOWS = os.name == "nt"
# Why a typed case's answers go through pipes, where they do: a Windows
# console cannot be driven as a terminal is.
PIPES_WHY = N_("on Windows") if WINDOWS else N_("for this program")
# A program is stopped once it wrote this much more than expected, or this
# much on standard error: a loop that prints without end costs nothing.
OVERRUN = 64 * 1024
# Standard error kept for the report, per case.
SHOWN = 2000
# How long the output of a program that ended may stay open, held by a
# process it left behind, before that process is stopped.
LINGER = 0.3
# Every case's environment carries this, so that the processes a program
# started are found even when they left its process group (Linux).
TOKEN = "MATRIX_SEARCH_CHECK_TOKEN"

# The programs running now, so that the kit stopped (Ctrl-C) stops them too:
# each has a session of its own, which the terminal's signals do not reach.
RUNNING = {}
RUNNING_LOCK = threading.Lock()
STOPPING = threading.Event()


def words(text):
    """A command split as a POSIX shell splits words (# is a character); on
    Windows a backslash is part of a path, not an escape."""
    lexer = shlex.shlex(text, posix=True)
    lexer.whitespace_split = True
    lexer.commenters = ""
    if WINDOWS:
        lexer.escape = ""
    return list(lexer)


WINDOWS_CRASHES = {0xC0000005: N_("access violation"), 0xC00000FD: N_("stack overflow"),
                   0xC0000094: N_("integer division by zero"), 0xC0000409: N_("stack buffer overrun"),
                   0xC0000374: N_("heap corruption"), 0xC000001D: N_("illegal instruction"),
                   0xC0000135: N_("a DLL it needs was not found"), 0xC0000139: N_("an entry point was not found"),
                   0xC000013A: N_("stopped with Ctrl-C"), 0xC0000017: N_("out of memory")}
# What strsignal(3) says of the signals a student's program meets most, for
# the catalogue: said in the run's language where it has them, as the
# system says them otherwise.
SIGNAL_MEANINGS = (N_("Segmentation fault"), N_("Aborted"), N_("Floating point exception"), N_("Killed"),
                   N_("Bus error"), N_("Illegal instruction"), N_("CPU time limit exceeded"),
                   N_("File size limit exceeded"), N_("Broken pipe"), N_("Terminated"), N_("Interrupt"),
                   N_("Trace/breakpoint trap"))


def crash_words(status):
    """How a program that did not exit by itself ended, or None."""
    if status is None:
        return None
    if status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = _("signal %d") % -status
        return _("killed by %(signal)s (%(meaning)s)") % {
            "signal": name, "meaning": _(signal.strsignal(-status) or N_("unknown signal"))}
    code = status & 0xFFFFFFFF
    if code >= 0xC0000000:
        return _("crashed with 0x%(code)08X (%(meaning)s)") % {
            "code": code, "meaning": _(WINDOWS_CRASHES.get(code, N_("a Windows exception")))}
    return None


# The most a case may write to a file of its own: far more than any answer.
FILE_SIZE = 16 * 1024 * 1024
# prctl(2) options: a process that adopts the orphans of its descendants.
PR_SET_CHILD_SUBREAPER, PR_GET_CHILD_SUBREAPER = 36, 37
# How long a look at a typed case's terminal waits for the program at most
# (at first far less, twice as long each quiet look); and how long a screen
# that parted from the expected stays quiet before the next answer is typed
# all the same.
LOOK = 0.05
FIRST_LOOK = 0.001
QUIET = 0.2


def executable_name(name):
    """A program's file name as this system runs it."""
    return name + ".exe" if WINDOWS else name


def settle_signals(on_stop):
    """Waits need children reported, though a parent may leave SIGCHLD
    ignored; SIGTERM stops the kit as Ctrl-C does."""
    if hasattr(signal, "SIGCHLD"):
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGCHLD, signal.SIGPIPE})
    if hasattr(signal, "SIGTERM"):
        signal.signal(signal.SIGTERM, on_stop)


def bounded(options):
    """What subprocess.run needs to run a command within the case's limits."""
    return {} if WINDOWS else {"preexec_fn": limits(options)}


def cpu_seconds(options):
    """The processor time a case may use: a second more than its time, so
    that only a program busy on more than one processor meets it first."""
    return int(math.ceil(options.timeout)) + 1


def bounds(options):
    """A case's limits, each (resource, (soft, hard)): processor time, so
    that a busy loop costs no more than its time limit; memory (as the data
    segment: a limit on address space breaks a JVM, wine and sanitizers) and
    the size of a file it writes. None is set where its value is 0."""
    seconds = cpu_seconds(options)
    memory = options.memory * 1024 * 1024
    chosen = ((resource.RLIMIT_CPU, seconds), (resource.RLIMIT_FSIZE, FILE_SIZE), (resource.RLIMIT_DATA, memory))
    return [(name, (value, value + (name == resource.RLIMIT_CPU))) for name, value in chosen if value]


def limits(options):
    """What runs in the child before the program: its limits set."""
    chosen = bounds(options)

    def apply():
        for name, values in chosen:
            try:
                resource.setrlimit(name, values)
            except (ValueError, OSError):
                pass  # a lower limit is in force already

    return apply


def bound(pid, options):
    """Sets a program's limits from outside, as it starts (Linux): Python
    code run in the child before its exec costs the kit a fork of itself,
    several times the cost of the vfork it takes without."""
    for name, values in bounds(options):
        try:
            resource.prlimit(pid, name, values)
        except (ValueError, OSError):
            pass  # a lower limit is in force, or it ended already


# What the kit's own shell may set that would change how a program shows its
# prompts: a student's program runs as it would for the teacher's class.
UNSET = ("PYTHONUNBUFFERED",)


def environment_of(token, terminal):
    """A case's environment: the kit's own, its token, and a plain terminal."""
    if WINDOWS:
        return dict({name: value for name, value in os.environ.items() if name not in UNSET}, **{TOKEN: token})
    # As bytes: taken as they are, not each name encoded again for every case.
    environment = {name: value for name, value in os.environb.items() if name.decode() not in UNSET}
    environment[TOKEN.encode()] = token.encode()
    if terminal:
        environment[b"TERM"] = b"dumb"
    return environment


def start(command, stdin, stdout, stderr, options, token, folder=None):
    """Starts a command in a session of its own, in its own working folder,
    with default signal handling, bounded, and the token in its environment."""
    outside = hasattr(resource, "prlimit")
    if WINDOWS:
        extra = {"creationflags": subprocess.CREATE_NEW_PROCESS_GROUP}
    else:
        extra = {"start_new_session": True, "preexec_fn": None if outside else limits(options)}
    process = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=stderr, cwd=folder, restore_signals=True,
                               env=environment_of(token, stdin is not subprocess.PIPE), **extra)
    if outside:
        bound(process.pid, options)
    watch(process)
    with RUNNING_LOCK:
        RUNNING[process] = token
    if STOPPING.is_set():
        stop(process)
    return process


def watch(process):
    """Waits for a process in a thread of its own, so that the kit learns of
    its end at once, with its peak memory and processor time where os.wait4
    tells them. A status that another wait took stays unknown (None)."""
    def wait():
        if not hasattr(os, "wait4"):
            process.status = process.wait()
            return
        try:
            pid, status, usage = os.wait4(process.pid, 0)
        except ChildProcessError:
            return  # reaped by another: how it ended is not known
        process.peak = usage.ru_maxrss * (1 if sys.platform == "darwin" else 1024)
        process.cpu = usage.ru_utime + usage.ru_stime
        process.status = process.returncode = os.waitstatus_to_exitcode(status)

    process.peak = process.cpu = process.status = None
    process.waiter = threading.Thread(target=wait, daemon=True)
    process.waiter.start()


def reap(process, run, timeout=None):
    """Waits for a process to end, at most `timeout` seconds, and keeps its
    status, peak memory and processor time in the run."""
    process.waiter.join(timeout)
    if process.waiter.is_alive():
        raise subprocess.TimeoutExpired(process.args, timeout)
    run.status, run.peak, run.cpu = process.status, process.peak, process.cpu
    return run.status


def ended(process, run):
    """Whether a process has ended."""
    if process.waiter.is_alive():
        return False
    reap(process, run)
    return True


class Folder:
    """An empty working folder for one run, removed after it. Not
    tempfile.TemporaryDirectory: its removal needs a file handle even for an
    empty folder, and a kit out of them would leave its folders behind."""

    # Named for the kit's process, so that those that could not go at once
    # (the kit out of file handles) are found and removed as it ends.
    @staticmethod
    def prefix():
        return "matrix-search-check-%d-" % os.getpid()

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix=Folder.prefix())
        return self.path

    def __exit__(self, *exception):
        try:
            os.rmdir(self.path)  # as most are left: empty, and with no file handle
        except OSError:
            shutil.rmtree(self.path, ignore_errors=True)

    @staticmethod
    def remove_left():
        """Removes this kit's folders that could not go at once."""
        top = tempfile.gettempdir()
        try:
            names = os.listdir(top)
        except OSError:
            return  # out of file handles still: nothing more to be done
        for name in names:
            if name.startswith(Folder.prefix()):
                shutil.rmtree(os.path.join(top, name), ignore_errors=True)


def largest_file(folder):
    """The size of the largest file a run left in its folder."""
    largest = 0
    for root, folders, names in os.walk(folder):
        for name in names:
            try:
                largest = max(largest, os.lstat(os.path.join(root, name)).st_size)
            except OSError:
                pass
    return largest


def subreaper(on=False):
    """Whether the kit adopts the processes its programs leave behind, as
    init would (Linux), so that its own children are all there is to look
    at after a case; `on` makes it so."""
    if not sys.platform.startswith("linux"):
        return False
    try:
        import ctypes  # here: Linux alone needs it
        prctl = ctypes.CDLL(None, use_errno=True).prctl
        if on:
            prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        flag = ctypes.c_int()
        return prctl(PR_GET_CHILD_SUBREAPER, ctypes.byref(flag), 0, 0, 0) == 0 and flag.value == 1
    except (ImportError, OSError, AttributeError):
        return False


def listed_children(pid):
    """A process's threads and the children they list (Linux's /proc), or
    None where /proc lists none; a thread that ended meanwhile is passed by."""
    try:
        tasks = os.listdir("/proc/%s/task" % pid)
    except OSError:
        return None
    found, listed = [], False
    for task in tasks:
        try:
            with open("/proc/%s/task/%s/children" % (pid, task)) as f:
                found += [int(child) for child in f.read().split()]
            listed = True
        except OSError:
            pass
    return (tasks, found) if listed else None


def children():
    """The kit's own children, its adopted ones too (Linux), or None where
    /proc does not list them."""
    listed = listed_children("self")
    return listed[1] if listed else None


def process_state(pid):
    """A process's state letter and session (Linux), or (None, None)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        return fields[0].decode(), int(fields[3])
    except (OSError, IndexError, ValueError):
        return None, None


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def carries(pid, needle):
    """Whether a process's environment holds `needle` (Linux)."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return needle in f.read().split(b"\0")
    except OSError:
        return False  # gone, or not ours


def shared(pid):
    """Whether a process serves every case, whichever started it: wine's
    server, which a case's wine starts where none runs."""
    return process_name(pid).startswith("wineserver")


def newer_processes(since):
    """Every process started after `since` (Linux): process numbers grow,
    unless they went round, when every process is looked at."""
    try:
        with open("/proc/sys/kernel/ns_last_pid") as f:
            if int(f.read()) < since:
                since = 0
    except (OSError, ValueError):
        since = 0
    try:
        return [int(entry) for entry in os.listdir("/proc") if entry.isdigit() and int(entry) >= since]
    except OSError:
        return []


def left_behind(token, pid, sessions=()):
    """The processes of the case whose program is `pid` still running, not
    it (Linux): those that carry its token. Where the kit is a subreaper,
    only its own children need a look, those of the program's session (or
    of `sessions`) too, and the second list holds the dead ones for the kit
    to reap; elsewhere every process newer than the program is looked at,
    and nothing is to reap."""
    needle = ("%s=%s" % (TOKEN, token)).encode()
    adopted = children() if subreaper() else None
    if adopted is None:
        return [other for other in newer_processes(pid) if other != pid and carries(other, needle)
                and not shared(other)], []
    alive, dead, ours = [], [], {pid, *sessions}
    for child in adopted:
        state, session = process_state(child)
        if child == pid or state is None:
            continue
        if state == "Z":
            if session in ours:
                dead.append(child)
        elif (session in ours or carries(child, needle)) and not shared(child):
            alive.append(child)
    return alive, dead


def descendants(pids):
    """Every process below these (Linux)."""
    found, pending = [], list(pids)
    while pending:
        listed = listed_children(pending.pop())
        below = listed[1] if listed else []
        found += below
        pending += below
    return found


def bury(pids):
    """Reaps processes the kit adopted, once each has ended: at most a
    second for all, as each was killed."""
    deadline = time.monotonic() + 1
    for pid in pids:
        while True:
            try:
                if os.waitpid(pid, os.WNOHANG)[0] or time.monotonic() > deadline:
                    break
            except ChildProcessError:
                break
            time.sleep(0.002)


def kill(pid, group=None):
    """Kills a process, and its own group if it has one apart from `group`
    and from the kit's."""
    try:
        own = os.getpgid(pid)
        if own not in (group, os.getpgrp()):
            os.killpg(own, signal.SIGKILL)
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass  # gone already


def stop(process, token=None):
    """Stops a process, every process of its group, and every one that
    carries its token. Returns those that outlived it, or left its group,
    as "PID (name)"."""
    with RUNNING_LOCK:
        token = RUNNING.pop(process, token)
    if WINDOWS:
        subprocess.run(["taskkill", "/T", "/F", "/PID", str(process.pid)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        process.kill()
        return []
    adopting = bool(token) and subreaper()
    # What outlived its parent is the kit's: named, with what it started, before the program's group goes.
    roots = left_behind(token, process.pid)[0] if adopting else []
    named = {pid: process_name(pid) for pid in roots + descendants(roots)}
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass  # the group is gone already
    if not token:
        return []
    if not adopting:
        for pid in left_behind(token, process.pid)[0]:
            try:
                if os.getpgid(pid) != process.pid:
                    named[pid] = process_name(pid)
            except OSError:
                continue  # gone already
            kill(pid)
        return ["%d (%s)" % pair for pair in sorted(named.items())]
    process.waiter.join(1)  # once it is gone, its children are the kit's
    sessions = set()  # those of the processes stopped, whose dead are the kit's too
    for round_ in range(20):  # each round, the children of those stopped in the last
        alive, dead = left_behind(token, process.pid, sessions)
        for pid in alive:
            session = process_state(pid)[1]
            if session != process.pid:  # left the program's session: not one of its own, stopped with it
                named.setdefault(pid, process_name(pid))
            sessions.add(session)
            kill(pid, process.pid)
        bury(alive + dead)
        if not alive:
            break
    return ["%d (%s)" % pair for pair in sorted(named.items())]
