"""The class as a school's platform hands it over: Moodle's "Download all
submissions" (its zip, either layout, or the folder it unpacks to), GitHub
Classroom's repositories, each student named as the platform names them in
the terminal, the gradebook and the feedback pages; and the zip read safely:
a hostile member refused with a line, the rest of the class checked, nothing
written outside the kit's own folder. The archives are made here.

    MATRIX_SEARCH_KIT=build/.../matrix-search-check-<version>.py \
    python3 -m pytest tests/test_handins.py
"""
import csv
import hashlib
import html
import io
import json
import os
import re
import stat
import subprocess
import sys
import uuid
import zipfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from kit import handins  # noqa: E402 (the kit's folder first)
from kit.handins import HandIn, hand_ins, member_name, safe_file_name, shared_prefix  # noqa: E402
from kit.report_feedback import page_names  # noqa: E402

KIT = Path(os.environ["MATRIX_SEARCH_KIT"]).resolve()
FIXTURES = Path(__file__).resolve().parent / "kit-fixtures"
RIGHT = (FIXTURES / "solution.py").read_text()
# The solution, a blank missing after a prompt, as slips.py makes it: one file, as a student hands it in.
SLIPPING = RIGHT.replace('"Numar coloane "', '"Numar coloane"')
assert SLIPPING != RIGHT
# One case: these tests are about names, not dialogues.
ONE_CASE = ("--case", "Example")
NOTHING = "nothing handed in"
ONLINE_TEXT_ALONE = "nothing handed in: an online text alone, which is no source"


def kit(folder, *arguments):
    """Runs the kit from an empty folder with an empty temporary folder, and
    checks both stay empty. Returns (status, output, errors)."""
    run = Path(folder) / uuid.uuid4().hex
    here, temporary = run / "here", run / "temporary"
    here.mkdir(parents=True)
    temporary.mkdir()
    env = dict(os.environ, TMPDIR=str(temporary), TEMP=str(temporary), TMP=str(temporary))
    done = subprocess.run([sys.executable, str(KIT), *map(str, arguments)], cwd=here, env=env, capture_output=True,
                          timeout=300)
    assert list(here.iterdir()) == [] and list(temporary.iterdir()) == [], "the kit left files behind"
    assert "Traceback" not in done.stderr.decode()
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def reported(output):
    """Each program's name in the terminal report, its verdict and why (one
    not checked said so in its why)."""
    found = re.findall(r"^(\S.*?): (passed|failed|not checked)(?:, score [^\n]*\n(?:  why: (.*) \(\d+ cases?\)\n)?"
                       r"|, no score\n  why: (.*)\n)", output, re.M)
    return [(name, verdict, why or (unchecked and "not checked: " + unchecked) or None)
            for name, verdict, why, unchecked in found]


def gradebook(path):
    return [row["program"] for row in csv.DictReader(path.read_text(encoding="utf-8-sig").splitlines())]


def pages(folder):
    """Each page's file name, its title and its heading."""
    found = {}
    for page in Path(folder).iterdir():
        text = page.read_text(encoding="utf-8")
        found[page.name] = tuple(html.unescape(re.search("<%s[^>]*>(.*?)</%s>" % (tag, tag), text).group(1))
                                 for tag in ("title", "h1"))
    return found


def snapshot(folder):
    """Every file and folder below `folder`, with its bytes' hash and times."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            state = os.lstat(path)
            digest = hashlib.sha256(Path(path).read_bytes()).hexdigest() if stat.S_ISREG(state.st_mode) else None
            found[os.path.relpath(path, folder)] = (state.st_mode, state.st_mtime_ns, digest)
    return found


def write_zip(path, members):
    """A zip of (name, bytes or text) members; a name ending in / a folder."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zipped:
        for name, data in members:
            zipped.writestr(name, data)
    return path


def inner_zip(members):
    """A zip's bytes, to hand in inside another."""
    data = io.BytesIO()
    write_zip(data, members)
    return data.getvalue()


