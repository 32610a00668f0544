#!/usr/bin/env python3
"""Checks the CSV that `landcover_lookup --csv` wrote against its input.

Usage: csv_read_back.py [--delimiter <char>] <input.csv> <output.csv>
                        [<code> <name>]...

Read back by Python's csv module, the output must hold the input's rows and
columns, in order: blank rows as they were, the header (the first row that
is not blank) with landcover_code and landcover_name added unless it has
them already, and every other row, its missing fields filled in as empty up
to the header's count, with the next <code> and <name> of the command line
in those two columns (in place where the header has them, added at the end
where it does not). Where pandas or mlr are installed, they must read the
output the same way. Prints what differs and exits with 1.
"""

import csv
import json
import shutil
import subprocess
import sys

NEW_COLUMNS = ["landcover_code", "landcover_name"]


def read_rows(path, delimiter):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f, delimiter=delimiter))


def header_index(rows):
    return next(i for i, row in enumerate(rows) if row)


def with_class(header, row, pair):
    """Returns `row` of a table with `header` with the class `pair` set."""
    row = row + [""] * (len(header) - len(row))
    for column, value in zip(NEW_COLUMNS, pair):
        if column in header:
            row[header.index(column)] = value
        else:
            row.append(value)
    return row


def expected_rows(source, answers, delimiter):
    rows = read_rows(source, delimiter)
    first = header_index(rows)
    header = rows[first]
    expected = rows[:first]
    expected.append(header + [c for c in NEW_COLUMNS if c not in header])
    pairs = iter(answers)
    for row in rows[first + 1:]:
        expected.append(with_class(header, row, next(pairs)) if row else row)
    return expected


def differences(readers_rows, expected):
    problems = []
    for reader, rows in readers_rows:
        if rows != expected:
            problems.append(f"{reader} read:\n{rows!r}\nexpected:\n{expected!r}")
    return problems


def main(argv):
    delimiter = ","
    if argv[1] == "--delimiter":
        delimiter = argv[2]
        argv = argv[2:]
    source, output, *fields = argv[1:]
    answers = [fields[i:i + 2] for i in range(0, len(fields), 2)]
    expected = expected_rows(source, answers, delimiter)
    readers_rows = [("csv", read_rows(output, delimiter))]
    # The other readers skip blank rows; they must see the same records.
    records = [row for row in expected if row]
    try:
        import pandas
        frame = pandas.read_csv(output, dtype=str, keep_default_na=False,
                                sep=delimiter, encoding="utf-8-sig")
        # pandas names a column without a name after its place.
        columns = ["" if str(c).startswith("Unnamed: ") else c
                   for c in frame.columns]
        readers_rows.append(("pandas", [columns] + frame.values.tolist()))
    except ImportError:
        pass
    problems = []
    with open(source, "rb") as f:
        data = f.read()
    # mlr takes LF and CR LF line ends only, and a header on the first line.
    mlr_reads = b"\r" not in data.replace(b"\r\n", b"") and not data.lstrip(
        b"\xef\xbb\xbf").startswith((b"\n", b"\r\n"))
    if shutil.which("mlr") and mlr_reads:
        # mlr reads records as maps, and a blank row as a record of empty
        # fields; each record of the output must be that of the input with
        # the two class fields set.
        def mlr_records(path):
            return json.loads(subprocess.run(
                ["mlr", "--icsv", "--ojson", "--infer-none",
                 "--allow-ragged-csv-input",
                 "--ifs", "tab" if delimiter == "\t" else delimiter,
                 "cat", path],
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
