#!/usr/bin/env python3
# make_fold_workbook.py [--octavia] ROWS OUTPUT.xlsx
#
# Writes the benchmark's fold-heavy workbook with XlsxWriter in its
# constant-memory mode, as programs that stream large exports write them: a
# header row and ROWS data rows in columns A to R, every text an inline string
# (no shared-string table), numbers as plain values, the CARB exemption as a
# boolean. Rows come in runs of 1,000 with the same seven key fields (model,
# part number, description, application type, engine size, second engine
# type, intake), so ROWS rows fold into ROWS / 1,000 records; inside a run the
# year walks over 125 model years and the other fields change from row to row,
# so every record carries a long year list and the last row's texts. One run
# in fifty is an Octavia, whose rows the tool logs. With --octavia every run
# is one, so that every data row gives a log line: the log-heavy workbook.
#
# Everything comes from a fixed seed; the creation time is fixed too, so the
# same XlsxWriter version writes the same bytes. Needs Debian's
# python3-xlsxwriter (for /usr/bin/python3).
import datetime
import random
import sys

import xlsxwriter

RUN_LENGTH = 1000
FIRST_YEAR = 1900
YEAR_COUNT = 125
MAX_DATA_ROWS = 1048575
HEADER = ["Type", "Year", "Make", "Model", "engine_type", "brand", "part_num", "product_no_prefix",
          "part_description", "notes", "app_type", "app_number", "engine_size", "engine_type2",
          "engine_intake", "carb_exemption", "aaia", "carb_eo_number"]
MAKES = ["Skoda", "Honda", "Ford", "Toyota", "Volkswagen", "Peugeot", "Fiat", "Dacia", "Kia", "Mazda"]
TYPES = ["Filter", "Pump", "Belt", "Gasket", "Sensor", "Hose"]
WORDS = ["oil", "air", "fuel", "cabin", "heavy duty", "premium", "front", "rear", "upper", "lower", "kit",
         "assembly", "with seal", "long life", "Škoda-approved", "\"OE\" quality", "A&B"]


def main():
    args = sys.argv[1:]
    all_octavia = args[:1] == ["--octavia"]
    if all_octavia:
        args = args[1:]
    if len(args) != 2 or not args[0].isdigit() or int(args[0]) > MAX_DATA_ROWS:
        sys.exit("usage: make_fold_workbook.py [--octavia] ROWS OUTPUT.xlsx   (ROWS from 0 to %d)" % MAX_DATA_ROWS)
    rows = int(args[0])
    output = args[1]
    rng = random.Random(0x796561726C6F6F6D)

    book = xlsxwriter.Workbook(output, {"constant_memory": True})
    book.set_properties({"created": datetime.datetime(2024, 1, 1)})
    sheet = book.add_worksheet("Applications")
    sheet.write_row(0, 0, HEADER)
    row = 1
    run = 0
    while row <= rows:
        model = "Octavia" if all_octavia or run % 50 == 7 else "Model %d" % run
        part = "P-%06d" % rng.randrange(1000000)
        description = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 8))).capitalize()
        app_type = "Automotive" if run % 3 else "Light truck"
        engine_size = rng.randrange(8, 81) / 10
        engine2 = rng.choice(["", "Turbo", "Hybrid"])
        intake = rng.choice(["", "Natural", "Turbocharged"])
        make = rng.choice(MAKES)
        for k in range(min(RUN_LENGTH, rows - row + 1)):
            year = FIRST_YEAR + (k * 7) % YEAR_COUNT
            notes = "" if k % 3 == 0 else "Note %d for %s, batch %d" % (k, model, rng.randrange(1000))
            sheet.write_row(row, 0, [
                rng.choice(TYPES), year, make, model, "L%d" % rng.randrange(3, 9), "Brand %d" % rng.randrange(40),
                part, "PX%d" % rng.randrange(100), description, notes, app_type, rng.randrange(100000),
                engine_size, engine2, intake, rng.random() < 0.2, 1000 + rng.randrange(999000),
                "" if rng.random() < 0.75 else "D-%d-%d" % (rng.randrange(1000), rng.randrange(100)),
            ])
            row += 1
        run += 1
    book.close()
    print("%s: %d data rows in runs of %d" % (output, rows, RUN_LENGTH))


if __name__ == "__main__":
    main()
