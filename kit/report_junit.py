# The JUnit XML report: a <testsuite> per program and group.
import re

from .language import _
from .table import GROUPS
from .texts import MARKS, STRAYS


def xml_text(text):
    """Text XML 1.0 can hold: other control characters escaped."""
    return re.sub("[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]",
                  lambda m: "\\x%02x" % ord(m.group()), text)


def junit_case(verdicts, suite, program, result):
    import xml.etree.ElementTree as ET
    test = ET.SubElement(suite, "testcase", classname=xml_text("%s.%s" % (program.name, result.case.group)),
                         name=result.case.name)
    if not result.passed:
        details = [result.slip] + result.details
        if result.run and result.run.error_size:
            details.append(_("standard error:") + "\n" + result.run.error.decode("utf-8", "backslashreplace"))
        mark = verdicts.mark(result)
        message = {"failed": result.slip, "differs": "%s: %s" % (_(MARKS[mark].head), result.slip),
                   "advice": _("failed, but the %(group)s group is not required (advice): %(slip)s")
                   % {"group": result.case.group, "slip": result.slip}, "unchecked": result.slip}
        attributes = {"type": result.case.group} if mark == "failed" else {}
        element = ET.SubElement(test, MARKS[mark].junit, message=xml_text(message[mark]), **attributes)
        element.text = xml_text("\n".join(details))
    if result.run and result.run.strays:
        ET.SubElement(test, "system-out").text = xml_text(
            _(STRAYS) % ", ".join(result.run.strays))


def write_junit(path, verdicts):
    """A <testsuite> per program and group; only a case that fails its
    program is a <failure>, a case of a program the kit could not check an
    <error> (the test could not run), the rest that did not pass <skipped>."""
    import xml.etree.ElementTree as ET  # imported here, as only this report needs it
    suites = ET.Element("testsuites")
    for program in verdicts.programs:
        for group in GROUPS:
            members = [r for r in program.results if r.case.group == group]
            if not members:
                continue
            failing = sum(verdicts.fails(r) for r in members)
            errors = sum(verdicts.outcome(r) == "unchecked" for r in members)
            skipped = sum(not r.passed for r in members) - failing - errors
            suite = ET.SubElement(suites, "testsuite", name=xml_text("%s: %s" % (program.name, group)),
                                  tests=str(len(members)), failures=str(failing), errors=str(errors),
                                  skipped=str(skipped))
            for result in members:
                junit_case(verdicts, suite, program, result)
    ET.ElementTree(suites).write(path, encoding="utf-8", xml_declaration=True)
