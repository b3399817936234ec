# Running through pipes: a case's input given at once, its output collected.
import errno
import os
import select
import signal
import struct
import subprocess
import threading
import time

from .language import _
from .running import FILE_SIZE, LINGER, LOOK, OVERRUN, SHOWN, WINDOWS, cpu_seconds, largest_file, listed_children
from .running import fcntl, reap, start, stop, termios


class Run:
    """What one run of a program did."""

    def __init__(self):
        self.written = bytearray()
        self.written_size = 0
        self.error = bytearray()
        self.error_size = 0
        self.status = None        # None: the kit never learnt how it ended
        self.timed_out = False
        self.overran = None
        self.cpu_limit = False
        self.strays = []          # processes it left running, stopped by the kit: "PID (name)"
        self.not_started = None
        self.waited_early = None  # the prompt a typed case waited before
        self.late_prompts = False  # each prompt it waited before showed once the next answer was typed
        self.waits_after = False  # a typed case waited for more input after its last answer
        self.parted = None        # the answer at which the screen parted from the expected
        self.answered = 0
        self.typed_at = []        # where on the screen each answer was typed
        self.through_pipes = False
        self.stopped = False      # stopped by the kit, not ended by itself
        self.file_limit = False
        self.largest_file = 0     # the largest file it left in its folder, in bytes
        self.peak = None          # peak memory in bytes, where the system tells it
        self.cpu = None           # processor time in seconds, where the system tells it
        self.seconds = 0.0


def collect(stream, run, which, limit, on_overrun):
    """Reads a stream to its end into the run, keeping its first bytes."""
    keep = limit if which == "written" else SHOWN
    while True:
        chunk = stream.read1(65536)
        if not chunk:
            break
        kept = getattr(run, which)
        if len(kept) < keep:
            kept += chunk[:keep - len(kept)]
        setattr(run, which + "_size", getattr(run, which + "_size") + len(chunk))
        if getattr(run, which + "_size") > limit:
            on_overrun(_("standard output") if which == "written" else _("standard error"))
            break
    stream.close()


def startup_failure(error):
    """A start that failed for want of the machine's resources, in words."""
    if error.errno == errno.EAGAIN:
        return _("could not be started: the machine ran out of processes (try fewer programs at once)")
    if error.errno in (errno.EMFILE, errno.ENFILE):
        return _("could not be started: the kit ran out of file handles (raise ulimit -n, or check fewer programs)")
    if error.errno == errno.ENOMEM:
        return _("could not be started: the machine ran out of memory")
    return _("could not be started: %s") % (error.strerror or error)


def kit_stops(process, token, run):
    """The kit stops a program that has not ended, and says so in the run."""
    run.stopped = True
    run.strays += stop(process, token)


def run_piped(command, given, keep_open, options, expected_size, folder):
    """Runs a program on `given`, through pipes, in `folder`."""
    run = Run()
    token = os.urandom(16).hex()
    began = time.monotonic()
    try:
        process = start(command, subprocess.PIPE, subprocess.PIPE, subprocess.PIPE, options, token, folder)
    except OSError as error:
        run.not_started = startup_failure(error)
        return run
    threads = piping(process, token, run, given, keep_open, expected_size)
    # Where its input is left open, a program blocked reading it once all
    # of it was given waits for more, as it would at a terminal: said at once.
    source = "pipe:[%d]" % os.fstat(process.stdin.fileno()).st_ino if keep_open and not WINDOWS else None
    wait_piped(process, token, run, source, began + options.timeout, threads[2:])
    run.seconds = time.monotonic() - began
    # What it left running may hold its output open: given a moment, then stopped.
    for thread in threads[:2]:
        thread.join(LINGER)
    run.strays += stop(process, token)
    for thread in threads:
        thread.join(5)
    try:
        process.stdin.close()
    except OSError:
        pass
    finish(run, folder, options)
    return run


def piping(process, token, run, given, keep_open, expected_size):
    """The threads that read a program's output and error, and give it its
    input where a pipe cannot take it at once: apart, so that a program that
    never reads cannot hold the kit past the case's time."""
    def overrun(what):
        run.overran = run.overran or what
        kit_stops(process, token, run)

    def feed():
        try:
            process.stdin.write(given)
            process.stdin.flush()
            if not keep_open:
                process.stdin.close()
        except OSError:
            pass  # the program ended without reading all of its input

    threads = [threading.Thread(target=collect, args=(process.stdout, run, "written", expected_size + OVERRUN,
                                                      overrun), daemon=True),
               threading.Thread(target=collect, args=(process.stderr, run, "error", OVERRUN, overrun), daemon=True)]
    # What an empty pipe takes at once goes in from here: a thread costs more.
    if len(given) > getattr(select, "PIPE_BUF", 0):
        threads.append(threading.Thread(target=feed, daemon=True))
    for thread in threads:
        thread.start()
    if len(threads) == 2:
        feed()
    return threads


