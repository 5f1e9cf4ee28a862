#!/usr/bin/env python3
"""Peak memory of every local transform on hostile input shapes, end to end
through the command line.

    bench/memory_shapes.py BINARY [MEGABYTES...]        (default sizes: 1 4 8)

For each transform, shape and size it runs `BINARY transform ID` with the
shape on standard input and reads the peak resident size from the kernel
(getrusage of the child). The figure reported is the peak above the same
transform's peak on an empty input (the program itself, Qt, the heap), divided
by the input size: the "times the input" that a large input costs. Lines over
10x are marked; the output size is shown beside them, since a transform whose
result is itself ten times its input (Add Line Numbers on empty lines) cannot
use less than that result.
"""
import os
import resource
import subprocess
import sys

SHAPES = {
    "newlines": lambda n: b"\n" * n,
    "open-brackets": lambda n: b"[" * n,
    "open-braces": lambda n: b"{" * n,
    "balanced-deep": lambda n: (b"[" * 5000 + b"]" * 5000) * (n // 10000),
    "quotes": lambda n: b'"' * n,
    "commas": lambda n: b"," * n,
    "short-lines": lambda n: b"a\n" * (n // 2),
    "words": lambda n: (b"lorem ipsum dolor sit amet, Consectetur adipiscing. " * (n // 52 + 1))[:n],
    "cjk": lambda n: ("\u65e5\u672c\u8a9e" * (n // 9 + 1)).encode()[: n // 3 * 3],
    "emoji": lambda n: ("\U0001F600" * (n // 4)).encode(),
    "json-numbers": lambda n: b"[" + b"1," * (n // 2 - 1) + b"1]",
    "json-objects": lambda n: b"[" + b'{"a":1},' * (n // 8 - 1) + b'{"a":1}]',
    "csv-wide": lambda n: b",".join(b"c%d" % i for i in range(n // 8)) + b"\n",
    "entities": lambda n: b"&#x41;" * (n // 6),
    "percent": lambda n: b"%41" * (n // 3),
    "escapes": lambda n: b"\\u0041" * (n // 6),
    "spaces": lambda n: b" " * n,
}


def peak_kb(binary, transform, data):
    pid = os.fork()
    if pid == 0:
        read, write = os.pipe()
        if os.fork() == 0:
            os.close(read)
            with os.fdopen(write, "wb") as pipe:
                try:
                    pipe.write(data)
                except BrokenPipeError:
                    pass
            os._exit(0)
        os.close(write)
        os.dup2(read, 0)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(binary, [binary, "transform", transform])
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def output_size(binary, transform, data):
    run = subprocess.run([binary, "transform", transform], input=data, capture_output=True)
    return len(run.stdout)


def main():
    binary = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or [1, 4, 8]
    listing = subprocess.run([binary, "list"], capture_output=True, text=True).stdout.splitlines()
    local = [line.split("\t")[0] for line in listing if line.endswith("\tlocal")]
    worst = 0.0
    print(f"{'transform':32} {'shape':14} {'MB':>3} {'x input':>8} exit")
    for transform in local:
        base, _ = peak_kb(binary, transform, b"")
        for shape, make in SHAPES.items():
            for mb in sizes:
                data = make(mb << 20)
                if not data:
                    continue
                peak, code = peak_kb(binary, transform, data)
                ratio = max(0, peak - base) * 1024 / len(data)
                worst = max(worst, ratio)
                mark = ""
                if ratio > 10:
                    mark = f"  <-- output {output_size(binary, transform, data) / len(data):.1f}x input"
                print(f"{transform:32} {shape:14} {mb:>3} {ratio:8.2f} {code:>4}{mark}", flush=True)
    print(f"worst: {worst:.2f}x")


if __name__ == "__main__":
    main()
