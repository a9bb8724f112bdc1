#!/usr/bin/env python3
"""Benchmarks boxgrid and cellpull, side by side with the tools people use instead.

Each program runs on each input once as a warm-up and then --runs times; the table shows
the median wall time, input and output throughput (MB = 10^6 bytes), the peak resident
memory of the runs (the largest ru_maxrss) and ratios:

  x cat out   time over `cat OUTPUT > OTHER` of the same output bytes (the floor)
  x cat in    time over `cat INPUT > OTHER` of the input file
  x column    time over `column -t -s TAB` on the same table as tab-separated text

Competitors run where they are installed: `column -t`, `w3m -dump` (on the markup input)
and `python3 -m tabulate` (on the tab-separated text); w3m and tabulate only on the sizes
that they finish within a minute. Then the targets are checked and printed as PASS/FAIL.

Every child is started through bench/measure.cc (compiled on first use into the data
folder), so that its peak memory is its own and not that of this interpreter. The runs see
LC_ALL=C, no BOXGRID or OQ variable, TMPDIR inside the data folder and standard input from
/dev/null; boxgrid gets /-I so that no init file changes its work. One extra run set puts
boxgrid on a pseudo-terminal (standard input and output a terminal: a keyboard to poll).

Usage: run_bench.py [--quick] [--runs N] [--bin-dir DIR] [--save FILE] [--compare FILE]
"""

import argparse
import datetime
import fcntl
import json
import os
import platform
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ beside the sources

import gen_inputs  # noqa: E402  (lives beside this file)

TOOL_TIME_LIMIT = 60.0  # seconds a competitor may take on one size
SLOW_RUN = 8.0  # a warm-up slower than this gets at most SLOW_RUNS timed runs
SLOW_RUNS = 3
QUICK_RUN = 1.0        # s: a warm-up quicker than this earns more runs,
QUICK_RUNS_TIME = 3.0  # as many as fit in this many seconds (at most 2 x runs + 1)
START_UP_RUNS = 40  # runs of the 10-cell table and of /bin/true
RSS_LIMIT_MB = 16.0

SIZE_ROWS = gen_inputs.TABLE_SIZES
PIPE_SIZE = "100k"  # the table also measured through a pipe (`cat FILE | boxgrid - ...`)
SIZE_BYTES = gen_inputs.DOC_SIZES


# ---------------------------------------------------------------- launching and measuring


class Runner:
    """Starts commands through the measuring launcher in a fixed environment."""

    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.out_dir = os.path.join(data_dir, "out")
        self.tmp_dir = os.path.join(data_dir, "tmp")
        for folder in (self.out_dir, self.tmp_dir):
            os.makedirs(folder, exist_ok=True)
        self.launcher = build_launcher(os.path.join(data_dir, "tools"))
        self.result_file = os.path.join(self.out_dir, "measure.result")
        env = {key: value for key, value in os.environ.items()
               if key not in ("BOXGRID", "OQ") and not key.startswith("LC_")}
        env.update({"LC_ALL": "C", "TMPDIR": self.tmp_dir})
        self.env = env

    def run(self, argv, stdout_path, timeout):
        """Runs argv with standard output into stdout_path; returns the launcher's figures."""
        remove(self.result_file)
        stderr_path = os.path.join(self.out_dir, "stderr.txt")
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            proc = subprocess.Popen([self.launcher, self.result_file] + argv, cwd=self.out_dir,
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=err, start_new_session=True)
            try:
                proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                return {"timeout": True}
            except BaseException:
                # Its own session does not see the terminal's Ctrl-C: end it here.
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise
        return self.read_result(proc.returncode, stderr_path)

    def run_on_terminal(self, argv, stdout_path, timeout):
        """Runs argv on a new pseudo-terminal as its controlling terminal and foreground."""
        remove(self.result_file)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(master)
                os.close(slave)
                os.chdir(self.out_dir)
                os.execve(self.launcher, [self.launcher, self.result_file] + argv, self.env)
            finally:
                os._exit(127)
        os.close(slave)
        deadline = time.monotonic() + timeout
        screen = bytearray()
        timed_out = False
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    timed_out = True
                    os.killpg(pid, signal.SIGKILL)
                    break
                ready, _, _ = select.select([master], [], [], left)
                if not ready:
                    continue
                try:
                    data = os.read(master, 65536)
                except OSError:  # EIO: every holder of the terminal has closed it
                    break
                if not data:
                    break
                screen += data
        except BaseException:
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(master)
            raise
        _, status = os.waitpid(pid, 0)
        os.close(master)
        with open(stdout_path, "wb") as out:
            out.write(screen)
        if timed_out:
            return {"timeout": True}
        return self.read_result(os.waitstatus_to_exitcode(status), None)

    def read_result(self, launcher_status, stderr_path):
        if launcher_status != 0 or not os.path.exists(self.result_file):
            detail = read_text(stderr_path) if stderr_path else ""
            return {"error": f"launcher failed ({launcher_status}) {detail}".strip()}
        with open(self.result_file, encoding="ascii") as source:
            fields = dict(item.split("=", 1) for item in source.read().split())
        return {"status": int(fields["status"]), "signal": int(fields["signal"]),
                "wall": float(fields["wall"]), "user": float(fields["user"]),
                "sys": float(fields["sys"]), "maxrss_kb": int(fields["maxrss_kb"])}


