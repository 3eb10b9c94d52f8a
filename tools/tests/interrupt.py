"""Stops a running nxrun script with a signal or a console event, and checks
that it stopped as it should: the files it left open closed (their text on
disk), "interrupted" with the script's file and line, and the exit status of
the signal.

usage: interrupt.py CASE NXRUN SCRIPT WORKDIR [EMULATOR...]

SCRIPT (interrupt.nx) writes "header line\\n" to out.txt and ready.txt, then
loops for ever; the cases of SCRIPTS run another script next to it. CASE is a row of CASES; the Windows rows run nxrun.exe under
EMULATOR (Wine), the console events through the helper console_event.exe
(tests/console_event.c), named by the environment variable
NXRUN_CONSOLE_EVENT. Exit status 77: the system cannot send the event (the
test is skipped).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

WHERE = r"interrupt\.nx:(13:1|14:3): "  # the while line, or its body
IN_SPIN = r"interrupt_function\.nx:(11:3|12:5): "
CHAIN = r"interrupt_function\.nx:16:7: from the call of spin\n"
CASES = {
    # name: (how, nxrun options, status, standard error, standard input, standard output)
    "sigint": ("SIGINT", [], 130, WHERE + r"interrupted\n", None, ""),
    "sigterm": ("SIGTERM", [], 143, WHERE + r"interrupted \(SIGTERM\)\n", None, ""),
    "sighup": ("SIGHUP", [], 129, WHERE + r"interrupted \(SIGHUP\)\n", None, ""),
    # --keep-going goes on after errors, not after a signal
    "keep_going": ("SIGTERM", ["--keep-going"], 143, WHERE + r"interrupted \(SIGTERM\)\n", None, ""),
    # -i: Ctrl-C stops the script and gives the prompt, where the file is
    # still open (12 characters written to it, 13 with the "\r" of a Windows
    # text-mode file); it is closed at the end.
    "interactive": ("SIGINT", ["-i"], 0, WHERE + r"interrupted\n", "print n > 0, io::ftell(f)\n",
                    r"nx> 1 1[23]\nnx> \n"),
    # Windows: Ctrl-C through the console; Wine turns a SIGINT into the same
    # console event; Ctrl-Break.
    "ctrl_c": ("c", [], 130, WHERE + r"interrupted\n", None, ""),
    "wine_sigint": ("SIGINT", [], 130, WHERE + r"interrupted\n", None, ""),
    "ctrl_break": ("break", [], 149, WHERE + r"interrupted \(Ctrl-Break\)\n", None, ""),
    # In a function: the call chain follows.
    "in_function": ("SIGTERM", [], 143, IN_SPIN + r"interrupted \(SIGTERM\)\n" + CHAIN, None, ""),
    "ctrl_c_in_function": ("c", [], 130, IN_SPIN + r"interrupted\n" + CHAIN, None, ""),
    # At a prompt on a pipe, waiting for a line (once "nx> " is out): the
    # wait ends, the file is closed.
    "prompt_sigterm": ("SIGTERM", ["-i"], 143, r"<stdin>:1:1: interrupted \(SIGTERM\)\n", None, r"nx> \n"),
}
SCRIPTS = {"in_function": "interrupt_function.nx", "ctrl_c_in_function": "interrupt_function.nx",
           "prompt_sigterm": "interrupt_prompt.nx"}


def main():
    case = sys.argv[1]
    nxrun, script, workdir = [os.path.abspath(a) for a in sys.argv[2:5]]
    emulator = sys.argv[5:]
    how, options, status, err, given, out = CASES[case]
    script = os.path.join(os.path.dirname(script), SCRIPTS.get(case, os.path.basename(script)))
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    shutil.copy(script, workdir)
    command = emulator + [nxrun] + options + [os.path.basename(script)]
    ready = os.path.join(workdir, "ready.txt")
    if how in ("c", "break"):
        helper = os.environ["NXRUN_CONSOLE_EVENT"]
        command = emulator + [helper, how, "ready.txt"] + command[len(emulator):]
    child = subprocess.Popen(command, cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    shown_first = b""
    if case.startswith("prompt_"):
        while not shown_first.endswith(b"nx> "):  # the prompt waits for a line
            piece = child.stdout.read(1)
            if not piece:
                sys.exit("no prompt came: " + repr(shown_first))
            shown_first += piece
        child.send_signal(getattr(signal, how))
    elif how.startswith("SIG"):
        deadline = time.time() + 30
        while not (os.path.exists(ready) and os.path.getsize(ready) > 0):
            if time.time() > deadline or child.poll() is not None:
                child.kill()
                sys.exit("the script did not become ready: " + repr(child.communicate()))
            time.sleep(0.05)
        child.send_signal(getattr(signal, how))
    try:
        if case.startswith("prompt_"):
            child.wait(timeout=30)  # with its input still open: the signal alone ends the wait
        shown, complaint = child.communicate(given.encode() if given else b"", timeout=60)
    except subprocess.TimeoutExpired:
        child.kill()
        sys.exit("nxrun did not end after " + how)
    shown = (shown_first + shown).decode().replace("\r\n", "\n")
    complaint = complaint.decode().replace("\r\n", "\n")
    if child.returncode == 122 and how in ("c", "break"):
        print(complaint, end="")
        sys.exit(77)
    problems = []
    if child.returncode != status:
        problems.append("exit status %d, expected %d" % (child.returncode, status))
    if not re.fullmatch(err, complaint):
        problems.append("standard error %r does not match %r" % (complaint, err))
    if not re.fullmatch(out, shown):
        problems.append("standard output %r does not match %r" % (shown, out))
    with open(os.path.join(workdir, "out.txt"), "rb") as f:
        written = f.read().replace(b"\r\n", b"\n")
    if written != b"header line\n":
        problems.append("out.txt holds %r, expected the header line" % written)
    if problems:
        sys.exit(case + ": " + "; ".join(problems))


main()
