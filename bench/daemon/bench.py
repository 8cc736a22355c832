#!/usr/bin/env python3
"""Benchmark of the encrypted drive against gocryptfs (and a plain folder).

Both file systems stay mounted side by side; every round runs each measure
on each of them, in turns (the one that goes first changes every round), so
that other load on a shared machine falls on both alike. The measures:
sequential write and read (MB/s, page cache dropped before the read),
extracting a generated source tree from a tar file, `ls -lR` over it and
`rm -rf` of it (s), dbench's throughput with 8 clients (MB/s), the
in-place overwrite of a whole 64 MiB file (MB/s) and 1,000 random 4 KiB
overwrites of a 256 MiB file with an fsync after every 100 (s). Per
measure it prints the median of each file system's figures and the median
and spread (lowest-highest) of the per-round ratios drive / gocryptfs, and
ends with one result line of those ratios.

With --stops N it measures instead how long a stop takes: N stops of a drive
with files, a working folder and a written shared mapping held open on it,
and N stops while dbench runs on it, alternately through the "exit" event
and SIGTERM; from the request to the end of the process.

Usage: bench.py --daemon path/to/encrypted [--work DIR] [--rounds N]
       [--size-mb N] [--files N] [--dbench-seconds N] [--dbench-runs N]
       [--plain] [--stops N] [--measures write,read,...]
Needs /dev/fuse, fusermount3, gocryptfs and dbench (Debian packages).
Dropping the page cache before a read needs root; without it reads may be
served from memory on both alike.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time


def drop_caches():
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    except OSError:
        pass


def generate_tree_tar(path, files, seed=7):
    """A source-like tree: nested folders of text files of 0.2-30 KiB."""
    rng = random.Random(seed)
    words = ["int", "return", "const", "static", "void", "class", "struct",
             "if", "else", "for", "while", "namespace", "template", "auto",
             "std::string", "nullptr", "include", "public", "private"]
    src = tempfile.mkdtemp(prefix="bench-src-")
    try:
        for i in range(files):
            depth = rng.randint(1, 4)
            folder = os.path.join(src, "tree", *[f"d{rng.randint(0, 12)}" for _ in range(depth)])
            os.makedirs(folder, exist_ok=True)
            size = int(rng.paretovariate(1.2) * 200) % 30000 + 200
            text = []
            n = 0
            while n < size:
                line = " ".join(rng.choice(words) for _ in range(rng.randint(2, 12))) + ";\n"
                text.append(line)
                n += len(line)
            ext = rng.choice([".cpp", ".h", ".txt", ".py"])
            with open(os.path.join(folder, f"f{i}{ext}"), "w") as f:
                f.write("".join(text))
        with tarfile.open(path, "w") as tar:
            tar.add(os.path.join(src, "tree"), arcname="tree")
    finally:
        shutil.rmtree(src)


def timed(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def seq_write(path, size_mb):
    block = os.urandom(1 << 20)
    with open(path, "wb") as f:
        for _ in range(size_mb):
            f.write(block)
        f.flush()
        os.fsync(f.fileno())


def seq_read(path):
    with open(path, "rb", buffering=0) as f:
        while f.read(1 << 20):
            pass


# A file to change in place, made as the sequential write makes it.
make_file = seq_write


def overwrite_whole(path, size_mb):
    """Rewrites every byte of the file in place (no truncation), then syncs."""
    block = os.urandom(1 << 20)
    fd = os.open(path, os.O_WRONLY)
    try:
        for i in range(size_mb):
            os.pwrite(fd, block, i << 20)
        os.fsync(fd)
    finally:
        os.close(fd)


def overwrite_random(path, size_mb, count=1000, sync_every=100, seed=11):
    """count 4 KiB overwrites at random aligned places, an fsync every sync_every."""
    rng = random.Random(seed)
    block = os.urandom(4096)
    blocks = (size_mb << 20) // 4096
    fd = os.open(path, os.O_WRONLY)
    try:
        for i in range(count):
            os.pwrite(fd, block, rng.randrange(blocks) * 4096)
            if (i + 1) % sync_every == 0:
                os.fsync(fd)
    finally:
        os.close(fd)


def dbench(root, clients, seconds):
    """dbench's throughput in MB/s with its standard load file."""
    folder = os.path.join(root, "dbench")
    os.makedirs(folder)
    out = subprocess.run(["dbench", *dbench_loadfile(), "-D", folder, "-t", str(seconds), str(clients)],
                         check=True, capture_output=True, text=True).stdout
    shutil.rmtree(folder, ignore_errors=True)
    match = re.search(r"Throughput ([0-9.]+) MB/sec", out)
    if not match:
        raise RuntimeError("no throughput in dbench's output:\n" + out)
    return float(match.group(1))


def dbench_loadfile():
    path = "/usr/share/dbench/client.txt"
    return ["-c", path] if os.path.exists(path) else []


