# Hand-ins: the PROGRAMs a teacher names, as a school's platform hands the
# class over: Moodle's "Download all submissions" (its zip, or the folder it
# unpacks to), GitHub Classroom's repositories (gh classroom clone
# student-repos), or programs as they are. What is unpacked goes into the
# kit's own folder: nothing is written beside the teacher's files.
import collections
import os
import re
import stat
import sys
import unicodedata
import zipfile
import zlib

from .language import _, ngettext
from .running import WINDOWS
from .building import Unchecked

# What an archive may unpack to, its bytes counted as they are written (the
# sizes a zip declares can lie). A source is a few KB, a project zipped with
# its pictures a few MB: 50 MB a file passes any program handed in, and stops
# a zip bomb (a GB of zeros packs into a MB) after a fraction of a second.
# 500 MB an archive: a class of 30 at 16 MB each, which a school computer's
# temporary folder holds. 10,000 files: 300 a student, a build's output and all.
MEMBER_BYTES = 50 * 1024 * 1024
ARCHIVE_BYTES = 500 * 1024 * 1024
MEMBERS = 10000
CHUNK = 1024 * 1024

# Moodle's names for what a student handed in (mod/assign's
# classes/downloader.php; locallib.php's download_submissions before 4.1):
# the student's full name, its "_" made blanks, and participant number (a
# group's name and number; a default group's name alone), then the plugin's
# name. With a folder a student (the default since 3.1): a folder
# NAME_NUMBER_assignsubmission_file/ (before 4.1, ..._file_/) holding the
# files as handed in; all in one folder, each file's name after a "_". The
# online text plugin's files (onlinetext.html) are no source.
MOODLE_HEAD = r"(?P<name>.+?)(?:_(?P<number>\d+))?_assignsubmission_(?P<plugin>[a-z0-9]+)"
MOODLE_FOLDER = re.compile(MOODLE_HEAD + "_?")
MOODLE_FILE = re.compile(MOODLE_HEAD + "_(?P<file>.+)")
ONLINE_TEXT = "onlinetext"

# gh classroom clone student-repos clones an assignment's repositories,
# each named ASSIGNMENT-ACCOUNT (ASSIGNMENT-TEAM for a group), into
# ASSIGNMENT-submissions/.
SUBMISSIONS = "-submissions"

# What Windows will not hold in a file's name (nor FAT or exFAT, a memory
# stick's): these characters, control characters, a device's name, with
# any extension (CON, nul.txt), a name that ends in a dot or a blank.
NOT_IN_NAMES = re.compile(r'[<>:"/\\|?*\x00-\x1f\x7f]')
DEVICES = re.compile(r"(CON|PRN|AUX|NUL|CONIN\$|CONOUT\$|COM[0-9]|LPT[0-9]) *(\..*)?", re.I)
# A file's name in bytes, room kept below most file systems' 255 for "-2.html".
NAME_BYTES = 200


class HandIn(collections.namedtuple("HandIn", "name path unchecked page")):
    """One program to check: its `name` in the reports (None: a program given
    as it is, named as the teacher gave it), the `path` the kit checks, why
    it cannot be checked (an Unchecked, or None), and its feedback page's name
    before .html (None: after its folder or source)."""
    __slots__ = ()


# A member of an archive, or a file or folder below a folder read as one:
# its name there, its path's parts (None when refused), whether it is a
# folder, how to open it, why it is refused (or None), and its name as
# written where that differs (a backslash for a slash), to say it as it is.
Member = collections.namedtuple("Member", "name parts folder open refused written", defaults=(None,))


class Refused(Exception):
    """Why a member is not unpacked."""


class Student:
    """What one student's hand-in unpacked to: the folder it is in, whether an
    online text came with it, why members were refused, the zips it holds
    (each its path's parts there and its name in the archive)."""

    def __init__(self, folder):
        self.folder, self.text, self.refused, self.zips = folder, False, [], []


def aside(text):
    """A line on standard error, beside the report."""
    print(text, file=sys.stderr)


