"""Runs a program on a pseudo-terminal, types keys at it and collects what it shows."""
import os
import pty
import select
import signal
import time


class PtyRun:
    """A program started on a new pseudo-terminal as its controlling terminal."""

    def __init__(self, argv, cwd=None, env=None, rows=25, cols=80):
        self.output = b""
        pid, fd = pty.fork()
        if pid == 0:
            try:
                if cwd:
                    os.chdir(cwd)
                os.execve(argv[0], argv, env if env is not None else os.environ)
            finally:
                os._exit(127)
        self.pid, self.fd, self.status = pid, fd, None
        import fcntl, struct, termios
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def read_for(self, seconds):
        """Collects output for `seconds` (or until the program closes the terminal)."""
        end = time.time() + seconds
        while time.time() < end:
            r, _, _ = select.select([self.fd], [], [], max(0, end - time.time()))
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def wait_for(self, text, timeout=10):
        """Reads until `text` (bytes) has been shown; False on timeout."""
        end = time.time() + timeout
        while text not in self.output and time.time() < end:
            self.read_for(0.05)
        return text in self.output

    def send(self, data):
        """Types `data` (bytes)."""
        os.write(self.fd, data)

    def kill(self, sig):
        os.kill(self.pid, sig)

    def wait(self, timeout=20):
        """Waits for the end; returns the wait status (os.waitpid's)."""
        end = time.time() + timeout
        while time.time() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.read_for(0.1)
                self.status = status
                os.close(self.fd)
                return status
            self.read_for(0.05)
        os.kill(self.pid, signal.SIGKILL)
        _, self.status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        raise AssertionError("program did not end; output:\n%r" % self.output[-2000:])

    def exit_code(self, timeout=20):
        status = self.wait(timeout)
        assert os.WIFEXITED(status), "ended by signal %r" % status
        return os.WEXITSTATUS(status)
