#!/usr/bin/env python3
"""Brisko's command line on large settings files, beside its floors, as ratios.

--list on a Settings section of 2 MB and 20 MB beside `cat` of the same file (CPU time),
and --use on a file of about 200 MB beside a C program that makes the same edit (read the
file, replace the RealName line, write a new file, flush it, rename it over the old one,
flush the folder): CPU time, and peak memory against the file's size. Each figure is the
median of alternating runs.

    bench/settings_file_figures.py [BRISKO] [--runs N] [--list-mb 2 20] [--big-mb M]
        [--value-size BYTES] [--against OTHER-BRISKO]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

FLOOR_C = r"""
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char** argv) {
    const char* path = argv[1];
    int fd = open(path, O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    char* buf = malloc(st.st_size + 64);
    size_t n = 0;
    for (ssize_t r; (r = read(fd, buf + n, st.st_size - n)) > 0;) n += r;
    close(fd);
    const char* key = "\nRealName=";
    char* at = memmem(buf, n, key, strlen(key));
    if (!at) return 1;
    at += strlen(key);
    char* end = memchr(at, '\r', n - (at - buf));
    const char* value = argv[2];
    size_t old = end - at, len = strlen(value);
    memmove(at + len, end, n - (end - buf));
    memcpy(at, value, len);
    n = n - old + len;
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.floor-tmp", path);
    int out = open(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t w = 0; w < n;) w += write(out, buf + w, n - w);
    fsync(out);
    close(out);
    rename(tmp, path);
    char dir[4096];
    strcpy(dir, path);
    *strrchr(dir, '/') = 0;
    int d = open(dir, O_RDONLY | O_DIRECTORY);
    fsync(d);
    close(d);
    return 0;
}
"""


def run(argv):
    """CPU seconds (user + system), peak resident KB and system seconds of one run of argv."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, usage.ru_stime


def settings_file(path, settings_bytes, value_size):
    """A file whose Settings section holds about settings_bytes of keys, identity last."""
    value = "v" * value_size
    with open(path, "w", newline="") as f:
        f.write("[Settings]\r\n")
        written, i = 0, 0
        chunk = []
        while written < settings_bytes:
            line = f"ClientSetting{i}={value}\r\n"
            chunk.append(line)
            written += len(line)
            i += 1
            if len(chunk) == 10000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write("RealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\nSavePasswordText=pw\r\n")
        f.write("\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw}\r\nHome={Bo},{bo},{bo@y},{}\r\n")


def medians(runs, *commands):
    """For each command, the medians of its figures (see run) over runs taken in turn."""
    figures = [[] for _ in commands]
    for _ in range(runs):  # alternating, so that a change of load hits all alike
        for command, mine in zip(commands, figures):
            mine.append(command())
    return [tuple(statistics.median(x[i] for x in mine) for i in range(3)) for mine in figures]


def median_pair(runs, first, second):
    (b, bm, _), (c, cm, _) = medians(runs, first, second)
    return b, c, bm, cm


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("brisko", nargs="?", default=os.path.join(here, "..", "build", "src", "brisko"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--big-mb", type=int, default=200)
    parser.add_argument("--value-size", type=int, default=8, help="bytes of each key's value")
    parser.add_argument("--list-mb", type=int, nargs="*", default=[2, 20],
                        help="sizes of the Settings section for --list (none: skip)")
    parser.add_argument("--against", metavar="BRISKO",
                        help="another build's brisko, run in turn with the first for --use")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="brisko-figures-")
    try:
        exe = os.path.join(work, "EUDORA.EXE")
        open(exe, "w").close()
        floor = os.path.join(work, "floor")
        with open(floor + ".c", "w") as f:
            f.write(FLOOR_C)
        subprocess.check_call(["cc", "-O2", "-o", floor, floor + ".c"])
        print(f"{'what':34} {'Brisko':>10} {'floor':>10} {'ratio':>8}")
        for mb in args.list_mb:
            ini = os.path.join(work, f"list{mb}.ini")
            settings_file(ini, mb << 20, args.value_size)
            b, c, _, _ = median_pair(args.runs, lambda: run([args.brisko, "--list", exe, ini, work]),
                                     lambda: run(["cat", ini]))
            print(f"{f'--list, {mb} MB Settings, CPU s':34} {b:10.3f} {c:10.3f} {b / c:7.1f}x")
            os.unlink(ini)
        if args.big_mb <= 0:
            return
        ini = os.path.join(work, "EUDORA.INI")
        settings_file(ini, args.big_mb << 20, args.value_size)
        size_kb = os.path.getsize(ini) / 1024
        names = ["Work", "Home"]
        turn = [0]

        def use(brisko):
            turn[0] += 1
            return run([brisko, "--use", names[turn[0] % 2], exe, ini, work])

        builds = [args.brisko] + ([args.against] if args.against else [])
        *ours, (c, cm, cs) = medians(args.runs, *[lambda b=b: use(b) for b in builds],
                                     lambda: run([floor, ini, "Ann" if turn[0] % 2 else "Bo"]))
        for brisko, (b, bm, bs) in zip(builds, ours):
            if len(builds) > 1:
                print(brisko)
            print(f"{f'--use, {size_kb / 1024:.0f} MB file, CPU s':34} {b:10.3f} {c:10.3f} "
                  f"{b / c:7.1f}x")
            print(f"{'  of which system, s':34} {bs:10.3f} {cs:10.3f} {bs / cs:7.1f}x")
            print(f"{'--use, peak memory / file size':34} {bm / size_kb:10.2f} {cm / size_kb:10.2f} "
                  f"{bm / cm:7.1f}x")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
