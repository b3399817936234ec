"""What every test of the program shares: the program as its users start it,
under the launcher it runs under (valgrind, qemu), and Hypothesis' settings.

    python3 -B -m pytest -p no:cacheprovider tests --program=build/test/matrix-search
"""

import os
import select
import selectors
import shlex
import signal
import subprocess
import time

import pytest
from hypothesis import settings
from hypothesis.database import DirectoryBasedExampleDatabase

# A parent may start the tests with SIGCHLD ignored: children are then reaped
# by the kernel, and subprocess reports status 0 for one that exited 1.
signal.signal(signal.SIGCHLD, signal.SIG_DFL)

# How long any wait for the program may last before it counts as a hang:
# generous, as valgrind and qemu take a while to start.
PATIENCE = 30


def pytest_addoption(parser):
    parser.addoption("--program", help="the built matrix-search")
    parser.addoption(
        "--launcher",
        default="",
        help="command that runs the program, split as a shell splits words (valgrind --quiet, qemu-aarch64-static)",
    )


@pytest.hookimpl(tryfirst=True)
def pytest_configure(config):
    # Before Hypothesis' own plugin loads the profile named by
    # --hypothesis-profile: `native` unless told, `emulated` for a program
    # that costs far more a run (valgrind, qemu). No deadline in either: how
    # long a run takes is measured, not tested. Failing examples are kept in
    # pytest's cache folder, which ctest puts in the build folder.
    cache = getattr(config, "cache", None)
    database = DirectoryBasedExampleDatabase(str(cache.mkdir("hypothesis"))) if cache else None
    common = {"deadline": None, "database": database, "print_blob": True}
    settings.register_profile("native", max_examples=300, **common)
    settings.register_profile("emulated", max_examples=30, **common)
    settings.load_profile(config.getoption("--hypothesis-profile") or "native")


@pytest.fixture(scope="session")
def program(pytestconfig):
    """The program's command line, launcher first."""
    path = pytestconfig.getoption("--program")
    if not path:
        raise pytest.UsageError("--program names the built matrix-search")
    return shlex.split(pytestconfig.getoption("--launcher")) + [path]


@pytest.fixture(scope="session")
def run(program):
    """Runs the program once with `data` on standard input, closed after it;
    stops it once it has written more than `most` bytes."""
    return lambda data, most: run_bounded(program, data, most)


def run_bounded(command, data, most):
    """subprocess.run(command, input=data, capture_output=True), but a program
    that writes without end is stopped, where subprocess.run would keep all it
    writes in memory. A program still running after PATIENCE seconds raises
    subprocess.TimeoutExpired."""
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
        read = {process.stdout: bytearray(), process.stderr: bytearray()}
        pending = memoryview(data)
        deadline = time.monotonic() + PATIENCE
        with selectors.DefaultSelector() as selector:
            for stream in read:
                selector.register(stream, selectors.EVENT_READ)
            selector.register(process.stdin, selectors.EVENT_WRITE)
            while selector.get_map() and sum(map(len, read.values())) <= most:
                ready = selector.select(deadline - time.monotonic())
                if not ready:
                    process.kill()
                    raise subprocess.TimeoutExpired(command, PATIENCE)
                for key, _ in ready:
                    if key.fileobj is process.stdin:
                        # No more than PIPE_BUF at once: a write that fits never blocks.
                        try:
                            pending = pending[os.write(key.fd, pending[: select.PIPE_BUF]) :]
                        except BrokenPipeError:
                            pending = pending[:0]
                        if not pending:
                            selector.unregister(process.stdin)
                            process.stdin.close()
                    elif chunk := os.read(key.fd, 65536):
                        read[key.fileobj] += chunk
                    else:
                        selector.unregister(key.fileobj)
        process.kill()  # the runaway, if any; a program that has ended is not touched
        return subprocess.CompletedProcess(command, process.wait(), bytes(read[process.stdout]), bytes(read[process.stderr]))