# Measures in the order they run; True where higher is better.
MEASURES = [("write MB/s", True), ("read MB/s", True), ("extract s", False),
            ("ls -lR s", False), ("rm -rf s", False), ("dbench MB/s", True),
            ("overwrite MB/s", True), ("random4k s", False)]

OVERWRITE_MB = 64
RANDOM_FILE_MB = 256


def run_step(name, root, args, tar_path):
    """One measure on one file system."""
    if name == "write MB/s":
        return args.size_mb / timed(lambda: seq_write(os.path.join(root, "big.bin"), args.size_mb))
    if name == "read MB/s":
        big = os.path.join(root, "big.bin")
        drop_caches()
        t = timed(lambda: seq_read(big))
        os.unlink(big)
        return args.size_mb / t
    if name == "extract s":
        return timed(lambda: subprocess.run(["tar", "-xf", tar_path, "-C", root], check=True))
    if name == "ls -lR s":
        return timed(lambda: subprocess.run(["ls", "-lR", root], check=True, stdout=subprocess.DEVNULL))
    if name == "rm -rf s":
        return timed(lambda: subprocess.run(["rm", "-rf", os.path.join(root, "tree")], check=True))
    if name == "dbench MB/s":
        return statistics.median(dbench(root, 8, args.dbench_seconds) for _ in range(args.dbench_runs))
    if name == "overwrite MB/s":
        path = os.path.join(root, "over.bin")
        make_file(path, OVERWRITE_MB)
        t = timed(lambda: overwrite_whole(path, OVERWRITE_MB))
        os.unlink(path)
        return OVERWRITE_MB / t
    if name == "random4k s":
        path = os.path.join(root, "random.bin")
        make_file(path, RANDOM_FILE_MB)
        t = timed(lambda: overwrite_random(path, RANDOM_FILE_MB))
        os.unlink(path)
        return t
    raise ValueError(name)


class DriveServer:
    """The client's side of the socket protocol, enough to run one drive."""

    def __init__(self, daemon, runtime, mount, storage):
        self.path = os.path.join(runtime, "qelo")
        if os.path.exists(self.path):
            os.unlink(self.path)
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(1)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, VANTOREL_MOUNT=mount,
                   VANTOREL_STORAGE=storage, VANTOREL_METHOD="aes128",
                   VANTOREL_KEY=os.urandom(16).hex(), VANTOREL_LOG_LEVEL="ERROR")
        self.process = subprocess.Popen([daemon], env=env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        self.server.settimeout(20)
        self.conn, _ = self.server.accept()
        self.conn.settimeout(20)
        self.reader = self.conn.makefile("r")
        self.poll_id = None
        while True:
            message = json.loads(self.reader.readline())
            if message["request"] == "poll":
                self.poll_id = message["id"]
            elif message["request"] == "ready":
                self.send({"body": {}, "id": message["id"]})
                break

    def send(self, obj):
        self.conn.sendall((json.dumps(obj, separators=(",", ":")) + "\n").encode())

    def stop(self, how="exit"):
        """Asks the daemon to stop; returns (exit code, seconds to its end)."""
        start = time.perf_counter()
        if how == "exit":
            self.send({"body": {"event": "exit"}, "id": self.poll_id})
        else:
            self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=30)
        elapsed = time.perf_counter() - start
        self.conn.close()
        self.server.close()
        return code, elapsed


def mount_gocryptfs(work):
    cipher = os.path.join(work, "gocrypt-cipher")
    mount = os.path.join(work, "gocrypt")
    passfile = os.path.join(work, "pass")
    os.makedirs(cipher)
    os.makedirs(mount)
    with open(passfile, "w") as f:
        f.write("benchmark password\n")
    subprocess.run(["gocryptfs", "-init", "-q", "-passfile", passfile, cipher], check=True)
    subprocess.run(["gocryptfs", "-q", "-nosyslog", "-passfile", passfile, cipher, mount], check=True)
    return mount


def spread(values):
    return f"{min(values):.2f}-{max(values):.2f}"