def member_shown(member):
    """A member's name quoted, as written, what cannot be seen escaped."""
    name = member.written or member.name
    return '"%s"' % "".join(c if c.isprintable() else c.encode("unicode_escape").decode("ascii") for c in name)


def hand_ins(programs, folder):
    """The PROGRAMs as hand-ins, in their order, a class's students in the
    order of their names; what is unpacked goes into `folder`. Repositories,
    and the files and folders of Moodle's download (submissions/*), are
    named together, where the first of them stands."""
    found, repositories, moodle = [], [], []
    for index, program in enumerate(programs):
        where, base = os.path.join(folder, str(index)), os.path.basename(os.path.normpath(program))
        found.append([HandIn(None, program, None, None)])
        if program.lower().endswith(".zip") and os.path.isfile(program):
            found[index] = zip_hand_ins(program, where)
        elif is_repository(program):
            repositories.append(index)
        elif os.path.exists(program) and moodle_match(base, os.path.isdir(program)):
            moodle.append(index)
        elif os.path.isdir(program) and is_moodle_folder(program):
            found[index] = moodle_hand_ins(folder_members(program), where, program, new_budget())
        elif os.path.isdir(program) and classroom_repositories(program):
            found[index] = repository_hand_ins(classroom_repositories(program))
    for index, hand_in in zip(repositories, repository_hand_ins([programs[index] for index in repositories])):
        found[index] = [hand_in]
    if moodle:
        for index in moodle:
            found[index] = []
        found[moodle[0]] = moodle_hand_ins(
            given_members([programs[index] for index in moodle]), os.path.join(folder, str(moodle[0])),
            os.path.dirname(os.path.normpath(programs[moodle[0]])) or os.curdir, new_budget())
    return [hand_in for group in found for hand_in in group]


def new_budget():
    """What an archive, with the zips in it, may still unpack: its bytes
    kept and its files, counted as they come."""
    return {"written": 0, "members": 0, "spent": False}


# ---- GitHub Classroom

def is_repository(path):
    return os.path.exists(os.path.join(path, ".git"))


def classroom_repositories(folder):
    """The repositories a folder holds, as gh classroom clones them: in
    ASSIGNMENT-submissions/, or alone in a folder. A student's folder with a
    repository beside a file of its own, or beside a folder, is no class."""
    try:
        names = sorted(name for name in os.listdir(folder) if not name.startswith("."))
    except OSError:
        return []
    paths = [os.path.join(folder, name) for name in names]
    found = [path for path in paths if os.path.isdir(path) and is_repository(path)]
    if os.path.basename(os.path.normpath(os.path.abspath(folder))).endswith(SUBMISSIONS) or len(found) == len(paths):
        return found
    return []


def repository_hand_ins(paths):
    """Repositories, each named by its student's account: its folder's name
    less the prefix two or more share (the assignment's); as they are when
    none is shared."""
    names = [os.path.basename(os.path.normpath(os.path.abspath(path))) for path in paths]
    parents = {os.path.basename(os.path.dirname(os.path.normpath(os.path.abspath(path)))) for path in paths}
    prefix = shared_prefix(names, parents.pop() if len(parents) == 1 else "")
    if len(names) < 2 or not prefix or not all(len(name) > len(prefix) for name in names):
        return [HandIn(None, path, None, None) for path in paths]
    return [HandIn(name[len(prefix):], path, None, name[len(prefix):]) for name, path in zip(names, paths)]


def shared_prefix(names, parent):
    """The assignment's part of repositories' names: as the folder gh
    classroom cloned them into names it, else what all share up to a hyphen
    (an account's name may hold one too)."""
    slug = parent[:-len(SUBMISSIONS)] + "-" if parent.endswith(SUBMISSIONS) else ""
    if len(slug) > 1 and all(name.startswith(slug) for name in names):
        return slug
    prefix = os.path.commonprefix(names)
    return prefix[:prefix.rfind("-") + 1]


# ---- Moodle

def moodle_match(name, folder):
    """Which student of Moodle's download a member's name places it with
    (a match of its first part), or None."""
    top, slash, rest = name.partition("/")
    return (MOODLE_FOLDER if slash or folder else MOODLE_FILE).fullmatch(top)


