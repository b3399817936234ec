"""Students' programs as their IDEs leave them (kit-fixtures/projects/): a
Code::Blocks, Dev-C++, NetBeans or Visual Studio project with what its
builds left, a program in several files, and folders the kit cannot check,
told in words. The release kit checks them as a teacher runs it; the finder
of a folder's program (kit/building.py) is checked on folders made here.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py python3 -m pytest tests/test_projects.py
"""
import os
import shutil
import subprocess
import sys
import types
import uuid
from pathlib import Path

import pytest
from conftest import listed

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from kit.building import Unchecked, class_of, handed_in, sources_of  # noqa: E402 (the kit's folder first)

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
PROJECTS = Path(__file__).resolve().parent / "kit-fixtures" / "projects"
TYPED = sum(1 for name, group in listed(KIT) if group == "typed")

# Each folder, the tool it needs, and what the kit says of it: passed, or
# why it is not checked (the teacher decides) or fails (the student's
# doing: `students`).
FOLDERS = [
    ("codeblocks", "c++", None, None),
    ("devcpp", "c++", None, None),
    ("netbeans", "javac", None, None),
    ("visualstudio", "mcs", None, None),
    ("python", None, None, None),
    ("pascal", "fpc", None, None),
    ("two_programs", None, "not checked: its folder holds 2 sources, Matrice.java and MatriceVeche.java, each a "
                           "program of its own (static void main): the kit does not guess which one counts", False),
    ("two_languages", None, "not checked: its folder holds 2 sources, main.cpp and main.py, in C++ and Python: the "
                            "kit does not guess which one counts", False),
    ("go", None, "not checked: its folder holds 1 source, main.go, in Go, which the kit does not build", False),
    ("documents", None, "no program source in its folder (found: 2 files, nota.txt and tema.docx)", True),
]
LACKING = [row[0] for row in FOLDERS if row[1] and not shutil.which(row[1]) and not os.environ.get("CI")]


def tree(folder):
    """Every file and folder below `folder`, with each file's size and time."""
    return sorted((str(path.relative_to(folder)), path.is_dir() or (path.stat().st_size, path.stat().st_mtime_ns))
                  for path in folder.rglob("*"))


def kit(tmp_path, *arguments):
    """Runs the kit from an empty folder, with an empty temporary folder, and
    checks that both stay empty. Returns (status, output, errors)."""
    run = tmp_path / uuid.uuid4().hex
    here, temporary = run / "here", run / "temporary"
    here.mkdir(parents=True)
    temporary.mkdir()
    environment = dict(os.environ, TMPDIR=str(temporary), TEMP=str(temporary), TMP=str(temporary))
    environment.pop("PYTHONDONTWRITEBYTECODE", None)  # as on a teacher's machine: a module imported is cached
    done = subprocess.run([sys.executable, str(KIT), *arguments], cwd=here, env=environment, capture_output=True,
                          text=True, timeout=600)
    assert list(here.iterdir()) == [] and list(temporary.iterdir()) == [], "the kit left files behind"
    return done.returncode, done.stdout, done.stderr


def own_files(folder):
    """The Code::Blocks program as another student hands it in: the main
    source in Windows' code page for Romanian, with a BOM, CR LF and a space
    in its name, and the header in a folder of its own."""
    codeblocks = PROJECTS / "codeblocks"
    (folder / "include").mkdir(parents=True)
    main = (codeblocks / "main.cpp").read_bytes().replace(b"\n", b"\r\n")
    (folder / "tema finala.cpp").write_bytes(b"\xef\xbb\xbf// C\xe3utare \xeen matrice\r\n" + main)
    shutil.copy(codeblocks / "matrice.cpp", folder)
    shutil.copy(codeblocks / "matrice.h", folder / "include")
    return folder


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """The kit's one run on every folder, as a class is checked, with an
    empty one (git keeps none) and `own_files`: each program's first line and
    the first of its why lines, by folder name; and the folders' trees
    before and after."""
    tmp_path = tmp_path_factory.mktemp("projects")
    (tmp_path / "empty").mkdir()
    own = own_files(tmp_path / "ion")
    folders = [PROJECTS / row[0] for row in FOLDERS if row[0] not in LACKING] + [own, tmp_path / "empty"]
    before = [tree(PROJECTS), tree(own)]
    status, output, errors = kit(tmp_path, "--typed", *map(str, folders))
    assert (status, errors) == (4, "")  # some not checked (two programs, Go), whatever the others
    lines, current = {}, None
    for line in output.splitlines():
        name = line.split(":")[0]
        if name in [folder.name for folder in folders]:
            current = name
            lines[name] = [line, ""]
        elif current and line.startswith("  why: ") and not lines[current][1]:
            lines[current][1] = line[len("  why: "):]
    return types.SimpleNamespace(lines=lines, before=before, after=[tree(PROJECTS), tree(own)])


