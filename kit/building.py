# Building: the sources a program is handed in as, found in a student's
# folder as IDEs leave it and built into the command that runs it; what
# keeps a program from being checked.
import collections
import json
import os
import re
import shutil
import subprocess
import sys

from .language import N_, _, ngettext
from .words import readable_name
from .running import bounded, executable_name, words


# What each kind of source needs: how it is built, then run.
SOURCES = {".c": "C", ".cpp": "C++", ".cc": "C++", ".cxx": "C++", ".py": "Python", ".java": "Java", ".js": "JavaScript",
           ".pas": "Pascal", ".pp": "Pascal", ".dpr": "Pascal", ".lpr": "Pascal", ".cs": "C#"}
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

    def __init__(self, words, details=(), students=False, advice=None):
        super().__init__(words)
        self.words, self.details, self.students = words, list(details), students
        self.advice = advice  # what the teacher can do, said to the teacher alone


# A folder as IDEs and builds leave it: these folders hold none of the
# student's sources (their names compared in lower case, as Windows
# compares them), nor do the files compilers make.
LEFT_BY_TOOLS = {"bin", "obj", "build", "debug", "release", "x64", "nbproject", ".idea", ".vs", ".vscode", ".git",
                 "__pycache__", "node_modules", "out", "dist", "venv", ".venv"}
COMPILED = {".o", ".obj", ".exe", ".class", ".pyc", ".ppu", ".dll", ".jar", ".so", ".a", ".pdb", ".ilk", ".exp", ".lib",
            ".out"}
# How an executable with no extension begins: ELF, Windows, Mach-O.
EXECUTABLE = (b"\x7fELF", b"MZ", b"\xcf\xfa\xed\xfe", b"\xce\xfa\xed\xfe", b"\xca\xfe\xba\xbe")
HEADERS = {".h", ".hpp", ".hh", ".hxx"}
# Languages a student may hand in that the kit does not build.
FOREIGN = {".go": "Go", ".rs": "Rust", ".rb": "Ruby", ".kt": "Kotlin", ".swift": "Swift", ".vb": "Visual Basic",
           ".php": "PHP", ".lua": "Lua", ".pl": "Perl", ".r": "R", ".m": "MATLAB", ".f90": "Fortran",
           ".bas": "BASIC", ".scala": "Scala", ".hs": "Haskell"}
# Comments and literals, left out before a source is searched for where
# its program starts.
C_NOISE = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
PASCAL_NOISE = re.compile(r"\{.*?\}|\(\*.*?\*\)|//[^\n]*|'[^'\n]*'", re.S)
# A test's own libraries, as a test class imports them.
TESTS = re.compile(r"^\s*(?:import\s+(?:static\s+)?(?:org\.junit|org\.testng|junit\.framework)|"
                   r"using\s+(?:NUnit|Xunit|Microsoft\.VisualStudio\.TestTools))\b", re.M)
# Where a program starts, in each language, and how that is said.
STARTS = {"C": re.compile(r"(?<![\w:])main\s*\([^;{}]*\)\s*\{"),  # not a method, Joc::main
          "Java": re.compile(r"\bstatic\b(?:\s+\w+)*?\s+void\s+main\s*\("),
          "C#": re.compile(r"\bstatic\b(?:\s+[\w.<>\[\],]+)*?\s+Main\s*\("),
          "Python": re.compile(r"^[ \t]*if\s+(__name__\s*==\s*[\"']__main__[\"']|[\"']__main__[\"']\s*==\s*__name__)",
                               re.M)}
STARTS["C++"] = STARTS["C"]
START_WORDS = {"C": "main()", "C++": "main()", "Java": "static void main", "C#": "static void Main",
               "Pascal": "program", "Python": 'if __name__ == "__main__"', "JavaScript": 'package.json\'s "main"'}