# ---- Moodle: "Download all submissions", as mod/assign names what it holds.

# Moodle 4.1 and later, a folder a student and plugin; before 4.1 the folder ends in "_"; all in one folder,
# each file's name after the plugin's.
LAYOUTS = {"folders": "%s_assignsubmission_%s/%s", "folders before 4.1": "%s_assignsubmission_%s_/%s",
           "one folder": "%s_assignsubmission_%s_%s"}


def moodle_members(layout):
    """Moodle's download of a class: Ana's program is right, Ștefan's slips,
    Ion wrote an online text alone; by folders, Mara's folder is empty."""
    form = LAYOUTS[layout]
    members = [(form % ("Ana Popescu_123456", "file", "main.py"), RIGHT),
               (form % ("Ștefan Ionescu_123457", "file", "tema.py"), SLIPPING),
               (form % ("Ion Vasile_123458", "onlinetext", "onlinetext.html"), "<p>Am uitat tema.</p>")]
    if layout != "one folder":
        members.append((form % ("Mara Pop_123459", "file", ""), ""))
    return members


def moodle_class(folder, layout, given):
    """The class's download as the teacher gives it: the zip, the folder it
    unpacks to, or that folder's files and folders (submissions/*)."""
    (folder / "teacher").mkdir()
    archive = write_zip(folder / "teacher" / "submissions.zip", moodle_members(layout))
    if given == "zip":
        return [archive]
    with zipfile.ZipFile(archive) as zipped:
        zipped.extractall(folder / "teacher" / "submissions")
    archive.unlink()
    unpacked = folder / "teacher" / "submissions"
    return [unpacked] if given == "folder" else sorted(unpacked.iterdir())


@pytest.mark.parametrize("given", ["zip", "folder", "its files and folders"])
@pytest.mark.parametrize("layout", sorted(LAYOUTS))
def test_moodle_names_each_student_as_moodle_does_in_every_report(tmp_path, layout, given):
    programs = moodle_class(tmp_path, layout, given)
    before = snapshot(tmp_path / "teacher")
    status, output, errors = kit(tmp_path, *ONE_CASE, "--csv", tmp_path / "grades.csv", "--feedback",
                                 tmp_path / "pages", *programs)
    students = [("Ana Popescu", "passed", None), ("Ion Vasile", "failed", ONLINE_TEXT_ALONE),
                ("Mara Pop", "failed", NOTHING),
                ("Ștefan Ionescu", "failed", 'the prompt "Numar coloane " lacks its blank at the end, before the '
                                             "answer")]
    if layout == "one folder":
        students.remove(("Mara Pop", "failed", NOTHING))
    assert (status, errors) == (1, "")
    assert reported(output) == students
    names = [name for name, verdict, why in students]
    assert gradebook(tmp_path / "grades.csv") == names
    assert pages(tmp_path / "pages") == {name + ".html": ("matrix-search: feedback on " + name,) * 2
                                         for name in names}
    # Nothing of the teacher's changed, nothing written beside it.
    assert snapshot(tmp_path / "teacher") == before


def test_two_students_of_one_name_are_told_apart_by_their_participant_numbers(tmp_path):
    archive = write_zip(tmp_path / "submissions.zip", [
        ("Ana Popescu_7_assignsubmission_file/main.py", RIGHT), ("Ana Popescu_8_assignsubmission_file/main.py", RIGHT),
        ("CON_9_assignsubmission_file/main.py", RIGHT), ("notes.txt", "the teacher's")])
    status, output, errors = kit(tmp_path, *ONE_CASE, "--feedback", tmp_path / "pages", archive)
    assert status == 0
    assert errors == 'left out: %s: "notes.txt": not a student\'s file as Moodle names them\n' % archive
    assert [name for name, verdict, why in reported(output)] == ["Ana Popescu (7)", "Ana Popescu (8)", "CON"]
    # A page for each, and none Windows takes for a device.
    assert sorted(pages(tmp_path / "pages")) == ["Ana Popescu 7.html", "Ana Popescu 8.html", "_CON.html"]