@pytest.mark.parametrize("name, tool, said, students", FOLDERS, ids=[row[0] for row in FOLDERS])
def test_each_folder_as_its_ide_left_it_has_its_verdict(checked, name, tool, said, students):
    if name in LACKING:
        pytest.skip("no %s here (CI installs it)" % tool)
    line, why = checked.lines[name]
    if said is None:
        assert line == "%s: passed, score 100; typed: %d passed, 0 failed" % (name, TYPED), why
    elif students:
        # The student's doing fails, with how many cases it cost.
        assert line.startswith(name + ": failed, score 0;") and why.startswith(said), line
    else:
        # What is not the student's doing is not checked: no score, never "failed"; the teacher decides,
        # told what they can do.
        assert line == "%s: not checked, no score" % name
        assert why.startswith(said[len("not checked: "):] + "; ") and why.endswith(("PROGRAM", "by hand")), why


def test_a_source_in_a_windows_code_page_with_its_header_apart_passes(checked):
    line, why = checked.lines["ion"]
    assert line == "ion: passed, score 100; typed: %d passed, 0 failed" % TYPED, why


def test_an_empty_folder_fails_as_nothing_handed_in(checked):
    line, why = checked.lines["empty"]
    assert line.startswith("empty: failed, score 0;") and why.startswith("nothing handed in: its folder is empty")


def test_nothing_is_left_beside_the_students_sources(checked):
    # No object file, class, unit, __pycache__ nor executable, and no source touched.
    assert checked.after == checked.before


@pytest.mark.parametrize("name, tool, said, students", [row for row in FOLDERS if row[2]],
                         ids=[row[0] for row in FOLDERS if row[2]])
def test_what_keeps_a_folder_from_being_checked_says_whose_doing_it_is(name, tool, said, students):
    with pytest.raises(Unchecked) as unchecked:
        sources_of(str(PROJECTS / name))
    assert (unchecked.value.words, unchecked.value.students) == (said, students)


def test_an_empty_folder_is_the_students_doing(tmp_path):
    with pytest.raises(Unchecked) as unchecked:
        sources_of(str(tmp_path))
    assert (unchecked.value.words, unchecked.value.students) == ("nothing handed in: its folder is empty", True)


def found(folder):
    """A folder's program as the kit finds it: its kind, its files and the
    one it starts from, relative to the folder, with / between names."""
    sources = sources_of(str(folder))
    relative = lambda path: os.path.relpath(path, str(folder)).replace(os.sep, "/")  # noqa: E731
    return sources.kind, [relative(path) for path in sources.files], sources.entry and relative(sources.entry)


@pytest.mark.parametrize("name, kind, files, entry", [
    # The .cbp leaves out an older attempt with a main of its own.
    ("codeblocks", "C++", ["main.cpp", "matrice.cpp", "matrice.h"], "main.cpp"),
    # The .dev names a file on the student's desktop, which is not there.
    ("devcpp", "C++", ["main.cpp"], "main.cpp"),
    # src.dir holds the program; the JUnit test beside it is no part of it.
    ("netbeans", "Java", ["Matrice/src/matrice/Matrice.java"], "Matrice/src/matrice/Matrice.java"),
    # obj/ holds a .cs that Visual Studio made.
    ("visualstudio", "C#", ["Matrice/Program.cs", "Matrice/Properties/AssemblyInfo.cs"], "Matrice/Program.cs"),
    ("python", "Python", ["main.py", "matrice.py"], "main.py"),
    ("pascal", "Pascal", ["MATRICE.PAS", "unitati/citire.pas"], "MATRICE.PAS"),
])
def test_a_project_file_says_which_files_make_the_program(name, kind, files, entry):
    assert found(PROJECTS / name) == (kind, files, entry)


