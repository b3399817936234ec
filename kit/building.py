# Building: the sources a program is handed in as, found and built into
# the command that runs it; what keeps a program from being checked.
import os
import re
import shutil
import subprocess
import sys

from .language import N_, _, ngettext
from .running import bounded, executable_name, words


# What each kind of source needs: how it is built, then run.
SOURCES = {".c": "C", ".cpp": "C++", ".cc": "C++", ".cxx": "C++", ".py": "Python", ".java": "Java", ".js": "JavaScript",
           ".pas": "Pascal", ".pp": "Pascal", ".dpr": "Pascal", ".cs": "C#"}
COMPILERS = {"C": ("CC", ["cc", "gcc", "clang"]), "C++": ("CXX", ["c++", "g++", "clang++"]), "Java": (None, ["javac"]),
             "JavaScript": (None, ["node"]), "Pascal": (None, ["fpc"]), "C#": (None, ["mcs"]), "mono": (None, ["mono"])}
# Where a kind's tools come from, for a machine that lacks them.
INSTALL = {"Pascal": N_("on Debian, apt install fp-compiler; on Windows, Free Pascal from freepascal.org"),
           "C#": N_("on Debian, apt install mono-mcs; on Windows, Mono from mono-project.com"),
           "mono": N_("on Debian, apt install mono-runtime; on Windows, Mono from mono-project.com"),
           "Java": N_("on Debian, apt install default-jdk-headless; on Windows, a JDK from adoptium.net"),
           "JavaScript": N_("on Debian, apt install nodejs; on Windows, Node.js from nodejs.org")}
# The seconds a source may take to build.
BUILD_TIME = 120
# Flags that take ordinary student code: the GNU dialects, warnings off.
FLAGS = {"C": ["-std=gnu11", "-O2", "-w"], "C++": ["-std=gnu++17", "-O2", "-w"]}
# A short run's JVM: its first compiler alone and the serial collector start
# fastest, and no performance data file is written.
JAVA = ["-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-XX:-UsePerfData"]
# A variable never set holds the same value every run, where the compiler
# can (GCC 12, Clang 16 and later): the same program, the same verdict.
PATTERN = "-ftrivial-auto-var-init=pattern"


class Unchecked(Exception):
    """What keeps one program from being checked, in these words: the class
    goes on without it. `students` when it is the student's own doing (a
    build that failed, nothing handed in): that program fails. Otherwise
    (a missing compiler, two entry points, no such file) it is not checked,
    and the teacher is told what to do."""

    def __init__(self, words, details=(), students=False):
        super().__init__(words)
        self.words, self.details, self.students = words, list(details), students


def source_of(program):
    """The source file a PROGRAM names, a file or a folder holding one, or
    None for a program that runs as it is."""
    if os.path.isdir(program):
        found = sorted(name for name in os.listdir(program) if os.path.splitext(name)[1].lower() in SOURCES)
        if len(found) != 1:
            raise Unchecked(_("not checked: its folder holds %(found)s, where the kit takes one source file "
                              "(%(kinds)s)") % {"found": sources_found(found), "kinds": ", ".join(sorted(SOURCES))})
        return os.path.join(program, found[0])
    if os.path.isfile(program) and os.path.splitext(program)[1].lower() in SOURCES:
        return program
    return None


def sources_found(found):
    """The sources a folder holds, other than one, in words: the first
    three named."""
    if not found:
        return _("no source")
    more = len(found) - 3
    named = found[:3] + ([ngettext("%d more", "%d more", more) % more] if len(found) > 4 else found[3:])
    listed = _("%(some)s and %(last)s") % {"some": ", ".join(named[:-1]), "last": named[-1]}
    return ngettext("%(count)d source, %(names)s", "%(count)d sources, %(names)s", len(found)) % {
        "count": len(found), "names": listed}


def tool(kind):
    """The command that builds or runs a kind of source."""
    variable, names = COMPILERS[kind]
    if variable and os.environ.get(variable):
        found = words(os.environ[variable])
        if shutil.which(found[0]):
            return found
        raise Unchecked(_("not checked: %(variable)s=%(value)s: no such program, to build its %(kind)s source") % {
            "variable": variable, "value": os.environ[variable], "kind": kind})
    for name in names:
        if shutil.which(name):
            return [name]
    if kind in ("C", "C++", "Java", "Pascal", "C#"):
        missing = _("not checked: no %(kind)s compiler on PATH (%(names)s)%(nor)s, which its %(kind)s source needs")
    elif kind == "mono":
        missing = _("not checked: no mono on PATH, which runs a C# program")
    else:
        missing = _("not checked: no %(kind)s interpreter on PATH (%(names)s)%(nor)s, which its %(kind)s source needs")
    raise Unchecked(missing % {"kind": kind, "names": ", ".join(names),
                               "nor": _(" nor %s set") % variable if variable else ""} + (
        " (%s)" % _(INSTALL[kind]) if kind in INSTALL else ""))


def build(source, kind, folder, options):
    """Builds a source in `folder`: the command that runs it."""
    absolute = os.path.abspath(source)
    if kind == "Python":
        return [sys.executable, absolute]
    if kind == "JavaScript":
        return tool(kind) + [absolute]
    if kind == "Java":
        classes = os.path.join(folder, "classes")
        command = tool(kind) + ["-encoding", "UTF-8", "-d", classes, absolute]
        run = [shutil.which("java") or "java", *JAVA, "-cp", classes, os.path.splitext(os.path.basename(source))[0]]
    elif kind == "Pascal":
        program = os.path.join(folder, executable_name("program"))
        # Its object files in the kit's folder too: nothing is left beside the student's source.
        command = tool(kind) + ["-O2", "-ve", "-FE" + folder, "-FU" + folder, "-o" + program, absolute]
        run = [program]
    elif kind == "C#":
        program = os.path.join(folder, "program.exe")
        command = tool(kind) + ["-optimize+", "-out:" + program, absolute]
        run = tool("mono") + [program]
    else:
        program = os.path.join(folder, executable_name("program"))
        command = tool(kind) + FLAGS[kind] + [PATTERN, "-o", program, absolute] + (["-lm"] if kind == "C" else [])
        run = [program]
    done = compiled(command, folder, options)
    if done.returncode and PATTERN in command and PATTERN.encode() in done.stdout:
        done = compiled([word for word in command if word != PATTERN], folder, options)  # an older compiler
    if done.returncode:
        lines = unplaced(done.stdout, absolute).decode("utf-8", "replace").splitlines() or [
            _("the compiler said nothing")]
        said = next((line for line in lines if re.search(r"\b(error|fatal)\b", line, re.I)), lines[0])
        raise Unchecked(_("does not compile: %s") % said.strip()[:160], [_("the compiler's first lines:")] + [
            line[:160] for line in lines[:12]] + (["..."] if len(lines) > 12 else []), students=True)
    return run


def compiled(command, folder, options):
    """A build's run, bounded as a case is, longer: a source can make a
    compiler run without end."""
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=folder, timeout=BUILD_TIME,
                              **bounded(options._replace(timeout=BUILD_TIME, memory=0)))
    except subprocess.TimeoutExpired:
        raise Unchecked(_("does not compile: the compiler still ran after %d s, and was stopped")
                        % BUILD_TIME, students=True) from None


def unplaced(data, path):
    """Bytes with the folder of a program's file left out where they name it."""
    if not os.path.isabs(path):
        return data
    return data.replace(os.fsencode(os.path.dirname(path) + os.sep), b"")
