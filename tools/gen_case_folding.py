#!/usr/bin/env python3
"""Writes src/text/case_folding_data.cpp, the table behind FoldCase, from
CaseFolding.txt of the Unicode Character Database as Debian's unicode-data
package installs it:

  apt-get install unicode-data
  python3 tools/gen_case_folding.py /usr/share/unicode/CaseFolding.txt src/text/case_folding_data.cpp

Both arguments may be left out; those are the defaults.

Which mappings. Only the simple case folding is kept: the entries of status C
(common) and S (simple). F (full: one code point to several) would change the
number of code points, and T (Turkic dotted and dotless i) depends on the
language; both are left out. Every code point the kept entries do not name
folds to itself.

The table. The kept entries, sorted by code point, are grouped into runs whose
members all fold by the same offset and follow each other at a fixed step of 1
(A..Z to a..z) or 2 (the alternating capital and small letters of Latin
Extended-A and many other blocks). A run is written as its first and last code
point, the offset and the step. Runs are built greedily from the lowest code
point up, so no kept code point falls strictly inside a run it does not belong
to, and a lookup finds at most one run whose span holds the code point.

Header. The Unicode version and date are taken from the file's first lines
("# CaseFolding-15.0.0.txt", "# Date: ..."), and its copyright and terms-of-use
lines are carried over as they are. The licence is named as the file's header
names it; the header of CaseFolding.txt only points at the terms of use, so the
name is otherwise taken from the copyright file of the Debian package that
ships it (the third, optional argument; by default
/usr/share/doc/unicode-data/copyright). When neither names one of the known
Unicode licences, the generator stops instead of guessing. The header also
points at THIRD_PARTY_NOTICES, which holds the licence's full text.
"""

import os
import re
import sys
import textwrap

DEFAULT_INPUT = "/usr/share/unicode/CaseFolding.txt"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "text",
                              "case_folding_data.cpp")
DEFAULT_COPYRIGHT = "/usr/share/doc/unicode-data/copyright"
KEPT_STATUSES = ("C", "S")
ALL_STATUSES = ("C", "F", "S", "T")
MAX_CODE_POINT = 0x10FFFF
# The names the Unicode licence has gone by, newest first.
KNOWN_LICENCES = ["Unicode License v3", "Unicode, Inc. License Agreement - Data Files and Software"]
ROWS_PER_LINE = 3
COMMENT_WIDTH = 77


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def parse(lines):
    """({code point: folded code point} for statuses C and S, header lines)."""
    header = []
    for line in lines:
        if not line.startswith("#"):
            break
        header.append(line[1:].strip())
    folding = {}
    for number, line in enumerate(lines, 1):
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        fields = [f.strip() for f in data.split(";")]
        if len(fields) != 4 or fields[3] != "" or fields[1] not in ALL_STATUSES:
            raise SystemExit(f"line {number}: unexpected entry {line!r}")
        if fields[1] not in KEPT_STATUSES:
            continue
        code_point = int(fields[0], 16)
        mapping = fields[2].split()
        if len(mapping) != 1:
            raise SystemExit(f"line {number}: a simple folding to {len(mapping)} code points")
        if code_point in folding:
            raise SystemExit(f"line {number}: U+{code_point:04X} folds twice")
        folding[code_point] = int(mapping[0], 16)
    return folding, header


def check(folding):
    for code_point, folded in folding.items():
        for c in (code_point, folded):
            if c > MAX_CODE_POINT or 0xD800 <= c <= 0xDFFF:
                raise SystemExit(f"U+{c:04X} is not a Unicode scalar value")
        if code_point == folded:
            raise SystemExit(f"U+{code_point:04X} folds to itself")
        # Folding once must be enough: a folded code point folds to itself.
        if folded in folding:
            raise SystemExit(f"U+{code_point:04X} folds to U+{folded:04X}, which folds again")


def header_field(header, pattern, what):
    for line in header:
        match = re.fullmatch(pattern, line)
        if match:
            return match.group(1)
    raise SystemExit(f"no {what} in the header of the input")


def licence_name(header, copyright_path):
    """The licence as the data's header names it, else as the package's copyright file does."""
    sources = [("\n".join(header), "the header of CaseFolding.txt")]
    if os.path.exists(copyright_path):
        with open(copyright_path, encoding="utf-8", errors="replace") as f:
            sources.append((f.read(), copyright_path))
    for text, source in sources:
        folded = " ".join(text.split()).casefold()
        for name in KNOWN_LICENCES:
            if name.casefold() in folded:
                return name, source
    raise SystemExit("neither the input's header nor " + copyright_path + " names the Unicode licence")


