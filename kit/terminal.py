# Running at a pseudo-terminal: each answer typed once its prompt shows.
import errno
import os
import select
import struct
import subprocess
import time

from .language import _
from .running import FIRST_LOOK, LINGER, LOOK, OVERRUN, QUIET, WINDOWS, ended, fcntl, reap, start, stop, termios
from .pipes import Run, finish, kit_stops, reading_from, startup_failure


def waiting_for_answer(pid, terminal):
    """Whether a program waits at the terminal with every answer typed so
    far already read: blocked in a read, the terminal's input queue empty."""
    if not reading_from(pid, terminal):
        return False
    try:
        descriptor = os.open(terminal, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        return struct.unpack("i", fcntl.ioctl(descriptor, termios.FIONREAD, b"\0" * 4))[0] == 0
    except OSError:
        return False
    finally:
        os.close(descriptor)


def past_echo(screen, offset, answer):
    """Where the screen goes on after an answer typed at `offset`: past the
    program's own echo of it, where it stands right there."""
    for echo in (answer, answer[:-1] + b"\r\n"):
        if screen[offset:offset + len(echo)] == echo:
            return offset + len(echo)
    return offset


def without_echo(screen, typed, places=None):
    """The screen less a program's own echo of each answer; `places`, if
    given, gets where each answer was typed in what is left."""
    clean, last = bytearray(), 0
    for offset, answer in typed:
        clean += screen[last:offset]
        if places is not None:
            places.append(len(clean))
        last = past_echo(screen, offset, answer)
    return bytes(clean + screen[last:])


def open_terminal():
    """A pseudo-terminal that neither echoes nor turns LF into CR LF:
    (master, slave)."""
    master, slave = os.openpty()
    try:
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST                                     # no LF to CR LF
        attributes[3] &= ~(termios.ECHO | termios.ECHONL | termios.ECHOCTL)  # no echo
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
    except (OSError, termios.error):
        os.close(master)
        os.close(slave)
        raise OSError(errno.ENOTTY, _("no terminal"))
    return master, slave


def run_typed(command, case, options, folder):
    """Runs a typed case at a pseudo-terminal, in `folder`: each answer typed
    once the screen shows everything expected up to its prompt."""
    run = Run()
    token = os.urandom(16).hex()
    try:
        master, slave = open_terminal()
    except OSError as error:
        run.not_started = startup_failure(error)
        return run
    began = time.monotonic()
    try:
        terminal = os.ttyname(slave)
        process = start(command, slave, slave, slave, options, token, folder)
    except OSError as error:
        os.close(master)
        run.not_started = startup_failure(error)
        return run
    finally:
        os.close(slave)
    typing = Typing(process, master, terminal, case, run, began + options.timeout)
    typing.dialogue()
    if typing.closed and not run.overran:
        # The terminal closed as the program ended: it may not be reaped yet.
        try:
            reap(process, run, LINGER)
        except subprocess.TimeoutExpired:
            pass
    if not ended(process, run):
        kit_stops(process, token, run)
    reap(process, run)
    run.seconds = time.monotonic() - began
    run.strays += stop(process, token)
    os.close(master)
    run.written = without_echo(typing.screen, typing.typed, run.typed_at)
    run.written_size = len(run.written)
    # Parted only where the screen did part: not where it shows the expected, or less of it.
    if case.expected.startswith(run.written.replace(b"\r\n", b"\n")):
        run.parted = None
    finish(run, folder, options)
    return run


class Typing:
    """A typed case's dialogue at a terminal: what the program showed, and
    each answer typed where it stood on the screen."""

    def __init__(self, process, master, terminal, case, run, deadline):
        self.process, self.master, self.terminal = process, master, terminal
        self.case, self.run, self.deadline = case, run, deadline
        self.screen, self.typed = bytearray(), []
        self.limit = len(case.expected) + OVERRUN
        self.fresh = False        # output came at the last look
        self.pause = FIRST_LOOK   # how long the next quiet look waits
        self.closed = False       # every end of the terminal closed: the program ended
        self.ended_at = None
        self.quiet_since = time.monotonic()
        self.accounted = 0        # what of the screen the answers typed so far answered
        self.first_wait = None    # the prompt it first waited before, if it did
        self.awaited = None       # the prompt typed ahead of, not shown yet
        self.gave_up = False
        self.cached = (None, b"")
        self.settled = (0, 0, b"")  # answers left out for good, where on the screen, and what was before

    def dialogue(self):
        while self.look():
            pass
        run = self.run
        self.resolved(self.shown())
        # Every prompt it waited before came one answer late, as far as the
        # dialogue went: on a loaded machine, a long one may meet its time.
        run.late_prompts = (self.first_wait is not None and not self.gave_up
                            and (self.awaited is None or run.timed_out))

    def look(self):
        """One look at the terminal: False once the dialogue is over."""
        now = time.monotonic()
        if now >= self.deadline:
            self.run.timed_out = True
            return False
        self.fresh = self.read(0 if self.fresh else min(self.pause, self.deadline - now))
        self.pause = FIRST_LOOK if self.fresh else min(LOOK, self.pause * 2)
        if self.closed or self.run.overran:
            return False
        if not self.fresh and ended(self.process, self.run):
            # Ended: what it left running may hold the terminal.
            self.ended_at = self.ended_at or now
            return now - self.ended_at <= LINGER
        if self.run.answered < len(self.case.answers):
            return self.answer()
        return self.after_last()

    def read(self, wait):
        """Reads what the program wrote, waiting at most `wait` seconds for
        it; whether anything came."""
        if not select.select([self.master], [], [], wait)[0]:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            chunk = b""  # Linux: every end of the terminal closed
        if not chunk:
            self.closed = True
            return False
        self.screen += chunk
        self.quiet_since = time.monotonic()
        if len(self.screen) > self.limit:
            self.run.overran = _("the terminal")
        return True

    def shown(self):
        """The screen less the program's echo of the answers, worked out
        afresh only from the first answer whose echo may still come."""
        key = (len(self.screen), len(self.typed))
        if self.cached[0] != key:
            self.settle()
            done, last, clean = self.settled
            rest = [(offset - last, answer) for offset, answer in self.typed[done:]]
            self.cached = (key, clean + without_echo(self.screen[last:], rest))
        return self.cached[1]

    def settle(self):
        """Leaves out, once for all, each answer whose echo, if any, is on
        the screen by now, and before the next answer was typed."""
        done, last, clean = self.settled
        while done < len(self.typed):
            offset, answer = self.typed[done]
            end = offset + len(answer) + 1  # its echo, either way, ends by here
            if end > len(self.screen) or done + 1 < len(self.typed) and self.typed[done + 1][0] < end:
                break
            clean += self.screen[last:offset]
            last = past_echo(self.screen, offset, answer)
            done += 1
        self.settled = (done, last, bytes(clean))

    def type_next(self):
        run = self.run
        self.accounted = len(self.shown())
        self.typed.append((len(self.screen), self.case.answers[run.answered]))
        os.write(self.master, self.case.answers[run.answered])
        run.answered += 1
        self.pause = FIRST_LOOK
        return True

    def waits(self):
        return waiting_for_answer(self.process.pid, self.terminal)

    def resolved(self, shown):
        """Whether the prompt typed ahead of came since: one answer late."""
        if self.awaited is not None:
            end = self.case.prompt_ends[self.awaited]
            if len(shown) >= end and shown.startswith(self.case.expected[:end]):
                self.awaited, self.accounted = None, max(self.accounted, end)
        return self.awaited is None

    def answer(self):
        """Types the next answer once its prompt shows, or says why not."""
        run, case = self.run, self.case
        shown, wanted = self.shown(), case.expected[:case.prompt_ends[run.answered]]
        self.resolved(shown)
        if shown == wanted:
            return self.type_next()
        if run.parted is None and not wanted.startswith(shown):
            run.parted = run.answered
            return True
        if self.fresh:
            return True
        if run.parted is not None:
            # Typed on, so that the whole dialogue shows.
            if time.monotonic() - self.quiet_since > QUIET or self.waits():
                return self.type_next()
            return True
        if not self.waits():
            return True
        # Its prompt may be on the way: read what is there first (less long
        # once its prompts came late: the next is wanted no sooner).
        while self.shown() != wanted and self.read(LOOK if self.first_wait is None else FIRST_LOOK * 5):
            pass
        if not wanted.startswith(self.shown()) or self.shown() == wanted or not self.waits():
            return True
        return self.waited()

    def waited(self):
        """The program waits for an answer with only part of what is
        expected on the screen: something else showed (the screen parted),
        or nothing since the last answer. Then the next answer is typed all
        the same, to see whether the prompt shows one answer late, as after
        scanf("%d\\n"); where it does not, the dialogue ends there."""
        run, shown = self.run, self.shown()
        self.resolved(shown)
        if len(shown) > self.accounted:
            # Something showed, not what was expected: the words come from the whole dialogue.
            run.parted = run.answered
            return True
        if not self.awaited_came():
            self.gave_up = True
            return False
        if self.first_wait is None:
            self.first_wait = run.waited_early = run.answered
        self.awaited = run.answered
        return self.type_next()

    def after_last(self):
        """Every answer typed: a program that waits for more is stopped."""
        run, shown = self.run, self.shown()
        self.resolved(shown)
        if self.fresh or not (shown == self.case.expected or self.first_wait is not None):
            return True
        if not self.waits() or ended(self.process, run):
            return True
        if not self.awaited_came():
            self.gave_up = True  # the prompt it waited before never showed
        else:
            run.waits_after = True
        return False

    def awaited_came(self):
        """Whether the prompt typed ahead of showed (or none was), given a
        moment: a terminal passes on what a program wrote a little after the
        write, and a loaded machine later still."""
        deadline = time.monotonic() + QUIET
        while not self.resolved(self.shown()) and time.monotonic() < deadline:
            self.read(LOOK)
        return self.awaited is None


def terminal_available(launcher):
    """Typed cases run at a pseudo-terminal where the platform has them and
    the program is not a Windows one under wine, whose console adds its own."""
    if WINDOWS or termios is None or not hasattr(os, "openpty"):
        return False
    return not (launcher and os.path.basename(launcher[0]).startswith("wine"))