def build_launcher(tools_dir):
    """Compiles bench/measure.cc once (again when the source is newer); returns its path."""
    source = os.path.join(HERE, "measure.cc")
    target = os.path.join(tools_dir, "measure")
    if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
        return target
    os.makedirs(tools_dir, exist_ok=True)
    compiler = shutil.which("g++") or shutil.which("c++") or shutil.which("clang++")
    if compiler is None:
        sys.exit("run_bench: no C++ compiler found to build the measuring launcher")
    subprocess.run([compiler, "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror", "-o", target,
                    source], check=True)
    return target


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def read_text(path, limit=2000):
    try:
        with open(path, "rb") as source:
            return source.read(limit).decode("latin-1")
    except OSError:
        return ""


# ---------------------------------------------------------------- cases


class Case:
    """One command on one input, measured over several runs."""

    def __init__(self, key, label, size, argv, input_path, output_path, stdout_path=None,
                 check=None, terminal=False, group=None):
        self.key = key
        self.label = label
        self.size = size
        self.argv = argv
        self.input_path = input_path
        self.output_path = output_path
        # Where standard output goes: the output itself (tools that print their result) or a
        # file for the program's messages.
        self.stdout_path = stdout_path or output_path
        self.check = check
        self.terminal = terminal
        self.group = group
        self.walls = []
        self.rss_kb = []
        self.cpu = []
        # A floor's input is the output of the case measured beside it: known once it ran.
        self.in_bytes = (os.path.getsize(input_path)
                         if input_path and os.path.exists(input_path) else 0)
        self.out_bytes = 0
        # A floor of a case's output removes its copy and that output once it has run, so
        # that the files written by a group's runs do not pile up as dirty pages whose
        # writing back would slow the runs after them.
        self.drops_files = False
        self.note = ""
        self.failed = False
        self.cat_out = None  # the floor case for this case's output
        self.cat_in = None

    @property
    def median(self):
        return statistics.median(self.walls) if self.walls else None

    @property
    def peak_mb(self):
        return max(self.rss_kb) * 1024 / 1e6 if self.rss_kb else None


def case_runner(runner, case, timeout):
    """The function that runs `case` once: its figures, or None (case.note and case.failed
    set) on a timeout or a bad run."""
    run = runner.run_on_terminal if case.terminal else runner.run

    def once():
        remove(case.output_path)
        figures = run(case.argv, case.stdout_path, timeout)
        if figures.get("timeout"):
            case.note = f"timeout (> {timeout:.0f} s)"
            return None
        if "error" in figures:
            case.note = figures["error"]
            case.failed = True
            return None
        problem = ""
        if figures["signal"]:
            problem = f"ended by signal {figures['signal']}"
        elif figures["status"] != 0:
            problem = f"exit status {figures['status']}"
        elif case.check:
            problem = case.check(case)
        if os.path.exists(case.output_path):
            case.out_bytes = os.path.getsize(case.output_path)
        if case.input_path and os.path.exists(case.input_path):
            case.in_bytes = os.path.getsize(case.input_path)
        if problem:
            messages = read_text(case.stdout_path, 600).strip().replace("\n", " | ")
            case.note = f"{problem}: {messages}" if messages else problem
            case.failed = True
            return None
        return figures

    return once


def run_count(case, warm_wall, runs):
    """The timed runs a case gets after a warm-up of `warm_wall` seconds."""
    count = runs if warm_wall <= SLOW_RUN else min(runs, SLOW_RUNS)
    if warm_wall < QUICK_RUN:
        # More runs where they are cheap: the scaling targets divide by these medians.
        count = max(count, min(2 * runs + 1, int(QUICK_RUNS_TIME / max(warm_wall, 1e-3))))
    if case.group == "tool":
        count = max(1, min(count, int(TOOL_TIME_LIMIT / max(warm_wall, 1e-3))))
    return count


def measure_cases(runner, cases, runs, timeout, log):
    """A warm-up of each case in turn (in the order given: a case may read what the one
    before it wrote), then their timed runs interleaved, a run of each in turn, so that a
    change in the machine's speed meets them alike and the ratios between them are taken
    side by side.  Returns the cases measured; a case that fails drops out."""
    started = time.perf_counter()
    live = []
    by_output = {}

    def drop_files(case, turn):
        """After a floor's run in `turn` (-1: its warm-up): its copy goes, and so does the
        output it copied when the case that writes it runs again."""
        if not case.drops_files:
            return
        remove(case.output_path)
        source = by_output.get(case.input_path)
        if source is not None and turn + 1 < source[2]:
            remove(case.input_path)

    for case in cases:
        once = case_runner(runner, case, timeout)
        warm = once()
        if warm is None:
            log(f"  {case.label} {case.size}: {case.note}")
            continue
        live.append([case, once, run_count(case, warm["wall"], runs)])
        by_output[case.output_path] = live[-1]
        drop_files(case, -1)
    for turn in range(max((entry[2] for entry in live), default=0)):
        for entry in list(live):
            case, once, count = entry
            if turn >= count:
                continue
            figures = once()
            if figures is None:
                log(f"  {case.label} {case.size}: {case.note}")
                live.remove(entry)
                continue
            drop_files(case, turn)
            case.walls.append(figures["wall"])
            case.rss_kb.append(figures["maxrss_kb"])
            case.cpu.append(figures["user"] + figures["sys"])
    measured = []
    for case, _, count in live:
        log(f"  {case.label:<28} {case.size:>6}: median {case.median:.4f} s over {count} runs "
            f"({time.perf_counter() - started:.1f} s)")
        measured.append(case)
    return measured