def is_moodle_folder(folder):
    try:
        with os.scandir(folder) as listing:
            return any(moodle_match(entry.name, entry.is_dir(follow_symlinks=False)) for entry in listing)
    except OSError:
        return False


def moodle_hand_ins(members, where, label, budget):
    """The students of Moodle's download, each unpacked into a folder of
    their own below `where`, in the order of their names; two of one name
    told apart by their participant numbers."""
    students = moodle_students(members, where, label, budget)
    for student in students.values():
        unpack_zips(student, label, budget)
    taken = collections.Counter(name for name, number in students)
    told = {(name, number): (name, name) if taken[name] == 1 or number is None else
            ("%s (%s)" % (name, number), "%s %s" % (name, number)) for name, number in students}
    return [HandIn(told[key][0], student.folder, outcome(student), told[key][1])
            for key, student in sorted(students.items(), key=lambda item: name_order(*item[0]))]


def moodle_students(members, where, label, budget):
    """Moodle's download's members unpacked, each into its student's folder:
    the students, by name and participant number."""
    students = {}
    for member in members:
        top = member.name.split("/")[0]
        if not member.refused and (top.startswith(".") or top == "__MACOSX"):
            continue  # a Mac's or Windows' own files, from an archive made again
        found = moodle_match(member.name, member.folder)
        if not found:
            aside((_("refused: %(archive)s: %(member)s: %(why)s") if member.refused else
                   _("left out: %(archive)s: %(member)s: not a student's file as Moodle names them"))
                  % {"archive": label, "member": member_shown(member), "why": member.refused})
            continue
        key = (found.group("name"), found.group("number"))
        student = students.setdefault(key, Student(os.path.join(where, str(len(students)))))
        if found.group("plugin") == ONLINE_TEXT and not member.refused:
            student.text = True
        elif member.refused or not member.folder:
            # By folders, the path below the student's; all in one, the name after Moodle's.
            parts = None if member.refused else member.parts[1:] or (found.groupdict().get("file") or "",)
            target = unpack_member(member, student, parts, label, budget)
            if target and target.lower().endswith(".zip"):
                student.zips.append((parts, member.written or member.name))
    return students


def name_order(name, number):
    """Names in a reader's order: Ștefan beside Stefan, not after Z."""
    folded = "".join(c for c in unicodedata.normalize("NFKD", name) if not unicodedata.combining(c))
    return folded.casefold(), name, int(number or 0)


def outcome(student):
    """Why a student's hand-in cannot be checked, or None."""
    if any(files for root, folders, files in os.walk(student.folder)):
        return None
    if student.refused:
        return Unchecked(_("not checked: nothing it handed in could be unpacked: %s")
                         % "; ".join(dict.fromkeys(student.refused)))
    if student.text:
        return Unchecked(_("nothing handed in: an online text alone, which is no source"), students=True)
    return Unchecked(_("nothing handed in"), students=True)


# ---- Archives and folders, read safely

def zip_hand_ins(archive, where):
    """A zip's hand-ins: Moodle's download's students, or else one program,
    the zip unpacked (a student's zipped project), named as given."""
    stem, budget = os.path.splitext(os.path.basename(archive))[0], new_budget()
    try:
        zipped = opened(archive, budget)
    except Refused as refused:
        aside(_("error: %(archive)s: %(why)s") % {"archive": archive, "why": refused})
        return [HandIn(archive, where, Unchecked(_("not checked: %s") % refused), stem)]
    with zipped:
        if any(moodle_match(member_path(info), member_path(info).endswith("/")) for info in zipped.infolist()):
            return moodle_hand_ins(zip_members(zipped), where, archive, budget)
        student = Student(where)
        for member in zip_members(zipped):
            if not member.folder or member.refused:
                unpack_member(member, student, member.parts, archive, budget)
    return [HandIn(archive, where, outcome(student), stem)]


