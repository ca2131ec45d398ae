#!/usr/bin/env python3
"""Ratios from several short hyperfine runs of the same commands, one after
the other (rounds), so that a burst of load on the shared machine falls on
one round of every command alike rather than on all runs of one command.

  rounds.py FLOOR_INDEX|- ROUND.json...

For each command: the median over the rounds of its mean, and the median
(lowest to highest) over the rounds of the ratio of its mean to the first
command's mean of the same round (and to the command at FLOOR_INDEX).
"""
import json
import statistics
import sys


def main(argv):
    floor_index = None if argv[1] == "-" else int(argv[1])
    rounds = [json.load(open(path))["results"] for path in argv[2:]]
    for i, first in enumerate(rounds[0]):
        means = [r[i]["mean"] for r in rounds]
        ratios = [r[i]["mean"] / r[0]["mean"] for r in rounds]
        line = "  %-70s %8.2f ms  %5.2fx (%4.2f-%4.2f)" % (
            first["command"][:70], statistics.median(means) * 1e3, statistics.median(ratios), min(ratios),
            max(ratios))
        if floor_index is not None:
            floors = [r[i]["mean"] / r[floor_index]["mean"] for r in rounds]
            line += "  %5.2fx floor" % statistics.median(floors)
        print(line)
    print("  (medians of %d rounds; ratios against the first command of each round)" % len(rounds))


if __name__ == "__main__":
    main(sys.argv)
