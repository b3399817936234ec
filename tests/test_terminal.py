"""A person at a terminal, or another program on two pipes, answers each
prompt only once it has been shown: the program must flush every prompt
before it waits for the answer."""

import re
import signal

import pexpect
import pytest
from conftest import PATIENCE
from pexpect.popen_spawn import PopenSpawn

# pexpect 4.8's own, in PopenSpawn.
pytestmark = pytest.mark.filterwarnings("ignore:setDaemon:DeprecationWarning")


def at_a_terminal(program):
    # As from a shell: SIGPIPE at its default, not ignored as in Python.
    def as_from_a_shell():
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)

    return pexpect.spawn(program[0], program[1:], timeout=PATIENCE, preexec_fn=as_from_a_shell)


def through_pipes(program):
    # Standard error goes to the same pipe: anything on it breaks the match.
    return PopenSpawn(program, timeout=PATIENCE)


def expect_next(session, text):
    """The next bytes shown are `text`: as many are read as it holds, so that
    other bytes fail at once, where waiting for `text` would time out."""
    session.expect(re.compile(b".{%d}" % len(text), re.DOTALL))
    assert session.after == text


EXAMPLE = [
    (b"Numar linii ", b"2\n"),
    (b"Numar coloane ", b"3\n"),
    (b"a[1][1]=", b"5\n"),
    (b"a[1][2]=", b"7\n"),
    (b"a[1][3]=", b"5\n"),
    (b"a[2][1]=", b"1\n"),
    (b"a[2][2]=", b"5\n"),
    (b"a[2][3]=", b"9\n"),
    (b"Cauta elementul ", b"5\n"),
]
FOUND = (
    b"Elementul s-a gasit in linia 1 si coloana 1\n"
    b"Elementul s-a gasit in linia 1 si coloana 3\n"
    b"Elementul s-a gasit in linia 2 si coloana 2\n"
)
NOT_FOUND = [(b"Numar linii ", b"1\n"), (b"Numar coloane ", b"1\n"), (b"a[1][1]=", b"3\n"), (b"Cauta elementul ", b"4\n")]
# Several answers on one line: the prompts they answer follow at once.
AHEAD = [(b"Numar linii ", b"1 2 6\n"), (b"Numar coloane a[1][1]=a[1][2]=", b"-6\n"), (b"Cauta elementul ", b"-6\n")]


@pytest.mark.parametrize("start", [at_a_terminal, through_pipes])
@pytest.mark.parametrize(
    "steps, ending",
    [(EXAMPLE, FOUND), (NOT_FOUND, b"Nu s-a gasit elementul"), (AHEAD, b"Elementul s-a gasit in linia 1 si coloana 2\n")],
    ids=["example", "not-found", "answers-ahead"],
)
def test_each_prompt_is_shown_before_the_program_waits(program, start, steps, ending):
    session = start(program)
    # A terminal echoes what is typed, and shows each line break as CR LF.
    shown = (lambda text: text.replace(b"\n", b"\r\n")) if start is at_a_terminal else (lambda text: text)
    for prompt, reply in steps:
        expect_next(session, prompt)
        session.send(reply)
        if start is at_a_terminal:
            expect_next(session, shown(reply))
    session.expect(pexpect.EOF)
    assert session.before == shown(ending)
    assert session.wait() == 0
