#!/usr/bin/env python3
"""Start-up time and idle memory of the client, a bare Qt window and keepassxc.

Runs each program several times on the current X display (use xvfb-run) in a
fresh home; measures the time from exec to its first mapped top-level window
(polled with xwininfo), for the client also to the log line that ends
initApp, and the resident memory of the program and its children after an
idle period.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


def window_shown(title):
    """True once a viewable top-level window has the title."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) \"" + re.escape(title) + r"\"", out, re.M):
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        if "IsViewable" in info:
            return True
    return False


def rss_kib(pid):
    total = 0
    pids = [pid]
    while pids:
        p = pids.pop()
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
            with open(f"/proc/{p}/task/{p}/children") as f:
                pids += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return total


def environment(home):
    env = dict(os.environ)
    for var, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "run")]:
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def run_once(command, title, idle, log_marker=None):
    home = tempfile.mkdtemp(prefix="bench-startup-")
    env = environment(home)
    if log_marker:
        conf = os.path.join(home, "config", "Calvenor")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "corvaneclient.conf"), "w") as f:
            f.write("[app]\nlog_level=DBG\n")
    start = time.monotonic()
    start_wall = time.time()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first_window = None
    while time.monotonic() - start < 30:
        if window_shown(title):
            first_window = time.monotonic() - start
            break
        time.sleep(0.002)
    init_done = None
    if log_marker:
        log = os.path.join(home, "cache", "Calvenor", "corvaneclient", "corvaneclient.log")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and init_done is None:
            try:
                with open(log) as f:
                    for line in f:
                        if log_marker in line:
                            stamp = re.match(r"\[(\d+-\d+-\d+T\d+:\d+:\d+\.\d+)\]", line).group(1)
                            t = time.mktime(time.strptime(stamp[:19], "%Y-%m-%dT%H:%M:%S")) + float("0" + stamp[19:])
                            init_done = t - start_wall
                            break
            except OSError:
                pass
            time.sleep(0.01)
    time.sleep(idle)
    memory = rss_kib(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(home, ignore_errors=True)
    return first_window, init_done, memory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=60.0, help="seconds before memory is read (last run only)")
    args = parser.parse_args()
    programs = [("client", [args.client], "corvaneclient", "R9Application::initApp: finished"),
                ("bare Qt window", [args.bare], "bench bare window", None)]
    if shutil.which("keepassxc"):
        programs.append(("keepassxc", ["keepassxc"], "KeePassXC", None))
    print(f"{'program':16} {'exec->initApp ms':>17} {'exec->window ms':>16} {'RSS after idle MiB':>19}")
    for name, command, title, marker in programs:
        firsts, inits, memory = [], [], 0
        for i in range(args.runs):
            idle = args.idle if i == args.runs - 1 else 0.5
            first, init, mem = run_once(command, title, idle, marker)
            if first is not None:
                firsts.append(first * 1000)
            if init is not None:
                inits.append(init * 1000)
            memory = mem
        median = lambda xs: f"{statistics.median(xs):.0f}" if xs else "-"
        print(f"{name:16} {median(inits):>17} {median(firsts):>16} {memory / 1024:>19.1f}")


if __name__ == "__main__":
    main()
