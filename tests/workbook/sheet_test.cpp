/*
 * Builds small workbooks in memory, reads a sheet back and compares the rows, or the full error
 * message, with what is expected. Most tests go through ReadRows, which builds, opens, reads and
 * fills the gaps between cells, so that a sheet compares as a plain table of strings. One test
 * instead hands its own row sink to the reader, to check how long the texts of a row stay
 * unchanged. Between them the tests cover row and cell placement, damaged input, sheet names,
 * encodings and the point at which other parts are loaded.
 */
#include "workbook/sheet.h"

#include <gtest/gtest.h>

#include "reference/sheet_rows.h"
#include "reference/workbooks.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::WorkbookBuilder;
using Rows = std::vector<std::vector<std::string>>;

// An error from opening and one from reading come back the same way, so a test tells them apart
// only by the message. Index 0 of the result is row 1, and a skipped column shows as an empty
// string.
Result<Rows> ReadRows(const WorkbookBuilder& builder, const std::string& sheet = "Sheet1") {
  auto opened = reference::OpenWorkbookBytes(builder.Build());
  if (!opened) return opened.error();
  auto rows = reference::ReadSheetRows(*opened.value(), sheet);
  if (!rows) return rows.error();
  Rows dense;
  for (std::size_t i = 0; i < rows.value().size(); ++i) dense.push_back(rows.value().DenseRow(i));
  return dense;
}

// A failed read is recorded here and then gives no rows. A case that expects no rows would still
// compare equal, but the test has failed already.
Rows ReadData(const std::string& sheet_data) {
  auto rows = ReadRows(WorkbookBuilder().Sheet("Sheet1", sheet_data));
  EXPECT_TRUE(rows.ok()) << rows.error().message;
  return rows.ok() ? rows.value() : Rows{};
}

