#!/usr/bin/python3
"""Writes the workbooks under tests/fixtures that come from real programs.

    /usr/bin/python3 tools/make_fixtures.py tests/fixtures

plain_openpyxl.xlsx is written by openpyxl (python3-openpyxl); plain_libreoffice.xlsx
is the same sheet opened and saved again by LibreOffice Calc (libreoffice-calc,
headless). Both hold plain texts, integers and decimals in the General format.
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

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "plain_libreoffice.xlsx")
        shutil.copy(openpyxl_path, source)
        out = os.path.join(work, "out")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, source],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(out, "plain_libreoffice.xlsx"), os.path.join(folder, "plain_libreoffice.xlsx"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures")