def test_without_its_project_file_an_older_attempt_is_a_second_program(tmp_path):
    folder = tmp_path / "ion"
    shutil.copytree(PROJECTS / "codeblocks", folder)
    (folder / "Matrice.cbp").unlink()
    with pytest.raises(Unchecked) as unchecked:
        sources_of(str(folder))
    assert unchecked.value.words.startswith("not checked: its folder holds 2 sources, main.cpp and tema_veche.cpp, "
                                            "each a program of its own (main()):")
    assert not unchecked.value.students


def make(folder, files):
    """Writes a folder of files: name, text (or bytes)."""
    for name, text in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text if isinstance(text, bytes) else text.encode())
    return folder


MAIN_C = "int f(void);\nint main(void)\n{\n    return f();\n}\n"
PY_MAIN = 'if __name__ == "__main__":\n    pass\n'


@pytest.mark.parametrize("files, kind, chosen, entry", [
    # A main in a comment or a string starts nothing.
    ({"b.c": MAIN_C, "a.c": '/* int main(void) { */\nconst char *s = "main() {";\nint f(void) { return 0; }\n'},
     "C", ["a.c", "b.c"], "b.c"),
    ({"main.cpp": MAIN_C, "joc.cpp": "void Joc::main()\n{\n}\n"}, "C++", ["joc.cpp", "main.cpp"], "main.cpp"),
    # A .cpp that another #includes, as beginners do, is built there alone.
    ({"main.cpp": '#include "matrice.cpp"\n' + MAIN_C, "matrice.cpp": "int f(void) { return 0; }\n"},
     "C++", ["main.cpp"], "main.cpp"),
    # A header found in a folder of its own.
    ({"tema.cpp": '#include "matrice.h"\n' + MAIN_C, "include/matrice.h": "int f(void);\n",
      "matrice.cpp": "int f(void) { return 0; }\n"},
     "C++", ["include/matrice.h", "matrice.cpp", "tema.cpp"], "tema.cpp"),
    # Folders that builds leave, in any case, and compiled files, are no sources.
    ({"main.c": MAIN_C, "Debug/old.c": MAIN_C, "BIN/x.c": MAIN_C, "cmake-build-debug/y.c": MAIN_C,
      "x64/Release/z.c": MAIN_C, "a.out": b"\x7fELF", "tema": b"\x7fELF\x02", "main.o": b"", "f.c": "int f;"},
     "C", ["f.c", "main.c"], "main.c"),
    # Where no main is found, the compiler says what is missing.
    ({"a.cpp": "int f() { return 0; }\n", "b.cpp": "int g() { return 1; }\n"}, "C++", ["a.cpp", "b.cpp"], None),
    ({"main.py": "import helper\n", "helper.py": PY_MAIN}, "Python", ["helper.py", "main.py"], "main.py"),
    ({"tema.py": PY_MAIN, "helper.py": "X = 1\n"}, "Python", ["helper.py", "tema.py"], "tema.py"),
    ({"package.json": '{"name": "tema", "main": "src/app"}', "src/app.js": "", "src/citire.js": ""},
     "JavaScript", ["src/app.js", "src/citire.js"], "src/app.js"),
    ({"Main.java": "class Main {\n    public static void main(String[] a) { }\n}\n",
      "Matrice.java": "class Matrice {\n    // public static void main(String[] a)\n}\n"},
     "Java", ["Main.java", "Matrice.java"], "Main.java"),
    ({"PROG.PAS": "{ unit x; }\nprogram p;\nuses u;\nbegin end.\n", "lib/u.pas": "unit u;\ninterface\nend.\n"},
     "Pascal", ["PROG.PAS", "lib/u.pas"], "PROG.PAS"),
    # A project file that names no source there says nothing.
    ({"Matrice.cbp": '<CodeBlocks_project_file><Project><Unit filename="vechi.cpp" /><Unit filename="matrice.h" />'
                     '</Project></CodeBlocks_project_file>', "matrice.h": "", "tema.cpp": MAIN_C},
     "C++", ["matrice.h", "tema.cpp"], "tema.cpp"),
    ({"App/App.vcxproj": '<Project xmlns="http://schemas.microsoft.com/developer/msbuild/2003"><ItemGroup>'
                         '<ClCompile Include="Main.cpp" /></ItemGroup></Project>',
      "App/main.cpp": MAIN_C, "App/old.cpp": MAIN_C}, "C++", ["App/main.cpp"], "App/main.cpp"),
    # An SDK-style project takes every .cs below it.
    ({"App/App.csproj": '<Project Sdk="Microsoft.NET.Sdk"></Project>', "App/Program.cs": "Console.WriteLine();\n",
      "App/Util.cs": "static class Util { }\n", "App/obj/Debug/Gen.cs": "x"},
     "C#", ["App/Program.cs", "App/Util.cs"], "App/Program.cs"),
    # A file of its own in a Windows code page, with a BOM and CR LF, a space in its name.
    ({"tema finala.c": b"\xef\xbb\xbf// C\xe3utare\r\n" + MAIN_C.replace("\n", "\r\n").encode(), "f.c": "int f;"},
     "C", ["f.c", "tema finala.c"], "tema finala.c"),
    # A test of the program (JUnit, NUnit, Maven's src/test/) is no part of it: built, it would want its library.
    ({"src/main/java/Matrice.java": "class Matrice {\n    public static void main(String[] a) { }\n}\n",
      "src/test/java/Helper.java": "class Helper { }\n",
      "test/MatriceTest.java": "import org.junit.Test;\nclass MatriceTest { }\n"},
     "Java", ["src/main/java/Matrice.java"], "src/main/java/Matrice.java"),
    ({"App/Program.cs": "class P { static void Main() { } }\n",
      "Tests/UnitTest1.cs": "using NUnit.Framework;\nclass T { }\n"}, "C#", ["App/Program.cs"], "App/Program.cs"),
], ids=["comments and strings", "a method named main", "an included .cpp", "a header's folder", "left by tools",
        "no main", "main.py", "__main__", "package.json", "java", "pascal unit", "cbp of missing files",
        "vcxproj in any case", "csproj sdk", "cp1250 bom crlf", "junit tests", "nunit tests"])