def test_a_grader_given_a_class_zip_grades_no_one_and_says_why(tmp_path):
    # Gradescope grades one submission: a class's zip is a mistake, not Ana's grade given to all.
    archive = write_zip(tmp_path / "submissions.zip", [("Ana Popescu_1_assignsubmission_file/main.py", RIGHT),
                                                        ("Ion Vasile_2_assignsubmission_file/main.py", RIGHT)])
    results = tmp_path / "results.json"
    status, output, errors = kit(tmp_path, *ONE_CASE, "--gradescope", results, archive)
    said = "error: --gradescope grades one program, a student's submission: %s holds 2" % archive
    assert (status, output, errors) == (2, "", said + "\n")
    graded = json.loads(results.read_text(encoding="utf-8"))
    assert graded["score"] == 0 and said in graded["output"] and graded["tests"] == []


def test_a_students_own_zip_is_unpacked_one_level_as_safely_as_the_class(tmp_path):
    # Were the zip inside hers unpacked too, her folder would hold two sources.
    project = inner_zip([("main.py", RIGHT), ("old.zip", inner_zip([("old.py", SLIPPING)])),
                         ("../escape.py", "print('out')")])
    archive = write_zip(tmp_path / "submissions.zip", [
        ("Ana Popescu_1_assignsubmission_file/tema.zip", project),
        ("Ion Vasile_2_assignsubmission_file/tema.zip", b"PK\x03\x04 not a zip at all"),
        ("Ion Vasile_2_assignsubmission_file/main.py", SLIPPING),
        ("Mara Pop_3_assignsubmission_file/tema.zip", b"not a zip")])
    status, output, errors = kit(tmp_path, *ONE_CASE, archive)
    assert status == 4
    assert [(name, verdict) for name, verdict, why in reported(output)] == [
        ("Ana Popescu", "passed"), ("Ion Vasile", "failed"), ("Mara Pop", "not checked")]
    assert reported(output)[2][2] == "not checked: nothing it handed in could be unpacked: not a zip archive, " \
                                     "or a damaged one"
    assert errors.splitlines() == [
        'refused: %s: Ana Popescu_1_assignsubmission_file/tema.zip: "../escape.py": its path leaves the folder it is '
        "unpacked in" % archive,
        "error: %s: Ion Vasile_2_assignsubmission_file/tema.zip: not a zip archive, or a damaged one" % archive,
        "error: %s: Mara Pop_3_assignsubmission_file/tema.zip: not a zip archive, or a damaged one" % archive]


def test_a_zip_that_is_none_or_is_damaged_is_an_error_for_it_alone(tmp_path):
    write_zip(tmp_path / "whole.zip", [("Ana Popescu_1_assignsubmission_file/main.py", RIGHT * 20)])
    damaged = tmp_path / "damaged.zip"
    damaged.write_bytes((tmp_path / "whole.zip").read_bytes()[:-200])
    fake = tmp_path / "fake.zip"
    fake.write_text("a zip in name alone")
    # A zip that is no Moodle download is one student's zipped project, named as given.
    project = write_zip(tmp_path / "ana.zip", [("main.py", RIGHT)])
    status, output, errors = kit(tmp_path, *ONE_CASE, "--feedback", tmp_path / "pages", damaged, fake, project,
                                 FIXTURES / "solution.py")
    unreadable = "not checked: not a zip archive, or a damaged one"
    assert status == 4
    assert reported(output) == [(str(damaged), "not checked", unreadable), (str(fake), "not checked", unreadable),
                                (str(project), "passed", None), (str(FIXTURES / "solution.py"), "passed", None)]
    assert errors.splitlines() == ["error: %s: not a zip archive, or a damaged one" % path for path in (damaged, fake)]
    assert sorted(pages(tmp_path / "pages")) == ["ana.html", "damaged.html", "fake.html", "solution.html"]


