#!/usr/bin/env python3
"""Benchmark of the encrypted drive against gocryptfs and a plain folder.

Measures, on each of the three in one run: sequential write and read (MB/s),
extracting a generated source tree from a tar file, `ls -lR` over it and
`rm -rf` of it, and dbench's throughput with 8 clients (MB/s); then prints
the ratios of the drive to gocryptfs.

Usage: bench.py --daemon path/to/encrypted [--work DIR] [--size-mb N]
       [--files N] [--dbench-seconds N] [--repeat N]
       [--only drive|gocryptfs|plain]
Needs /dev/fuse, fusermount3, gocryptfs and dbench (Debian packages).
Dropping the page cache between write and read needs root; without it reads
may be served from memory on all three alike.
"""

import argparse
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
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


def dbench(root, clients, seconds):
    """dbench's throughput in MB/s with its standard load file."""
    folder = os.path.join(root, "dbench")
    os.makedirs(folder)
    loadfile = ["-c", "/usr/share/dbench/client.txt"] if os.path.exists("/usr/share/dbench/client.txt") else []
    out = subprocess.run(["dbench", *loadfile, "-D", folder, "-t", str(seconds), str(clients)],
                         check=True, capture_output=True, text=True).stdout
    shutil.rmtree(folder, ignore_errors=True)
    match = re.search(r"Throughput ([0-9.]+) MB/sec", out)
    if not match:
        raise RuntimeError("no throughput in dbench's output:\n" + out)
    return float(match.group(1))


def run_suite(root, tar_path, size_mb, dbench_seconds, repeat):
    """Each measure is the best of `repeat` runs: on a shared machine the
    other load only ever makes a run slower."""
    results = {}
    big = os.path.join(root, "big.bin")
    for _ in range(repeat):
        t = timed(lambda: seq_write(big, size_mb))
        results["write MB/s"] = max(results.get("write MB/s", 0), size_mb / t)
        drop_caches()
        t = timed(lambda: seq_read(big))
        results["read MB/s"] = max(results.get("read MB/s", 0), size_mb / t)
        os.unlink(big)
    for _ in range(repeat):
        steps = {
            "extract s": ["tar", "-xf", tar_path, "-C", root],
            "ls -lR s": ["ls", "-lR", root],
            "rm -rf s": ["rm", "-rf", os.path.join(root, "tree")],
        }
        for name, command in steps.items():
            t = timed(lambda: subprocess.run(command, check=True, stdout=subprocess.DEVNULL))
            results[name] = min(results.get(name, t), t)
    if dbench_seconds > 0:
        results["dbench MB/s"] = dbench(root, 8, dbench_seconds)
    return results


class DriveServer:
    """The client's side of the socket protocol, enough to run one drive."""

    def __init__(self, daemon, runtime, mount, storage):
        self.path = os.path.join(runtime, "qelo")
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

    def stop(self):
        self.send({"body": {"event": "exit"}, "id": self.poll_id})
        code = self.process.wait(timeout=30)
        self.conn.close()
        self.server.close()
        return code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--daemon", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--size-mb", type=int, default=512)
    parser.add_argument("--files", type=int, default=8000)
    parser.add_argument("--dbench-seconds", type=int, default=30)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", action="append", choices=["plain", "drive", "gocryptfs"])
    args = parser.parse_args()
    wanted = args.only or ["plain", "drive", "gocryptfs"]

    work = tempfile.mkdtemp(prefix="bench-daemon-", dir=args.work)
    tar_path = os.path.join(work, "tree.tar")
    print(f"generating a tree of {args.files} files ...", flush=True)
    generate_tree_tar(tar_path, args.files)
    results = {}
    drive = None
    gocrypt_mount = None
    try:
        plain = os.path.join(work, "plain")
        os.makedirs(plain)
        if "plain" in wanted:
            print("plain folder ...", flush=True)
            results["plain"] = run_suite(plain, tar_path, args.size_mb, args.dbench_seconds, args.repeat)

        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        mount = os.path.join(work, "drive")
        storage = os.path.join(work, ".drive-encrypted")
        os.makedirs(storage)
        if "drive" in wanted:
            print("encrypted drive ...", flush=True)
            drive = DriveServer(args.daemon, runtime, mount, storage)
            results["drive"] = run_suite(mount, tar_path, args.size_mb, args.dbench_seconds, args.repeat)
            code = drive.stop()
            drive = None
            if code != 0:
                print(f"daemon exited with {code}", file=sys.stderr)

        cipher = os.path.join(work, "gocrypt-cipher")
        gocrypt_mount = os.path.join(work, "gocrypt")
        passfile = os.path.join(work, "pass")
        os.makedirs(cipher)
        os.makedirs(gocrypt_mount)
        with open(passfile, "w") as f:
            f.write("benchmark password\n")
        if "gocryptfs" in wanted:
            subprocess.run(["gocryptfs", "-init", "-q", "-passfile", passfile, cipher], check=True)
            subprocess.run(["gocryptfs", "-q", "-nosyslog", "-passfile", passfile, cipher, gocrypt_mount],
                           check=True)
            print("gocryptfs ...", flush=True)
            results["gocryptfs"] = run_suite(gocrypt_mount, tar_path, args.size_mb, args.dbench_seconds, args.repeat)
    finally:
        if drive:
            drive.stop()
        if gocrypt_mount and os.path.ismount(gocrypt_mount):
            subprocess.run(["fusermount3", "-u", gocrypt_mount])
        shutil.rmtree(work, ignore_errors=True)

    names = [n for n in ["plain", "drive", "gocryptfs"] if n in results]
    metrics = list(results[names[0]].keys())
    both = "drive" in results and "gocryptfs" in results
    print()
    print(f"{'':12}" + "".join(f"{n:>12}" for n in names) + (f"{'drive/gocryptfs':>18}" if both else ""))
    for m in metrics:
        row = f"{m:12}" + "".join(f"{results[n][m]:12.2f}" for n in names)
        if both:
            row += f"{results['drive'][m] / results['gocryptfs'][m]:18.2f}"
        print(row)
    print("\nMB/s: higher is better; s: lower is better.")


if __name__ == "__main__":
    main()