def measure_case(runner, case, runs, timeout, log):
    """Warm-up, then timed runs. Sets case.note and case.failed on timeouts and bad runs."""
    return bool(measure_cases(runner, [case], runs, timeout, log))


# The prefix that runs a command on one CPU.
ONE_CPU = ("taskset", "-c", "0")


def cat_case(runner, source_case_key, path, size, label, prefix=()):
    # A copy of its own: floors measured side by side each keep theirs until the end.
    other = os.path.join(runner.out_dir,
                         "cat-copy-" + "".join(c if c.isalnum() else "-" for c in source_case_key))
    case = Case(f"cat:{source_case_key}", label, size, [*prefix, "cat", path], path, other,
                check=lambda c: "" if os.path.getsize(c.output_path) == os.path.getsize(path)
                else "copy differs in size", group="cat")
    return case


def check_boxgrid(case):
    if b"Done." not in read_text(case.stdout_path, 1 << 16).encode("latin-1"):
        return "no \"Done.\" in its messages"
    if not os.path.exists(case.output_path) or os.path.getsize(case.output_path) == 0:
        return "no output file"
    return ""


def check_cellpull(expected_cells):
    def check(case):
        text = read_text(case.stdout_path, 1 << 16)
        found = re.search(r"Cells written:\s*(-?\d+)", text)
        if not found:
            return "no \"Cells written:\" report"
        if int(found.group(1)) != expected_cells:
            return f"reported {found.group(1)} cells, the document holds {expected_cells}"
        if not os.path.exists(case.output_path) or os.path.getsize(case.output_path) == 0:
            return "no output file"
        return ""
    return check


# A start marker of any attribute byte (/ALL), and the bytes that open a leading code.
ANY_MARKER = re.compile(rb"\x00\x00\x00.\x0f\x00\x00\xdc", re.S)
CODE_LEADS = frozenset(range(0xD0, 0xFF)) - {0xDC}


def count_all_cells(path):
    """The cells that cellpull /ALL finds in a document, by a plain model of its scan: after
    a marker of any attribute byte, the codes B SS L1 L2 ... L1 L2 SS B are skipped, then the
    text runs to the next DC (a few seconds on 200 MB)."""
    with open(path, "rb") as source:
        data = source.read()
    cells = pos = 0
    while True:
        found = ANY_MARKER.search(data, pos)
        if not found:
            return cells
        text = found.end()
        while text + 4 <= len(data) and data[text] in CODE_LEADS:
            length = data[text + 2] | data[text + 3] << 8
            close = text + length
            if length < 4 or close + 4 > len(data) or data[close:close + 4] != bytes(
                    (data[text + 2], data[text + 3], data[text + 1], data[text])):
                break
            text = close + 4
        end = data.find(b"\xdc", text)
        if end < 0:
            return cells
        cells += 1
        pos = end + 1


def check_output(case):
    if not os.path.exists(case.output_path) or os.path.getsize(case.output_path) == 0:
        return "empty output"
    return ""


def tabulate_python():
    """An interpreter that can import tabulate, or None."""
    for candidate in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
        if candidate and os.path.exists(candidate):
            probe = subprocess.run([candidate, "-c", "import tabulate"], capture_output=True)
            if probe.returncode == 0:
                return candidate
    return None


# ---------------------------------------------------------------- the benchmark


