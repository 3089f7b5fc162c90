#!/usr/bin/python3
"""Writes a small hostile workbook: one that is valid, or nearly so, but makes
a reader do work that grows faster than the file if any pass over it is
quadratic.

    make_hostile_workbook.py KIND N OUTPUT.xlsx

KIND is one of:
  brackets  a number format whose code is N unclosed "[" (a number cell uses it)
  sheets    N sheets, each with its own relationship; only the first sheet's
            part exists, so every other sheet's target is looked for in vain
  numfmts   N number formats of distinct ids, N cell formats naming them, and
            N rows whose cells use each cell format once
  tokens    a sheet that the scanner leaves to expat (a CDATA section) with
            a comment of N bytes before its rows

Plain ZIP writing through Python's zipfile (Deflate), nothing else needed.
"""
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
HEADER = ("Type", "Year")


def content_types():
    return (DECLARATION + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/></Types>')


def package_rels():
    return (DECLARATION + f'<Relationships xmlns="{RELS}"><Relationship Id="rId1" '
            f'Type="{DOC_RELS}/officeDocument" Target="xl/workbook.xml"/></Relationships>')


def inline_row(number, texts):
    cells = "".join(f'<c r="{chr(ord("A") + i)}{number}" t="inlineStr"><is><t>{text}</t></is></c>'
                    for i, text in enumerate(texts))
    return f'<row r="{number}">{cells}</row>'


def worksheet(rows):
    return DECLARATION + f'<worksheet xmlns="{MAIN}"><sheetData>' + "".join(rows) + "</sheetData></worksheet>"


def workbook(sheet_count):
    sheets = "".join(f'<sheet name="S{i}" sheetId="{i}" r:id="rId{i}"/>' for i in range(1, sheet_count + 1))
    return DECLARATION + f'<workbook xmlns="{MAIN}" xmlns:r="{DOC_RELS}"><sheets>{sheets}</sheets></workbook>'


def workbook_rels(sheet_count):
    rels = "".join(f'<Relationship Id="rId{i}" Type="{DOC_RELS}/worksheet" Target="worksheets/sheet{i}.xml"/>'
                   for i in range(1, sheet_count + 1))
    return DECLARATION + f'<Relationships xmlns="{RELS}">{rels}</Relationships>'


def styles(formats, cell_format_ids):
    num_fmts = "".join(f'<numFmt numFmtId="{i}" formatCode="{code}"/>' for i, code in formats)
    xfs = "".join(f'<xf numFmtId="{i}"/>' for i in cell_format_ids)
    return (DECLARATION + f'<styleSheet xmlns="{MAIN}"><numFmts count="{len(formats)}">{num_fmts}</numFmts>'
            f'<cellXfs count="{len(cell_format_ids)}">{xfs}</cellXfs></styleSheet>')


def parts(kind, n):
    sheet_count = 1
    rows = [inline_row(1, HEADER)]
    style_part = None
    if kind == "brackets":
        style_part = styles([(164, "[" * n)], [0, 164])
        rows.append('<row r="2"><c r="A2" t="inlineStr"><is><t>T</t></is></c><c r="B2" s="1"><v>2001</v></c></row>')
    elif kind == "sheets":
        sheet_count = n
        rows.append(inline_row(2, ("T", "2001")))
    elif kind == "numfmts":
        # Ids from 164 up, as office programs number their own formats.
        style_part = styles([(164 + i, "0.0") for i in range(n)], [0] + [164 + i for i in range(n)])
        rows += [f'<row r="{r}"><c r="S{r}" s="{r - 1}"><v>{r}</v></c></row>' for r in range(2, n + 2)]
    elif kind == "tokens":
        rows.insert(0, "<!--" + "x" * n + "-->")
        rows.append('<row r="2"><c r="A2" t="inlineStr"><is><t><![CDATA[T]]></t></is></c>'
                    '<c r="B2"><v>2001</v></c></row>')
    else:
        raise SystemExit(f"make_hostile_workbook.py: unknown kind {kind}")
    result = {
        "[Content_Types].xml": content_types(),
        "_rels/.rels": package_rels(),
        "xl/workbook.xml": workbook(sheet_count),
        "xl/_rels/workbook.xml.rels": workbook_rels(sheet_count),
        "xl/worksheets/sheet1.xml": worksheet(rows),
    }
    if style_part is not None:
        result["xl/styles.xml"] = style_part
    return result


def main():
    if len(sys.argv) != 4 or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
        raise SystemExit(__doc__)
    kind, n, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts(kind, n).items():
            archive.writestr(name, text.encode("utf-8"))


if __name__ == "__main__":
    main()
