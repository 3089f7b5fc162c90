#!/usr/bin/python3
"""Writes the workbooks under tests/fixtures that come from real programs.

    /usr/bin/python3 tools/make_fixtures.py tests/fixtures

plain_openpyxl.xlsx is written by openpyxl (python3-openpyxl); plain_libreoffice.xlsx
is the same sheet opened and saved again by LibreOffice Calc (libreoffice-calc,
headless). Both hold plain texts, integers and decimals in the General format.
types_libreoffice.xlsx is saved by LibreOffice from a sheet with strings,
numbers, booleans, an error value and formulas with string, number and
boolean results, which LibreOffice computes and stores.
The expected CSV files beside them are written by hand, not by this script.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

HEADER = ["Type", "Year", "Make", "Model", "Engine Type", "Brand", "Part Number",
          "Product No Prefix", "Part Description", "Notes", "App Type", "App Number",
          "Engine Size", "Engine Type 2", "Engine Intake", "CARB Exemption", "AAIA",
          "CARB EO Number"]

ROWS = [
    ["Filter", 2010, "Škoda", "Octavia", "1.6", "Filtrex", "FX-1", 1, "Oil filter", None,
     "Automotive", 101, 1.6, None, None, "N", 12345, None],
    ["Filter", 2011, "Škoda", "Octavia", "1.6", "Filtrex", "FX-1", 1, "Oil filter", "late",
     "Automotive", 102, 1.6, None, None, "N", 12345, "EO 7"],
    ["Pump", 1999, "Ford", "F-150", "V8", "Acme", "P-2", 2, "Fuel pump, electric", "0.1 + 0.2",
     "Heavy Duty", -3.5, 5.4, "V6", "Turbo", "Y", 1234567.891, None],
    ["Pump", 2001, "Ford", "F-150", "V8", "Acme", "P-2", 2, "Fuel pump, electric", None,
     "Heavy Duty", 0.1, 5.4, "V6", "Turbo", "Y", 123456789012, None],
]


TYPES_ROWS = [
    ["Wiper", 2015, "Ford", "Focus", "=\"1.0 \"&\"EcoBoost\"", "Acme", "W-1", True, "Wiper blade",
     "=1/0", "Automotive", "=2*3", 1.25, None, None, False, "=10/4", "=IF(1>2,\"x\",\"\")"],
    ["Wiper", 2016, "Ford", "Focus", "=\"1.0 \"&\"EcoBoost\"", "Acme", "W-2", "=1=1", "Wiper blade",
     "=NA()", "Automotive", "=0.1+0.2", 1.25, None, None, "=LEN(\"abc\")>5", 1e-7, "=\"EO \"&2016"],
]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Applications"
    sheet.append(HEADER)
    for row in ROWS:
        sheet.append(row)
    openpyxl_path = os.path.join(folder, "plain_openpyxl.xlsx")
    book.save(openpyxl_path)

    types = openpyxl.Workbook()
    sheet = types.active
    sheet.title = "Types"
    sheet.append(HEADER)
    for row in TYPES_ROWS:
        sheet.append(row)

    with tempfile.TemporaryDirectory() as work:
        plain_source = os.path.join(work, "plain_libreoffice.xlsx")
        shutil.copy(openpyxl_path, plain_source)
        types_source = os.path.join(work, "types_libreoffice.xlsx")
        types.save(types_source)
        out = os.path.join(work, "out")
        for source in (plain_source, types_source):
            subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                            "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, source],
                           check=True, stdout=subprocess.DEVNULL)
            name = os.path.basename(source)
            shutil.copy(os.path.join(out, name), os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures")
