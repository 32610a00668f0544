#!/usr/bin/env python3
"""Checks the CSV that `landcover_lookup --csv` wrote against its input.

Usage: csv_read_back.py <input.csv> <output.csv> [<code> <name>]...

Read back by Python's csv module, the output must hold the input's rows and
columns, in order, each row that is not blank followed by two more: the
header by landcover_code and landcover_name, every other row, its missing
fields filled in as empty up to the header's count, by the next <code> and
<name> of the command line. Where pandas or mlr are installed,
they must read the output the same way. Prints what differs and exits with 1.
"""

import csv
import json
import shutil
import subprocess
import sys

NEW_COLUMNS = ["landcover_code", "landcover_name"]


def read_rows(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f))


def expected_rows(source, answers):
    rows = read_rows(source)
    expected = [rows[0] + NEW_COLUMNS]
    pairs = iter(answers)
    for row in rows[1:]:
        missing = [""] * (len(rows[0]) - len(row))
        expected.append(row + missing + list(next(pairs)) if row else row)
    return expected


def differences(readers_rows, expected):
    problems = []
    for reader, rows in readers_rows:
        if rows != expected:
            problems.append(f"{reader} read:\n{rows!r}\nexpected:\n{expected!r}")
    return problems


def main(argv):
    source, output, *fields = argv[1:]
    answers = [fields[i:i + 2] for i in range(0, len(fields), 2)]
    expected = expected_rows(source, answers)
    readers_rows = [("csv", read_rows(output))]
    # The other readers skip blank rows; they must see the same records.
    records = [row for row in expected if row]
    try:
        import pandas
        frame = pandas.read_csv(output, dtype=str, keep_default_na=False)
        readers_rows.append(
            ("pandas", [list(frame.columns)] + frame.values.tolist()))
    except ImportError:
        pass
    problems = []
    if shutil.which("mlr"):
        # mlr reads records as maps, and a blank row as a record of empty
        # fields; each record of the output must be that of the input with
        # the two new fields.
        def mlr_records(path):
            return json.loads(subprocess.run(
                ["mlr", "--icsv", "--ojson", "--infer-none",
                 "--allow-ragged-csv-input", "cat", path],
                check=True, capture_output=True, text=True).stdout)
        pairs = iter(answers)
        wanted = [dict(record, **dict(zip(
            NEW_COLUMNS, next(pairs) if any(record.values()) else ["", ""])))
            for record in mlr_records(source)]
        got = mlr_records(output)
        if got != wanted:
            problems.append(f"mlr read:\n{got!r}\nexpected:\n{wanted!r}")
    problems += differences(readers_rows[:1], expected) + differences(
        readers_rows[1:], records)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