def opened(archive, budget):
    """A zip open to read, its files counted in the budget; Refused when it
    is none, or holds too many files with those counted before."""
    try:
        zipped = zipfile.ZipFile(archive)
    except UnicodeDecodeError:
        # zipfile reads no member when one name flagged UTF-8 is not.
        raise Refused(_("a file name in it is not valid UTF-8")) from None
    except (zipfile.BadZipFile, zlib.error, EOFError, ValueError, NotImplementedError):
        raise Refused(_("not a zip archive, or a damaged one")) from None
    except OSError as error:
        raise Refused(error.strerror or error) from None
    count = len(zipped.infolist())
    if budget["members"] + count > MEMBERS:
        zipped.close()
        raise Refused((ngettext("the archive holds more than %d file in all",
                                "the archive holds more than %d files in all", MEMBERS) if budget["members"] else
                       ngettext("more than %d file in it", "more than %d files in it", MEMBERS)) % MEMBERS)
    budget["members"] += count
    return zipped


def member_name(info):
    """A member's name as its maker wrote it: UTF-8 where the zip says so,
    else (older zip makers) UTF-8 where its bytes read as such, else the DOS
    code page the zip format names."""
    if info.flag_bits & 0x800:
        return info.filename
    try:
        return info.filename.encode("cp437").decode("utf-8")
    except UnicodeError:
        return info.filename


def member_path(info):
    """A member's path, a backslash read as a slash, as unzip and Windows read
    it (PowerShell 5.1's Compress-Archive writes Matrice\\main.py)."""
    return member_name(info).replace("\\", "/")


def zip_members(zipped):
    """An archive's members, each with its path's parts or why it is refused:
    a path that could land outside the folder it is unpacked in, a link,
    anything but a plain file or folder."""
    for info in zipped.infolist():
        name, written = member_path(info), member_name(info)
        mode = info.external_attr >> 16
        why = unsafe(name)
        if not why and stat.S_ISLNK(mode):
            why = _("a link, which the kit neither makes nor follows")
        elif not why and stat.S_IFMT(mode) not in (0, stat.S_IFREG, stat.S_IFDIR):
            why = _("not a plain file")
        yield Member(name, None if why else path_parts(name), name.endswith("/"), lambda info=info: zipped.open(info),
                     why, written if written != name else None)


def folder_members(top, parts=()):
    """A folder's files and folders, all the way down, as an archive's
    members: a link, or anything but a plain file or folder, refused and
    never followed."""
    try:
        with os.scandir(os.path.join(top, *parts)) as listing:
            entries = sorted(listing, key=lambda entry: entry.name)
    except OSError as error:
        yield Member("/".join(parts) + "/", None, True, None, error.strerror or str(error))
        return
    for entry in entries:
        here = parts + (entry.name,)
        if entry.is_symlink():
            yield Member("/".join(here), None, False, None, _("a link, which the kit neither makes nor follows"))
        elif entry.is_dir(follow_symlinks=False):
            yield Member("/".join(here) + "/", here, True, None, None)
            yield from folder_members(top, here)
        elif entry.is_file(follow_symlinks=False):
            yield Member("/".join(here), here, False, lambda path=entry.path: opened_file(path), None)
        else:
            yield Member("/".join(here), None, False, None, _("not a plain file"))


def given_members(paths):
    """Files and folders of Moodle's download given one by one, as the
    members of the folder they are in."""
    for path in paths:
        parent, base = os.path.split(os.path.normpath(path))
        if os.path.isdir(path):
            yield Member(base + "/", (base,), True, None, None)
            yield from folder_members(parent, (base,))
        else:
            yield Member(base, (base,), False, lambda path=path: opened_file(path), None)


