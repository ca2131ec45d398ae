#!/usr/bin/env python3
"""Turns measurements into ratios against a peer.

  compare.py times HYPERFINE.json [FLOOR_INDEX]
      each command's mean, min and ratio of means against the first command
      (and against the command at FLOOR_INDEX, when given)
  compare.py memory RUNS PEER_INDEX -- CMD1 -- CMD2 ...
      peak resident memory of each command (the highest of RUNS runs, the
      commands interleaved, read by time(1)), and the ratio against the peer (and against
      BENCH_ANSWER_BYTES when that is set)
Commands of `memory` are words separated by "--" (no shell); output goes to
/dev/null.
"""
import json
import os
import subprocess
import sys
import tempfile


def times(path, floor_index=None):
    results = json.load(open(path))["results"]
    peer = results[0]["mean"]
    floor = results[floor_index]["mean"] if floor_index is not None else None
    for r in results:
        line = "  %-70s %8.2f ms ± %6.2f  min %8.2f  %5.2fx" % (
            r["command"][:70], r["mean"] * 1e3, r["stddev"] * 1e3, r["min"] * 1e3, r["mean"] / peer)
        if floor is not None:
            line += "  %5.2fx floor" % (r["mean"] / floor)
        print(line)


def peak_kib(words):
    # Through time(1): a child forked from this interpreter would count the
    # interpreter's own pages, held until exec, in its peak.
    with tempfile.NamedTemporaryFile("r") as report:
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report.name] + words,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if code != 0:
            print("  warning: %s exited %d" % (" ".join(words), code), file=sys.stderr)
        return int(report.read().split()[-1])


def memory(runs, peer, commands):
    peaks = [0] * len(commands)
    for _ in range(runs):
        for i, words in enumerate(commands):
            peaks[i] = max(peaks[i], peak_kib(words))
    answer = int(os.environ.get("BENCH_ANSWER_BYTES", "0"))
    for i, words in enumerate(commands):
        line = "  %-70s %8.1f MiB  %5.2fx" % (" ".join(words)[:70], peaks[i] / 1024, peaks[i] / peaks[peer])
        if answer:
            line += "  %5.2fx the answer" % (peaks[i] * 1024 / answer)
        print(line)


def main(argv):
    if argv[1] == "times":
        times(argv[2], int(argv[3]) if len(argv) > 3 else None)
    elif argv[1] == "memory":
        runs, peer = int(argv[2]), int(argv[3])
        commands, current = [], None
        for word in argv[4:]:
            if word == "--":
                current = []
                commands.append(current)
            else:
                current.append(word)
        memory(runs, peer, commands)


if __name__ == "__main__":
    main(sys.argv)
