"""The checking kit's source as a maintainer lives in it: modules that each
import only those before them, short modules and functions, the dialogue's
texts written once, and no state kept between calls but the registry of
running programs. The release's one file is those modules joined (by
cmake/kit.cmake), so no two modules may define the same name.

    python3 -m pytest tests/test_kit_structure.py

It reads kit/*.py, the modules, and their order from cmake/kit.cmake.
"""
import ast
import re
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
KIT = ROOT / "kit"
# The order the release file joins them in, which is the order of the layers.
ORDER = re.search(r"set\(kit_modules\s+([^)]*)\)", (ROOT / "cmake" / "kit.cmake").read_text()).group(1).split()
TREES = {name: ast.parse((KIT / (name + ".py")).read_text(encoding="utf-8")) for name in ORDER}
# The state the kit keeps: the programs running now, to stop them all; the
# language of the run, chosen once before anything is said.
REGISTRY = {"RUNNING", "RUNNING_LOCK", "STOPPING", "SPEAKING"}
LONGEST_FUNCTION = 60
LONGEST_MODULE = 600


def defined(tree):
    """The names a module binds at its top."""
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, (ast.Assign, ast.AnnAssign, ast.AugAssign)):
            targets = node.targets if isinstance(node, ast.Assign) else [node.target]
            names |= {found.id for target in targets for found in ast.walk(target) if isinstance(found, ast.Name)}
        elif isinstance(node, ast.Try):  # imports that a platform may lack
            names |= {alias.asname or alias.name for found in ast.walk(node) if isinstance(found, ast.Import)
                      for alias in found.names}
    return names


def test_every_module_of_the_folder_is_joined_into_the_release():
    found = {path.stem for path in KIT.glob("*.py")} - {"__init__", "__main__"}
    assert found == set(ORDER), "kit/ and cmake/kit.cmake's kit_modules differ: %s" % sorted(found ^ set(ORDER))


@pytest.mark.parametrize("name", ORDER)
def test_a_module_imports_only_the_modules_before_it(name):
    wrong = []
    for node in ast.walk(TREES[name]):
        if isinstance(node, ast.ImportFrom) and node.level:
            if node.module not in ORDER[:ORDER.index(name)]:
                wrong.append("from .%s" % node.module)
            elif not all(alias.name in defined(TREES[node.module]) for alias in node.names):
                wrong.append("from .%s names what it does not define" % node.module)
        elif isinstance(node, ast.ImportFrom) and (node.module or "").split(".")[0] == "kit":
            wrong.append("from %s (the one file knows no package: from .NAME)" % node.module)
    assert not wrong, "%s imports modules at or after it: %s" % (name, ", ".join(wrong))


def test_no_two_modules_define_the_same_name():
    seen, twice = {}, []
    for name in ORDER:
        for bound in defined(TREES[name]):
            if bound in seen:
                twice.append("%s (%s and %s)" % (bound, seen[bound], name))
            seen[bound] = name
    assert not twice, "one file joins them, so each name is defined once: %s" % ", ".join(twice)


@pytest.mark.parametrize("name", ORDER)
def test_no_module_is_longer_than_600_lines(name):
    lines = (KIT / (name + ".py")).read_text(encoding="utf-8").count("\n")
    assert lines <= LONGEST_MODULE, "kit/%s.py: %d lines" % (name, lines)


def test_no_function_is_longer_than_60_lines():
    long = ["kit/%s.py: %s, line %d: %d lines" % (name, node.name, node.lineno, node.end_lineno - node.lineno + 1)
            for name in ORDER for node in ast.walk(TREES[name])
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))
            and node.end_lineno - node.lineno + 1 > LONGEST_FUNCTION]
    assert not long, "\n".join(long)


MUTATORS = {"append", "extend", "insert", "update", "setdefault", "pop", "popitem", "clear", "add", "discard",
            "remove", "sort"}


def changes_in(function, module):
    """What a function changes of the module-level names `module`."""
    changed = []
    for node in ast.walk(function):
        if isinstance(node, ast.Global):
            changed += node.names
        elif isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr in MUTATORS:
            owner = node.func.value
            while isinstance(owner, ast.Attribute):
                owner = owner.value
            if isinstance(owner, ast.Name) and owner.id in module and owner.id not in REGISTRY:
                changed.append("%s.%s()" % (owner.id, node.func.attr))
        elif isinstance(node, (ast.Assign, ast.AugAssign)):
            for target in node.targets if isinstance(node, ast.Assign) else [node.target]:
                if isinstance(target, (ast.Subscript, ast.Attribute)) and isinstance(target.value, ast.Name) \
                        and target.value.id in module and target.value.id not in REGISTRY:
                    changed.append("%s, in %s" % (ast.unparse(target), function.name))
    return changed


def test_nothing_but_the_registry_of_running_programs_changes_after_import():
    module = set().union(*(defined(tree) for tree in TREES.values()))
    functions = [node for tree in TREES.values() for node in ast.walk(tree)
                 if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))]
    changed = [change for function in functions for change in changes_in(function, module)]
    assert not changed, "state kept at module level: %s" % ", ".join(changed)


@pytest.mark.parametrize("text", ["Numar linii", "Numar coloane", "Cauta elementul", "s-a gasit in linia",
                                  "si coloana", "Nu s-a gasit elementul"])
def test_each_of_the_dialogues_texts_is_written_once(text):
    written = 0
    for name, tree in TREES.items():
        code = "\n".join(line for line in (KIT / (name + ".py")).read_text(encoding="utf-8").splitlines()
                         if not line.lstrip().startswith("#"))
        docstrings = [node.body[0].value.value for node in ast.walk(tree)
                      if isinstance(node, (ast.Module, ast.FunctionDef, ast.ClassDef)) and node.body
                      and isinstance(node.body[0], ast.Expr) and isinstance(node.body[0].value, ast.Constant)]
        for docstring in docstrings:
            code = code.replace(docstring, "")
        written += code.count(text)
    assert written == 1, "%r is written %d times" % (text, written)


@pytest.mark.skipif(not shutil.which("xgettext") or not shutil.which("msgmerge"), reason="needs gettext's tools")
def test_every_text_the_kit_says_is_in_ro_po_translated(tmp_path):
    """Every text marked in the modules, and the table's own, as
    tools/kit-messages.sh gathers them; ro.po, merged with them as a
    translator's tools merge, has every one translated, none fuzzy, each with
    the same placeholders (msgfmt --check)."""
    template = tmp_path / "kit.pot"
    subprocess.run(["bash", str(ROOT / "tools" / "kit-messages.sh"), str(template)], check=True)
    merged = tmp_path / "ro.po"
    subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "--output-file", str(merged),
                    str(KIT / "ro.po"), str(template)], check=True)
    for flag in ("--untranslated", "--only-fuzzy"):
        left = subprocess.run(["msgattrib", flag, "--no-wrap", "--no-obsolete", str(merged)], capture_output=True,
                              text=True, check=True).stdout
        assert re.findall(r'^msgid "(.+)"$', left, re.M) == [], flag
    subprocess.run(["msgfmt", "--check", "--output-file", "/dev/null", str(merged)], check=True)
    # Romanian's ș and ț have a comma below; the cedilla forms are another language's.
    assert not re.search("[\u015e\u015f\u0162\u0163]", (KIT / "ro.po").read_text(encoding="utf-8"))
