#!/usr/bin/env python3
"""What Lumivex costs on a desktop, measured on the built programs: run by bench/run-bench.sh inside
tests/e2e-env.sh (two X screens, private buses, a tray host), never by the tests.

usage: bench.py <build folder>       (environment variables: BENCH_RUNS, BENCH_REST_SECONDS, BENCH_PARTS)

Prints one table (Markdown, on stdout; the running account goes to stderr). Its parts, all by
default, or those BENCH_PARTS names (comma-separated):
- settle: launched as at login to its tray item and first pass;
- rest: the cost at rest (CPU, wake-ups, memory) launched as at login (`--autolaunched`, no window)
  with one, 10 and 50 breaks, the user at work and away; whether the break window program runs;
- window: the same with the settings window open (a launch by hand), and opened once and closed;
- latency: break-window latency cold and warm, and the break window program's memory without a page;
- page: a break that shows the "Icon" theme page on both screens: the time to its first paint (cold,
  the web engine started for it) and the break window program's memory over its whole process tree
  (the web engine's processes included);
- stall: the longest the main program's event loop stood still (its slowest answer to a status question
  asked every 50 ms on one bus connection, lumivex-bench-answerwatch) while it waits for other programs:
  a break's start with a Speak Text action, and with every kind of action (its sound once the first on
  the bench's new home, once not), that break with the speech server killed, the first open of every
  page and pane of the settings window (the Actions page with a Speak Text action), Contribute… of a
  new theme with a mail program that stays open; and the slowest `lumivexctl status` during the breaks.
Times of events come from the events themselves: the bus's own time stamps (dbus-monitor), the X
server's map notifications (lumivex-bench-mapwatch) and the moment each log line is written.
"""
import array
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LUMIVEX = os.path.join(BUILD, "bin", "lumivex")
HELPER = os.path.join(BUILD, "bin", "lumivex-break")
CTL = os.path.join(BUILD, "bin", "lumivexctl")
MAPWATCH = os.path.join(BUILD, "bench", "lumivex-bench-mapwatch")
PAINTWATCH = os.path.join(BUILD, "bench", "lumivex-bench-paintwatch")
CLOSEWINDOW = os.path.join(BUILD, "bench", "lumivex-bench-closewindow")
ANSWERWATCH = os.path.join(BUILD, "bench", "lumivex-bench-answerwatch")
FIXTURE = os.path.join(SOURCE, "app", "tests", "e2e", "home")
GROUP = os.path.join(os.environ["XDG_DATA_HOME"], "com.zarvo.lumivex")
WORK = os.environ["E2E_ENV_DIR"]
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
REST_SECONDS = float(os.environ.get("BENCH_REST_SECONDS", "60"))
# The two Xvfb screens of tests/e2e-env.sh: a break window covers each whole screen.
SCREENS = {0: "1280x800", 1: "1024x768"}
# The numbers of breaks measured at rest, and how many times the CPU of one break each may cost.
BREAK_COUNTS = {1: 1, 10: 2, 50: 2}
# Without input for this long the user is officially away (the fixture's idleSeconds is 60; twice
# that is officially idle), with a margin.
AWAY_AFTER_SECONDS = 2 * 60 + 20


class Lines:
    """A process's output lines, each with the wall-clock time it arrived, read on a thread."""

    def __init__(self, stream, keep=None):
        self.lines = []
        self.cond = threading.Condition()
        self.keep = keep
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            at = time.time()
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if self.keep:
                self.keep.write(line + "\n")
            with self.cond:
                self.lines.append((at, line))
                self.cond.notify_all()

    def wait(self, predicate, after=0.0, timeout=20.0):
        """The first (time, line) after `after` for which predicate(line) holds, or None."""
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for at, line in self.lines:
                    if at >= after and predicate(line):
                        return at, line
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)


current_log = None


def fail(message):
    print(f"bench: {message}", file=sys.stderr)
    if current_log and os.path.exists(current_log.name):
        current_log.flush()
        with open(current_log.name) as file:
            print("--- lumivex log (last 40 lines)\n" + "".join(file.readlines()[-40:]), file=sys.stderr)
    sys.exit(1)


def prepare_home(log_changes, breaks=1, theme=None):
    """A fresh group folder with the end-to-end tests' break (so no setup assistant), and copies of
    it under other names and identifiers up to `breaks` breaks, the fixture's break first in priority.
    The fixture's break shows no theme page; with `theme` every screen shows that one."""
    shutil.rmtree(GROUP, ignore_errors=True)
    shutil.rmtree(os.path.join(os.environ["XDG_CONFIG_HOME"], "lumivex"), ignore_errors=True)
    shutil.copytree(FIXTURE, GROUP)
    items = os.path.join(GROUP, "Items")
    if theme:
        config_path = os.path.join(items, "Micro.lumivexbreak", "Config.json")
        with open(config_path) as file:
            config = json.load(file)
        for display in config["displays"]:  # one for each screen
            display["themeName"] = theme
        with open(config_path, "w") as file:
            json.dump(config, file, indent=4, sort_keys=True)
    priorities = ["Micro"]
    for number in range(2, breaks + 1):
        name = f"Micro {number}"
        package = os.path.join(items, f"{name}.lumivexbreak")
        shutil.copytree(os.path.join(items, "Micro.lumivexbreak"), package)
        config_path = os.path.join(package, "Config.json")
        with open(config_path) as file:
            config = json.load(file)
        config["info"]["name"] = name
        config["info"]["identifier"] = f"Micro-{number}"
        priorities.append(config["info"]["identifier"])
        with open(config_path, "w") as file:
            json.dump(config, file, indent=4, sort_keys=True)
    path = os.path.join(GROUP, "Library", "Settings.lumivexsettings")
    with open(path) as file:
        settings = json.load(file)
    settings["changes"]["logChanges"] = log_changes
    settings["synced"]["breakPriorities"] = priorities
    with open(path, "w") as file:
        json.dump(settings, file, indent=4, sort_keys=True)


