/*
 * Checks how a worksheet cell's stored value becomes the text the reader gives, mostly by building
 * a small workbook in memory, reading its sheet back and comparing the single cell. FirstCell does
 * that round trip; CellThroughReader adds a shared-string table and StyledCell a style sheet
 * before handing over to it. DateCellSerial is also called directly, so that a value it refuses
 * can be told from one it converts. A cell that yields no text is expected to vanish from its row,
 * shown here as "<dropped>".
 */
#include "workbook/cell_values.h"

#include <gtest/gtest.h>

#include "reference/sheet_rows.h"
#include "reference/workbooks.h"
#include "support/workbook_builder.h"
#include "workbook/sheet.h"

namespace {

using testing_support::WorkbookBuilder;

// The text of the cell `cell_xml` (in column A of row 1) as the whole reader
// gives it, from the workbook `builder` holds.
std::string FirstCell(WorkbookBuilder& builder, const std::string& cell_xml) {
  builder.Sheet("Sheet1", "<row r=\"1\">" + cell_xml + "<c r=\"A1\"><v>end</v></c></row>");
  auto opened = reference::OpenWorkbookBytes(builder.Build());
  EXPECT_TRUE(opened.ok());
  auto rows = reference::ReadSheetRows(*opened.value(), "Sheet1");
  EXPECT_TRUE(rows.ok()) << rows.error().message;
  // ASSERT macros need a function returning void, so a failed read ends here with a marker
  // instead. No case expects "<no row>", so the caller's comparison fails as well and names the
  // cell.
  if (!rows.ok() || rows.value().size() != 1) return "<no row>";
  std::vector<std::string> row = rows.value().DenseRow(0);
  // The second cell names column A again: it is appended after a kept cell
  // and takes column A itself when the first cell was dropped.
  return row.size() == 2 ? row[0] : "<dropped>";
}

// The text of a single cell from a workbook with a small shared-string table.
std::string CellThroughReader(const std::string& cell_xml) {
  WorkbookBuilder builder;
  // Index 1 has plain text, a run and a phonetic run, of which the last must not show: "ab". In
  // index 2 the escape _x0041_ is split over two runs, so it is only found if the runs are joined
  // before decoding. In index 3 _x005F_ is an escaped underscore, and the result "_x0041_" must
  // not be decoded again. Index 4 holds a lone surrogate, which is dropped, and a carriage return,
  // which stays.
  builder.SharedStrings({"<t>zero</t>", "<t>a</t><r><rPr><b/></rPr><t>b</t></r><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh>",
                         "<r><t xml:space=\"preserve\"> x </t></r><r><t>_x00</t></r><r><t>41_</t></r>",
                         "<t>_x005F_x0041_</t>", "<t>_xD800_ok_x000D_</t>", "<t/>"});
  return FirstCell(builder, cell_xml);
}

TEST(CellTextTest, EachTypeGivesItsText) {
  struct Case {
    std::string cell;
    std::string text;
  };
  // For shared strings, blanks around the index are ignored and "abc" counts as index 0, while 99
  // and -1 name no entry and show as they stand. Escapes are decoded in inline strings but not in
  // t="str" values. Numbers are rewritten with 15 significant digits, so 1234567890123456 becomes
  // 1.23456789012346E+15, but "12_3" is no number and passes through.
  const Case cases[] = {
      {"<c r=\"A1\" t=\"s\"><v>0</v></c>", "zero"},
      {"<c r=\"A1\" t=\"s\"><v>1</v></c>", "ab"},
      {"<c r=\"A1\" t=\"s\"><v> 2 </v></c>", " x A"},
      {"<c r=\"A1\" t=\"s\"><v>3</v></c>", "_x0041_"},
      {"<c r=\"A1\" t=\"s\"><v>4</v></c>", "ok\r"},
      {"<c r=\"A1\" t=\"s\"><v>5</v></c>", "<dropped>"},
      {"<c r=\"A1\" t=\"s\"><v>abc</v></c>", "zero"},
      {"<c r=\"A1\" t=\"s\"><v>99</v></c>", "99"},
      {"<c r=\"A1\" t=\"s\"><v>-1</v></c>", "-1"},
      {"<c r=\"A1\" t=\"s\"><v></v></c>", "<dropped>"},
      {"<c r=\"A1\" t=\"inlineStr\"><v>stored</v><is><t>inline _x0041_</t></is></c>", "inline A"},
      {"<c r=\"A1\" t=\"inlineStr\"><v>stored</v></c>", "stored"},
      {"<c r=\"A1\" t=\"str\"><f>X</f><v>keep _x0041_</v></c>", "keep _x0041_"},
      {"<c r=\"A1\" t=\"b\"><v>1</v></c>", "TRUE"},
      {"<c r=\"A1\" t=\"b\" s=\"1\"><v>0</v></c>", "FALSE"},
      {"<c r=\"A1\" t=\"b\"><v>true</v></c>", "true"},
      {"<c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c>", "#DIV/0!"},
      {"<c r=\"A1\" t=\"n\"><v>1.50</v></c>", "1.5"},
      {"<c r=\"A1\"><v>1234567890123456</v></c>", "1.23456789012346E+15"},
      {"<c r=\"A1\"><v>12_3</v></c>", "12_3"},
      {"<c r=\"A1\"><v></v></c>", "<dropped>"},
      {"<c r=\"A1\" s=\"x\"><v>5</v></c>", "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(CellThroughReader(c.cell), c.text) << c.cell;
}

}  // namespace

namespace {

TEST(DateCellSerialTest, ReadsTheIsoFormsAsSerialNumbers) {
  struct Case {
    const char* value;
    const char* serial;  // nullptr: no match, the value passes on unchanged
  };
  // The fraction is the share of the day: 10:30 is 10.5 / 24 = 0.4375, and half a second adds 0.5
  // / 86400, about 0.000005787. Days before 1900 give 0. Serial 60 belongs to the 29 February 1900
  // that never existed, so 28 February is 59 and 1 March is 61. Refused are impossible dates, hour
  // 24, a missing seconds part, a point without digits, and a compact date without a time.
  const Case cases[] = {
      {"2024-01-15T10:30:00Z", "45306.4375"},
      {"20240115T103000Z", "45306.4375"},
      {"20240115T103000", "45306.4375"},
      {"2024-01-15T10:30:00", "45306.4375"},
      {"2024-01-15", "45306"},
      {"2024-01-15T10:30:00.5Z", "45306.437505787"},
      {"2024-01-15T10:30:00,5Z", "45306.437505787"},
      {"20240115T103000.0000000019999Z", "45306.4375"},
      {"1899-06-01T00:00:00Z", "0"},
      {"1899-12-31T00:00:00Z", "0"},
      {"1900-01-01T12:00:00Z", "1.5"},
      {"1900-02-28T00:00:00Z", "59"},
      {"1900-03-01T00:00:00Z", "61"},
      {"9999-12-31T23:59:59Z", "2958465.99998843"},
      {"2024-02-30T00:00:00Z", nullptr},
      {"2024-01-15T24:00:00Z", nullptr},
      {"2024-01-15 10:30:00Z", nullptr},
      {"2024-01-15T10:30Z", nullptr},
      {"2024-01-15T10:30:00.Z", nullptr},
      {"2024-01-15Z", nullptr},
      {"20240115", nullptr},
      {"", nullptr},
      {"yesterday", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> serial = workbook::DateCellSerial(c.value);
    if (c.serial == nullptr) {
      EXPECT_FALSE(serial.has_value()) << c.value;
    } else {
      EXPECT_EQ(serial.value_or("<none>"), c.serial) << c.value;
    }
  }
  // Through the reader, a date cell without a style shows its serial number, and a text that
  // matches no ISO form comes out unchanged.
  EXPECT_EQ(CellThroughReader("<c r=\"A1\" t=\"d\"><v>2024-01-15T10:30:00Z</v></c>"), "45306.4375");
  EXPECT_EQ(CellThroughReader("<c r=\"A1\" t=\"d\"><v>15/01/2024</v></c>"), "15/01/2024");
}

}  // namespace

namespace {

// Cell formats by style index: 0 none, 1 "#,##0.00", 2 id 14, 3 id 22,
// 4 "0.00", 5 id 41, 6 "@", 7 General, 8 a workbook code "[$-407]dddd".
std::string StyledCell(const std::string& cell_xml) {
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[$-407]dddd\"/></numFmts>"
      "<cellXfs count=\"9\"><xf/><xf numFmtId=\"4\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/><xf numFmtId=\"2\"/>"
      "<xf numFmtId=\"41\"/><xf numFmtId=\"49\"/><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
  WorkbookBuilder builder;
  // The only shared string looks like a number, so the "0.00" case can show that text is not
  // formatted as one: it stays "12", not "12.00".
  builder.SharedStrings({"<t>12</t>"}).Styles(styles);
  return FirstCell(builder, cell_xml);
}

TEST(CellTextTest, StyledCellsShowThroughTheirFormats) {
  struct Case {
    std::string type;
    std::string value;
    // The position in cellXfs, not a number format id; 99 lies beyond the nine entries.
    int style;
    std::string shown;
  };
  // The ISO date 2023-03-15T18:00:00Z is serial 45000.75, which each style then shows in its own
  // way. Format 41 pads text with a space on both sides, so even an empty value gives two spaces
  // and the cell is kept, while style 1 leaves it empty and it is dropped. An explicit General
  // style is narrower than no style at all: 1.23456789E+15 against 15 digits.
  const Case cases[] = {
      {"n", "1234.5", 1, "1,234.50"},
      {"", "-1234.5", 1, "-1,234.50"},
      {"n", "45000", 2, "03-15-23"},
      {"d", "2023-03-15T18:00:00Z", 2, "03-15-23"},
      {"d", "2023-03-15T18:00:00Z", 3, "3/15/23 18:00"},
      {"d", "20230315T180000", 0, "45000.75"},
      {"d", "not a date", 1, "not a date"},
      {"s", "0", 4, "12"},
      {"b", "1", 1, "TRUE"},
      {"b", "true", 1, "true"},
      {"str", "5", 1, "5"},
      {"e", "#N/A", 5, " #N/A "},
      {"n", "", 5, "  "},
      {"n", "", 1, "<dropped>"},
      {"inlineStr", "", 6, "x"},
      {"n", "1234567890123456", 7, "1.23456789E+15"},
      {"n", "12345678901", 7, "12345678901"},
      {"n", "45000", 8, "Mittwoch"},
      {"n", "45000", 99, "45000"},
  };
  for (const Case& c : cases) {
    // An empty type leaves out the t attribute altogether. For inlineStr the case's value is
    // ignored and the text is always "x".
    std::string cell = "<c r=\"A1\" s=\"" + std::to_string(c.style) + "\"" +
                       (c.type.empty() ? "" : " t=\"" + c.type + "\"") + ">" +
                       (c.type == "inlineStr" ? "<is><t>x</t></is>" : "<v>" + c.value + "</v>") + "</c>";
    EXPECT_EQ(StyledCell(cell), c.shown) << cell;
  }
}

}  // namespace
