#!/usr/bin/env python3
"""Writes the Debian changelog of the package from CHANGELOG.md.

    debian-changelog.py CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT

Each release section of CHANGELOG.md ("## [1.1.0] - 2027-01-01") becomes one
entry, newest first; its "### Added" headings and "- " items become the
entry's lines, wrapped to 80 columns. The newest entry carries VERSION, the
version of the package being made (a build that is no release has the
commit appended). The "[Unreleased]" section, if any, is left out: it is in
no release.
"""
import datetime
import email.utils
import re
import sys
import textwrap


def sections(text):
    """(version, date, body lines) of each release section, in order."""
    found = []
    for match in re.finditer(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d{2}-\d{2})\n(.*?)(?=^## |\Z)",
                             text, re.M | re.S):
        found.append((match.group(1), match.group(2), match.group(3).splitlines()))
    return found


def paragraphs(lines):
    """Groups the body into ('heading'|'item'|'text', words) pieces."""
    pieces = []
    for line in lines:
        if not line.strip():
            pieces.append(None)
        elif line.startswith("### "):
            pieces.append(["heading", line[4:].strip()])
        elif line.startswith("- "):
            pieces.append(["item", line[2:].strip()])
        elif pieces and pieces[-1] is not None:
            pieces[-1][1] += " " + line.strip()
        else:
            pieces.append(["text", line.strip()])
    return [piece for piece in pieces if piece is not None]


def entry(package, version, date, maintainer, body):
    out = [f"{package} ({version}) unstable; urgency=medium", ""]
    for kind, words in paragraphs(body):
        words = words.replace("`", "")
        if kind == "heading":
            out.append(f"  * {words}:")
        elif kind == "item":
            out += textwrap.wrap(words, 80, initial_indent="    - ", subsequent_indent="      ",
                                 break_on_hyphens=False)
        else:
            out += textwrap.wrap(words, 80, initial_indent="  * ", subsequent_indent="    ",
                                 break_on_hyphens=False)
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    out += ["", f" -- {maintainer}  {email.utils.format_datetime(day)}", ""]
    return out


def main():
    changelog, package, version, maintainer, output = sys.argv[1:6]
    with open(changelog, encoding="utf-8") as source:
        releases = sections(source.read())
    if not releases:
        sys.exit(f"{changelog}: no release section (## [X.Y.Z] - YYYY-MM-DD)")
    lines = []
    for index, (number, date, body) in enumerate(releases):
        lines += entry(package, version if index == 0 else number, date, maintainer, body)
    with open(output, "w", encoding="utf-8") as target:
        target.write("\n".join(lines))


if __name__ == "__main__":
    main()
