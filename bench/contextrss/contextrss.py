#!/usr/bin/env python3
"""Peak RSS of quillet-render against the size of its JSON context.

Generates JSON contexts of growing size (records of strings, numbers, a list and a nested object), renders a small
template over each with quillet-render, and prints the peak RSS beyond that of the same run over an empty context,
as a multiple of the context's size on disk.

    python3 contextrss.py --quillet build-rel/bin/quillet-render [--sizes 10,40,80] [--dir /tmp]
                          [--option=--index-context=never ...]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def generate(path, megabytes):
    """Write a context of about `megabytes` MB; return its size in bytes."""
    target = megabytes * 1000 * 1000
    with open(path, "w", encoding="utf-8") as f:
        f.write('{"title":"large","rows":[')
        written, i = 0, 0
        while written < target:
            row = {"id": i, "name": "name %d é" % i, "email": "user%d@example.com" % i,
                   "score": i * 0.5, "active": i % 2 == 0, "tags": ["a%d" % (i % 7), "b", "c%d" % (i % 3)],
                   "address": {"street": "%d Long Street" % i, "city": "Town %d" % (i % 100), "zip": "%05d" % i}}
            text = ("," if i else "") + json.dumps(row, ensure_ascii=False, separators=(",", ":"))
            f.write(text)
            written += len(text.encode("utf-8"))
            i += 1
        f.write("]}")
    return os.path.getsize(path)


def peak_rss(argv):
    """ru_maxrss of one run in bytes (output dropped)."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("run failed: %s\n%s" % (" ".join(argv), err))
    return usage.ru_maxrss * 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quillet", required=True)
    ap.add_argument("--sizes", default="10,40,80", help="context sizes in MB, comma-separated")
    ap.add_argument("--dir", default=tempfile.gettempdir())
    ap.add_argument("--option", action="append", default=[],
                    help="an option for quillet-render, such as --option=--index-context=never (repeatable)")
    args = ap.parse_args()

    template = "{{ title }}: {{ rows|length }} rows, last {{ rows|last }}"
    empty = os.path.join(args.dir, "contextrss-empty.json")
    with open(empty, "w") as f:
        f.write('{"title":"empty","rows":[]}')
    start = peak_rss([args.quillet] + args.option + ["-e", template, "-c", empty])
    print("| context | peak RSS | beyond start (%.1f MB) | ÷ context |" % (start / 1e6))
    print("|---|---|---|---|")
    for mb in (int(s) for s in args.sizes.split(",")):
        path = os.path.join(args.dir, "contextrss-%d.json" % mb)
        size = generate(path, mb)
        rss = peak_rss([args.quillet] + args.option + ["-e", template, "-c", path])
        os.remove(path)
        print("| %.1f MB | %.1f MB | %.1f MB | %.2f |" % (size / 1e6, rss / 1e6, (rss - start) / 1e6,
                                                      (rss - start) / size))
    os.remove(empty)


if __name__ == "__main__":
    main()
