"""The checking kit's source as a maintainer lives in it: layers that each use
only those before them, short functions, the dialogue's texts written once,
and no state kept between calls but the registry of running programs.

    python3 -m pytest tests/test_kit_structure.py

It reads kit/matrix-search-check.py, the file the release's kit is made from.
"""
import ast
import re
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parent.parent / "kit" / "matrix-search-check.py"
TEXT = SOURCE.read_text(encoding="utf-8")
TREE = ast.parse(TEXT)
# The layers, in order, each a section opened by a marker line "# ----... NAME";
# what stands before the first marker (imports, constants) is under them all.
LAYERS = ["the table", "words", "running", "judging", "scheduling", "the verdict", "reports", "the command"]
MARKER = re.compile(r"^# -{10,} (.+)$", re.M)
# The one state the kit keeps: the programs running now, to stop them all.
REGISTRY = {"RUNNING", "RUNNING_LOCK", "STOPPING"}
LONGEST = 60


def layer_of_lines():
    """Each section's first line and its layer's index."""
    starts = []
    for found in MARKER.finditer(TEXT):
        name = found.group(1)
        layer = next((index for index, layer in enumerate(LAYERS) if name.startswith(layer)), None)
        assert layer is not None, "a section %r that is no layer (%s)" % (name, ", ".join(LAYERS))
        starts.append((TEXT.count("\n", 0, found.start()) + 1, layer))
    return starts


def layer_at(line):
    layer = -1
    for start, index in layer_of_lines():
        if start <= line:
            layer = index
    return layer


def top_level_names():
    """Each name the module defines at its top, with the layer it stands in."""
    names = {}
    for node in TREE.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[node.name] = layer_at(node.lineno)
        elif isinstance(node, (ast.Assign, ast.AnnAssign)):
            targets = node.targets if isinstance(node, ast.Assign) else [node.target]
            for target in targets:
                for name in ast.walk(target):
                    if isinstance(name, ast.Name):
                        names[name.id] = layer_at(node.lineno)
    return names


def test_the_sections_stand_in_the_order_of_the_layers():
    layers = [layer for _, layer in layer_of_lines()]
    assert layers == sorted(layers), "sections out of order: %s" % layers
    assert set(layers) == set(range(len(LAYERS))), "a layer without its section"


def test_each_layer_uses_only_those_before_it():
    names = top_level_names()
    wrong = []
    for node in TREE.body:
        if not isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            continue
        layer = names[node.name]
        # A name bound inside (an argument, a variable) is its own, whatever the module holds.
        own = {found.id for found in ast.walk(node) if isinstance(found, ast.Name) and not isinstance(
            found.ctx, ast.Load)} | {found.arg for found in ast.walk(node) if isinstance(found, ast.arg)}
        for used in ast.walk(node):
            if isinstance(used, ast.Name) and used.id not in own and names.get(used.id, -1) > layer:
                wrong.append("%s (%s) uses %s (%s)" % (node.name, LAYERS[layer], used.id, LAYERS[names[used.id]]))
    assert not wrong, "\n".join(sorted(set(wrong)))


def test_no_function_is_longer_than_60_lines():
    long = ["%s, line %d: %d lines" % (node.name, node.lineno, node.end_lineno - node.lineno + 1)
            for node in ast.walk(TREE) if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))
            and node.end_lineno - node.lineno + 1 > LONGEST]
    assert not long, "\n".join(long)


MUTATORS = {"append", "extend", "insert", "update", "setdefault", "pop", "popitem", "clear", "add", "discard",
            "remove", "sort"}


def test_nothing_but_the_registry_of_running_programs_changes_after_import():
    module = set(top_level_names())
    changed = []
    for function in ast.walk(TREE):
        if not isinstance(function, (ast.FunctionDef, ast.AsyncFunctionDef)):
            continue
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
    assert not changed, "state kept at module level: %s" % ", ".join(changed)


@pytest.mark.parametrize("text", ["Numar linii", "Numar coloane", "Cauta elementul", "s-a gasit in linia",
                                  "si coloana", "Nu s-a gasit elementul"])
def test_each_of_the_dialogues_texts_is_written_once(text):
    code = "\n".join(line for line in TEXT.splitlines() if not line.lstrip().startswith("#"))
    docstrings = [node.body[0].value.value for node in ast.walk(TREE)
                  if isinstance(node, (ast.Module, ast.FunctionDef, ast.ClassDef)) and node.body
                  and isinstance(node.body[0], ast.Expr) and isinstance(node.body[0].value, ast.Constant)]
    for docstring in docstrings:
        code = code.replace(docstring, "")
    written = code.count(text)
    assert written == 1, "%r is written %d times" % (text, written)
