"""Drives nxrun's prompt through a pseudo-terminal, as a person would: it
starts nxrun with no script on a terminal, waits for each "nx> " before it
types the next line, ends with Ctrl-D, and compares everything the terminal
showed (echoed input, results and messages) with a stored expectation.

usage: prompt_pty.py NXRUN INPUT EXPECTED WORKDIR
"""
import os
import pty
import select
import sys


def read_until_prompt(fd, seen):
    """Reads until the terminal shows a new prompt after what it showed so far."""
    start = len(seen)
    while len(seen) == start or not seen.endswith(b"nx> "):
        ready, _, _ = select.select([fd], [], [], 30)
        if not ready:
            sys.exit("no prompt came; the terminal showed:\n" + seen.decode(errors="replace"))
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the child closed the terminal
            return seen
        if not chunk:
            return seen
        seen += chunk
    return seen


def main():
    nxrun, input_path, expected_path, workdir = [os.path.abspath(a) for a in sys.argv[1:5]]
    os.makedirs(workdir, exist_ok=True)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        os.execv(nxrun, [nxrun])
    seen = b""
    with open(input_path, "rb") as lines:
        for line in lines:
            seen = read_until_prompt(fd, seen)
            os.write(fd, line)
    seen = read_until_prompt(fd, seen)
    os.write(fd, b"\x04")  # Ctrl-D: end of input
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    _, status = os.waitpid(pid, 0)
    shown = seen.replace(b"\r\n", b"\n").decode()
    with open(expected_path, encoding="utf-8") as f:
        expected = f.read()
    if shown != expected:
        sys.exit("the terminal showed:\n" + shown + "\n--- expected ---\n" + expected)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("nxrun ended with status %d" % os.waitstatus_to_exitcode(status))


main()