class Bench:
    def __init__(self, args):
        self.args = args
        self.data_dir = os.path.abspath(args.data_dir)
        self.runner = Runner(self.data_dir)
        self.cases = {}
        self.order = []
        self.log = (lambda text: print(text, file=sys.stderr, flush=True))
        self.boxgrid = os.path.abspath(args.boxgrid or os.path.join(args.bin_dir, "boxgrid"))
        self.cellpull = os.path.abspath(args.cellpull or os.path.join(args.bin_dir, "cellpull"))
        self.skipped = []

    def program_argv(self, program, extra):
        if self.args.stub:
            return ["cp"] + extra[-2:]
        return [program] + extra

    def add(self, case):
        self.cases[case.key] = case
        self.order.append(case.key)
        return case

    def measure(self, case, runs=None, timeout=None):
        measured = measure_case(self.runner, case, runs or self.args.runs,
                                timeout or self.args.timeout, self.log)
        return measured

    def measure_with_floor(self, case, runs=None, timeout=None, prefix=(), inputs=()):
        """Measures case and `cat` of its output (run behind `prefix` as well) side by side,
        then removes both outputs."""
        return self.measure_with_floors([case], runs, timeout, prefix, inputs)

    def measure_with_floors(self, cases, runs=None, timeout=None, prefix=(), inputs=()):
        """Measures the cases, `cat` of the output of each (behind `prefix`) and the input
        floors `inputs` (input_floor's arguments but the prefix) side by side, their runs
        interleaved, then removes the outputs.  True when the first case was measured."""
        group = []
        floors = []
        for case in cases:
            self.add(case)
            floor = cat_case(self.runner, case.key, case.output_path, case.size,
                             f"cat ({case.label} output)", prefix)
            floor.drops_files = True
            group += [case, floor]
            floors.append((case, floor))
        for key, path, size, label, users in inputs:
            floor = cat_case(self.runner, key, path, size, label, prefix)
            group.append(floor)
            floors.append((None, floor, users))
        measured = measure_cases(self.runner, group, runs or self.args.runs,
                                 timeout or self.args.timeout, self.log)
        for entry in floors:
            floor = entry[1]
            if floor not in measured:
                continue
            self.add(floor)
            if entry[0] is None:
                floor.cat_in = floor
                for user in entry[2]:
                    if user is not None:
                        user.cat_in = floor
            else:
                case = entry[0]
                if case in measured and case.out_bytes:
                    case.cat_out = floor
                floor.cat_out = floor
            remove(floor.output_path)
        for case in cases:
            remove(case.output_path)
        return cases[0] in measured

    def input_floor(self, key, path, size, label, users, prefix=()):
        floor = self.add(cat_case(self.runner, key, path, size, label, prefix))
        if self.measure(floor):
            floor.cat_in = floor
            for user in users:
                if user is not None:
                    user.cat_in = floor
        remove(floor.output_path)

    def one_core(self, case, inputs=()):
        """The same case on one CPU (`taskset -c 0`), with its floors on that CPU too."""
        single = Case(f"{case.key.split(':')[0]}-1cpu:{case.size}", f"{case.label}, 1 CPU",
                      case.size, [*ONE_CPU, *case.argv], case.input_path, case.output_path,
                      case.stdout_path, case.check, group=f"{case.group}-1cpu")
        self.measure_with_floor(single, prefix=ONE_CPU, inputs=inputs)
        return single

    def utf8_case(self, size, out):
        """boxgrid /5 /UTF8 on the column-count table of mixed UTF-8 text."""
        utf8_in = os.path.join(self.data_dir, f"table-{size}-utf8-count.txt")
        output = os.path.join(out, "utf8.tab")
        return Case(f"boxgrid-utf8:{size}", "boxgrid /5 /UTF8 mixed text", size,
                    self.program_argv(self.boxgrid, ["/5", "/UTF8", "/-I", utf8_in, output]),
                    utf8_in, output, os.path.join(out, "messages.txt"),
                    None if self.args.stub else check_boxgrid, group="boxgrid-utf8")

    def run_utf8_only(self):
        """The UTF-8 table against the same table in ASCII, at the largest size only."""
        args = self.args
        size = (gen_inputs.QUICK_TABLES if args.quick else tuple(SIZE_ROWS))[-1]
        gen_inputs.ensure_inputs(self.data_dir, args.seed, args.quick, log=self.log,
                                 tables=(size,), docs=())
        out = self.runner.out_dir
        self.log(f"UTF-8 and ASCII tables of {size} rows")
        count_in = os.path.join(self.data_dir, f"table-{size}-count.txt")
        self.measure_with_floor(self.count_case(size, count_in, out))
        self.measure_with_floor(self.utf8_case(size, out))

    def run(self):
        args = self.args
        if args.only == "utf8":
            self.run_utf8_only()
            return
        files = gen_inputs.ensure_inputs(self.data_dir, args.seed, args.quick, log=self.log)
        for program in (self.boxgrid, self.cellpull):
            if not args.stub and not os.access(program, os.X_OK):
                sys.exit(f"run_bench: {program} is not built (see --bin-dir, --stub)")
        data = self.data_dir
        out = self.runner.out_dir
        sizes = gen_inputs.QUICK_TABLES if args.quick else tuple(SIZE_ROWS)
        docs = gen_inputs.QUICK_DOCS if args.quick else tuple(SIZE_BYTES)
        w3m = None if args.no_tools else shutil.which("w3m")
        column = None if args.no_tools else shutil.which("column")
        python = None if args.no_tools else tabulate_python()
        mlr = None if args.no_tools else shutil.which("mlr")
        for name, found in (("column", column), ("w3m", w3m), ("python3 -m tabulate", python),
                            ("mlr", mlr)):
            if found is None:
                self.skipped.append(f"{name}: not installed, skipped")
        slow_tools = {}

        if args.cellpull_only:
            sizes = ()
        else:
            self.log("measuring the start-up cost")
            self.start_up(data, out)

        for size in sizes:
            self.log(f"tables of {size} rows")
            count_in = os.path.join(data, f"table-{size}-count.txt")
            markup_in = os.path.join(data, f"table-{size}-markup.txt")
            tsv_in = os.path.join(data, f"table-{size}.tsv")
            count = self.count_case(size, count_in, out)
            # The /UTF8 table is compared with the ASCII one: the two side by side.
            self.measure_with_floors([count, self.utf8_case(size, out)])
            one_cpu = size == sizes[-1] and not args.stub and shutil.which(ONE_CPU[0])
            if one_cpu:
                self.one_core(count)
            if size == PIPE_SIZE and not args.stub:
                self.measure_with_floor(self.pipe_case(size, count_in, out))
            markup = Case(f"boxgrid-markup:{size}", "boxgrid markup", size,
                          self.program_argv(self.boxgrid, ["/-I", markup_in,
                                                           os.path.join(out, "markup.tab")]),
                          markup_in, os.path.join(out, "markup.tab"),
                          os.path.join(out, "messages.txt"),
                          None if args.stub else check_boxgrid, group="boxgrid-markup")
            self.measure_with_floor(markup)
            if one_cpu:
                self.one_core(markup)
            csv_in = os.path.join(data, f"table-{size}.csv")
            delimited = []
            for form, source in (("tsv", tsv_in), ("csv", csv_in)):
                output = os.path.join(out, f"{form}.tab")
                case = Case(f"boxgrid-{form}:{size}", f"boxgrid /{form.upper()}", size,
                            self.program_argv(self.boxgrid, [f"/{form.upper()}", "/-I", source,
                                                             output]),
                            source, output, os.path.join(out, "messages.txt"),
                            None if args.stub else check_boxgrid, group=f"boxgrid-{form}")
                self.measure_with_floor(case)
                delimited.append(case)
            columned = None
            if column:
                columned = Case(f"column:{size}", "column -t -s TAB", size,
                                [column, "-t", "-s", "\t", tsv_in], tsv_in,
                                os.path.join(out, "column.txt"), check=check_output,
                                group="column")
                self.measure_with_floor(columned)
            dumped = self.tool_case(w3m, "w3m", size, slow_tools,
                                    lambda: Case(f"w3m:{size}", "w3m -dump", size,
                                                 [w3m, "-dump", "-T", "text/html", "-cols", "80",
                                                  markup_in], markup_in,
                                                 os.path.join(out, "w3m.txt"),
                                                 check=check_output, group="tool"))
            tabulated = self.tool_case(python, "tabulate", size, slow_tools,
                                       lambda: Case(f"tabulate:{size}", "python3 -m tabulate",
                                                    size, [python, "-m", "tabulate", "-s", "\t",
                                                           "-1", "-f", "grid", tsv_in], tsv_in,
                                                    os.path.join(out, "tabulate.txt"),
                                                    check=check_output, group="tool"))
            barred = self.tool_case(mlr, "mlr", size, slow_tools,
                                    lambda: Case(f"mlr:{size}", "mlr --icsv --opprint --barred",
                                                 size, [mlr, "--icsv", "--opprint", "--barred",
                                                        "cat", csv_in], csv_in,
                                                 os.path.join(out, "mlr.txt"),
                                                 check=check_output, group="tool"))
            if size in gen_inputs.HTML_TABLES:
                self.html_cases(size, data, out, w3m)
            self.input_floor(f"count-in:{size}", count_in, size, "cat (count input)", [count])
            self.input_floor(f"csv-in:{size}", csv_in, size, "cat (comma-separated input)",
                             [delimited[1], barred])
            self.input_floor(f"markup-in:{size}", markup_in, size, "cat (markup input)",
                             [markup, dumped])
            self.input_floor(f"tsv-in:{size}", tsv_in, size, "cat (tab-separated input)",
                             [columned, tabulated, delimited[0]])

        self.log("extractor documents")
        for size in docs:
            doc = os.path.join(data, f"doc-{size}.bin")
            cells = files[os.path.basename(doc)]["cells"]
            pull = Case(f"cellpull:{size}", "cellpull", size,
                        self.program_argv(self.cellpull, [doc, os.path.join(out, "doc.tst")]),
                        doc, os.path.join(out, "doc.tst"), os.path.join(out, "messages.txt"),
                        None if args.stub else check_cellpull(cells), group="cellpull")
            pulls = [pull]
            if size == docs[-1]:
                # /ALL on the largest document, beside the run without it: its markers of
                # other attribute bytes (near misses between the cells) count too.
                check = None if args.stub else check_cellpull(count_all_cells(doc))
                pull_all = Case(f"cellpull-all:{size}", "cellpull /ALL", size,
                                self.program_argv(self.cellpull,
                                                  ["/ALL", doc, os.path.join(out, "all.tst")]),
                                doc, os.path.join(out, "all.tst"),
                                os.path.join(out, "messages.txt"), check, group="cellpull-all")
                pulls.append(pull_all)
            self.measure_with_floors(
                pulls, inputs=[(f"doc-in:{size}", doc, size, "cat (document)", pulls)])
            if size == docs[-1] and not args.stub and shutil.which(ONE_CPU[0]):
                self.one_core(pull, inputs=[(f"doc-in-1cpu:{size}", doc, size,
                                             "cat (document), 1 CPU", [])])
                single = self.cases.get(f"cellpull-1cpu:{size}")
                floor = self.cases.get(f"cat:doc-in-1cpu:{size}")
                if single is not None and floor is not None:
                    single.cat_in = floor

        if not args.no_terminal and sizes:
            size = sizes[-1]
            self.log(f"boxgrid on a terminal, {size} rows")
            count_in = os.path.join(data, f"table-{size}-count.txt")
            tty = self.count_case(size, count_in, out, terminal=True)
            self.measure_with_floor(tty)
            tty.cat_in = self.cases.get(f"cat:count-in:{size}")

    def html_cases(self, size, data, out, w3m):
        """boxgrid /HTML on the HTML page of the table, and w3m -dump on the same page."""
        html_in = os.path.join(data, f"table-{size}.html")
        html = Case(f"boxgrid-html:{size}", "boxgrid /HTML", size,
                    self.program_argv(self.boxgrid, ["/HTML", "/-I", html_in,
                                                     os.path.join(out, "html.tab")]),
                    html_in, os.path.join(out, "html.tab"), os.path.join(out, "messages.txt"),
                    None if self.args.stub else check_boxgrid, group="boxgrid-html")
        self.measure_with_floor(html)
        dumped = None
        if w3m:
            dumped = Case(f"w3m-html:{size}", "w3m -dump (HTML page)", size,
                          [w3m, "-dump", "-T", "text/html", "-cols", "80", html_in], html_in,
                          os.path.join(out, "w3m-html.txt"), check=check_output, group="tool")
            self.measure_with_floor(dumped, timeout=TOOL_TIME_LIMIT)
        self.input_floor(f"html-in:{size}", html_in, size, "cat (HTML page)", [html, dumped])

    def count_case(self, size, count_in, out, terminal=False):
        """boxgrid /5 on the column-count table, redirected or on a pseudo-terminal."""
        key, label, group, messages = (
            ("boxgrid-count-tty", "boxgrid /5 count, terminal", "boxgrid-terminal", "screen.txt")
            if terminal else ("boxgrid-count", "boxgrid /5 count", "boxgrid-count",
                              "messages.txt"))
        output = os.path.join(out, "count.tab")
        return Case(f"{key}:{size}", label, size,
                    self.program_argv(self.boxgrid, ["/5", "/-I", count_in, output]),
                    count_in, output, os.path.join(out, messages),
                    None if self.args.stub else check_boxgrid, terminal=terminal, group=group)

    def pipe_case(self, size, count_in, out):
        """The column-count case with its input through a pipe: `cat FILE | boxgrid - ...`
        (boxgrid copies the input aside before it reads it twice)."""
        output = os.path.join(out, "count.tab")
        script = 'cat "$1" | exec "$2" /5 /-I - "$3"'
        return Case(f"boxgrid-pipe:{size}", "cat | boxgrid /5 - count", size,
                    ["/bin/sh", "-c", script, "sh", count_in, self.boxgrid, output],
                    count_in, output, os.path.join(out, "messages.txt"), check_boxgrid,
                    group="boxgrid-pipe")

    def tool_case(self, tool, name, size, slow_tools, make):
        """Runs a competitor unless it is missing or a smaller size showed it too slow."""
        if tool is None:
            return None
        if name in slow_tools:
            self.skipped.append(f"{name} {size}: {slow_tools[name]}")
            return None
        case = make()
        measured = self.measure_with_floor(case, timeout=TOOL_TIME_LIMIT)
        if not measured:
            slow_tools[name] = f"skipped, {case.note} on a smaller size"
            return case
        expected = case.median * 10
        if expected > TOOL_TIME_LIMIT:
            slow_tools[name] = (f"skipped, {case.median:.1f} s on {size} rows forecasts "
                                f"~{expected:.0f} s (limit {TOOL_TIME_LIMIT:.0f} s)")
        return case

    def start_up(self, data, out):
        tiny = os.path.join(data, "table-10cell-count.txt")
        runs = max(START_UP_RUNS, self.args.runs)
        true = self.add(Case("true", "/bin/true", "-", ["/bin/true"], None,
                             os.path.join(out, "true.txt"), group="start"))
        self.measure(true, runs)
        small = self.add(Case("boxgrid-10cell", "boxgrid /5, 10 cells", "10 cells",
                              self.program_argv(self.boxgrid, ["/5", "/-I", tiny,
                                                               os.path.join(out, "tiny.tab")]),
                              tiny, os.path.join(out, "tiny.tab"),
                              os.path.join(out, "messages.txt"),
                              None if self.args.stub else check_boxgrid, group="start"))
        if self.measure(small, runs):
            small.out_bytes = os.path.getsize(small.output_path)
        remove(small.output_path)