def wait_piped(process, token, run, source, deadline, feeding):
    """Waits for a program given its input through pipes to end: stopped at
    its time, or once it waits for more of an input left open (`source`)."""
    idle = 0  # looks in a row that found it waiting for events, its input all read
    while True:
        left = deadline - time.monotonic()
        try:
            reap(process, run, max(0, min(LOOK if source else left, left)))
            return
        except subprocess.TimeoutExpired:
            fed = not any(thread.is_alive() for thread in feeding)
            idle = idle + 1 if fed and waiting_on_input(process.pid, source, process.stdin) else 0
            if time.monotonic() >= deadline:
                run.timed_out = True
            elif fed and (reading_from(process.pid, source) or idle >= 2):
                run.waits_after = True
            else:
                continue
        kit_stops(process, token, run)
        reap(process, run)
        return


def finish(run, folder, options):
    """The run's bytes, and the limits it met, from the kit's own facts."""
    run.written, run.error = bytes(run.written), bytes(run.error)
    run.largest_file = largest_file(folder)
    # A busy loop stopped by its processor-time limit: SIGXCPU, or SIGKILL at
    # the hard limit for one that ignores it.
    run.cpu_limit = hasattr(signal, "SIGXCPU") and (run.status == -signal.SIGXCPU or (
        run.status == -signal.SIGKILL and not run.stopped and (run.cpu or 0) >= cpu_seconds(options)))
    # A file grown to the limit (Python ignores SIGXFSZ: its write fails instead).
    run.file_limit = hasattr(signal, "SIGXFSZ") and run.status == -signal.SIGXFSZ or run.largest_file >= FILE_SIZE


# Read system calls, by machine, as /proc/PID/task/TID/syscall numbers them.
READS = {"x86_64": {0, 17, 19, 295}, "aarch64": {63, 65, 67, 69}, "i686": {3, 145, 180}, "armv7l": {3, 145, 180}}


def reading_from(pid, source):
    """Whether a process, or one of its children, is blocked reading `source`
    (a terminal's path, or "pipe:[INODE]"): True or False where Linux shows
    it, None where it does not."""
    import platform
    reads = READS.get(platform.machine())
    if not reads or not os.path.isdir("/proc/%d/task" % pid):
        return None
    pending, seen = [pid], set()
    while pending:
        current = pending.pop()
        listed = None if current in seen else listed_children(current)
        seen.add(current)
        if listed is None:
            continue
        tasks, below = listed
        pending += below
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/syscall" % (current, task)) as f:
                    fields = f.read().split()
            except PermissionError:
                return None  # not ours to look at
            except OSError:
                continue  # a thread that ended meanwhile
            if len(fields) > 1 and fields[0].isdigit() and int(fields[0]) in reads:
                try:
                    if os.readlink("/proc/%d/fd/%d" % (current, int(fields[1], 16))) == source:
                        return True
                except (OSError, ValueError):
                    pass
    return False


# System calls that wait for events on descriptors (epoll, poll, select), by
# machine: Node waits there for its input, where others block in a read.
EVENT_WAITS = {"x86_64": {7, 23, 232, 270, 271, 281, 441}, "aarch64": {22, 72, 73, 441}}


def waiting_on_input(pid, source, stdin):
    """Whether a program given an input left open has read all of it and
    waits for events with that input as its standard input, nothing of it
    running (Linux): as a read blocked on it, it waits for more."""
    import platform
    waits = EVENT_WAITS.get(platform.machine())
    listed = listed_children(pid)
    if not waits or not listed or listed[1]:  # a program alone, not one that started others
        return False
    try:
        if os.readlink("/proc/%d/fd/0" % pid) != source:
            return False
        unread = struct.unpack("i", fcntl.ioctl(stdin.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
        waiting = False
        for task in listed[0]:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                if f.read().rpartition(")")[2].split()[0] == "R":
                    return False
            with open("/proc/%d/task/%s/syscall" % (pid, task)) as f:
                fields = f.read().split()
            waiting |= bool(fields) and fields[0].isdigit() and int(fields[0]) in waits
    except (OSError, ValueError, IndexError):
        return False
    return waiting and not unread