def test_the_program_of_a_folder_is_found_by_its_start(tmp_path, files, kind, chosen, entry):
    assert found(make(tmp_path / "ana", files)) == (kind, chosen, entry)


@pytest.mark.parametrize("files, said", [
    ({"a.py": PY_MAIN, "b.py": PY_MAIN}, "holds 2 sources, a.py and b.py, each a program of its own"),
    ({"a.py": "", "b.py": ""}, "holds 2 sources, a.py and b.py, and none of them is where the program starts "
                               '(if __name__ == "__main__")'),
    ({"a.js": "", "b.js": ""}, "and none of them is where the program starts (package.json's \"main\")"),
    ({"Program.cs": "class P { static void Main() { } }\n", "Script.cs": "using System;\nConsole.Write(1);\n"},
     "holds 2 sources, Program.cs and Script.cs, each a program of its own (static void Main)"),
    ({"a.pas": "unit a;\nend.\n", "b.pas": "unit b;\nend.\n"}, "and none of them is where the program starts"),
    ({"main.rs": "", "lib.rs": "", "Main.kt": ""},
     "holds 3 sources, Main.kt, lib.rs and main.rs, in Kotlin and Rust, which the kit does not build"),
    ({"tema.cpp": MAIN_C, "tema.c": MAIN_C}, "holds 2 sources, tema.c and tema.cpp, in C and C++:"),
], ids=["two __main__", "no __main__", "two .js", "Main and top-level statements", "units alone",
        "two languages the kit does not build", "C and C++"])
def test_a_folder_the_kit_would_have_to_guess_about_is_not_checked(tmp_path, files, said):
    with pytest.raises(Unchecked) as unchecked:
        sources_of(str(make(tmp_path / "ana", files)))
    assert said in unchecked.value.words and unchecked.value.words.startswith("not checked: ")
    assert not unchecked.value.students