# ---------------------------------------------------------------- report


def machine_facts(bin_dir, data_dir):
    facts = {}
    try:
        lscpu = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        found = re.search(r"^Model name:\s*(.+)$", lscpu, re.M)
        facts["cpu"] = found.group(1).strip() if found else platform.processor()
    except OSError:
        facts["cpu"] = platform.processor()
    facts["cores"] = os.cpu_count()
    try:
        with open("/proc/meminfo", encoding="ascii") as source:
            total = re.search(r"MemTotal:\s*(\d+)", source.read())
            facts["memory"] = f"{int(total.group(1)) / 1024 / 1024:.0f} GiB" if total else "?"
    except OSError:
        facts["memory"] = "?"
    facts["kernel"] = platform.release()
    facts["file system"] = file_system(data_dir)
    cache = os.path.join(os.path.dirname(os.path.abspath(bin_dir)), "CMakeCache.txt")
    build = {}
    try:
        with open(cache, encoding="utf-8", errors="replace") as source:
            for line in source:
                for key in ("CMAKE_BUILD_TYPE", "CMAKE_CXX_COMPILER"):
                    if line.startswith(key + ":"):
                        build[key] = line.split("=", 1)[1].strip()
    except OSError:
        pass
    if build:
        compiler = build.get("CMAKE_CXX_COMPILER", "?")
        try:
            version = subprocess.run([compiler, "-dumpfullversion"], capture_output=True,
                                     text=True).stdout.strip()
        except OSError:
            version = ""
        facts["build"] = (f"{os.path.basename(compiler)} {version}".strip() +
                          f", {build.get('CMAKE_BUILD_TYPE') or 'no build type'}")
    return facts