def runs(folding):
    """[(first, last, offset, step)] covering every kept entry, sorted."""
    out = []
    for code_point in sorted(folding):
        offset = folding[code_point] - code_point
        if out:
            first, last, run_offset, step = out[-1]
            gap = code_point - last
            if run_offset == offset and ((first == last and gap in (1, 2)) or (first != last and gap == step)):
                out[-1] = (first, code_point, offset, gap)
                continue
        out.append((code_point, code_point, offset, 1))
    # Every entry is covered by its run, and no other code point of a run's
    # span at the run's step is left out of the kept entries.
    covered = {}
    for first, last, offset, step in out:
        for c in range(first, last + 1, step):
            covered[c] = c + offset
    if covered != folding:
        raise SystemExit("the runs do not reproduce the entries")
    return out


def generate(input_path, copyright_path):
    folding, header = parse(read_lines(input_path))
    check(folding)
    version = header_field(header, r"CaseFolding-(\d+\.\d+\.\d+)\.txt", "version line")
    date = header_field(header, r"Date: (.+)", "date line")
    copyright_line = header_field(header, r"(©.*)", "copyright line")
    terms = header_field(header, r"(For terms of use.*)", "terms-of-use line")
    licence, licence_source = licence_name(header, copyright_path)
    table = runs(folding)

    rows = [f"{{0x{first:05X}, 0x{last:05X}, {offset}, {step}}}," for first, last, offset, step in table]
    row_lines = ["    " + " ".join(rows[i:i + ROWS_PER_LINE]) for i in range(0, len(rows), ROWS_PER_LINE)]
    statuses = " and ".join(KEPT_STATUSES)
    if licence_source.startswith("the header"):
        licence_text = f"Licence: {licence}."
    else:
        licence_text = (f"Licence: {licence}, as the copyright file of Debian's unicode-data package names it "
                        "(the data's own header names none).")
    licence_text += " THIRD_PARTY_NOTICES has its full text."
    description = (f"Data: CaseFolding-{version}.txt (Date: {date}) of the Unicode Character Database, "
                   f"Unicode {version}, as Debian's unicode-data package installs it; the simple case folding "
                   f"only (statuses {' and '.join(KEPT_STATUSES)}), {len(folding)} code points in {len(table)} runs.")
    header_lines = (["// Generated by tools/gen_case_folding.py; do not edit by hand."]
                    + ["// " + line for line in textwrap.wrap(description, COMMENT_WIDTH)]
                    + [f"// {copyright_line}", f"// {terms}"]
                    + ["// " + line for line in textwrap.wrap(licence_text, COMMENT_WIDTH)]
                    + ["// Regenerate with:",
                       "//   apt-get install unicode-data",
                       "//   python3 tools/gen_case_folding.py /usr/share/unicode/CaseFolding.txt "
                       "src/text/case_folding_data.cpp"])
    body = header_lines + [
        "",
        '#include "text/case_folding_data.h"',
        "",
        "#include <algorithm>",
        "#include <array>",
        "",
        "namespace text::case_folding_data {",
        "namespace {",
        "",
        "// {first, last, offset, step}: first, first + step, ... up to last each fold",
        "// to themselves plus offset.",
        f"constexpr std::array<FoldRun, {len(table)}> kRuns = {{{{",
    ] + row_lines + [
        "}};",
        "",
        "static_assert(std::ranges::is_sorted(kRuns, std::ranges::less{}, &FoldRun::first));",
        "static_assert(std::ranges::adjacent_find(kRuns, [](const FoldRun& a, const FoldRun& b) {",
        "                return a.last >= b.first;",
        "              }) == kRuns.end());",
        "",
        "}  // namespace",
        "",
        "std::span<const FoldRun> Runs() { return kRuns; }",
        "",
        "}  // namespace text::case_folding_data",
        "",
    ]
    text = "\n".join(body)
    return text, version, len(folding), len(table), licence, licence_source


def main(argv):
    if len(argv) > 4:
        sys.stderr.write("usage: gen_case_folding.py [CASE_FOLDING_TXT [OUTPUT_CPP [DEBIAN_COPYRIGHT]]]\n")
        return 2
    input_path = argv[1] if len(argv) > 1 else DEFAULT_INPUT
    output_path = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    copyright_path = argv[3] if len(argv) > 3 else DEFAULT_COPYRIGHT
    text, version, entries, run_count, licence, licence_source = generate(input_path, copyright_path)
    with open(output_path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    sys.stderr.write(f"Unicode {version}: {entries} simple foldings in {run_count} runs; "
                     f"licence {licence!r} from {licence_source}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
