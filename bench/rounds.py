#!/usr/bin/env python3
"""Sums up the rounds of one comparison of bench/run.sh.

    rounds.py <reference name> <round.json>...

Each file is one round: hyperfine's --export-json over the same commands,
named with --command-name, in any order. Prints one line per command,

    <name> <seconds> <ratio>

where <seconds> is the median over the rounds of the command's median time,
and <ratio> the median over the rounds of the command's median divided by
the reference's median in the same round. Ratios are taken within a round,
where both commands ran under the same load, and only then summed up.
"""
import json
import statistics
import sys


def main() -> int:
    reference, paths = sys.argv[1], sys.argv[2:]
    rounds = []
    for path in paths:
        with open(path, encoding="utf-8") as export:
            results = json.load(export)["results"]
        rounds.append({result["command"]: result["median"] for result in results})
    for name in rounds[0]:
        seconds = statistics.median(medians[name] for medians in rounds)
        ratio = statistics.median(
            medians[name] / medians[reference] for medians in rounds
        )
        print(f"{name} {seconds:.9g} {ratio:.6g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