def file_system(path):
    best = ("", "?")
    try:
        with open("/proc/mounts", encoding="utf-8") as source:
            for line in source:
                fields = line.split()
                if len(fields) > 2 and path.startswith(fields[1]) and len(fields[1]) > len(best[0]):
                    best = (fields[1], fields[2])
    except OSError:
        pass
    return best[1]


def ratio(value, base):
    if value is None or base is None or base.median is None or base.median <= 0:
        return None
    return value / base.median


def fmt(value, pattern, empty="-"):
    return empty if value is None else pattern.format(value)


def print_table(bench):
    cases = [bench.cases[key] for key in bench.order]
    columns = {case.size: case for case in cases if case.group == "column" and case.walls}
    header = (f"{'case':<40} {'size':>8} {'in MB':>8} {'out MB':>8} {'runs':>4} {'median s':>9} "
              f"{'in MB/s':>8} {'out MB/s':>8} {'peak RSS MB':>11} {'x cat out':>9} "
              f"{'x cat in':>8} {'x column':>8}")
    print(header)
    print("-" * len(header))
    for case in cases:
        median = case.median
        if median is None:
            print(f"{case.label:<40} {case.size:>8}  {case.note or 'not measured'}")
            continue
        in_rate = case.in_bytes / 1e6 / median if case.in_bytes and median > 0 else None
        out_rate = case.out_bytes / 1e6 / median if case.out_bytes and median > 0 else None
        x_column = None
        if case.group in ("boxgrid-count", "boxgrid-markup", "boxgrid-tsv", "boxgrid-csv",
                          "column", "tool", "boxgrid-terminal"):
            x_column = ratio(median, columns.get(case.size))
        print(f"{case.label:<40} {case.size:>8} {fmt(case.in_bytes / 1e6 or None, '{:.1f}'):>8} "
              f"{fmt(case.out_bytes / 1e6 or None, '{:.1f}'):>8} {len(case.walls):>4} "
              f"{median:>9.4f} {fmt(in_rate, '{:.1f}'):>8} {fmt(out_rate, '{:.1f}'):>8} "
              f"{case.peak_mb:>11.2f} {fmt(ratio(median, case.cat_out), '{:.2f}'):>9} "
              f"{fmt(ratio(median, case.cat_in), '{:.2f}'):>8} {fmt(x_column, '{:.2f}'):>8}")
    for line in bench.skipped:
        print(f"  ({line})")