def opened_file(path):
    """A file open to read, never through a link put in its place since."""
    return os.fdopen(os.open(path, os.O_RDONLY | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_BINARY", 0)), "rb")


def path_parts(name):
    return tuple(part for part in name.split("/") if part not in ("", "."))


def unsafe(name):
    """Why a member's path cannot be unpacked as it stands, or None."""
    if name.startswith("/") or re.match("[A-Za-z]:", name):
        return _("an absolute path")
    parts = path_parts(name)
    if ".." in parts or not parts:
        return _("its path leaves the folder it is unpacked in")
    if WINDOWS and any(windows_refuses(part) for part in parts):
        return _("a name Windows cannot hold")
    return None


def windows_refuses(part):
    return bool(NOT_IN_NAMES.search(part) or DEVICES.fullmatch(part) or part[-1] in ". ")


def unpack_member(member, student, parts, label, budget):
    """A member written into a student's folder at `parts`: its path. One
    refused is said, with why, kept against the student, and None; once the
    archive's bytes are spent, said once."""
    spent = budget["spent"]
    try:
        if spent:
            raise Refused(_("the archive unpacks to over %d MB in all") % (ARCHIVE_BYTES // 2**20))
        if member.refused:
            raise Refused(member.refused)
        return unpacked(member, student.folder, parts, budget)
    except Refused as refused:
        if not spent:
            aside(_("refused: %(archive)s: %(member)s: %(why)s")
                  % {"archive": label, "member": member_shown(member), "why": refused})
        student.refused.append(str(refused))
    return None


def unpacked(member, folder, parts, budget):
    """Writes a member's bytes to a new file at `parts` below `folder`: its
    path, or Refused. Nothing is overwritten; a file refused halfway is
    removed."""
    if not parts or any(part in ("", ".", "..") for part in parts):
        raise Refused(_("its path leaves the folder it is unpacked in"))
    if WINDOWS and any(windows_refuses(part) for part in parts):
        raise Refused(_("a name Windows cannot hold"))
    target = os.path.join(folder, *parts)
    inside = os.path.realpath(folder)
    if os.path.commonpath([inside, os.path.realpath(target)]) != inside:
        raise Refused(_("its path leaves the folder it is unpacked in"))
    try:
        os.makedirs(os.path.dirname(target), exist_ok=True)
        out = open(target, "xb")
    except FileExistsError:
        raise Refused(_("a file of its name is unpacked already")) from None
    except OSError as error:
        raise Refused(error.strerror or str(error)) from None
    try:
        with out:
            copied(member, out, budget)
    except BaseException:
        os.remove(target)
        raise
    return target


def copied(member, out, budget):
    """A member's bytes copied, counted as they come: Refused past a
    member's or the archive's bytes."""
    size = 0
    try:
        with member.open() as source:
            while True:
                chunk = source.read(CHUNK)
                if not chunk:
                    break
                size += len(chunk)
                if size > MEMBER_BYTES:
                    raise Refused(_("over %d MB unpacked") % (MEMBER_BYTES // 2**20))
                if budget["written"] + size > ARCHIVE_BYTES:
                    budget["spent"] = True
                    raise Refused(_("the archive unpacks to over %d MB in all") % (ARCHIVE_BYTES // 2**20))
                out.write(chunk)
    except (zipfile.BadZipFile, zlib.error, EOFError, NotImplementedError, RuntimeError, OSError) as error:
        raise Refused(_("cannot be unpacked: %s") % error) from None
    # Only what is kept: a member refused is removed, its bytes with it.
    budget["written"] += size


def unpack_zips(student, label, budget):
    """A student's own zips unpacked where each stands, in its place (one
    level: a zip in one is left as it is), as safely as the class's."""
    for parts, name in student.zips:
        target, inner = os.path.join(student.folder, *parts), "%s: %s" % (label, name)
        try:
            with opened(target, budget) as zipped:
                for member in zip_members(zipped):
                    if member.refused or not member.folder:
                        unpack_member(member, student, member.parts and parts[:-1] + member.parts, inner, budget)
        except Refused as refused:
            aside(_("error: %(archive)s: %(why)s") % {"archive": inner, "why": refused})
            student.refused.append(str(refused))
        os.remove(target)


# ---- Feedback pages' names

def safe_file_name(name):
    """A name every file system holds as a file's: no separator, control
    character or character Windows refuses, no device's name, not hidden,
    not too long; letters with diacritics and blanks kept."""
    name = "".join("_" if NOT_IN_NAMES.match(c) or not c.isprintable() else c for c in name).strip(". ")
    while len(name.encode("utf-8")) > NAME_BYTES:
        name = name[:-1].rstrip(". ")
    if not name:
        return "_"
    return "_" + name if DEVICES.fullmatch(name) else name