# A C# file of top-level statements (C# 9), its usings left out, does not
# begin with a declaration.
DECLARATION = re.compile(r"\s*(namespace|class|struct|interface|enum|record|delegate|public|internal|static|sealed|"
                         r"abstract|partial|file|readonly|unsafe|\[|$)")


class Sources(collections.namedtuple("Sources", "kind root files entry")):
    """One program's sources, of one kind: its files (absolute paths,
    headers among them), the one it starts from (None where the compiler
    finds it) and the folder it was handed in, left out where a message
    names a file."""


def sources_of(program):
    """The Sources a PROGRAM names, a source file or a student's folder,
    or None for a program that runs as it is."""
    if os.path.isdir(program):
        return program_in(os.path.abspath(program))
    extension = os.path.splitext(program)[1].lower()
    kind = SOURCES.get(extension)
    if extension in FOREIGN and os.path.isfile(program):
        raise Unchecked(_("not checked: %(name)s is in %(kind)s, which the kit does not build") % {
            "name": readable_name(os.path.basename(program)), "kind": FOREIGN[extension]},
            advice=_("check it by hand"))
    if kind and os.path.isfile(program):
        path = os.path.abspath(program)
        return Sources(kind, os.path.dirname(path), [path], path)
    return None


def program_in(root):
    """The one program a student's folder holds; Unchecked for a folder
    with nothing in it, no source, sources of two languages or two
    programs."""
    everything, kept = handed_in(root)
    if not everything:
        raise Unchecked(_("nothing handed in: its folder is empty"), students=True)
    files, hint = project_members(root, kept)
    files = [name for name in files if not test_source(root, name)]
    kinds = {}
    for name in files:
        extension = os.path.splitext(name)[1].lower()
        if extension in SOURCES or extension in FOREIGN:
            kinds.setdefault(SOURCES.get(extension) or FOREIGN[extension], []).append(name)
    if not kinds:
        raise Unchecked(_("no program source in its folder (found: %s)") % files_found(everything), students=True)
    named = {"found": sources_found(sorted(sum(kinds.values(), []))), "kinds": joined(sorted(kinds))}
    if set(kinds) <= set(FOREIGN.values()):
        raise Unchecked(_("not checked: its folder holds %(found)s, in %(kinds)s, which the kit does not build")
                        % named, advice=_("check it by hand"))
    if len(kinds) > 1:
        raise Unchecked(_("not checked: its folder holds %(found)s, in %(kinds)s: the kit does not guess which one "
                          "counts") % named, advice=_("to check one, name its file as the PROGRAM"))
    kind, code = kinds.popitem()
    headers = []
    if kind in ("C", "C++"):
        code = [name for name in code if not included(root, name, code)]
        headers = [name for name in kept if os.path.splitext(name)[1].lower() in HEADERS]
    entry = entry_of(kind, root, code, package_main(root, kept) if kind == "JavaScript" else hint)
    return Sources(kind, root, [os.path.join(root, name) for name in sorted(code + headers)],
                   entry and os.path.join(root, entry))


def handed_in(folder):
    """What a folder holds, relative to it and sorted: every file, and
    those kept, which may be the student's own: none that tools leave, nor
    a link (links are not followed)."""
    everything, kept = [], []
    for top, folders, names in os.walk(folder):
        here = os.path.relpath(top, folder)
        left = any(part.lower() in LEFT_BY_TOOLS or part.lower().startswith("cmake-build-")
                   for part in here.split(os.sep))
        for name in names:
            path = os.path.normpath(os.path.join(here, name))
            everything.append(path)
            # A link is not followed; a FIFO or a device would block whoever opens it.
            full = os.path.join(top, name)
            if not left and not os.path.islink(full) and os.path.isfile(full) and not built_file(full):
                kept.append(path)
    return sorted(everything), sorted(kept)


def built_file(path):
    """Whether a file is a compiler's: by its extension, or where it has
    none, by an executable's first bytes."""
    extension = os.path.splitext(path)[1].lower()
    if extension:
        return extension in COMPILED
    try:
        with open(path, "rb") as file:
            return file.read(4).startswith(EXECUTABLE)
    except OSError:
        return False