def helper_pids():
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == HELPER:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def wait_until(predicate, timeout=20.0, step=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Program:
    """One run of `lumivex` with its log lines time-stamped."""

    def __init__(self, log_changes, name, breaks=1, theme=None, by_hand=False, path_first=None):
        """Launched as at login (no window) unless `by_hand`: a launch by hand opens the settings
        window. `path_first` is a folder searched for programs before the rest of PATH."""
        prepare_home(log_changes, breaks, theme)
        global current_log
        self.log = current_log = open(os.path.join(WORK, f"bench-{name}.log"), "w")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        if path_first:
            env["PATH"] = path_first + os.pathsep + env["PATH"]
        self.started = time.time()
        arguments = [LUMIVEX] if by_hand else [LUMIVEX, "--autolaunched"]
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        self.lines = Lines(self.process.stderr, self.log)
        self.pid = self.process.pid

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.lines.thread.join(timeout=5)
        self.log.close()
        wait_until(lambda: not helper_pids(), timeout=10)


def ctl(*arguments):
    result = subprocess.run([CTL, *arguments], capture_output=True, text=True, timeout=20)
    return result.returncode, (result.stdout + result.stderr).strip()


# ---- /proc readings ----

def task_counters(pid):
    """Per thread: (CPU nanoseconds, context switches)."""
    counters = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as file:
                cpu = int(file.read().split()[0])
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as file:
                for line in file:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            counters[tid] = (cpu, switches)
        except (OSError, IndexError, ValueError):
            pass
    return counters


def rollup(pid):
    """RSS and PSS of one process (smaps_rollup), in KiB."""
    figures = {}
    with open(f"/proc/{pid}/smaps_rollup") as file:
        for line in file:
            parts = line.split()
            if parts and parts[0] in ("Rss:", "Pss:"):
                figures[parts[0][:-1]] = int(parts[1])
    return figures


def descendants(pid):
    """The process and every process below it (the web engine's processes: its zygote and the
    renderers the zygote forks, the GPU process)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as file:
                    # The name is in parentheses and may hold spaces: the parent comes after it.
                    parent = int(file.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def process_kind(pid):
    """What a process of the tree is: the program, or the web engine's process type."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            # The engine's processes rewrite their command line as one text: split on spaces too.
            arguments = file.read().decode("utf-8", "replace").replace("\0", " ").split()
    except OSError:
        return "?"
    for argument in arguments:
        if argument.startswith("--type="):
            return argument[len("--type="):]
    return os.path.basename(arguments[0]) if arguments and arguments[0] else "?"


def tree_memory(pid):
    """RSS and PSS summed over the process and its descendants, in KiB; `Processes` counts them and
    `Kinds` names them. RSS counts a page shared by two processes twice; PSS splits it between
    them, so the PSS sum is what the tree holds."""
    figures = {"Rss": 0, "Pss": 0, "Processes": 0, "Kinds": []}
    for member in descendants(pid):
        try:
            one = rollup(member)
        except OSError:
            continue  # gone meanwhile
        figures["Rss"] += one.get("Rss", 0)
        figures["Pss"] += one.get("Pss", 0)
        figures["Processes"] += 1
        figures["Kinds"].append(f"{process_kind(member)} {one.get('Rss', 0) / 1024:.0f}/{one.get('Pss', 0) / 1024:.0f}")
    return figures


def unique_memory(pids):
    """The memory the processes hold, each physical page counted once however many of them map it
    (KiB), or None where the page frames cannot be read (they read as 0 without root). Unlike PSS it
    does not fall when other programs on the machine map the same libraries."""
    frames = set()
    for pid in pids:
        try:
            ranges = []
            with open(f"/proc/{pid}/smaps") as file:
                current = None
                for line in file:
                    parts = line.split()
                    if "-" in parts[0] and len(parts) >= 5 and ":" in parts[3]:
                        current = tuple(int(value, 16) for value in parts[0].split("-"))
                    elif parts[0] == "Rss:" and current and int(parts[1]) > 0:
                        ranges.append(current)
            with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
                for start, end in ranges:
                    pagemap.seek(start // 4096 * 8)
                    entries = array.array("Q", pagemap.read((end - start) // 4096 * 8))
                    for entry in entries:
                        if entry >> 63:  # present
                            frames.add(entry & ((1 << 55) - 1))
        except OSError:
            continue
    if not frames or frames == {0}:
        return None
    return len(frames) * 4


def memory(pid):
    """RSS and PSS over the process tree, and the heap of the process itself: the malloc heap and
    anonymous private mappings (arenas, large allocations; thread stacks are small), all in KiB."""
    figures = tree_memory(pid)
    figures["Unique"] = unique_memory(descendants(pid))
    heap = 0
    anonymous = False
    with open(f"/proc/{pid}/smaps") as file:
        for line in file:
            parts = line.split()
            if "-" in parts[0] and len(parts) >= 5 and ":" in parts[3]:
                name = parts[5] if len(parts) > 5 else ""
                anonymous = (name in ("", "[heap]")) and "p" in parts[1]
            elif anonymous and parts[0] == "Rss:":
                heap += int(parts[1])
    figures["Heap"] = heap
    return figures


# ---- The measurements ----

def settle(monitor):
    """exec of lumivex to its tray item registered and its first scheduler pass done (its first
    status line, written at the end of the pass), over several runs."""
    times = []
    for run in range(RUNS + 1):
        program = Program(True, f"settle{run}")
        registered = monitor.wait(lambda line: "member=StatusNotifierItemRegistered" in line, program.started)
        first_pass = program.lines.wait(lambda line: line.startswith("Status: "), program.started)
        program.stop()
        if not registered:
            fail("the tray item was not registered within 20 s")
        if not first_pass:
            fail("no status line within 20 s (is change logging on in the fixture?)")
        # The first run warms the file cache; it is not counted.
        if run > 0:
            times.append(max(bus_time(registered), first_pass[0]) - program.started)
            print(f"bench: settle {run}: {times[-1] * 1000:.0f} ms (tray item {(bus_time(registered) - program.started) * 1000:.0f} ms,"
                  f" first pass {(first_pass[0] - program.started) * 1000:.0f} ms)", file=sys.stderr)
        time.sleep(0.5)
    return times


def bus_time(event):
    """The bus's time stamp of a dbus-monitor header line ("... time=1700000000.123456 ...")."""
    at, line = event
    for field in line.split():
        if field.startswith("time="):
            return float(field[5:])
    return at


def at_rest(log_changes, breaks=1, away=False):
    """Spans with no break due: the user at work (moving the pointer now and then), then, with
    `away`, the user away (no input since well before the span). CPU, wake-ups, memory, log lines,
    the helper."""
    name = f"rest-{'logging' if log_changes else 'quiet'}-{breaks}"
    program = Program(log_changes, name, breaks)
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    # The first break's first due date may fall within the next minutes (at the start of the next
    # hour); the others are put at least an interval after the launch by their priorities.
    status, answer = ctl("make-due", "Micro", "90")
    if status != 0:
        fail(f"make-due was refused: {answer}")
    time.sleep(5)  # past the launch
    spans = {"work": measure(program, True)}
    if away:
        time.sleep(AWAY_AFTER_SECONDS)
        spans["away"] = measure(program, False)
    program.stop()
    for kind, span in spans.items():
        print(f"bench: at rest, {breaks} break(s), user {'at work' if kind == 'work' else 'away'}, change logging"
              f" {'on' if log_changes else 'off'}: CPU {span['cpu'] * span['span']:.3f} s in {span['span']:.0f} s,"
              f" {span['wakeups'] * span['span']:.0f} context switches, {span['log_lines'] * span['span']:.0f} log lines",
              file=sys.stderr)
    return spans


def measure(program, moving):
    pid = program.pid
    before, began, began_wall = task_counters(pid), time.monotonic(), time.time()
    helper_seen = False
    while time.monotonic() - began < REST_SECONDS:
        if moving:
            # At work: the pointer moves now and then.
            subprocess.run(["xdotool", "mousemove_relative", "--", "1", "1"], capture_output=True)
        helper_seen = helper_seen or bool(helper_pids())
        time.sleep(2)
    after, ended, ended_wall = task_counters(pid), time.monotonic(), time.time()
    span = ended - began
    cpu = sum(after[t][0] - before.get(t, (0, 0))[0] for t in after) / 1e9
    switches = sum(after[t][1] - before.get(t, (0, 0))[1] for t in after)
    figures = memory(pid)
    lines = sum(1 for at, _ in program.lines.lines if began_wall <= at <= ended_wall)
    return {
        "cpu": cpu / span,
        "wakeups": switches / span,
        "threads": len(after),
        "rss": figures["Rss"] / 1024,
        "pss": figures["Pss"] / 1024,
        "heap": figures["Heap"] / 1024,
        "helper": helper_seen,
        "log_lines": lines / span,
        "span": span,
    }


def break_latency(monitor, maps, warm, runs):
    """make-due now (the planned start is the bus's time stamp of the call) to a full-screen break
    window mapped on every screen; split at the pass that starts the break."""
    program = Program(True, "warm" if warm else "cold")
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    results = []
    for run in range(runs):
        if not wait_until(lambda: not helper_pids(), timeout=15):
            fail("the break window program did not end after a break")
        time.sleep(3)  # a break asked for while the last session is let go is passed over
        if warm:
            helper = subprocess.Popen([HELPER], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "lumivex", "break.sock")
            wait_until(lambda: os.path.exists(socket))
            time.sleep(1)  # well up: its own start is not what warm measures
        asked = time.time()
        status, answer = ctl("make-due", "Micro", "0")
        if status != 0:
            fail(f"make-due was refused: {answer}")
        call = monitor.wait(lambda line: "member=MakeBreakDueIn" in line, asked - 0.01)
        planned = bus_time(call) if call else asked
        shown = {}
        for screen, size in SCREENS.items():
            event = maps.wait(lambda line, s=screen, z=size: line.split()[1:4] == [str(s), z, "lumivex-break"], planned)
            if not event:
                fail(f"no break window on screen {screen} within 20 s")
            shown[screen] = float(event[1].split()[0])
        started = program.lines.wait(lambda line: line.startswith("Scheduler: Starting the "), planned)
        results.append({
            "total": max(shown.values()) - planned,
            "pass": (started[0] - planned) if started else None,
            "windows": (max(shown.values()) - started[0]) if started else None,
        })
        helper_memory = helper_memory_once_settled()
        if helper_memory:
            results[-1]["memory"] = helper_memory
        print(f"bench: {'warm' if warm else 'cold'} break {run + 1}: "
              + ", ".join(f"{k} {v * 1000:.0f} ms" for k, v in results[-1].items() if isinstance(v, float)),
              file=sys.stderr)
        # Ended once it has begun (a break is skipped only then): its length is not what is measured.
        if not program.lines.wait(lambda line: "beginningBreak: " in line, planned):
            fail("the break did not begin")
        status, answer = ctl("skip")
        if status != 0:
            fail(f"skip was refused: {answer}")
        if warm:
            helper.wait(timeout=15)
    program.stop()
    return results


def helper_memory_once_settled():
    """RSS and PSS of the break window program's process tree a second after its windows (and
    pages) showed."""
    time.sleep(1)
    pids = helper_pids()
    if not pids:
        return None
    try:
        figures = memory(pids[0])
    except OSError:
        return None
    unique = f", {figures['Unique'] / 1024:.0f} MiB each page once" if figures.get("Unique") else ""
    print(f"bench: lumivex-break's processes (RSS/PSS MiB): {', '.join(figures['Kinds'])}{unique}", file=sys.stderr)
    return figures


def theme_page(monitor, maps, runs):
    """make-due now (the bus's time stamp of the call) to the first paint of the "Icon" theme page
    in the middle of its picture on each screen, with a fresh break window program each time (cold:
    the web engine starts for the page); and that program's memory, over its process tree, with the
    pages shown."""
    program = Program(True, "page", theme="Icon")
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    results = []
    for run in range(runs):
        if not wait_until(lambda: not helper_pids(), timeout=15):
            fail("the break window program did not end after a break")
        time.sleep(3)
        watches = {}
        for screen, size in SCREENS.items():
            width, height = (int(v) for v in size.split("x"))
            # The middle of the "Icon" page's picture: a quarter of the shorter side wide, its bottom
            # edge at 44 % of the height (above the control panel).
            x, y = width // 2, int(0.44 * height - 0.125 * min(width, height))
            watches[screen] = subprocess.Popen(
                [PAINTWATCH, str(screen), str(x), str(y), "8", "8", "60"],
                stdout=subprocess.PIPE, text=True)
        asked = time.time()
        status, answer = ctl("make-due", "Micro", "0")
        if status != 0:
            fail(f"make-due was refused: {answer}")
        call = monitor.wait(lambda line: "member=MakeBreakDueIn" in line, asked - 0.01)
        planned = bus_time(call) if call else asked
        mapped = maps.wait(lambda line: line.split()[1:4] == ["0", SCREENS[0], "lumivex-break"], planned)
        painted = {}
        for screen, watch in watches.items():
            words = watch.communicate(timeout=70)[0].split()
            if not words or words[-1] != "painted":
                fail(f"the theme page on screen {screen} was not painted within 60 s")
            painted[screen] = float(words[0]) - planned
        results.append({
            "paint": painted[0],
            "all": max(painted.values()),
            "windows": (float(mapped[1].split()[0]) - planned) if mapped else None,
            "memory": helper_memory_once_settled(),
        })
        print(f"bench: theme page {run + 1}: first paint {painted[0] * 1000:.0f} ms,"
              f" on every screen {results[-1]['all'] * 1000:.0f} ms", file=sys.stderr)
        if not program.lines.wait(lambda line: "beginningBreak: " in line, planned, timeout=60):
            fail("the break did not begin")
        status, answer = ctl("skip")
        if status != 0:
            fail(f"skip was refused: {answer}")
    program.stop()
    return results


def settings_window(opened, closed):
    """The settings window at rest, the user at work, one break: `opened` open from a launch by hand;
    `closed` opened once (a second launch asks the first to show it, as the desktop's menu does) and
    closed as a window manager's close button does, then measured once it has settled."""
    name = "window-open" if not closed else "window-closed"
    program = Program(False, name, by_hand=not closed)
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    if closed:
        subprocess.run([LUMIVEX], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    if not wait_until(lambda: window_ids("Lumivex Settings"), timeout=20):
        fail("the settings window did not show")
    if closed:
        time.sleep(2)  # drawn and refreshed at least once
        for window in window_ids("Lumivex Settings"):
            subprocess.run([CLOSEWINDOW, window], check=True)
        if not wait_until(lambda: not window_ids("Lumivex Settings"), timeout=10):
            fail("the settings window did not close")
    status, answer = ctl("make-due", "Micro", "90")
    if status != 0:
        fail(f"make-due was refused: {answer}")
    time.sleep(5)
    span = measure(program, True)
    program.stop()
    print(f"bench: at rest, settings window {'opened and closed' if closed else 'open'}: CPU"
          f" {span['cpu'] * span['span']:.3f} s in {span['span']:.0f} s, {span['wakeups'] * span['span']:.0f}"
          f" context switches, RSS {span['rss']:.1f} MiB", file=sys.stderr)
    return span


def window_ids(name):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return result.stdout.split()


# ---- Answers while waiting for other programs ----

class AnswerWatch:
    """The slowest answer of lumivex's automation service to a break's status while it runs. By default
    asked every 50 ms on one bus connection (lumivex-bench-answerwatch), which does not wait for one
    answer before the next question: lumivex answers on its main thread, so the slowest is the longest
    its event loop stood still. With `ctl`, asked by `lumivexctl status` itself, one after another:
    what a user waits for, its own start included."""

    def __init__(self, ctl=False):
        self.worst = 0.0
        self.answers = 0
        self.failures = 0
        self.slow = []
        self.ctl = ctl
        self.done = threading.Event()
        if ctl:
            self.thread = threading.Thread(target=self._run, daemon=True)
            self.thread.start()
        else:
            self.process = subprocess.Popen([ANSWERWATCH, "Micro"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            self.lines = Lines(self.process.stdout)

    def _run(self):
        while not self.done.is_set():
            began = time.monotonic()
            result = subprocess.run([CTL, "status", "Micro"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            took = time.monotonic() - began
            self.worst = max(self.worst, took)
            self.answers += 1
            self.failures += result.returncode != 0
            self.done.wait(max(0.0, 0.05 - took))

    def finish(self):
        if self.ctl:
            self.done.set()
            self.thread.join()
        else:
            self.process.stdin.close()
            self.process.wait(timeout=90)
            self.lines.thread.join(timeout=5)
            for _, line in self.lines.lines:
                words = line.split()
                if words[:1] == ["worst"]:
                    self.worst, self.answers, self.failures = int(words[1]) / 1000, int(words[3]), int(words[5])
                elif words[:1] == ["slow"]:
                    self.slow.append((float(words[1]), int(words[2])))
        if self.failures:
            fail(f"{self.failures} of {self.answers} status questions got no answer")
        if not self.answers:
            fail("no status question was answered")
        return self.worst

    def account(self, name, program):
        """The slowest answers on the running account, with what lumivex logged around each."""
        print(f"bench: {name}: slowest answer {self.worst * 1000:.0f} ms of {self.answers}", file=sys.stderr)
        for asked, took in sorted(self.slow, key=lambda slow: -slow[1])[:3]:
            near = [line for at, line in program.lines.lines if asked - 1 <= at <= asked + took / 1000 + 0.2]
            print(f"bench:   {took} ms from {time.strftime('%H:%M:%S', time.localtime(asked))}{f'{asked % 1:.3f}'[1:]}"
                  + "".join(f"\n bench:     {line[:160]}" for line in near[-6:]), file=sys.stderr)


def every_kind_of_action(config):
    """One action of each kind at the break's start, the Speak Text action among them."""
    def action(kind, identifier, **fields):
        return dict(kind=kind, version=1, identifier=identifier, offsetInterval={"amount": 0, "units": "second"},
                    stage="afterStart", buttonTitle="", **fields)
    config["actions"] = [
        action("speech", "SPEAK", voiceName="", voiceIdentifier="", rate=0, pitch=0, inflection=0, volume=1,
               message="Time for a short break."),
        action("sound", "SOUND", source="systemLibrary", filename="freedesktop/stereo/bell.oga", volume=1, loops=False),
        action("fade", "FADE", duration=3),
        action("notification", "NOTE", title="Micro break", message="Look away from the screen."),
        action("flashScreen", "FLASH", flash={"hue": 0.0, "saturation": 1.0, "brightness": 1.0, "alpha": 1.0},
               milliseconds=300, effect="fixed"),
        action("soundVolume", "VOLUME", operation="decrease", amount=10.0, duration=1.0, rememberVolume=True),
        action("script", "SCRIPT", scriptFilename="Lumivex"),
        action("shortcut", "SHORTCUT", shortcutIdentifier="", shortcutName="", input=""),
    ]
    config["schedule"]["durationInterval"] = {"amount": 3, "units": "second"}
    config["controls"]["beginningSeconds"] = 0
    config["controls"]["endingSeconds"] = 0


def speech_server_pid():
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as file:
                if file.read().strip() != "speech-dispatch":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as file:
                if f"XDG_RUNTIME_DIR={os.environ['XDG_RUNTIME_DIR']}".encode() in file.read().split(b"\0"):
                    return int(entry)
        except OSError:
            pass
    return None


def totals_done():
    try:
        with open(os.path.join(GROUP, "Items", "Micro.lumivexbreak", "State.json")) as file:
            return json.load(file)["counts"]["totalDone"]
    except (OSError, ValueError, KeyError):
        return None


def watched_break(program, name):
    """The slowest answers while a break that starts with its actions runs to its end: over the bus
    every 50 ms, and by `lumivexctl status` one after another."""
    before = totals_done() or 0
    watch, ctl_watch = AnswerWatch(), AnswerWatch(ctl=True)
    time.sleep(0.3)
    status, answer = ctl("make-due", "Micro", "0")
    if status != 0:
        fail(f"make-due was refused: {answer}")
    if not wait_until(lambda: (totals_done() or 0) > before, timeout=90):
        fail("the break did not end within 90 s")
    time.sleep(1.0)  # the actions' last answers
    results = watch.finish(), ctl_watch.finish()
    watch.account(name, program)
    return results


def settings_window_shown():
    """Opens the settings window with a second launch, as the desktop's menu does; its window id."""
    subprocess.run([LUMIVEX], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    if not wait_until(lambda: window_ids("Lumivex Settings"), timeout=20):
        fail("the settings window did not show")
    window = window_ids("Lumivex Settings")[0]
    # No window manager: the window stays where it is put, so the clicks below find their targets.
    subprocess.run(["xdotool", "windowmove", "--sync", window, "0", "0"], capture_output=True)
    return window


def click(window, x, y, wait=1.0):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], capture_output=True)
    time.sleep(wait)


def window_size(window):
    result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True)
    fields = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


def contribute_stall():
    """The slowest answer while Contribute… of a new theme hands its ZIP to a mail program that stays
    open (a stand-in xdg-email that never returns, first on PATH): from the click on Contribute… through
    the confirmation until well after the editor stopped waiting for the mail program."""
    mail_folder = os.path.join(WORK, "bench-mail")
    os.makedirs(mail_folder, exist_ok=True)
    started = os.path.join(mail_folder, "started")
    with open(os.path.join(mail_folder, "xdg-email"), "w") as file:
        file.write(f"#!/bin/sh\necho $$ > '{started}'\nexec sleep 300\n")
    os.chmod(os.path.join(mail_folder, "xdg-email"), 0o755)
    program = Program(False, "stall-contribute", path_first=mail_folder)
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    window = settings_window_shown()
    time.sleep(1)
    # The Micro break's Themes page, then its add button: a new theme, in the editor.
    click(window, 100, 150)
    click(window, 478, 38, 2.0)
    click(window, 725, 38, 1.0)
    if not wait_until(lambda: window_ids("Theme Editor"), timeout=20):
        fail("the theme editor did not show")
    editor = window_ids("Theme Editor")[0]
    time.sleep(3)  # built and settled: building it is not what is measured
    watch = AnswerWatch()
    time.sleep(0.5)
    width, height = window_size(editor)
    # Contribute… sits at the bottom, left of Preview, Cancel and Save.
    click(editor, width - 328, height - 21, 1.0)
    if not wait_until(lambda: window_ids("Contribute Theme to Zarvo?"), timeout=10):
        fail("the confirmation of Contribute… did not show")
    confirmation = window_ids("Contribute Theme to Zarvo?")[0]
    # Its default button is Contribute.
    subprocess.run(["xdotool", "windowfocus", "--sync", confirmation, "key", "Return"], capture_output=True)
    if not wait_until(lambda: os.path.exists(started), timeout=20):
        fail("the mail program was not started")
    # Past the time the editor gives the mail program to fail, and then some.
    time.sleep(5)
    worst = watch.finish()
    watch.account("Contribute…", program)
    try:
        with open(started) as file:
            os.kill(int(file.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    program.stop()
    return worst


def stall_program(name, config, kinds=None):
    """A fresh lumivex whose Micro break starts with the actions of `config` (only those of `kinds`
    when given), answering over the bus."""
    chosen = dict(config, actions=[a for a in config["actions"] if kinds is None or a["kind"] in kinds])
    config_path = os.path.join(GROUP, "Items", "Micro.lumivexbreak", "Config.json")
    # Program() makes a fresh home itself: the actions go into it before the program starts.
    original_prepare = globals()["prepare_home"]

    def prepare_with_actions(log_changes, breaks=1, theme=None):
        original_prepare(log_changes, breaks, theme)
        with open(config_path, "w") as file:
            json.dump(chosen, file, indent=4, sort_keys=True)

    globals()["prepare_home"] = prepare_with_actions
    try:
        program = Program(False, name)
    finally:
        globals()["prepare_home"] = original_prepare
    if not wait_until(lambda: ctl("status", "Micro")[0] == 0):
        fail("lumivexctl cannot reach lumivex")
    time.sleep(2)
    return program


def stalls():
    """The main program's slowest answer during: a break's start with a Speak Text action, and with every
    kind of action (the speech engine opened for it), the first open of every pane and page of the
    settings window (the Actions page with a Speak Text action among them), a Speak Text break with the
    speech server killed, and Contribute… with a mail program that stays open."""
    results = {}
    prepare_home(False)
    with open(os.path.join(GROUP, "Items", "Micro.lumivexbreak", "Config.json")) as file:
        config = json.load(file)
    every_kind_of_action(config)

    # Each part on a program of its own, so each opens the speech engine for the first time.
    program = stall_program("stall-speech", config, ["speech"])
    baseline, ctl_baseline = AnswerWatch(), AnswerWatch(ctl=True)
    time.sleep(2)
    results["rest"], results["rest-ctl"] = baseline.finish(), ctl_baseline.finish()
    baseline.account("at rest", program)
    results["speech"], results["speech-ctl"] = watched_break(program, "a break with a Speak Text action")
    program.stop()

    # The bench's home is new: the first sound also has the media back end build its plugin registry
    # (GStreamer runs its plug-in scanner), as on a user's first sound ever; the second program finds it.
    for key in ("first", "break"):
        program = stall_program(f"stall-{key}", config)
        results[key], results[f"{key}-ctl"] = watched_break(program, f"a break with every kind of action ({key})")
        if key == "break":
            pid = speech_server_pid()
            if pid:
                os.kill(pid, signal.SIGKILL)
                wait_until(lambda: speech_server_pid() != pid, timeout=5)
            results["killed"], results["killed-ctl"] = watched_break(program, "the speech server killed")
        program.stop()

    program = stall_program("stall-pages", config)
    window = settings_window_shown()
    # The break's pages by their segments (Actions first: its Speak Text row lists the voices),
    # then every pane down the sidebar; each step watched on its own, so the slowest is named.
    time.sleep(1)
    steps = [(f"segment at {x}", lambda x=x: click(window, x, 37, 0)) for x in (670, 366, 434, 590, 508)]
    steps.append(("first pane", lambda: click(window, 54, 79, 0)))
    steps += [(f"pane {n + 2}", lambda: subprocess.run(["xdotool", "key", "Down"])) for n in range(9)]
    worst = {}
    for name, step in steps:
        watch = AnswerWatch()
        began = time.time()
        step()
        time.sleep(2.0)
        took = watch.finish()
        # The web engine's own start (a pane that shows a web page): its library is mapped on a worker
        # thread; Chromium itself starts on the main thread, as Qt requires.
        if any("Sandboxing disabled by user." in line for at, line in program.lines.lines if at >= began - 0.1):
            name += " (the web engine started)"
        worst[name] = took
        if took > 0.1:
            watch.account(f"every pane and page: {name}", program)
    slowest = max(worst, key=worst.get)
    results["pages"] = worst[slowest]
    results["pages-step"] = slowest
    without_web = {name: took for name, took in worst.items() if "web engine" not in name}
    results["pages-no-web"] = max(without_web.values())
    results["pages-no-web-step"] = max(without_web, key=without_web.get)
    print("bench: every pane and page: " + ", ".join(f"{name} {took * 1000:.0f} ms" for name, took in worst.items()),
          file=sys.stderr)
    program.stop()
    results["contribute"] = contribute_stall()
    return results


# ---- The table ----

def row(figure, measured, target, met):
    verdict = "" if met is None else ("met" if met else "**missed**")
    return f"| {figure} | {measured} | {target} | {verdict} |"


PARTS = ("settle", "rest", "window", "latency", "page", "stall")


def main():
    # BENCH_PARTS picks what is measured (all by default), so one part can be measured again alone.
    parts = [part for part in os.environ.get("BENCH_PARTS", ",".join(PARTS)).split(",") if part]
    for part in parts:
        if part not in PARTS:
            fail(f"unknown part {part!r} in BENCH_PARTS (parts: {','.join(PARTS)})")
    for path in (LUMIVEX, HELPER, CTL, MAPWATCH, PAINTWATCH, CLOSEWINDOW, ANSWERWATCH):
        if not os.access(path, os.X_OK):
            fail(f"{path} is not built (make bench builds it)")
    if helper_pids():
        fail("a lumivex-break of this build is already running")
    monitor_process = subprocess.Popen(
        ["dbus-monitor", "--session", "type='signal',member='StatusNotifierItemRegistered'",
         "type='method_call',member='MakeBreakDueIn'"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    monitor = Lines(monitor_process.stdout)
    map_process = subprocess.Popen([MAPWATCH], stdout=subprocess.PIPE)
    maps = Lines(map_process.stdout)
    if not maps.wait(lambda line: line.startswith("ready"), 0, 10):
        fail("the map watcher did not start")
    time.sleep(0.5)

    try:
        settles = settle(monitor) if "settle" in parts else None
        rests = logging = None
        if "rest" in parts:
            rests = {count: at_rest(False, count, True) for count in BREAK_COUNTS}
        elif "window" in parts:
            # The window rows are read against the never-opened program.
            rests = {1: at_rest(False, 1, False)}
        if "rest" in parts:
            logging = at_rest(True)["work"]
        window_open = settings_window(True, False) if "window" in parts else None
        window_closed = settings_window(True, True) if "window" in parts else None
        cold = break_latency(monitor, maps, False, RUNS) if "latency" in parts else None
        warm = break_latency(monitor, maps, True, RUNS) if "latency" in parts else None
        page = theme_page(monitor, maps, RUNS) if "page" in parts else None
        stall = stalls() if "stall" in parts else None
    finally:
        monitor_process.terminate()
        map_process.terminate()

    def median(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else float("nan")

    def spread(values):
        return f"{min(values) * 1000:.0f}–{max(values) * 1000:.0f} ms"

    def mib(kib):
        return kib / 1024

    out = ["| figure | measured | target | |", "|---|---|---|---|"]
    if settles:
        settle_s = median(settles)
        out.append(row(f"settle: exec as at login to tray item registered and first pass done (median of {RUNS})",
                       f"{settle_s:.3f} s ({spread(settles)})", "≤ 0.15 s", settle_s <= 0.15))
    quiet = rests[1]["work"] if rests else None
    if "rest" in parts:
        for name, rest in (("change logging off", quiet), ("change logging on", logging)):
            out.append(row(f"CPU at rest as at login (no window), {name} ({rest['span']:.0f} s)",
                           f"{rest['cpu'] * 100:.3f} % of one core", "≤ 0.03 %", rest["cpu"] <= 0.0003))
            out.append(row(f"wake-ups at rest, {name} (context switches, {rest['threads']} threads)",
                           f"{rest['wakeups']:.1f} /s", "≤ 3 /s", rest["wakeups"] <= 3))
            quiet_row = rest is quiet
            out.append(row(f"log lines at rest, {name}", f"{rest['log_lines']:.2f} /s", "0" if quiet_row else "",
                           rest["log_lines"] == 0 if quiet_row else None))
        for kind, who in (("work", "the user at work"), ("away", "the user away")):
            one = rests[1][kind]["cpu"]
            for count, times in BREAK_COUNTS.items():
                if kind == "work" and count == 1:
                    continue  # the rows above
                rest = rests[count][kind]
                if count == 1:
                    # Away, the countdown stands still: it may cost no more than a quiet program at work.
                    target, met = "≤ 0.06 %, ≤ 3 wake-ups /s", rest["cpu"] <= 0.0006 and rest["wakeups"] <= 3
                else:
                    target, met = f"≤ {times}× one break", rest["cpu"] <= times * one
                out.append(row(f"CPU at rest with {count} break{'s' if count > 1 else ''}, {who}, change logging off"
                               f" ({rest['span']:.0f} s)",
                               f"{rest['cpu'] * 100:.3f} % of one core ({rest['cpu'] * 1e6:.0f} µs a pass),"
                               f" {rest['wakeups']:.1f} wake-ups /s", target, met))
                out.append(row(f"log lines at rest with {count} break{'s' if count > 1 else ''}, {who}, change logging off",
                               f"{rest['log_lines']:.2f} /s", "0", rest["log_lines"] == 0))
        out.append(row("RSS / PSS of lumivex at rest", f"{quiet['rss']:.1f} MiB / {quiet['pss']:.1f} MiB", "RSS ≤ 60 MiB",
                       quiet["rss"] <= 60))
        out.append(row("heap of lumivex at rest ([heap] + anonymous private memory)", f"{quiet['heap']:.1f} MiB",
                       "≤ 15 MiB", quiet["heap"] <= 15))
        most = max(BREAK_COUNTS)
        per_break = (rests[most]["work"]["heap"] - quiet["heap"]) * 1024 / (most - 1)
        out.append(row(f"memory of each break beyond the first (heap, {most} breaks against 1)",
                       f"{per_break:.0f} KiB", "≤ 50 KiB", per_break <= 50))
        helper = logging["helper"] or any(span["helper"] for spans in rests.values() for span in spans.values())
        out.append(row("lumivex-break running at rest", "yes" if helper else "no", "no", not helper))
    if window_open and window_closed:
        out.append(row(f"CPU at rest, the settings window open (launched by hand; {window_open['span']:.0f} s)",
                       f"{window_open['cpu'] * 100:.3f} % of one core, {window_open['wakeups']:.1f} wake-ups /s",
                       "≤ 2× never opened", window_open["cpu"] <= 2 * quiet["cpu"]))
        out.append(row("RSS / PSS of lumivex at rest, the settings window open",
                       f"{window_open['rss']:.1f} MiB / {window_open['pss']:.1f} MiB", "", None))
        out.append(row(f"CPU at rest, the settings window opened once and closed ({window_closed['span']:.0f} s)",
                       f"{window_closed['cpu'] * 100:.3f} % of one core, {window_closed['wakeups']:.1f} wake-ups /s"
                       f" (never opened: {quiet['cpu'] * 100:.3f} %, {quiet['wakeups']:.1f} /s)",
                       "as never opened", None))
        grown = window_closed["rss"] - quiet["rss"]
        out.append(row("RSS / PSS of lumivex at rest, the settings window opened once and closed",
                       f"{window_closed['rss']:.1f} MiB / {window_closed['pss']:.1f} MiB ({grown:+.1f} MiB RSS)",
                       "≤ +3 MiB RSS", grown <= 3))
    if cold and warm:
        for name, results, limit in (("cold", cold, 0.400), ("warm", warm, 0.150)):
            total = median(r["total"] for r in results)
            out.append(row(f"break windows on both screens after the planned start, {name} (median of {len(results)})",
                           f"{total * 1000:.0f} ms ({spread([r['total'] for r in results])})",
                           f"≤ {limit * 1000:.0f} ms", total <= limit))
            out.append(row(f"… of which: planned start to the pass that starts it, {name}",
                           f"{median(r['pass'] for r in results) * 1000:.0f} ms", "", None))
            out.append(row(f"… of which: that pass to the windows mapped, {name}",
                           f"{median(r['windows'] for r in results) * 1000:.0f} ms", "", None))
    if quiet:
        out.append(row("one scheduler pass at rest (CPU per one-second pass, everything included)",
                       f"{quiet['cpu'] * 1e6:.0f} µs", "", None))
    if page:
        paint = median(r["paint"] for r in page)
        out.append(row(f"theme page (\"Icon\") first painted after the planned start, cold (median of {len(page)})",
                       f"{paint * 1000:.0f} ms ({spread([r['paint'] for r in page])})", "", None))
        out.append(row("… painted on both screens",
                       f"{median(r['all'] for r in page) * 1000:.0f} ms ({spread([r['all'] for r in page])})", "", None))
        out.append(row("… of which: planned start to its break window mapped",
                       f"{median(r['windows'] for r in page) * 1000:.0f} ms", "", None))
    for name, results, limit in (("without a page (\"[BLANK]\")", cold, None),
                                 ("with the \"Icon\" page on both screens", page, 150)):
        figures = [r["memory"] for r in results or [] if r.get("memory")]
        if figures:
            pss = mib(median(f["Pss"] for f in figures))
            processes = max(f["Processes"] for f in figures)
            uniques = [f["Unique"] for f in figures if f.get("Unique")]
            unique = f" ({mib(median(uniques)):.1f} MiB, each page counted once)" if uniques else ""
            out.append(row(f"RSS / PSS of lumivex-break in a break, {name}, over its {processes} process"
                           f"{'es' if processes > 1 else ''}",
                           f"{mib(median(f['Rss'] for f in figures)):.1f} MiB / {pss:.1f} MiB{unique}",
                           "" if limit is None else f"PSS ≤ {limit} MiB", None if limit is None else pss <= limit))
    if stall:
        for key, name in (("speech", "a break's start with a Speak Text action (the speech engine opened for it)"),
                          ("first", "a break's start with every kind of action at once, its sound the first on a new home"),
                          ("break", "a break's start with every kind of action at once (the speech engine opened for it)"),
                          ("killed", "a break with every kind of action, the speech server killed"),
                          ("pages", f"the first open of every pane and page of the settings window (the Actions page with a"
                                    f" Speak Text action; slowest: {stall['pages-step']})"),
                          ("pages-no-web", f"… the slowest page without the web engine's start ({stall['pages-no-web-step']})"),
                          ("contribute", "Contribute… of a theme with a mail program that stays open")):
            out.append(row(f"slowest answer of lumivex during {name}",
                           f"{stall[key] * 1000:.0f} ms (at rest: {stall['rest'] * 1000:.0f} ms)", "≤ 100 ms",
                           stall[key] <= 0.100))
        for key, name in (("speech-ctl", "a break that starts with a Speak Text action"),
                          ("break-ctl", "a break that starts with every kind of action")):
            out.append(row(f"slowest `lumivexctl status` throughout {name}",
                           f"{stall[key] * 1000:.0f} ms (at rest: {stall['rest-ctl'] * 1000:.0f} ms)", "≤ 250 ms",
                           stall[key] <= 0.250))
    print("\n".join(out))


if __name__ == "__main__":
    main()
