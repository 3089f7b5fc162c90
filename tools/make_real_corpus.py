#!/usr/bin/python3
"""Writes a corpus of workbooks from several real spreadsheet programs.

    /usr/bin/python3 tools/make_real_corpus.py OUT_DIR

The books are written by openpyxl and xlsxwriter (python3-openpyxl,
python3-xlsxwriter) with a wide spread of what such files hold: every number
format family, dates in both date systems, rich and long texts, formulas,
errors, merged and sparse cells, several and hidden sheets, tables, charts,
comments, images, links, validation and protection. Each book is then opened
and saved again by LibreOffice Calc (headless) and by Gnumeric (ssconvert),
so the corpus also holds what those two programs write. SheetJS files are
added by tools/make_real_corpus_sheetjs.mjs. tools/check_real_corpus.sh runs
the tool over the result.

The corpus is for checking that no real file makes the tool crash or hang;
it is not kept in the tree.
"""
import base64
import datetime
import io
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
import openpyxl.comments
import openpyxl.styles
import openpyxl.utils.datetime
import openpyxl.worksheet.datavalidation
import xlsxwriter

HEADER = ["Type", "Year", "Make", "Model", "Engine Type", "Brand", "Part Number",
          "Product No Prefix", "Part Description", "Notes", "App Type", "App Number",
          "Engine Size", "Engine Type 2", "Engine Intake", "CARB Exemption", "AAIA",
          "CARB EO Number"]

MAKES = ["Škoda", "Ford", "Toyota", "Citroën", "トヨタ", "Lada Нива", "BMW", "Peugeot"]

# A 1x1 PNG, enough for the drawing and media parts a picture brings along.
PIXEL_PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")

NUMBER_FORMATS = [
    "General", "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00", "# ?/?", "# ??/??",
    "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss",
    "m/d/yy h:mm", "#,##0 ;(#,##0)", "#,##0 ;[Red](#,##0)", "mm:ss", "[h]:mm:ss", "mm:ss.0",
    "##0.0E+0", "@", "yyyy-mm-dd", "dddd, mmmm d, yyyy", "[$-407]dddd d. mmmm yyyy",
    "[$€-407] #,##0.00", "\"Rp\" #,##0", "0.000;[Red]-0.000;\"zero\";\"text: \"@",
    "[<100]\"small\";[>1000]\"big\";0", "00000-0000", "[$-411]ggge\"年\"m\"月\"d\"日\"",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", "yyyy\"年\"m\"月\"d\"日\"",
    "[DBNum1][$-804]General", "?/8", "0.0,,\"M\"", ";;;", "[Blue]0;[Magenta]-0",
]

VALUES = [0, 1, -1, 0.5, 2015, 1234.5678, -1234.5678, 0.30000000000000004, 1e-7, 1e15,
          123456789012345678, 45000.75, 60, 61, 1, 0.999999, 2958465.99999]


def applications(count, start=0):
    rows = []
    for index in range(start, start + count):
        group = index // 4
        rows.append(["Filter", 1990 + index % 30, MAKES[group % len(MAKES)], "Model %d" % group,
                     "1.%d" % (group % 9), "Brand", "P-%05d" % group, group % 7,
                     "Oil filter, \"long life\"\nsecond line", None if index % 3 else "note",
                     "Automotive", 100 + group, 1.6 + group % 5, None, "Turbo" if group % 2 else None,
                     "N", 12345 + group, "EO %d" % group if group % 5 == 0 else None])
    return rows