// Both arguments go into the XML as they stand, so a value with markup characters has to be
// escaped by the caller.
std::string Num(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

TEST(ReadSheetRowsTest, ShapesRowsAndCells) {
  struct Case {
    std::string name;
    std::string sheet_data;
    Rows expected;
  };
  // A reference that lies ahead leaves a gap: after two cells without references, E1 puts empty
  // strings in C and D, and the next cell takes F. A reference to a column already passed takes
  // the next free column instead, so A1, B1, A1 fill A, B and C. Rows follow the same idea: row 1
  // after row 2 goes on filling row 2, where its B1 lands in B and its A1 in C.
  const Case cases[] = {
      {"first row element is row 3", "<row r=\"3\">" + Num("A3", "1") + "</row>", {{}, {}, {"1"}}},
      {"rows 1, 2 and 5",
       "<row r=\"1\">" + Num("A1", "1") + "</row><row r=\"2\">" + Num("A2", "2") + "</row><row r=\"5\">" +
           Num("A5", "5") + "</row>",
       {{"1"}, {"2"}, {}, {}, {"5"}}},
      {"only column C", "<row r=\"1\">" + Num("C1", "7") + "</row>", {{"", "", "7"}}},
      {"cells without references follow each other",
       "<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>",
       {{"1", "2", "", "", "5", "6"}}},
      {"an empty cell between values stays, after the last leaves nothing",
       "<row r=\"1\">" + Num("A1", "1") + "<c r=\"B1\" s=\"3\"/>" + Num("C1", "3") + "<c r=\"D1\"/></row>",
       {{"1", "", "3"}}},
      {"a formula with an empty value is kept",
       "<row r=\"1\">" + Num("A1", "1") + "<c r=\"R1\" t=\"str\"><f>A1&amp;\"\"</f><v></v></c></row>",
       {{"1", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}}},
      {"duplicate reference is appended",
       "<row r=\"1\">" + Num("A1", "1") + Num("B1", "2") + Num("A1", "3") + "</row>",
       {{"1", "2", "3"}}},
      {"row without r after row 7 is row 8",
       "<row r=\"7\">" + Num("A7", "7") + "</row><row>" + Num("A8", "8") + "</row>",
       {{}, {}, {}, {}, {}, {}, {"7"}, {"8"}}},
      {"r of 0 and lower-case references",
       "<row r=\"0\"><c r=\"b1\"><v>2</v></c><c r=\"$C$1\"><v>3</v></c></row>",
       {{"", "2", "3"}}},
      {"a lower row number adds to the open entry",
       "<row r=\"2\">" + Num("A2", "1") + "</row><row r=\"1\">" + Num("B1", "2") + Num("A1", "3") + "</row>",
       {{}, {"1", "2", "3"}}},
      {"trailing rows without kept cells are not delivered",
       "<row r=\"1\">" + Num("A1", "1") + "</row><row r=\"2\" ht=\"20\"><c r=\"A2\" s=\"1\"/></row><row r=\"900\"/>",
       {{"1"}}},
      {"styled empty cells only", "<row r=\"1\"><c r=\"A1\" s=\"2\"/></row>", {}},
      {"a cell outside a row is ignored",
       "<c r=\"A1\" t=\"str\"><v>out</v></c><row r=\"1\">" + Num("B1", "2") + "</row><c r=\"C1\"><v>3</v></c>",
       {{"", "2"}}},
      {"a cell inside an inline string is part of it",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t><c r=\"B1\" t=\"str\"><v>in</v></c><t>y</t></is></c>" +
           Num("B1", "2") + "</row>",
       {{"xy", "2"}}},
      {"nothing at all", "", {}},
      {"row 1048576 and column XFD", "<row r=\"1\"><c r=\"XFD1048576\"><v>9</v></c></row>",
       [] {
         // XFD is column 24 * 676 + 6 * 26 + 4 = 16384, so 16383 empty strings come before the
         // value. The row number inside the reference does not move the cell: it stays in row 1.
         std::vector<std::string> row(16383, "");
         row.push_back("9");
         return Rows{row};
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadData(c.sheet_data), c.expected) << c.name;
}

TEST(ReadSheetRowsTest, IgnoresEverythingAfterSheetData) {
  // The element left open after sheetData would be a syntax error if the reader went that far, so
  // success shows that it stops at the end of sheetData. The prefix and the namespace urn:any show
  // that elements are matched by local name alone.
  auto rows = ReadRows(
      WorkbookBuilder()
          .Sheet("Sheet1", "")
          .Part("xl/worksheets/sheet1.xml",
                "<x:worksheet xmlns:x=\"urn:any\"><x:sheetData><x:row><x:c><x:v>1</x:v></x:c></x:row></x:sheetData>"
                "<x:row><x:c><x:v>2</x:v></x:c></x:row><broken></x:worksheet>"));
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  EXPECT_EQ(rows.value(), (Rows{{"1"}}));
}

// Checks, at each row and at the end, that the texts of the row before are
// still what they were at their own call.
class PreviousRowChecker : public workbook::RowSink {
 public:
  // The check has to come before the members are replaced, or the new row would be compared with
  // itself. previous_ keeps the cells as the reader gave them, copies_ the characters as they were
  // at that moment.
  void Row(std::span<const workbook::SheetCell> cells) override {
    CheckPrevious();
    previous_.assign(cells.begin(), cells.end());
    copies_.clear();
    for (const workbook::SheetCell& cell : cells) copies_.emplace_back(cell.text);
    ++rows;
  }
  // The last row has no later Row call to check it, so it is checked here.
  void EndOfRows() override {
    CheckPrevious();
    ++ends;
  }
  // Drops the kept row without comparing it and starts the counts again, so that after a second
  // read of the part the totals cover that read alone.
  void Restart() override {
    previous_.clear();
    copies_.clear();
    rows = 0;
    ends = 0;
  }

  std::size_t rows = 0;
  std::size_t ends = 0;

 private:
  // Row calls this before it raises the count, so the number in the message is that of the row
  // being checked, counted from 1.
  void CheckPrevious() const {
    for (std::size_t i = 0; i < previous_.size(); ++i) EXPECT_EQ(previous_[i].text, copies_[i]) << "row " << rows;
  }

  // Filled together in Row with one copy for each cell, so one index serves both vectors.
  std::vector<workbook::SheetCell> previous_;
  std::vector<std::string> copies_;
};

TEST(ReadSheetRowsTest, KeepsEachRowsTextsThroughTheNextRow) {
  // Texts longer row by row, so the buffers grow; a gap of empty rows; and
  // the same after the scanner has given up (at the processing instruction)
  // and expat reads the part again.
  std::string rows;
  // Gives rows 1 to 6 and 37 to 42, with texts that double from 2 to 4096 characters.
  for (int r = 1; r <= 12; ++r) {
    const std::string n = std::to_string(r <= 6 ? r : r + 30);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + std::string(std::size_t{1} << r, 'a') +
            "</t></is></c>" + Num("B" + n, n + ".5") + "</row>";
  }
  for (const std::string& sheet_data : {rows, rows + "<?pi here?>"}) {
    auto opened = reference::OpenWorkbookBytes(WorkbookBuilder().Sheet("Sheet1", sheet_data).Build());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    PreviousRowChecker checker;
    Result<void> read = workbook::ReadSheetRowsInto(*opened.value(), "Sheet1", checker);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Twelve rows with cells and the thirty empty ones from 7 to 36, which the sink receives too.
    // Rows delivered before a restart are not counted.
    EXPECT_EQ(checker.rows, 42u);
    EXPECT_EQ(checker.ends, 1u);
  }
}

TEST(ReadSheetRowsTest, FailsOnDamagedRows) {
  struct Case {
    std::string sheet_data;
    std::string message;
  };
  const Case cases[] = {
      {"<row r=\"4.0\"/>", "invalid row number \"4.0\" in sheet Sheet1"},
      {"<row r=\"1048577\"/>", "invalid row number \"1048577\" in sheet Sheet1"},
      {"<row r=\"99999999999999999999999\"/>", "invalid row number \"99999999999999999999999\" in sheet Sheet1"},
      {"<row r=\"-1\"/>", "invalid row number \"-1\" in sheet Sheet1"},
      {"<row><c r=\"XFE3\"><v>1</v></c></row>", "invalid cell reference \"XFE3\" in sheet Sheet1"},
      {"<row><c r=\"A0\"><v>1</v></c></row>", "invalid cell reference \"A0\" in sheet Sheet1"},
      {"<row><c r=\"A1048577\"><v>1</v></c></row>", "invalid cell reference \"A1048577\" in sheet Sheet1"},
      {"<row><c r=\"12\"><v>1</v></c></row>", "invalid cell reference \"12\" in sheet Sheet1"},
      {"<row><c r=\"AB\"><v>1</v></c></row>", "invalid cell reference \"AB\" in sheet Sheet1"},
      {"<row><c r=\"A1B\"><v>1</v></c></row>", "invalid cell reference \"A1B\" in sheet Sheet1"},
      {"<row><c><v>1</v></c>\n</rows>", "XML syntax error on line 3: mismatched tag"},
      // With more cells behind it, a cell is read whole.
      {"<row><c r=\"A1B\" t=\"s\"><v>0</v></c>" + Num("B1", "2") + Num("C1", "3") + "</row>",
       "invalid cell reference \"A1B\" in sheet Sheet1"},
  };
  for (const Case& c : cases) {
    auto rows = ReadRows(WorkbookBuilder().Sheet("Sheet1", c.sheet_data));
    ASSERT_FALSE(rows.ok()) << c.sheet_data;
    EXPECT_EQ(rows.error().message, c.message);
  }
}

TEST(ReadSheetRowsTest, LoadsSharedPartsAtTheFirstRow) {
  // A broken shared-string or content-types part fails only once a row is met.
  auto broken_table = WorkbookBuilder().Part("xl/sharedStrings.xml", "<sst");
  // The builder is copied for each use, so the sheet added here is not in the workbook of the next
  // check. A row element without cells is enough to have the table loaded.
  EXPECT_TRUE(ReadRows(WorkbookBuilder(broken_table).Sheet("Sheet1", "")).ok());
  EXPECT_EQ(ReadRows(WorkbookBuilder(broken_table).Sheet("Sheet1", "<row/>")).error().message,
            "XML syntax error on line 1: unclosed token");
  auto wrong_types = WorkbookBuilder().Part("[Content_Types].xml", "<Types/>").Sheet("Sheet1", "<row/>");
  EXPECT_EQ(ReadRows(wrong_types).error().message,
            "xml: expected element <Types> in namespace "
            "\"http://schemas.openxmlformats.org/package/2006/content-types\" but have <Types> in no namespace");
}

TEST(ReadSheetRowsTest, ChecksTheSheetName) {
  struct Case {
    std::string name;
    std::string message;
  };
  // The two last names give the same message for different reasons: no sheet is called Other,
  // while Missing is listed in the workbook but its part has been dropped.
  const Case cases[] = {
      {"", "the sheet name can not be blank"},
      {std::string(32, 'x'), "the sheet name length exceeds the 31 characters limit"},
      {"'quoted", "the first or last character of the sheet name can not be a single quote"},
      {"a/b", "the sheet can not contain any of the characters :\\/?*[or]"},
      {"a[1]", "the sheet can not contain any of the characters :\\/?*[or]"},
      {"Other", "sheet Other does not exist"},
      {"Missing", "sheet Missing does not exist"},
  };
  WorkbookBuilder builder;
  builder.Sheet("Sheet1", "<row><c><v>1</v></c></row>").Sheet("Missing", "").Drop("xl/worksheets/sheet2.xml");
  for (const Case& c : cases) {
    auto rows = ReadRows(builder, c.name);
    ASSERT_FALSE(rows.ok()) << c.name;
    EXPECT_EQ(rows.error().message, c.message);
  }
  // Thirty-one characters, some of them outside ASCII, and any letter case.
  std::string long_name = std::string(29, 'x') + "Čž";
  // The two last letters take two bytes each in UTF-8, so the name is 31 characters but 33 bytes
  // long: the limit does not count bytes.
  auto named = ReadRows(WorkbookBuilder().Sheet(long_name, "<row><c><v>1</v></c></row>"), long_name);
  EXPECT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(ReadRows(builder, "SHEET1").value(), (Rows{{"1"}}));
}

TEST(ReadSheetRowsTest, FindsTheSheetIgnoringLetterCaseBeyondAscii) {
  // The first sheet has no part, so the name falls through to the second,
  // whose name differs only in the case of a letter outside ASCII.
  auto rows = ReadRows(WorkbookBuilder()
                           .Sheet("Přehled", "<row><c><v>1</v></c></row>")
                           .Sheet("PŘEHLED", "<row><c><v>2</v></c></row>")
                           .Drop("xl/worksheets/sheet1.xml"),
                       "Přehled");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  EXPECT_EQ(rows.value(), (Rows{{"2"}}));
}

}  // namespace

namespace {

// Puts a zero byte after each input byte, which is right for ASCII only; a letter of several UTF-8
// bytes would fall apart into several characters. The byte order mark is added here, so the
// argument must not bring its own.
std::string Utf16Le(const std::string& ascii_and_bom) {
  std::string out = "\xFF\xFE";
  for (char c : ascii_and_bom) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST(ReadSheetRowsTest, DecodesPartsFromTheirDeclaredEncodings) {
  const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  WorkbookBuilder builder;
  // Each part has its own encoding: one named plainly, one named with spaces around it, and one
  // with no declaration, marked only by its byte order mark.
  builder
      .Part("xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><sst xmlns=\"" + main_ns +
                                        "\"><si><t>caf\xE9 \x80 \x81</t></si></sst>")
      .Sheet("Sheet1", "")
      .Part("xl/worksheets/sheet1.xml",
            "<?xml version='1.0' encoding=' Shift_JIS '?><worksheet><sheetData><row><c t=\"s\"><v>0</v></c>"
            "<c t=\"inlineStr\"><is><t>\x93\xFA\x96\x7B</t></is></c></row></sheetData></worksheet>")
      .Part("xl/styles.xml", Utf16Le("<styleSheet xmlns=\"" + main_ns + "\"/>"));
  auto rows = ReadRows(builder);
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  // In windows-1252 the bytes E9 and 80 are é and €, while 81 comes through as U+0081, which is C2
  // 81 in UTF-8.
  EXPECT_EQ(rows.value(), (Rows{{"café € \xC2\x81", "日本"}}));
}

TEST(ReadSheetRowsTest, UnknownDeclaredEncodingsFail) {
  const std::string declaration = "<?xml version=\"1.0\" encoding='x-\"odd\\'?>";
  // The declared name holds one double quote and one backslash; the message puts a backslash
  // before each of them.
  const std::string message = R"(xml: opening charset "x-\"odd\\": unsupported charset: "x-\"odd\\")";
  // In the workbook part at opening, in the sheet and shared-string parts
  // when the sheet is read.
  EXPECT_EQ(ReadRows(WorkbookBuilder().Sheet("Sheet1", "").Part("xl/workbook.xml", declaration + "<workbook/>"))
                .error()
                .message,
            message);
  EXPECT_EQ(ReadRows(WorkbookBuilder().Sheet("Sheet1", "").Part("xl/worksheets/sheet1.xml", declaration + "<w/>"))
                .error()
                .message,
            message);
  // The row is needed here: without one the shared strings would not be loaded, and the read would
  // succeed.
  EXPECT_EQ(ReadRows(WorkbookBuilder().Sheet("Sheet1", "<row/>").Part("xl/sharedStrings.xml", declaration + "<sst/>"))
                .error()
                .message,
            message);
}

TEST(ReadSheetRowsTest, RefusesDoctypesInSheetParts) {
  auto rows = ReadRows(
      WorkbookBuilder()
          .Sheet("Sheet1", "")
          .Part("xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                "<w><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></w>"));
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().message, "XML syntax error on line 2: DOCTYPE is not allowed");
}

}  // namespace
