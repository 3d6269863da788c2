#!/usr/bin/python3
"""Writes camrun's exit statuses into its manual page from the one table of them in docs/bringup.md.

Usage: camrun-exit-status.py            (rewrites the EXIT STATUS section of docs/man/camrun.1.md)
       camrun-exit-status.py --check    (fails when that section is not what the table gives)

The table stands between the lines `<!-- camrun exit status -->` and `<!-- end camrun exit status -->` of
docs/bringup.md, one row per status (`| N | when |`); the manual page's section lists each as a definition.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_SOURCE = os.path.join(ROOT, "docs", "bringup.md")
MANUAL_PAGE = os.path.join(ROOT, "docs", "man", "camrun.1.md")


def statuses():
    """[(status, text)] from the table, in its order; fails when the table is not there or holds no status."""
    with open(TABLE_SOURCE, encoding="utf-8") as file:
        text = file.read()
    table = re.search(r"^<!-- camrun exit status -->\n(.*?)^<!-- end camrun exit status -->$", text, re.M | re.S)
    if table is None:
        sys.exit("camrun-exit-status: no table between the camrun exit status markers in " + TABLE_SOURCE)
    rows = re.findall(r"^\| (\d+) \| (.+?) \|$", table.group(1), re.M)
    if not rows:
        sys.exit("camrun-exit-status: the table in " + TABLE_SOURCE + " holds no status row")
    return rows


def section(rows):
    """The manual page's EXIT STATUS section: each status with its text as a sentence."""
    lines = ["# EXIT STATUS", ""]
    for status, text in rows:
        lines += ["**%s**" % status, ":   %s%s." % (text[0].upper(), text[1:].rstrip(".")), ""]
    return "\n".join(lines)


def page_with(rows, page):
    """The manual page with its EXIT STATUS section (up to the next section) replaced."""
    replaced, count = re.subn(r"^# EXIT STATUS\n.*?(?=^# )", lambda _: section(rows) + "\n", page, flags=re.M | re.S)
    if count != 1:
        sys.exit("camrun-exit-status: no EXIT STATUS section followed by another in " + MANUAL_PAGE)
    return replaced


def main():
    if sys.argv[1:] not in ([], ["--check"]):
        sys.exit("usage: camrun-exit-status.py [--check]")
    with open(MANUAL_PAGE, encoding="utf-8") as file:
        page = file.read()
    written = page_with(statuses(), page)
    if sys.argv[1:] == ["--check"]:
        if written != page:
            sys.exit("camrun-exit-status: " + MANUAL_PAGE + " does not list the statuses of " + TABLE_SOURCE +
                     ": run scripts/camrun-exit-status.py")
        return
    with open(MANUAL_PAGE, "w", encoding="utf-8") as file:
        file.write(written)


main()
