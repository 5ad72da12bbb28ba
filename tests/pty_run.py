#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of 80 x 24, as a user at a terminal would, and plays a
small dialogue with it.

    pty_run.py [--timeout S] [--expect TEXT | --send TEXT]... -- PROGRAM [ARGUMENTS]

The steps run in order: --expect waits until TEXT has appeared in the output since the previous
expected text; --send types TEXT (Python escapes are understood: "\\x03" is Ctrl-C, "y\\n" an
answer). Everything the program wrote to the terminal goes to standard output unchanged (line
ends as the terminal made them, \\r\\n); the last line is "exit: N" (N the program's exit status,
or -SIGNAL) or "timeout: TEXT" when an expected text did not come in time (the program is then
killed). The environment is passed on without QUARN_HEADLESS, so the program reads the terminal.
"""
import codecs
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def main(argv):
    timeout = 30.0
    steps = []
    i = 0
    while i < len(argv) and argv[i] != "--":
        if argv[i] == "--timeout":
            timeout = float(argv[i + 1])
        elif argv[i] in ("--expect", "--send"):
            steps.append((argv[i][2:], codecs.decode(argv[i + 1], "unicode_escape").encode("latin-1")))
        else:
            sys.stderr.write("pty_run.py: unknown option %s\n" % argv[i])
            return 2
        i += 2
    command = argv[i + 1:]
    if not command:
        sys.stderr.write(__doc__)
        return 2

    env = dict(os.environ)
    env.pop("QUARN_HEADLESS", None)
    env["TERM"] = "xterm"
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvpe(command[0], command, env)
        finally:
            os._exit(127)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    output = bytearray()
    searched = 0  # expected texts are looked for after the previous one
    deadline = time.monotonic() + timeout

    def read_some(wait):
        ready, _, _ = select.select([master], [], [], wait)
        if not ready:
            return True
        try:
            data = os.read(master, 4096)
        except OSError:  # the program has ended and the terminal closed
            return False
        if not data:
            return False
        output.extend(data)
        return True

    result = None
    for kind, text in steps:
        if kind == "send":
            os.write(master, text)
            continue
        while True:
            found = output.find(text, searched)
            if found >= 0:
                searched = found + len(text)
                break
            left = deadline - time.monotonic()
            if left <= 0 or not read_some(min(left, 0.2)) and output.find(text, searched) < 0:
                result = "timeout: " + text.decode("latin-1")
                break
        if result:
            break

    if result:
        os.kill(pid, signal.SIGKILL)
    # The rest of the output, until the program ends.
    status = None
    while status is None:
        done, waited = os.waitpid(pid, os.WNOHANG)
        if done:
            status = waited
            while read_some(0.05):
                pass
        elif time.monotonic() >= deadline:
            os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
            result = result or "timeout: the program did not end"
        elif not read_some(0.2):
            time.sleep(0.01)
    os.close(master)
    sys.stdout.buffer.write(bytes(output))
    if result is None:
        result = "exit: %d" % os.waitstatus_to_exitcode(status)
    sys.stdout.write("\n" + result + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