# ---- A hostile zip: each member that could harm refused with a line, the rest of the class checked.

def hostile_zip(path, outside):
    """Moodle's download with members that would write outside the folder
    they are unpacked in, a link, and a damaged one, beside Ana's program."""
    link = zipfile.ZipInfo("Mara Pop_3_assignsubmission_file/main.py")
    link.create_system = 3
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    fifo = zipfile.ZipInfo("Mara Pop_3_assignsubmission_file/pipe")
    fifo.create_system = 3
    fifo.external_attr = (stat.S_IFIFO | 0o644) << 16
    with zipfile.ZipFile(path, "w") as zipped:
        zipped.writestr("Ana Popescu_1_assignsubmission_file/main.py", RIGHT)
        zipped.writestr("../evil.py", "print('out')")
        zipped.writestr(outside, "print('out')")
        zipped.writestr("C:\\evil.py", "print('out')")
        zipped.writestr("Ion Vasile_2_assignsubmission_file/..\\..\\evil.py", "print('out')")
        zipped.writestr("Ion Vasile_2_assignsubmission_file/../../evil.py", "print('out')")
        zipped.writestr(link, "/etc/passwd")
        zipped.writestr(fifo, "")
        zipped.writestr("Dan Pop_4_assignsubmission_file/main.py", "DAMAGED" + RIGHT)
    # A byte of Dan's changed where it is stored: its CRC no longer holds.
    data = path.read_bytes()
    path.write_bytes(data.replace(b"DAMAGED", b"DAMAGES", 1))
    return path


def test_a_hostile_zip_is_refused_member_by_member_and_nothing_lands_outside(tmp_path):
    (tmp_path / "teacher" / "class").mkdir(parents=True)
    (tmp_path / "teacher" / "notes.txt").write_text("the teacher's")
    outside = "/tmp/matrix-search-check-test-%s.py" % uuid.uuid4().hex
    archive = hostile_zip(tmp_path / "teacher" / "class" / "submissions.zip", outside)
    before = snapshot(tmp_path / "teacher")
    status, output, errors = kit(tmp_path, *ONE_CASE, archive)
    assert status == 4
    link = "a link, which the kit neither makes nor follows"
    assert reported(output) == [
        ("Ana Popescu", "passed", None),
        ("Dan Pop", "not checked", "not checked: nothing it handed in could be unpacked: cannot be unpacked: "
                                   "Bad CRC-32 for file 'Dan Pop_4_assignsubmission_file/main.py'"),
        ("Ion Vasile", "not checked", "not checked: nothing it handed in could be unpacked: its path leaves the "
                                      "folder it is unpacked in"),
        ("Mara Pop", "not checked", "not checked: nothing it handed in could be unpacked: %s; not a plain file" % link)]
    leaves = "its path leaves the folder it is unpacked in"
    assert errors.splitlines() == ['refused: %s: "%s": %s' % (archive, name, why) for name, why in [
        ("../evil.py", leaves), (outside, "an absolute path"), ("C:\\evil.py", "an absolute path"),
        # A backslash read as a slash, as unzip and Windows read it.
        ("Ion Vasile_2_assignsubmission_file/..\\..\\evil.py", leaves),
        ("Ion Vasile_2_assignsubmission_file/../../evil.py", leaves),
        ("Mara Pop_3_assignsubmission_file/main.py", link),
        ("Mara Pop_3_assignsubmission_file/pipe", "not a plain file"),
        ("Dan Pop_4_assignsubmission_file/main.py", "cannot be unpacked: Bad CRC-32 for file "
                                                    "'Dan Pop_4_assignsubmission_file/main.py'")]]
    # The zip's folder and the one above it as they were; nothing at the absolute path.
    assert snapshot(tmp_path / "teacher") == before and not os.path.exists(outside)