def project_members(root, kept):
    """The files kept less those that a project file among them leaves
    out of the folder it stands in (names compared as Windows compares
    them), and the end of the path of the source a project file says its
    program starts from, or None."""
    there = {name.lower(): name for name in kept}
    members, left_out, hint = set(), set(), None
    for name in kept:
        named, main = project_file(root, name, kept)
        named = {there[found] for found in (os.path.normpath(member.replace("\\", "/")).lower() for member in named)
                 if found in there}
        if any(os.path.splitext(member)[1].lower() in SOURCES for member in named):  # else it says nothing
            members |= named
            left_out |= set(below(os.path.dirname(name), kept)) - named
            hint = hint or main
    return sorted(set(kept) - (left_out - members)), hint


def below(where, kept):
    """The files kept in a folder and the folders in it."""
    return [name for name in kept if not where or name.startswith(where + os.sep)]


def project_file(root, name, kept):
    """The files a project file names, relative to the folder, and the end
    of the path of the source its program starts from, or None. Code::Blocks
    (.cbp), Dev-C++ (.dev), Visual Studio (.csproj, .vcxproj) and NetBeans
    (build.xml, with nbproject/project.properties) are read; any other
    file, or one that does not read, names none."""
    where, extension = os.path.dirname(name), os.path.splitext(name)[1].lower()
    if extension not in (".cbp", ".csproj", ".vcxproj", ".dev") and os.path.basename(name) != "build.xml":
        return [], None
    import configparser  # imported here: a folder without a project file need not pay for them
    import xml.etree.ElementTree as ET
    inside = below(where, kept)
    try:
        if extension in (".cbp", ".csproj", ".vcxproj"):
            tree = ET.parse(os.path.join(root, name)).getroot()
            if extension == ".csproj" and tree.get("Sdk"):
                return [other for other in inside if other.lower().endswith(".cs")], None  # every .cs below it
            wanted = {".cbp": ("Unit", "filename"), ".csproj": ("Compile", "Include"),
                      ".vcxproj": ("ClCompile", "Include")}[extension]
            return [os.path.join(where, element.get(wanted[1])) for element in tree.iter()
                    if element.tag.rsplit("}")[-1] == wanted[0] and element.get(wanted[1])], None
        if extension == ".dev":
            project = configparser.ConfigParser(strict=False, interpolation=None)
            try:  # odd lines may stand among good ones: those are read all the same
                project.read_string(file_text(os.path.join(root, name)))
            except configparser.ParsingError:
                pass
            return [os.path.join(where, project[section].get("filename", "")) for section in project.sections()
                    if section.lower().startswith("unit")], None
        if os.path.basename(name) == "build.xml":
            said = dict(re.findall(r"^[ \t]*([\w.]+)[ \t]*[=:][ \t]*(.*?)[ \t]*$",
                                   file_text(os.path.join(root, where, "nbproject", "project.properties")), re.M))
            sources = os.path.normpath(os.path.join(where, said.get("src.dir", "src")))
            main = said.get("main.class")
            return [other for other in inside if other.startswith(sources + os.sep) and other.endswith(".java")], (
                main and main.replace(".", "/") + ".java")
    except (OSError, ET.ParseError, configparser.Error):
        pass
    return [], None


def file_text(path):
    """A file's text in UTF-8 (with or without a BOM) or else in Windows'
    code page for Central Europe, as Dev-C++ writes it on a Romanian
    Windows."""
    with open(path, "rb") as file:
        data = file.read()
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError:
        return data.decode("cp1250", "replace")


def source_text(path):
    """A source's text, whatever its encoding: only ASCII is searched in it."""
    with open(path, "rb") as file:
        return file.read().decode("latin-1")