def benchmark(args, work):
    tar_path = os.path.join(work, "tree.tar")
    if "extract" in args.measures:
        print(f"generating a tree of {args.files} files ...", flush=True)
        generate_tree_tar(tar_path, args.files)

    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    mount = os.path.join(work, "drive")
    storage = os.path.join(work, ".drive-encrypted")
    os.makedirs(storage)
    roots = {}
    drive = None
    gocrypt = None
    try:
        drive = DriveServer(args.daemon, runtime, mount, storage)
        roots["drive"] = mount
        gocrypt = mount_gocryptfs(work)
        roots["gocryptfs"] = gocrypt
        if args.plain:
            roots["plain"] = os.path.join(work, "plain")
            os.makedirs(roots["plain"])

        measures = [(m, up) for m, up in MEASURES if m.split()[0] in args.measures]
        figures = {name: {m: [] for m, _ in measures} for name in roots}
        for r in range(args.rounds):
            order = ["drive", "gocryptfs"] if r % 2 == 0 else ["gocryptfs", "drive"]
            if args.plain:
                order.append("plain")
            line = []
            for m, _ in measures:
                for name in order:
                    figures[name][m].append(run_step(m, roots[name], args, tar_path))
                line.append(f"{m.split()[0]} {figures['drive'][m][-1] / figures['gocryptfs'][m][-1]:.2f}")
            print(f"round {r + 1}/{args.rounds} ({order[0]} first): " + ", ".join(line), flush=True)
    finally:
        if drive:
            code, _ = drive.stop()
            if code != 0:
                print(f"daemon exited with {code}", file=sys.stderr)
        if gocrypt and os.path.ismount(gocrypt):
            subprocess.run(["fusermount3", "-u", gocrypt])

    names = list(roots)
    print()
    header = f"{'median of ' + str(args.rounds) + ' rounds':24}" + "".join(f"{n:>12}" for n in names)
    print(header + f"{'drive/gocryptfs median':>24}{'spread':>14}")
    result = []
    for m, _ in measures:
        ratios = [d / g for d, g in zip(figures["drive"][m], figures["gocryptfs"][m])]
        row = f"{m:24}" + "".join(f"{statistics.median(figures[n][m]):12.2f}" for n in names)
        row += f"{statistics.median(ratios):24.2f}{spread(ratios):>14}"
        print(row)
        result.append(f"{m.split()[0]} {statistics.median(ratios):.2f} [{spread(ratios)}]")
    print("\nMB/s: higher is better; s: lower is better. Ratios are drive / gocryptfs per round.")
    print("RESULT " + "; ".join(result))


HOLDER = r"""
import mmap, os, sys, time
root = sys.argv[1]
with open(os.path.join(root, "open.txt"), "w") as f:
    f.write("held open\n")
    f.flush()
    folder = os.path.join(root, "work")
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)
    fd = os.open(os.path.join(root, "mapped.bin"), os.O_RDWR | os.O_CREAT)
    os.ftruncate(fd, 1 << 20)
    m = mmap.mmap(fd, 1 << 20)
    m[:5] = b"dirty"
    print("ready", flush=True)
    time.sleep(3600)
"""


def measure_stops(args, work):
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    mount = os.path.join(work, "drive")
    storage = os.path.join(work, ".drive-encrypted")
    os.makedirs(storage)
    times = {"files open": [], "under dbench": []}
    codes = []
    for i in range(args.stops):
        for kind in times:
            how = "exit" if i % 2 == 0 else "SIGTERM"
            drive = DriveServer(args.daemon, runtime, mount, storage)
            load = None
            if kind == "files open":
                load = subprocess.Popen([sys.executable, "-c", HOLDER, mount], stdout=subprocess.PIPE, text=True)
                load.stdout.readline()
            else:
                folder = os.path.join(mount, "dbench")
                os.makedirs(folder, exist_ok=True)
                load = subprocess.Popen(["dbench", *dbench_loadfile(), "-D", folder, "-t", "60", "8"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(2)
            code, elapsed = drive.stop(how)
            codes.append(code)
            times[kind].append(elapsed * 1000)
            load.kill()
            load.wait()
            print(f"stop {i + 1}/{args.stops} {kind}, {how}: {elapsed * 1000:.0f} ms, exit {code}", flush=True)
            for entry in os.listdir(storage):
                path = os.path.join(storage, entry)
                shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
    print()
    for kind, values in times.items():
        print(f"stop, {kind}: median {statistics.median(values):.0f} ms, longest {max(values):.0f} ms "
              f"({len(values)} stops)")
    every = times["files open"] + times["under dbench"]
    print(f"RESULT stop median {statistics.median(every):.0f} ms, longest {max(every):.0f} ms; "
          f"exit codes {sorted(set(codes))}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--daemon", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size-mb", type=int, default=512)
    parser.add_argument("--files", type=int, default=8000)
    parser.add_argument("--dbench-seconds", type=int, default=10)
    parser.add_argument("--dbench-runs", type=int, default=1,
                        help="dbench runs per round and file system (their median counts)")
    parser.add_argument("--plain", action="store_true", help="also a plain folder, for reference")
    parser.add_argument("--stops", type=int, default=0, help="measure this many stops instead")
    parser.add_argument("--measures", default=",".join(m.split()[0] for m, _ in MEASURES),
                        help="comma-separated first words of the measures to run (default: all)")
    args = parser.parse_args()
    args.measures = [m.strip() for m in args.measures.split(",") if m.strip()]

    work = tempfile.mkdtemp(prefix="bench-daemon-", dir=args.work)
    try:
        if args.stops:
            measure_stops(args, work)
        else:
            benchmark(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