@pytest.fixture(scope="module")
def bomb(tmp_path_factory):
    """Moodle's download with a GB of zeros in 1 MB (deflate's best), and
    Ana's program after it."""
    path = tmp_path_factory.mktemp("bomb") / "submissions.zip"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zipped:
        with zipped.open("Bob Bomb_1_assignsubmission_file/main.py", "w", force_zip64=True) as member:
            zeros = bytes(2**20)
            for megabyte in range(1024):
                member.write(zeros)
        zipped.writestr("Ana Popescu_2_assignsubmission_file/main.py", RIGHT)
    assert path.stat().st_size < 2 * 2**20
    return path


def test_a_zip_bomb_is_refused_at_the_kits_own_limit_and_the_class_checked(tmp_path, bomb):
    status, output, errors = kit(tmp_path, *ONE_CASE, bomb)
    assert status == 4
    assert reported(output) == [
        ("Ana Popescu", "passed", None),
        ("Bob Bomb", "not checked", "not checked: nothing it handed in could be unpacked: over 50 MB unpacked")]
    assert errors == 'refused: %s: "Bob Bomb_1_assignsubmission_file/main.py": over 50 MB unpacked\n' % bomb


# The limits made small, to see each at work on small archives.

MEGABYTE = 2**20


@pytest.fixture
def small_limits(monkeypatch):
    monkeypatch.setattr(handins, "MEMBER_BYTES", MEGABYTE)
    monkeypatch.setattr(handins, "ARCHIVE_BYTES", 2 * MEGABYTE)
    monkeypatch.setattr(handins, "MEMBERS", 6)


