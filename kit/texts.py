# The texts: what the kit says of itself, written once for every report.
import collections

# The kit's own account of its cases, its verdict and its exit status, as
# --help gives it.
ABOUT = """\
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
Each slip is named in words, once for all the cases it spoils. A program that
cannot be checked (two sources in its folder, a build that fails, a missing
compiler) fails alone; the others are checked.

Exit status: 0 when every program passed, 1 when one failed, 2 for a mistake
in the command, 3 when the kit itself failed (its traceback above), 130 when
stopped. Python 3.9 or later, its standard library alone.
"""


class Mark(collections.namedtuple("Mark", "counted symbol cell head slip_head kind gradescope csv junit")):
    """How every report names one way a case can end, from the verdict's
    marks: the word it is counted by, the grid's symbol and words, a case's
    heading, a slip's heading on the terminal and in a grader, the suffix of
    its Gradescope test, its gradebook cell, and its JUnit element."""


MARKS = {
    "passed": Mark("passed", "\u2713", "passed", "passed", "PASSED", "Passed", "", 1, None),
    "failed": Mark("failed", "\u2717", "failed", "failed", "FAILED", "Failed", "", 0, "failure"),
    "advice": Mark(None, "\u2717", "failed, not required", "failed, in a group not required (advice)",
                   "ADVICE (a group not required), failed", "Failed, in a group not required (advice)",
                   ", not required", 0, "skipped"),
    "differs": Mark("differ", "\u2260", "differs",
                    "differs from matrix-search's own choice, which another program may make otherwise",
                    "differs from matrix-search's own choice",
                    "Differs from matrix-search's own choice, which another program may make otherwise",
                    ", a choice that fails no one", "differs", "skipped"),
}

# The processes a program left behind, as every report names them.
STRAYS = "left running after it ended, and stopped by the kit: %s"