def included(root, name, code):
    """Whether another source #includes this one, as beginners include a
    .cpp of their own: it is built there, not once more on its own."""
    base = os.path.basename(name).lower()
    for other in code:
        found = re.findall(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', source_text(os.path.join(root, other)), re.M)
        if other != name and any(os.path.basename(path.replace("\\", "/")).lower() == base for path in found):
            return True
    return False


def package_main(root, kept):
    """The end of the path of the source a package.json names as its
    "main", for a JavaScript program; None if none does."""
    for name in kept:
        if os.path.basename(name) == "package.json":
            try:
                main = json.loads(file_text(os.path.join(root, name))).get("main", "index.js")
            except (ValueError, AttributeError):
                continue
            if isinstance(main, str):
                main = os.path.normpath(os.path.join(os.path.dirname(name), main)).replace(os.sep, "/")
                return main if main.endswith(".js") else main + ".js"
    return None


def entry_of(kind, root, code, hint):
    """The source a program starts from, among one language's, relative to
    the folder; None where its compiler finds it. `hint` ends the path of
    the one a project file names. Two starts, or none where the kit must
    know it, are Unchecked."""
    starts = [name for name in code if starts_here(kind, source_text(os.path.join(root, name)))]
    if kind == "Python":
        mains = [name for name in code if os.path.basename(name).lower() == "main.py"]
        starts = mains if len(mains) == 1 else starts  # main.py by its name, whatever else holds a __main__
    if (len(starts) > 1 or kind == "JavaScript") and hint:
        starts = [name for name in (starts or code) if ("/" + name.replace(os.sep, "/")).endswith("/" + hint)]
    if len(starts) == 1:
        return starts[0]
    if not starts and len(code) == 1:
        return code[0]
    named = {"found": sources_found(starts or code), "start": START_WORDS[kind]}
    if starts:
        raise Unchecked(_("not checked: its folder holds %(found)s, each a program of its own (%(start)s): the kit "
                          "does not guess which one counts") % named,
                        advice=_("to check one, name its file as the PROGRAM"))
    if kind in ("C", "C++", "C#"):
        return None  # all built together: the compiler tells what is missing
    raise Unchecked(_("not checked: its folder holds %(found)s, and none of them is where the program starts "
                      "(%(start)s)") % named, advice=_("to check it, name its file as the PROGRAM"))


def starts_here(kind, text):
    """Whether a source, by its text, is where a program starts: it
    declares a main, or for Pascal it is no unit, for C# it holds top-level
    statements."""
    if kind == "Python":
        return bool(STARTS[kind].search(text))
    if kind == "Pascal":
        first = PASCAL_NOISE.sub(" ", text.replace("\xef\xbb\xbf", "")).split(None, 1)
        return not first or first[0].lower().rstrip(";") not in ("unit", "library")
    text = C_NOISE.sub(" ", text.replace("\xef\xbb\xbf", ""))
    if kind == "C#" and not STARTS[kind].search(text):
        return not DECLARATION.match(re.sub(r"^\s*(using\s[^;]*;|#[^\n]*|\[[^\]\n]*\])", "", text, flags=re.M))
    return kind in STARTS and bool(STARTS[kind].search(text))


def test_source(root, name):
    """Whether a source is a test of the program (Maven's src/test/, a
    JUnit, TestNG, NUnit, xUnit or MSTest class): built with it, it would
    need a library the student's machine had and this one lacks."""
    parts = name.replace(os.sep, "/").lower().split("/")
    if any(parts[index:index + 2] == ["src", "test"] for index in range(len(parts) - 1)):
        return True
    extension = os.path.splitext(name)[1].lower()
    return extension in (".java", ".cs") and bool(TESTS.search(source_text(os.path.join(root, name))))


def joined(names):
    """Names in words: "a, b and c"."""
    if len(names) < 2:
        return "".join(names)
    return _("%(some)s and %(last)s") % {"some": ", ".join(names[:-1]), "last": names[-1]}


def sources_found(found):
    """The sources a folder holds, in words: the first three named."""
    return ngettext("%(count)d source, %(names)s", "%(count)d sources, %(names)s", len(found)) % {
        "count": len(found), "names": first_named(found)} if found else _("no source")


def files_found(found):
    """The files a folder holds, in words: the first three named."""
    return ngettext("%(count)d file, %(names)s", "%(count)d files, %(names)s", len(found)) % {
        "count": len(found), "names": first_named(found)}


def first_named(found):
    """Names in words, the first three, then how many more."""
    more = len(found) - 3
    found = [readable_name(name) for name in found]
    return joined(found[:3] + ([ngettext("%d more", "%d more", more) % more] if len(found) > 4 else found[3:]))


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


def build(sources, folder, options):
    """Builds a program's Sources in `folder`, the kit's own: the command
    that runs it."""
    kind, root, files, entry = sources
    if kind == "Python":
        return [sys.executable, "-B", entry]  # -B: no cache of its modules beside them
    if kind == "JavaScript":
        return tool(kind) + [entry]
    code = [path for path in files if os.path.splitext(path)[1].lower() not in HEADERS]
    program = os.path.join(folder, executable_name("program"))
    if kind == "Java":
        classes = os.path.join(folder, "classes")
        command = tool(kind) + ["-encoding", "UTF-8", "-d", classes] + code
        run = [shutil.which("java") or "java", *JAVA, "-cp", classes, class_of(entry)]
    elif kind == "Pascal":
        units = sorted({os.path.dirname(path) for path in code} - {os.path.dirname(entry)})
        # Its object files in the kit's folder too: nothing is left beside the student's sources.
        command = tool(kind) + ["-O2", "-ve", "-FE" + folder, "-FU" + folder, "-o" + program] + [
            "-Fu" + unit for unit in units] + [entry]
        run = [program]
    elif kind == "C#":
        program = os.path.join(folder, "program.exe")
        command = tool(kind) + ["-optimize+", "-out:" + program] + code
        run = tool("mono") + [program]
    else:
        headers = sorted({os.path.dirname(path) for path in files if path not in code})
        command = tool(kind) + FLAGS[kind] + [PATTERN, "-o", program] + ["-I" + where for where in headers] + code + (
            ["-lm"] if kind == "C" else [])
        run = [program]
    done = compiled(command, folder, options)
    if done.returncode and PATTERN in command and PATTERN.encode() in done.stdout:
        done = compiled([word for word in command if word != PATTERN], folder, options)  # an older compiler
    if done.returncode:
        # The files named from the folder handed in: the teacher's folders are no part of what the student sees.
        lines = unplaced(done.stdout, os.path.join(root, "")).decode("utf-8", "replace").splitlines() or [
            _("the compiler said nothing")]
        said = next((line for line in lines if re.search(r"\b(error|fatal)\b", line, re.I)), lines[0])
        raise Unchecked(_("does not compile: %s") % said.strip()[:160], [_("the compiler's first lines:")] + [
            line[:160] for line in lines[:12]] + (["..."] if len(lines) > 12 else []), students=True)
    return run


def class_of(source):
    """The full name of the class a Java source's program starts in: its
    package's, then the class whose body holds its main (Outer$Inner for a
    nested one), a class declared before it inside another left out."""
    text = C_NOISE.sub(" ", source_text(source))
    package = re.search(r"^\s*package\s+([\w.]+)\s*;", text, re.M)
    start = STARTS["Java"].search(text)
    open_, named = [], None
    for found in re.finditer(r"\b(?:class|interface|enum|record)\s+(\w+)|[{}]", text[:start.start()] if start else ""):
        if found.group(1):
            named = found.group(1)
        elif found.group() == "{":
            open_.append(named)
            named = None
        elif open_:
            open_.pop()
    classes = [name for name in open_ if name]
    name = "$".join(classes) if classes else os.path.splitext(os.path.basename(source))[0]
    return package.group(1) + "." + name if package else name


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