def test_an_archive_past_its_bytes_in_all_refuses_the_rest_said_once(tmp_path, capsys, small_limits):
    # Each file within a member's bytes, the third past the archive's.
    archive = write_zip(tmp_path / "class.zip", [("%s_%d_assignsubmission_file/main.py" % (name, number),
                                                  "#" * (MEGABYTE * 8 // 10)) for number, name in enumerate(
                                                      ["Ana", "Dan", "Ion", "Mara"])])
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    spent = "not checked: nothing it handed in could be unpacked: the archive unpacks to over 2 MB in all"
    assert [(handin.name, handin.unchecked and handin.unchecked.words) for handin in found] == [
        ("Ana", None), ("Dan", None), ("Ion", spent), ("Mara", spent)]
    assert capsys.readouterr().err == ('refused: %s: "Ion_2_assignsubmission_file/main.py": the archive unpacks to '
                                       "over 2 MB in all\n" % archive)
    # Not the student's doing: the teacher looks.
    assert [handin.unchecked.students for handin in found[2:]] == [False, False]


def test_an_archive_of_too_many_files_is_refused_whole(tmp_path, capsys, small_limits):
    archive = write_zip(tmp_path / "class.zip", [("Ana_1_assignsubmission_file/%d.py" % number, "")
                                                 for number in range(7)])
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    assert [(handin.name, handin.unchecked.words, handin.unchecked.students) for handin in found] == [
        (str(archive), "not checked: more than 6 files in it", False)]
    assert capsys.readouterr().err == "error: %s: more than 6 files in it\n" % archive
    assert not (tmp_path / "kit").exists()


def test_a_member_past_its_bytes_is_refused_and_the_students_other_files_kept(tmp_path, capsys, small_limits):
    archive = write_zip(tmp_path / "class.zip", [("Ana_1_assignsubmission_file/big.py", "#" * (MEGABYTE + 1)),
                                                 ("Ana_1_assignsubmission_file/main.py", RIGHT)])
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    assert found[0].unchecked is None and os.listdir(found[0].path) == ["main.py"]
    assert capsys.readouterr().err == ('refused: %s: "Ana_1_assignsubmission_file/big.py": over 1 MB unpacked\n'
                                       % archive)


def test_bytes_refused_are_not_counted_against_the_archive(tmp_path, capsys, small_limits):
    # Bob's members, each past a member's bytes, are removed: the class after him is unpacked.
    archive = write_zip(tmp_path / "class.zip", [("Bob_1_assignsubmission_file/%d.py" % number, "#" * (MEGABYTE + 1))
                                                 for number in range(3)] + [
        ("%s_assignsubmission_file/main.py" % name, "#" * (MEGABYTE * 8 // 10)) for name in ("Ana_2", "Ion_3")])
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    assert [(handin.name, handin.unchecked and handin.unchecked.words) for handin in found] == [
        ("Ana", None), ("Bob", "not checked: nothing it handed in could be unpacked: over 1 MB unpacked"),
        ("Ion", None)]
    assert capsys.readouterr().err.count("over 1 MB unpacked") == 3


@pytest.mark.parametrize("inner, unchecked, said", [
    # The class's 3 files and her zip's 3: 6 in all.
    (3, None, ""),
    (4, "not checked: nothing it handed in could be unpacked: the archive holds more than 6 files in all",
     "error: %s: Ana_1_assignsubmission_file/tema.zip: the archive holds more than 6 files in all\n"),
])
def test_a_students_own_zip_counts_against_the_archives_files(tmp_path, capsys, small_limits, inner, unchecked, said):
    archive = write_zip(tmp_path / "class.zip", [
        ("Ana_1_assignsubmission_file/tema.zip", inner_zip([("%d.py" % number, RIGHT) for number in range(inner)])),
        ("Ion_2_assignsubmission_file/main.py", RIGHT), ("Mara_3_assignsubmission_file/main.py", RIGHT)])
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    assert [(handin.name, handin.unchecked and handin.unchecked.words) for handin in found] == [
        ("Ana", unchecked), ("Ion", None), ("Mara", None)]
    assert capsys.readouterr().err == (said and said % archive)


def not_utf_8(members, name):
    """A zip's bytes, a member's name flagged UTF-8 but not: "ș" in it made bytes no UTF-8 reads."""
    data = inner_zip(members)
    assert data.count(name.encode("utf-8")) == 2  # the local header's and the central directory's
    return data.replace(name.encode("utf-8"), name.encode("utf-8").replace("ș".encode("utf-8"), b"\xff\xfe"))


@pytest.mark.parametrize("whose", ["the class's", "a student's"])
def test_a_zip_whose_names_are_not_the_utf_8_it_claims_is_refused_saying_so(tmp_path, capsys, whose):
    bad = "Ana_1_assignsubmission_file/ș.py" if whose == "the class's" else "ș.py"
    archive = tmp_path / "class.zip"
    if whose == "the class's":
        archive.write_bytes(not_utf_8([(bad, RIGHT), ("Ion_2_assignsubmission_file/main.py", RIGHT)], bad))
        label, names = str(archive), [str(archive)]
    else:
        write_zip(archive, [("Ana_1_assignsubmission_file/tema.zip", not_utf_8([(bad, RIGHT)], bad)),
                            ("Ion_2_assignsubmission_file/main.py", RIGHT)])
        label, names = "%s: Ana_1_assignsubmission_file/tema.zip" % archive, ["Ana", "Ion"]
    found = hand_ins([str(archive)], str(tmp_path / "kit"))
    assert [handin.name for handin in found] == names
    assert found[0].unchecked.words.endswith(": a file name in it is not valid UTF-8")
    assert capsys.readouterr().err == "error: %s: a file name in it is not valid UTF-8\n" % label


def test_a_zip_made_by_windows_powershell_is_unpacked_its_backslashes_read_as_slashes(tmp_path, capsys):
    # PowerShell 5.1's Compress-Archive writes Windows' separator.
    project = [("Matrice\\main.py", RIGHT), ("Matrice\\date\\in.txt", "1 2")]
    archive = write_zip(tmp_path / "class.zip", [("Ana_1_assignsubmission_file/tema.zip", inner_zip(project)),
                                                 ("Ion_2_assignsubmission_file\\main.py", RIGHT)])
    given = write_zip(tmp_path / "ana.zip", project)
    found = hand_ins([str(archive), str(given)], str(tmp_path / "kit"))
    assert [(handin.name, handin.unchecked, sorted(str(path.relative_to(handin.path)) for path in
                                                   Path(handin.path).rglob("*") if path.is_file()))
            for handin in found] == [("Ana", None, ["Matrice/date/in.txt", "Matrice/main.py"]),
                                     ("Ion", None, ["main.py"]),
                                     (str(given), None, ["Matrice/date/in.txt", "Matrice/main.py"])]
    assert capsys.readouterr().err == ""


# ---- GitHub Classroom: gh classroom clone student-repos.

def repositories(folder, names):
    """Cloned repositories, the first right, the others slipping."""
    for index, name in enumerate(names):
        (folder / name / ".git").mkdir(parents=True)
        (folder / name / "main.py").write_text(SLIPPING if index else RIGHT)
    return folder


@pytest.mark.parametrize("folder, names, given, expected", [
    # The assignment's name, from the folder gh classroom makes, dropped whole: an account may hold a hyphen.
    ("tema-matrice-submissions", ["tema-matrice-ana-pop", "tema-matrice-ana-ionescu"], "folder",
     ["ana-pop", "ana-ionescu"]),
    ("tema-matrice-submissions", ["tema-matrice-ana-pop", "tema-matrice-ana-ionescu"], "repositories",
     ["ana-pop", "ana-ionescu"]),
    # Elsewhere, what they share up to a hyphen.
    ("clase", ["tema-matrice-anapopescu", "tema-matrice-ionvasile"], "repositories", ["anapopescu", "ionvasile"]),
    ("clase", ["tema-matrice-anapopescu", "tema-matrice-ionvasile"], "folder", ["anapopescu", "ionvasile"]),
    # One repository, or none shared: named as any folder is.
    ("tema-matrice-submissions", ["tema-matrice-anapopescu"], "folder", ["tema-matrice-anapopescu"]),
    ("clase", ["ana", "ion"], "repositories", ["ana", "ion"]),
], ids=["submissions folder", "its repositories", "shared prefix", "folder of them", "one", "none shared"])
def test_classroom_repositories_are_named_by_their_accounts(tmp_path, folder, names, given, expected):
    top = repositories(tmp_path / folder, names)
    programs = [top] if given == "folder" else [top / name for name in names]
    status, output, errors = kit(tmp_path, *ONE_CASE, "--csv", tmp_path / "grades.csv", "--feedback",
                                 tmp_path / "pages", *programs)
    verdicts = dict(zip(names, ["passed"] + ["failed"] * len(names)))
    assert (status, errors) == (1 if len(names) > 1 else 0, "")
    order = sorted(names) if given == "folder" else names
    # A program alone is reported by its cases, its name left out.
    assert [(name, verdict) for name, verdict, why in reported(output)] == [
        (expected[names.index(name)], verdicts[name]) for name in order if len(names) > 1]
    assert gradebook(tmp_path / "grades.csv") == [expected[names.index(name)] for name in order]
    assert sorted(pages(tmp_path / "pages")) == sorted(name + ".html" for name in expected)


@pytest.mark.parametrize("layout, classroom", [
    # A student's folder, a repository in it beside a file of its own: one program, its name kept.
    ({"ion/tema.py": "", "ion/Matrice/.git/": "", "ion/Matrice/main.py": ""}, False),
    ({"ion/Matrice/.git/": "", "ion/Matrice/main.py": "", "ion/Alta/main.py": ""}, False),
    # Repositories alone, or where gh classroom clones them.
    ({"ion/tema-ana/.git/": "", "ion/tema-ion/.git/": "", "ion/.DS_Store": ""}, True),
    ({"tema-submissions/tema-ana/.git/": "", "tema-submissions/notes.txt": "", "tema-submissions/old/": ""}, True),
], ids=["a file beside", "a folder no repository", "repositories alone", "a submissions folder"])
def test_a_folder_is_read_as_classrooms_only_when_it_holds_its_repositories(tmp_path, layout, classroom):
    for name, text in layout.items():
        path = tmp_path / "class" / name
        path.mkdir(parents=True) if name.endswith("/") else (path.parent.mkdir(parents=True, exist_ok=True),
                                                               path.write_text(text))
    given = tmp_path / "class" / next(iter(layout)).split("/")[0]
    found = hand_ins([str(given)], str(tmp_path / "kit"))
    repositories = sorted(str(path.parent) for path in given.glob("*/.git"))
    assert [handin.path for handin in found] == (repositories if classroom else [str(given)])


def test_folders_given_as_today_keep_their_names_and_pages(tmp_path):
    # No repositories: no prefix dropped, whatever they share.
    for name in ("tema-ana", "tema-ion"):
        (tmp_path / "class" / name).mkdir(parents=True)
        (tmp_path / "class" / name / "main.py").write_text(RIGHT)
    status, output, errors = kit(tmp_path, *ONE_CASE, "--feedback", tmp_path / "pages", tmp_path / "class" / "tema-ana",
                                 tmp_path / "class" / "tema-ion", FIXTURES / "solution.py")
    assert (status, errors) == (0, "")
    assert [name for name, verdict, why in reported(output)] == ["tema-ana", "tema-ion", str(FIXTURES / "solution.py")]
    assert sorted(pages(tmp_path / "pages")) == ["solution.html", "tema-ana.html", "tema-ion.html"]


# ---- Names, unit by unit.

@pytest.mark.parametrize("name, safe", [
    ("Ștefan Ionescu", "Ștefan Ionescu"), ("Ana/Popescu", "Ana_Popescu"), ("Ana\\Popescu", "Ana_Popescu"),
    ('a<b>c:d"e|f?g*h', "a_b_c_d_e_f_g_h"), ("ana\x1b[31m", "ana_[31m"), ("\u202eevil", "_evil"),
    (".hidden", "hidden"), ("..", "_"), ("", "_"), ("Ana. ", "Ana"), ("CON", "_CON"), ("nul.txt", "_nul.txt"),
    ("com1", "_com1"), ("Lpt9 .x", "_Lpt9 .x"), ("Constantin", "Constantin"), ("ă" * 150, "ă" * 100),
])
def test_a_page_is_named_as_every_file_system_holds_it(name, safe):
    assert safe_file_name(name) == safe


def test_pages_of_one_name_are_numbered_whatever_their_letters_case():
    found = [HandIn("Ana Pop", "/x/0", None, "Ana Pop"), HandIn("ANA/POP", "/x/1", None, "ANA/POP"),
             HandIn("ana pop", "/x/2", None, "ana pop"), HandIn(None, str(FIXTURES / "solution.py"), None, None)]
    assert page_names(found) == ["Ana Pop.html", "ANA_POP.html", "ana pop-2.html", "solution.html"]


def test_a_members_name_is_read_as_utf_8_where_the_zip_does_not_say_so():
    # An older zip maker's name, its UTF-8 bytes without the flag that says so: zipfile reads it as DOS's.
    plain = zipfile.ZipInfo("Ștefan Ionescu_1_assignsubmission_file/main.py".encode("utf-8").decode("cp437"))
    assert member_name(plain) == "Ștefan Ionescu_1_assignsubmission_file/main.py"
    dos = zipfile.ZipInfo("Ă".encode("cp852").decode("cp437"))
    assert member_name(dos) == "Ă".encode("cp852").decode("cp437")


@pytest.mark.parametrize("names, parent, prefix", [
    (["tema-ana-pop", "tema-ana-ion"], "tema-submissions", "tema-"),
    (["tema-ana-pop", "tema-ana-ion"], "clase", "tema-ana-"),
    (["tema-ana-pop", "alta-ion"], "tema-submissions", ""),
    (["ana", "ion"], "clase", ""),
])
def test_the_assignments_part_of_repositories_names(names, parent, prefix):
    assert shared_prefix(names, parent) == prefix