@pytest.mark.parametrize("files, said", [
    ({"matrice.h": "int f(void);\n", "tema.txt": ""}, "2 files, matrice.h and tema.txt"),
    ({"bin/Debug/Matrice.exe": "MZ", "obj/Debug/main.o": ""}, "2 files, bin/Debug/Matrice.exe and obj/Debug/main.o"),
], ids=["a header alone", "only what a build left"])
def test_a_folder_without_a_source_fails_naming_what_it_holds(tmp_path, files, said):
    with pytest.raises(Unchecked) as unchecked:
        sources_of(str(make(tmp_path / "ana", files)))
    found_here = said.replace("/", os.sep)
    assert (unchecked.value.words, unchecked.value.students) == (
        "no program source in its folder (found: %s)" % found_here, True)


def test_links_are_not_followed(tmp_path):
    outside = make(tmp_path / "elsewhere", {"old.c": MAIN_C, "lib/f.c": "int f;"})
    folder = make(tmp_path / "ana", {"main.c": MAIN_C})
    (folder / "old.c").symlink_to(outside / "old.c")
    (folder / "lib").symlink_to(outside / "lib", target_is_directory=True)
    assert handed_in(str(folder)) == (["main.c", "old.c"], ["main.c"])


# A source of each compiled language, with a slip in a file of its own in lib/.
FAILING = {"c++": {"main.cpp": "int f();\nint main() { return f(); }\n", "lib/f.cpp": "int f() { return x; }\n"},
           "javac": {"Main.java": "class Main { public static void main(String[] a) { Lib.f(); } }\n",
                     "lib/Lib.java": "class Lib { static void f() { x } }\n"},
           "mcs": {"Program.cs": "class P { static void Main() { Lib.F(); } }\n",
                   "lib/Lib.cs": "static class Lib { public static void F() { x } }\n"},
           "fpc": {"tema.pas": "program tema;\nuses u;\nbegin f end.\n",
                   "lib/u.pas": "unit u;\ninterface\nprocedure f;\nimplementation\nprocedure f;\nbegin x end;\nend.\n"}}


@pytest.mark.parametrize("compiler", sorted(FAILING))
def test_a_build_that_fails_names_the_students_file_from_the_folder_handed_in(tmp_path, compiler):
    if not shutil.which(compiler) and not os.environ.get("CI"):
        pytest.skip("no %s here (CI installs it)" % compiler)
    folder = make(tmp_path / "class" / "ana", FAILING[compiler])
    status, output, errors = kit(tmp_path, "--case", "Example", str(folder))
    assert (status, errors) == (1, "")
    assert "does not compile: " in output and str(tmp_path) not in output
    slipped = next(name for name in FAILING[compiler] if name.startswith("lib/")).replace("/", os.sep)
    assert slipped in output, output


@pytest.mark.parametrize("text, name", [
    # A class declared inside, before main, is not where main is.
    ("public class Matrice {\n    static class Cell { int x; }\n    public static void main(String[] a) { }\n}\n",
     "Matrice"),
    ("package matrice;\nclass Old { }\npublic class Matrice {\n    int[] a = {1, 2};\n"
     "    public static void main(String[] a) { }\n}\n", "matrice.Matrice"),
    ("class Outer {\n    static class Inner {\n        public static void main(String[] a) { }\n    }\n}\n",
     "Outer$Inner"),
], ids=["a nested class before main", "a package, an array before main", "main in a nested class"])
def test_a_java_program_runs_by_the_class_that_holds_its_main(tmp_path, text, name):
    source = make(tmp_path, {"Matrice.java": text}) / "Matrice.java"
    assert class_of(str(source)) == name


def test_a_fifo_or_a_strange_name_in_a_folder_neither_blocks_nor_reaches_the_terminal_raw(tmp_path):
    # A FIFO is never opened (it would block whoever opens it); a control
    # sequence in a folder's or a file's name is printed escaped.
    folder = tmp_path / "ana\x1b[2J"
    folder.mkdir()
    shutil.copy(PROJECTS / "python" / "matrice.py", folder / "tema.py")
    os.mkfifo(folder / "pipe")
    documents = tmp_path / "ion"
    make(documents, {"nota\x07.txt": "x"})
    status, output, errors = kit(tmp_path, "--case", "Example", str(folder), str(documents))
    assert (status, errors) == (1, "")
    assert "\x1b" not in output and "\x07" not in output
    assert output.startswith("ana\\x1b[2J: passed") and "nota\\x07.txt" in output