def check_targets(bench):
    """Returns (verdict, text) lines: verdict is PASS, FAIL or SKIP."""
    cases = bench.cases
    lines = []

    def get(key):
        case = cases.get(key)
        return case if case is not None and case.median is not None else None

    def compare(name, value_case, limit_factor, base_case, base_name):
        if value_case is None or base_case is None:
            lines.append(("SKIP", f"{name}: not measured in this run"))
            return
        value = value_case.median
        limit = limit_factor * base_case.median
        verdict = "PASS" if value <= limit else "FAIL"
        lines.append((verdict, f"{name}: {value:.4f} s <= {limit_factor:g} x {base_name} "
                               f"({base_case.median:.4f} s) = {limit:.4f} s "
                               f"[{value / base_case.median:.2f} x]"))

    for form, label in (("count", "column-count"), ("markup", "markup")):
        big = get(f"boxgrid-{form}:1m")
        compare(f"boxgrid {label} 1M rows vs column -t", big, 0.5, get("column:1m"),
                "column -t")
        compare(f"boxgrid {label} 1M rows vs cat of its output", big, 4,
                big.cat_out if big else None, "cat")
        single = get(f"boxgrid-{form}-1cpu:1m")
        compare(f"boxgrid {label} 1M rows on 1 CPU vs cat of its output on 1 CPU", single, 8,
                single.cat_out if single else None, "cat")
        compare(f"boxgrid {label} 1M rows vs 100k rows", big, 11,
                get(f"boxgrid-{form}:100k"), "the 100k run")
    compare("boxgrid /UTF8 mixed text 1M rows vs the ASCII table without /UTF8",
            get("boxgrid-utf8:1m"), 1.3, get("boxgrid-count:1m"), "boxgrid /5 count")
    for form in ("tsv", "csv"):
        compare(f"boxgrid /{form.upper()} 1M rows vs the column-count form",
                get(f"boxgrid-{form}:1m"), 1.2, get("boxgrid-count:1m"), "boxgrid /5 count")
    for size in ("10k", "100k"):
        html = get(f"boxgrid-html:{size}")
        compare(f"boxgrid /HTML {size} rows vs the markup form", html, 3,
                get(f"boxgrid-markup:{size}"), "boxgrid markup")
        compare(f"boxgrid /HTML {size} rows vs w3m -dump on the page", html, 1,
                get(f"w3m-html:{size}"), "w3m -dump")
    compare(f"boxgrid {PIPE_SIZE} rows through a pipe vs on the file",
            get(f"boxgrid-pipe:{PIPE_SIZE}"), 1.3, get(f"boxgrid-count:{PIPE_SIZE}"),
            "the run on the file")
    pull = get("cellpull:200mb")
    compare("cellpull 200 MB vs 50 MB", pull, 4.4, get("cellpull:50mb"), "the 50 MB run")
    compare("cellpull 200 MB vs cat of the document", pull, 2, pull.cat_in if pull else None,
            "cat")
    single = get("cellpull-1cpu:200mb")
    compare("cellpull 200 MB on 1 CPU vs cat of the document on 1 CPU", single, 3,
            single.cat_in if single else None, "cat")
    compare("cellpull /ALL 200 MB vs without /ALL", get("cellpull-all:200mb"), 1.1, pull,
            "the run without")

    for group, label, sizes in (("boxgrid-count", "boxgrid column-count", SIZE_ROWS),
                                ("boxgrid-markup", "boxgrid markup", SIZE_ROWS),
                                ("boxgrid-tsv", "boxgrid /TSV", SIZE_ROWS),
                                ("boxgrid-csv", "boxgrid /CSV", SIZE_ROWS),
                                ("cellpull", "cellpull", SIZE_BYTES)):
        measured = [get(f"{group}:{size}") for size in sizes]
        present = [case for case in measured if case is not None]
        if not present:
            lines.append(("SKIP", f"{label} peak RSS: not measured in this run"))
            continue
        worst = max(present, key=lambda case: case.peak_mb)
        verdict = "PASS" if worst.peak_mb < RSS_LIMIT_MB else "FAIL"
        every = ", ".join(f"{case.size} {case.peak_mb:.2f}" for case in present)
        lines.append((verdict, f"{label} peak RSS < {RSS_LIMIT_MB:g} MB at every size: {every}"))
        if len(present) < len(sizes):
            lines.append(("SKIP", f"{label} peak RSS largest vs smallest: needs every size"))
            continue
        smallest, largest = present[0], present[-1]
        limit = 1.5 * smallest.peak_mb
        verdict = "PASS" if largest.peak_mb <= limit else "FAIL"
        lines.append((verdict, f"{label} peak RSS largest {largest.peak_mb:.2f} MB <= 1.5 x "
                               f"smallest ({smallest.peak_mb:.2f} MB) = {limit:.2f} MB"))
    compare("boxgrid 10-cell table end to end vs /bin/true", get("boxgrid-10cell"), 4,
            get("true"), "/bin/true")
    return lines


