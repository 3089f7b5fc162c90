#!/usr/bin/python3
"""Writes examples/applications.xlsx, the sample workbook of part applications.

Uses xlsxwriter (Debian package python3-xlsxwriter), which stores every text as
a shared string, as office programs do. The data is fixed, so the file only
changes when this script does:

    /usr/bin/python3 tools/make_sample_workbook.py examples/applications.xlsx
"""
import sys

import xlsxwriter

HEADER = ["Type", "Year", "Make", "Model", "Engine Type", "Brand", "Part Number",
          "Product No Prefix", "Part Description", "Notes", "App Type", "App Number",
          "Engine Size", "Engine Type 2", "Engine Intake", "CARB Exemption", "AAIA",
          "CARB EO Number"]


def app(year, make, model, engine, part, description, notes="", app_type="Automotive",
        number=1, size=1.6, engine2="", intake="", carb="N", aaia=None, eo=""):
    prefix = part.split("-")[-1]
    return ["Filter", year, make, model, engine, "Filtrex", part, prefix, description, notes,
            app_type, number, size, engine2, intake, carb, aaia or ("A" + prefix), eo]


ROWS = (
    # A run of years to fold, out of order, with a repeated year.
    [app(y, "Škoda", "Octavia", "1.6 TDI", "FX-1001", "Oil filter, spin-on", notes)
     for y, notes in [(2013, ""), (2014, ""), (2012, "Fits diesel only"), (2014, "")]]
    # Another application, then the first one again: a new record.
    + [app(y, "Škoda", "Fabia", "1.2 TSI", "FX-2002", "Air filter panel", number=2, size=1.2)
       for y in (2015, 2016)]
    + [app(2017, "Škoda", "Octavia", "1.6 TDI", "FX-1001", "Oil filter, spin-on", "Facelift")]
    # Honda rows that the tool logs while it folds them.
    + [app(y, "Honda", "Accord", "2.4 i-VTEC", "FX-3003", "Cabin filter \"pollen\"", number=3,
           size=2.4, intake="Naturally aspirated", carb="Y", eo="D-123-45")
       for y in (2008, 2009, 2010, 2011)]
    + [app(2011, "Honda", "Accord", "2.4 i-VTEC", "FX-3003", "Cabin filter \"pollen\"",
           app_type="Heavy Duty", number=4, size=2.4)]
    # Non-ASCII text and a second engine type.
    + [app(y, "Citroën", "Berlingo", "1.6 HDi", "FX-4004", "Fuel filter – inline", "Nur Diesel",
           number=5, engine2="1.6 BlueHDi", eo="")
       for y in (2019, 2020, 2021)]
)


def main(path):
    workbook = xlsxwriter.Workbook(path)
    sheet = workbook.add_worksheet("Applications")
    decimal = workbook.add_format({"num_format": "0.0"})
    sheet.write_row(0, 0, HEADER)
    for r, row in enumerate(ROWS, start=1):
        for c, value in enumerate(row):
            if value == "":
                continue
            if c == 12:
                sheet.write_number(r, c, value, decimal)
            elif isinstance(value, (int, float)):
                sheet.write_number(r, c, value)
            else:
                sheet.write_string(r, c, value)
    notes = workbook.add_worksheet("Notes")
    notes.write_string(0, 0, "Only the first sheet is converted.")
    workbook.close()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/applications.xlsx")