def write_openpyxl_books(folder):
    books = {}

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Applications"
    sheet.append(HEADER)
    for row in applications(400):
        sheet.append(row)
    books["op_applications"] = book

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Formats"
    sheet.append(HEADER)
    for row_index, code in enumerate(NUMBER_FORMATS, start=2):
        for column, value in enumerate(VALUES[:18], start=1):
            cell = sheet.cell(row=row_index, column=column, value=value)
            cell.number_format = code
    books["op_formats"] = book

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Dates"
    sheet.append(HEADER)
    moments = [datetime.datetime(1900, 1, 1), datetime.datetime(1900, 2, 28, 23, 59, 59),
               datetime.datetime(1900, 3, 1), datetime.datetime(1999, 12, 31, 12, 0, 0, 500000),
               datetime.datetime(2024, 2, 29, 6, 7, 8), datetime.datetime(9999, 12, 31, 23, 59, 59)]
    for moment in moments:
        sheet.append(["Date", moment, moment.date(), moment.time(), datetime.timedelta(hours=30, minutes=5),
                      moment, moment, moment])
        for column, code in zip(range(6, 9), ["yyyy-mm-dd hh:mm:ss.000", "[h]:mm:ss", "mmmmm dddd AM/PM"]):
            sheet.cell(row=sheet.max_row, column=column).number_format = code
    books["op_dates"] = book

    book = openpyxl.Workbook()
    book.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    sheet = book.active
    sheet.append(HEADER)
    sheet.append(["Date", datetime.datetime(1904, 1, 1), datetime.datetime(2020, 5, 17, 13, 30), 0, 1])
    books["op_dates_1904"] = book

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Wide & sparse"
    sheet["A1"] = "first"
    sheet["R5"] = "last column"
    sheet["XFD1"] = "far right"
    sheet["A1048576"] = "far down"
    sheet["C3"] = "=A1&R5"
    sheet.merge_cells("B2:D4")
    sheet["B2"].comment = openpyxl.comments.Comment("a comment", "me")
    sheet["E7"] = "link"
    sheet["E7"].hyperlink = "https://example.invalid/part?id=1&x=<y>"
    sheet["F8"] = True
    sheet["G8"] = False
    sheet["H8"] = "#N/A"
    sheet["I8"] = "=1/0"
    sheet["J8"] = "=SUM(A1:A3)"
    sheet["K8"] = "=\"quoted \"\"text\"\"\""
    validation = openpyxl.worksheet.datavalidation.DataValidation(type="list", formula1='"Y,N"')
    sheet.add_data_validation(validation)
    validation.add("P2:P100")
    sheet.protection.sheet = True
    sheet.protection.password = "part"
    hidden = book.create_sheet("Hidden")
    hidden.sheet_state = "hidden"
    hidden["A1"] = "hidden"
    books["op_sparse_merged"] = book

    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(HEADER)
    sheet.append(["x" * 32767, "tab\there", "emoji 🚗🔧", "RTL שלום",
                  " leading and trailing ", "_x000D_ literal", "a\r\nb", "=\"formula\"", "line\u2028sep",
                  "\u00a0nbsp", "", " ", "\u3000ideographic", "combining é", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢", "'quote", "=+1", "-"])
    sheet["A3"].font = openpyxl.styles.Font(bold=True, color="FF0000")
    books["op_texts"] = book

    empty = openpyxl.Workbook()
    books["op_empty"] = empty

    paths = []
    for name, book in books.items():
        path = os.path.join(folder, name + ".xlsx")
        book.save(path)
        paths.append(path)
    return paths


def write_xlsxwriter_books(folder):
    paths = []

    path = os.path.join(folder, "xw_applications.xlsx")
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("Applications")
    bold = book.add_format({"bold": True})
    sheet.write_row(0, 0, HEADER, bold)
    for index, row in enumerate(applications(2000), start=1):
        sheet.write_row(index, 0, row)
    sheet.freeze_panes(1, 0)
    sheet.autofilter(0, 0, 2000, 17)
    book.close()
    paths.append(path)

    path = os.path.join(folder, "xw_formats_1904.xlsx")
    book = xlsxwriter.Workbook(path, {"date_1904": True, "strings_to_numbers": False})
    sheet = book.add_worksheet()
    for row, code in enumerate(NUMBER_FORMATS):
        cell_format = book.add_format({"num_format": code})
        for column, value in enumerate(VALUES[:18]):
            sheet.write_number(row, column, value, cell_format)
    book.close()
    paths.append(path)

    path = os.path.join(folder, "xw_features.xlsx")
    book = xlsxwriter.Workbook(path, {"in_memory": True})
    sheet = book.add_worksheet("Parts")
    sheet.write_row(0, 0, HEADER)
    sheet.add_table(1, 0, 20, 17, {"columns": [{"header": "C%d" % i} for i in range(18)]})
    for row in range(2, 21):
        sheet.write_row(row, 0, applications(1, row)[0])
    sheet.write_formula(22, 0, "=SUM(B3:B21)", None, 12345)
    sheet.write_array_formula(23, 0, 23, 0, "{=SUM(B3:B21*2)}", None, 24690)
    sheet.write_rich_string(24, 0, "plain ", book.add_format({"italic": True}), "italic", " tail")
    sheet.write_boolean(25, 0, True)
    sheet.write_blank(26, 0, None, book.add_format({"bg_color": "yellow"}))
    sheet.write_datetime(27, 0, datetime.datetime(2001, 2, 3, 4, 5, 6), book.add_format({"num_format": "yyyy-mm-dd hh:mm"}))
    sheet.write_url(28, 0, "https://example.invalid/?q=a&b=c", string="a link")
    sheet.write_comment(29, 0, "note with <markup> & ampersand")
    sheet.merge_range(30, 0, 31, 3, "merged", None)
    sheet.data_validation(32, 0, 40, 0, {"validate": "integer", "criteria": ">", "value": 0})
    sheet.conditional_format(2, 1, 20, 1, {"type": "cell", "criteria": ">", "value": 2000,
                                           "format": book.add_format({"font_color": "red"})})
    sheet.insert_image(5, 20, "pixel.png", {"image_data": io.BytesIO(PIXEL_PNG)})
    chart = book.add_chart({"type": "line"})
    chart.add_series({"values": "=Parts!$B$3:$B$21"})
    sheet.insert_chart(10, 20, chart)
    sheet.write_string(1048575, 16383, "XFD1048576")
    sheet.protect("secret")
    book.define_name("Years", "=Parts!$B$3:$B$21")
    other = book.add_worksheet("Second")
    other.write(0, 0, "second sheet")
    book.add_worksheet("Empty").hide()
    book.close()
    paths.append(path)

    path = os.path.join(folder, "xw_constant_memory.xlsx")
    book = xlsxwriter.Workbook(path, {"constant_memory": True})
    sheet = book.add_worksheet()
    sheet.write_row(0, 0, HEADER)
    for index, row in enumerate(applications(5000), start=1):
        sheet.write_row(index, 0, row)
    book.close()
    paths.append(path)

    path = os.path.join(folder, "xw_no_header_numbers_as_text.xlsx")
    book = xlsxwriter.Workbook(path, {"strings_to_numbers": True, "strings_to_formulas": False})
    sheet = book.add_worksheet()
    for row in range(50):
        sheet.write_row(row, 0, [str(row * 1.5), "=not a formula", "1e5", "007", "-0", "1,000"])
    book.close()
    paths.append(path)
    return paths


def resave(sources, folder, work):
    """Saves every source again through LibreOffice and Gnumeric."""
    out = os.path.join(work, "lo")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out] + sources,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for source in sources:
        name = os.path.basename(source)
        produced = os.path.join(out, name)
        if os.path.exists(produced):
            shutil.copy(produced, os.path.join(folder, "lo_" + name))
        gnumeric = os.path.join(folder, "gn_" + name)
        subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx2", source, gnumeric],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    # A book LibreOffice writes from its own native format, not a round trip.
    ods = os.path.join(work, "native.ods")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                    "--convert-to", "ods", "--outdir", work, sources[0]],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    produced = os.path.join(work, os.path.splitext(os.path.basename(sources[0]))[0] + ".ods")
    shutil.move(produced, ods)
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                    "--convert-to", "xlsx:Calc Office Open XML", "--outdir", os.path.join(work, "ooxml"), ods],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, "ooxml", "native.xlsx"), os.path.join(folder, "lo_from_ods_ooxml.xlsx"))
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx", ods,
                    os.path.join(folder, "gn_from_ods_xlsx1.xlsx")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    sources = write_openpyxl_books(folder) + write_xlsxwriter_books(folder)
    with tempfile.TemporaryDirectory() as work:
        resave(sources, folder, work)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_real_corpus.py OUT_DIR")
    main(sys.argv[1])
