"""What every test of the program shares: the program as its users start it,
under the launcher it runs under (valgrind, qemu), and Hypothesis' settings.

    python3 -B -m pytest -p no:cacheprovider tests/test_hostile.py tests/test_terminal.py \
        --program="$PWD/build/test/matrix-search" --kit="$PWD/build/test/matrix-search-check-1.8.0.py"

(absolute paths: the kit's runner runs each case in an empty folder of its own)

(test_kit.py, which runs the kit as a command, takes both from the environment:
its docstring says how.)
"""

import functools
import importlib.util
import os
import shlex
import shutil
import signal
import subprocess
import sys

import pytest
from hypothesis import settings
from hypothesis.database import DirectoryBasedExampleDatabase

# A parent may start the tests with SIGCHLD ignored: children are then reaped
# by the kernel, and subprocess reports status 0 for one that exited 1.
signal.signal(signal.SIGCHLD, signal.SIG_DFL)

# The kit speaks the locale's language: the tests read its English, whatever
# the machine's locale (test_romanian.py asks for Romanian itself).
os.environ["LANGUAGE"] = "en"

# How long any wait for the program may last before it counts as a hang:
# generous, as valgrind and qemu take a while to start.
PATIENCE = 30


def load_kit(path):
    """The checking kit at `path`, imported as a module."""
    found = importlib.util.spec_from_file_location("matrix_search_check", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@functools.lru_cache(maxsize=None)
def listed(path):
    """The cases of the kit at `path`, each (name, group), as its --list gives them."""
    lines = subprocess.run([sys.executable, str(path), "--list"], capture_output=True, check=True,
                           text=True).stdout.splitlines()
    return [tuple(line.split()[:2]) for line in lines]


def pytest_addoption(parser):
    parser.addoption("--program", help="the built matrix-search")
    parser.addoption("--kit", help="the built matrix-search-check-<version>.py, whose runner runs the program")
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
def kit(pytestconfig):
    """The checking kit, imported: its runner runs every case of these tests
    as it runs a case of the table."""
    path = pytestconfig.getoption("--kit")
    if not path:
        raise pytest.UsageError("--kit names the built matrix-search-check-<version>.py")
    return load_kit(path)


@pytest.fixture(scope="session")
def answers(kit, program):
    """Checks that the program, given `data`, writes exactly `expected`,
    nothing on standard error, and exits with status 0; a program that writes
    without end is stopped, one that hangs is stopped after PATIENCE seconds."""

    options = kit.parse(["--timeout", str(PATIENCE), "--lf", "--memory", "0", "program"], kit.load_table())

    def check(data, expected):
        result = kit.run_case(program, kit.Case("hostile", "reading", "", data, expected), options)
        faults = [result.slip] + result.details if not result.passed else []
        if result.run.error_size:
            faults.append("standard error: " + kit.visible(result.run.error))
        assert not faults, "\n".join(faults)

    return check


def lacking(what, why):
    """A test that needs more than the README's packages is skipped where
    `what` is lacking, but fails where .ci/run, which installs everything
    (tools/debian-packages.txt), says that all must run."""
    if os.environ.get("MATRIX_SEARCH_ALL_TESTS"):
        pytest.fail("%s, which .ci/run should have made sure of" % why)
    pytest.skip(why)


def class_tools():
    """The class (tests/class) is in five languages: its tests need a
    compiler or interpreter for each."""
    missing = [tool for tool in ("cc", "c++", "javac", "java", "node") if not shutil.which(tool)]
    if missing:
        lacking(missing, "the class needs %s (Debian: default-jdk-headless nodejs)" % ", ".join(missing))

