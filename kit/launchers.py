# Launchers: wine's server kept for the whole check, so that no case pays
# for its start.
import os
import select
import shutil
import subprocess
import time

from .running import WINDOWS, bury, children, process_state, subreaper


def wineserver_of(launcher):
    """The wineserver of a launcher's wine: beside it, on PATH, or where
    Debian keeps it."""
    wine = shutil.which(launcher[0])
    places = [os.path.dirname(path) for path in (wine, wine and os.path.realpath(wine)) if path]
    places += os.environ.get("PATH", "").split(os.pathsep) + ["/usr/lib/wine"]
    return shutil.which("wineserver", path=os.pathsep.join(places))


# The sum that a wine prefix's keeper answers once the prefix has started.
KEEPER_SUM, KEEPER_ANSWER = b"set /a 12345*3\r\n", b"37035"


def keeper(launcher):
    """A program kept running in the wine prefix from before the first case
    to after the last, started with no case's token: the prefix's own
    processes (services.exe, explorer.exe...) start with it, not with a
    case, and the server stays while it runs, the kit's or one that was
    quitting. Returned once the prefix has started; None where it did not."""
    try:
        process = subprocess.Popen([*launcher, "cmd"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError:
        return None
    said, deadline = b"", time.monotonic() + 120  # a prefix's first start takes a while
    try:
        process.stdin.write(KEEPER_SUM)
        process.stdin.flush()
        while KEEPER_ANSWER not in said and time.monotonic() < deadline:
            if select.select([process.stdout], [], [], deadline - time.monotonic())[0]:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    break
                said += chunk
    except OSError:
        pass
    if KEEPER_ANSWER not in said:
        release(process)
        return None
    return process


def release(process):
    """Ends a keeper: its input closed, as cmd ends then; killed if it does not."""
    for stream in (process.stdin, process.stdout):
        try:
            stream.close()
        except OSError:
            pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Shared:
    """What every case of a run shares, from before the first to after the
    last. On Linux the kit adopts what programs leave behind, so that only
    its own children need a look after a case. Under wine, the prefix's
    server and its own processes, started by the kit with no case's token:
    a server that the first case's wine started would carry that case's
    token, and be stopped with it while other cases still talk to it,
    failing them ("wine client error: recvmsg: Connection reset by peer")."""

    def __init__(self, launcher):
        self.launcher, self.server, self.keeper = launcher, None, None

    def __enter__(self):
        subreaper(on=True)
        if self.launcher and os.path.basename(self.launcher[0]).startswith("wine") and not WINDOWS:
            self.server = wineserver_of(self.launcher)
            # -p: it stays when no program runs; status 0 where it is the kit's own to stop.
            if self.server and subprocess.run([self.server, "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, check=False).returncode:
                self.server = None  # one runs already: it serves
            self.keeper = keeper(self.launcher)
        return self

    def __exit__(self, kind, *exception):
        if self.keeper:
            release(self.keeper)
        if self.server:
            subprocess.run([self.server, "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
        if kind is None and subreaper():
            # Whatever the kit adopted and is gone by now, reaped: no zombie stays.
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                left = children() or []
                dead = [pid for pid in left if process_state(pid)[0] == "Z"]
                bury(dead)
                if len(dead) == len(left):
                    break
                time.sleep(0.02)
