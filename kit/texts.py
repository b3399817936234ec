# The texts: what the kit says of itself, written once for every report.
import collections

from .language import N_

# The kit's own account of its cases and its verdict, then of its exit
# status, as --help gives them (the description, then the epilog).
ABOUT = N_("""\
The cases come in three groups:

  typed    the dialogue as a person types it: one answer a line, each typed
           only once its prompt is on the screen (at a pseudo-terminal, on
           Linux and macOS);
  reading  the same numbers spaced otherwise, and bad input, given all at
           once: the reading rules of C++'s >> (a number at a time; a read
           that fails stores 0 and stops every later read);
  choices  matrix-search's own choices where the dialogue leaves one open
           (sizes over 10, what a number never read holds): a choice that
           differs is shown, and fails no one.

A program passes when every case of the required groups passes: typed by
default (--require typed,reading adds reading); the other groups are advice.
A case passes when the program writes the exact bytes expected, with LF or
CR LF line breaks throughout, nothing on standard error, and exits with 0.
Each slip is named in words, once for all the cases it spoils. A program whose
source does not compile fails. One the kit cannot run, for a reason that is
not the student's (a compiler missing here, two programs in one folder, a
language it does not build), is not checked: no score, and the reason says
what the teacher can do. Either way the others are checked.
""")
EXIT_STATUS = N_("""\
Exit status: 0 when every program passed, 1 when one failed, 4 when one was
not checked (whatever the others did), 2 for a mistake in the command, 3 when
the kit itself failed (its traceback above), 130 when stopped. Python 3.9 or
later, its standard library alone.
""")


class Mark(collections.namedtuple("Mark", "counted symbol cell head slip_head kind gradescope csv junit")):
    """How every report names one way a case can end, from the verdict's
    marks: the word it is counted by, the grid's symbol and words, a case's
    heading, a slip's heading on the terminal and in a grader, the suffix of
    its Gradescope test, its gradebook cell, and its JUnit element."""


# A mark's words are translated where a report shows them; its keys, symbols
# and JUnit elements stay as they are.
MARKS = {
    "passed": Mark(N_("passed"), "\u2713", N_("passed"), N_("passed"), N_("PASSED"), N_("Passed"), "", 1, None),
    "failed": Mark(N_("failed"), "\u2717", N_("failed"), N_("failed"), N_("FAILED"), N_("Failed"), "", 0, "failure"),
    "advice": Mark(None, "\u2717", N_("failed, not required"), N_("failed, in a group not required (advice)"),
                   N_("ADVICE (a group not required), failed"), N_("Failed, in a group not required (advice)"),
                   N_(", not required"), 0, "skipped"),
    "differs": Mark(N_("differ"), "\u2260", N_("differs"),
                    N_("differs from matrix-search's own choice, which another program may make otherwise"),
                    N_("differs from matrix-search's own choice"),
                    N_("Differs from matrix-search's own choice, which another program may make otherwise"),
                    N_(", a choice that fails no one"), N_("differs"), "skipped"),
    # No score and no cell: the gradebook leaves it empty, JUnit says the test could not run.
    "unchecked": Mark(N_("not checked"), "\u2013", N_("not checked"), N_("not checked: the kit could not run it"),
                      N_("NOT CHECKED"), N_("Not checked"), N_(", not checked"), "", "error"),
}

# The processes a program left behind, as every report names them.
STRAYS = N_("left running after it ended, and stopped by the kit: %s")
