"""Drives nxrun's prompt through a pseudo-terminal, as a person would.

usage: prompt_pty.py NXRUN MODULE WORKDIR transcript INPUT EXPECTED
       prompt_pty.py NXRUN MODULE WORKDIR session SESSION
       prompt_pty.py NXRUN MODULE WORKDIR (hangup | terminate)

transcript: types each line of INPUT after the prompt before it appeared,
ends with Ctrl-D, and compares everything the terminal showed (echoed
input, results and messages) with EXPECTED, where <version> and <module>
stand for the version and the module's path in the banner.

session: follows the keys and expectations of SESSION (its header says how)
with a fresh home directory, so that the history file is its own.

hangup: writes a line to a file at the prompt, then closes the terminal (the
session's end of it hangs up: SIGHUP, then the end of the input), and checks
that the file was closed with its line and that the status is 129.
terminate: the same with a SIGTERM while the prompt waits for a line: status
143.
The terminal is "dumb", so that the editor draws with plain characters.
"""
import os
import pty
import re
import select
import signal
import sys

PROMPTS = (b"nx> ", b"..> ")


def start(nxrun, workdir):
    os.makedirs(workdir, exist_ok=True)
    home = os.path.join(workdir, "home")
    os.makedirs(home, exist_ok=True)
    history = os.path.join(home, ".nxrun_history")
    if os.path.exists(history):
        os.remove(history)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        os.environ["HOME"] = home
        os.environ["TERM"] = "dumb"
        os.execv(nxrun, [nxrun])
    return pid, fd, history


def read(fd, until_prompt, seen):
    """Reads what the terminal shows: until a new prompt, or (until_prompt
    false) until it stays quiet for a moment. Returns (text, ended)."""
    start = len(seen)
    while True:
        # A prompt counts once the terminal stays quiet after it: the editor
        # redraws the prompt while it searches, before the result comes.
        at_prompt = until_prompt and len(seen) > start and seen.endswith(PROMPTS)
        ready, _, _ = select.select([fd], [], [], 0.3 if at_prompt or not until_prompt else 30)
        if not ready:
            if until_prompt and not at_prompt:
                sys.exit("no prompt came; the terminal showed:\n" + seen.decode(errors="replace"))
            return seen, False
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the child closed the terminal
            return seen, True
        if not chunk:
            return seen, True
        seen += chunk


def finish(pid, fd, seen):
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    _, status = os.waitpid(pid, 0)
    return seen, os.waitstatus_to_exitcode(status)


def transcript(nxrun, module, workdir, input_path, expected_path):
    pid, fd, _ = start(nxrun, workdir)
    seen = b""
    with open(input_path, "rb") as lines:
        for line in lines:
            seen, _ = read(fd, True, seen)
            os.write(fd, line)
    seen, _ = read(fd, True, seen)
    os.write(fd, b"\x04")  # Ctrl-D: end of input
    seen, status = finish(pid, fd, seen)
    shown = seen.replace(b"\r\n", b"\n").decode().replace(module, "<module>")
    shown = re.sub(r"^nxrun [0-9A-Za-z.+]+ with", "nxrun <version> with", shown)
    with open(expected_path, encoding="utf-8") as f:
        expected = f.read()
    if shown != expected:
        sys.exit("the terminal showed:\n" + shown + "\n--- expected ---\n" + expected)
    if status != 0:
        sys.exit("nxrun ended with status %d" % status)


def session(nxrun, workdir, session_path):
    pid, fd, history = start(nxrun, workdir)
    seen, _ = read(fd, True, b"")
    since = 0
    status = None
    with open(session_path, encoding="utf-8") as f:
        steps = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    for number, step in enumerate(steps, 1):
        kind, _, text = step.partition(" ")
        if kind in (">", ">|"):
            since = len(seen)
            keys = text.encode("latin-1").decode("unicode_escape").encode("latin-1")
            os.write(fd, keys)
            ends = keys.endswith(b"\r") or keys.endswith(b"\x03")
            seen, ended = read(fd, kind == ">" and ends and keys != b"exit\r", seen)
            if ended or keys == b"exit\r":
                seen, status = finish(pid, fd, seen)
        elif kind == "<":
            shown = seen[since:].replace(b"\r", b"").decode(errors="replace")
            if text not in shown:
                sys.exit("step %d: expected %r after the keys before; the terminal showed:\n%s"
                         % (number, text, shown))
        elif kind == "=":
            if status is None:
                seen, status = finish(pid, fd, seen)
            if status != int(text):
                sys.exit("nxrun ended with status %s, expected %s" % (status, text))
        elif kind in ("~", "!~"):
            with open(history, encoding="latin-1") as f:
                kept = f.read()
            if (text in kept) != (kind == "~"):
                sys.exit("the history file %s %r; it holds:\n%s"
                         % ("has no" if kind == "~" else "holds", text, kept))
        else:
            sys.exit("%s: a step that is none of > >| < ~ =: %r" % (session_path, step))


def hangup(nxrun, workdir, mode):
    pid, fd, _ = start(nxrun, workdir)
    seen, _ = read(fd, True, b"")
    out = os.path.join(workdir, "hangup.txt")
    if os.path.exists(out):
        os.remove(out)
    for line in (b"f = new io::file\r", b'io::fopen(f, "hangup.txt", "w")\r', b'io::fprintf(f, "kept\\n")\r'):
        os.write(fd, line)
        seen, _ = read(fd, True, seen)
    if mode == "hangup":
        os.close(fd)  # the terminal goes away
        _, status = os.waitpid(pid, 0)
        status = os.waitstatus_to_exitcode(status)
        expected = 129
    else:
        os.kill(pid, signal.SIGTERM)  # while it waits for the next line
        seen, status = finish(pid, fd, seen)
        expected = 143
    with open(out, "rb") as f:
        written = f.read()
    if status != expected or written != b"kept\n":
        sys.exit("after the %s: status %d (expected %d), hangup.txt holds %r (expected b'kept\\n')"
                 % (mode, status, expected, written))


def main():
    nxrun, module, workdir, mode = [os.path.abspath(a) for a in sys.argv[1:4]] + [sys.argv[4]]
    if mode == "transcript":
        transcript(nxrun, module, workdir, sys.argv[5], sys.argv[6])
    elif mode in ("hangup", "terminate"):
        hangup(nxrun, workdir, mode)
    else:
        session(nxrun, workdir, sys.argv[5])


main()
