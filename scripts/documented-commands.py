#!/usr/bin/python3
"""Runs the commands that README.md and docs/ show as runnable, and checks the output the text shows.

Usage: documented-commands.py BUILD_DIR [MARKDOWN...]   (default: README.md and every docs/*.md)

A block is runnable when its fence reads ```console runnable. In it, a line "$ COMMAND" is a command, the lines
"> MORE" right after it continue it (a here-document's lines, say), and the lines up to the next command are what
it prints, standard output and standard error together; a line "..." stands for any number of lines. A command
shown without output has its output unchecked. Every command must succeed (show a failing one as
"$ COMMAND; echo "exit status $?""), in the order of the block.

The commands run with bash in a scratch directory that looks like the top of the repository after a build: a
copy of examples/ (so that the commands may write there), and the build directory, tests/ and docs/ linked in as
build, tests and docs. Relative links of the same documents must name files that exist.
"""
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FENCE = re.compile(r"^( *)```(.*)$")
LINK = re.compile(r"\]\(([^)#\s]+)(#[^)]*)?\)")
COMMAND_TIMEOUT_SECONDS = 120


class Command:
    def __init__(self, path, line, text):
        self.path, self.line, self.text, self.expected = path, line, text, []


def runnable_commands(path):
    """The commands of path's runnable blocks, in order, each with the output lines the text shows."""
    commands, in_block, runnable, indent = [], False, False, ""
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.rstrip("\n")
            fence = FENCE.match(line)
            if fence:
                in_block = not in_block
                runnable = in_block and fence.group(2).split() == ["console", "runnable"]
                indent = fence.group(1)  # a block in a list item: its lines are indented as its fence
                continue
            if not runnable:
                continue
            line = line[len(indent):] if line.startswith(indent) else line
            if line.startswith("$ "):
                commands.append(Command(path, number, line[2:]))
            elif line.startswith("> ") and commands and not commands[-1].expected:
                commands[-1].text += "\n" + line[2:]
            elif commands:
                commands[-1].expected.append(line)
            else:
                sys.exit(f"{path}:{number}: a runnable block must begin with a \"$ \" command")
    return commands


def matches(expected, actual):
    """Whether the actual lines match the expected ones, where a "..." line matches any run of lines."""
    reachable = {0}  # how many actual lines the expected lines so far can have consumed
    for line in expected:
        if line == "...":
            reachable = set(range(min(reachable), len(actual) + 1)) if reachable else set()
        else:
            reachable = {done + 1 for done in reachable if done < len(actual) and actual[done] == line}
    return len(actual) in reachable


def broken_links(path):
    """The relative links of path that name no existing file or directory."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    targets = (match.group(1) for match in LINK.finditer(text))
    return [target for target in targets if "://" not in target and not target.startswith("mailto:")
            and not os.path.exists(os.path.join(os.path.dirname(path), target))]


def scratch_top(build_dir):
    """A scratch directory that stands in for the repository's top after a build."""
    scratch = tempfile.mkdtemp(prefix="documented-commands-")
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(scratch, "examples"))
    os.symlink(os.path.abspath(build_dir), os.path.join(scratch, "build"))
    for directory in ("tests", "docs"):
        os.symlink(os.path.join(ROOT, directory), os.path.join(scratch, directory))
    return scratch


def run(command, top):
    """Runs one command in top; a list of failure texts, empty when it did as documented."""
    where = f"{os.path.relpath(command.path, ROOT)}:{command.line}: $ {command.text}"
    try:
        done = subprocess.run(["bash", "-c", command.text], cwd=top, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=COMMAND_TIMEOUT_SECONDS, env=dict(os.environ, LC_ALL="C"))
    except subprocess.TimeoutExpired:
        return [f"{where}\n  did not end within {COMMAND_TIMEOUT_SECONDS} s"]
    actual = [line.rstrip() for line in done.stdout.splitlines()]
    expected = [line.rstrip() for line in command.expected]
    failures = []
    if done.returncode != 0:
        failures.append(f"{where}\n  exited {done.returncode}:\n" + "\n".join(actual[-20:]))
    elif expected and not matches(expected, actual):
        diff = difflib.unified_diff(expected, actual, "as documented", "as run", lineterm="", n=2)
        failures.append(f"{where}\n  printed other lines:\n" + "\n".join(diff))
    return failures


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: documented-commands.py BUILD_DIR [MARKDOWN...]")
    build_dir = sys.argv[1]
    documents = sys.argv[2:] or [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
    failures = [f"{os.path.relpath(path, ROOT)}: link to a missing file: {target}"
                for path in documents for target in broken_links(path)]
    commands = [command for path in documents for command in runnable_commands(path)]
    top = scratch_top(build_dir)
    try:
        for command in commands:
            failures += run(command, top)
    finally:
        shutil.rmtree(top)
    for failure in failures:
        print(failure, file=sys.stderr, flush=True)
    print(f"{len(commands)} documented commands run, {len(failures)} failures", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