def save(bench, facts, targets, path):
    record = {"when": datetime.datetime.now().isoformat(timespec="seconds"), "machine": facts,
              "runs": bench.args.runs, "quick": bench.args.quick,
              "cases": {key: {"label": case.label, "size": case.size, "walls": case.walls,
                              "median": case.median, "peak_rss_mb": case.peak_mb,
                              "cpu": case.cpu, "in_bytes": case.in_bytes,
                              "out_bytes": case.out_bytes, "note": case.note}
                        for key, case in bench.cases.items()},
              "targets": [{"verdict": verdict, "text": text} for verdict, text in targets]}
    with open(path, "w", encoding="utf-8") as out:
        json.dump(record, out, indent=1)


def print_comparison(bench, path):
    with open(path, encoding="utf-8") as source:
        before = json.load(source)["cases"]
    print()
    print(f"Compared with {path}:")
    print(f"{'case':<40} {'size':>8} {'before s':>9} {'now s':>9} {'speed-up':>8} "
          f"{'RSS before':>10} {'RSS now':>8}")
    for key in bench.order:
        case = bench.cases[key]
        old = before.get(key)
        if case.group == "cat" or old is None or old["median"] is None or case.median is None:
            continue
        print(f"{case.label:<40} {case.size:>8} {old['median']:>9.4f} {case.median:>9.4f} "
              f"{old['median'] / case.median:>7.2f}x {old['peak_rss_mb']:>10.2f} "
              f"{case.peak_mb:>8.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="smallest sizes only (a smoke test of the harness)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per case (default 5)")
    parser.add_argument("--bin-dir", default=os.path.join(REPO, "build-bench", "bin"),
                        help="folder holding boxgrid and cellpull")
    parser.add_argument("--boxgrid", help="the formatter to measure (default BIN_DIR/boxgrid)")
    parser.add_argument("--cellpull", help="the extractor to measure (default BIN_DIR/cellpull)")
    parser.add_argument("--data-dir", default=os.path.join(HERE, "data"))
    parser.add_argument("--seed", type=int, default=gen_inputs.DEFAULT_SEED)
    parser.add_argument("--timeout", type=float, default=300.0,
                        help="seconds one run of boxgrid or cellpull may take")
    parser.add_argument("--no-tools", action="store_true", help="skip the competitors")
    parser.add_argument("--no-terminal", action="store_true",
                        help="skip the run on a pseudo-terminal")
    parser.add_argument("--cellpull-only", action="store_true",
                        help="only the extractor documents (no start-up, tables or terminal)")
    parser.add_argument("--stub", action="store_true",
                        help="measure `cp` in place of both programs (tests the harness)")
    parser.add_argument("--save", help="write the results as JSON to this file")
    parser.add_argument("--compare", help="also show speed-ups against a file from --save")
    parser.add_argument("--only", choices=("utf8",),
                        help="utf8: only the /UTF8 table and the same table in ASCII")
    parser.add_argument("--strict", action="store_true",
                        help="exit with status 1 when a target fails")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    started = time.perf_counter()
    load_before = os.getloadavg()[0]
    bench = Bench(args)
    bench.run()
    facts = machine_facts(args.bin_dir, bench.data_dir)
    # Other work on the machine shows in the timings: say how busy it was.
    facts["load average"] = f"{load_before:.1f} at the start, {os.getloadavg()[0]:.1f} at the end"
    print()
    print("Machine: " + "; ".join(f"{key} {value}" for key, value in facts.items()))
    if args.stub:
        print("STUB RUN: `cp` stands in for boxgrid and cellpull; the figures say nothing of them")
    print(f"Runs: warm-up + {args.runs} (at most {SLOW_RUNS} when a warm-up takes over "
          f"{SLOW_RUN:g} s); MB = 10^6 bytes; peak RSS = largest ru_maxrss of the runs")
    print()
    print_table(bench)
    targets = check_targets(bench)
    print()
    print("Targets:")
    for verdict, text in targets:
        print(f"{verdict}  {text}")
    if args.save:
        save(bench, facts, targets, args.save)
    if args.compare:
        print_comparison(bench, args.compare)
    print()
    print(f"Benchmark took {time.perf_counter() - started:.0f} s.")
    failed_runs = [case for case in bench.cases.values()
                   if case.failed and case.group not in ("tool", "column")]
    if failed_runs:
        return 1
    if args.strict and any(verdict == "FAIL" for verdict, _ in targets):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
