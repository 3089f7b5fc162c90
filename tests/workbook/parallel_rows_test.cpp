#include "workbook/parallel_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/workbooks.h"
#include "support/workbook_builder.h"
#include "workbook/package.h"

namespace {

using testing_support::WorkbookBuilder;

// Keeps every row as text (positions, shared marks and texts) and checks, at
// every call, that the texts of the row before are still what they were.
class CheckingSink : public workbook::RowSink {
 public:
  void Row(std::span<const workbook::SheetCell> cells) override {
    CheckPrevious();
    std::string row;
    for (const workbook::SheetCell& cell : cells) {
      row += std::to_string(cell.position) + (cell.shared ? "s" : "") + "=" + std::string(cell.text) + ";";
    }
    rows.push_back(row);
    previous_.assign(cells.begin(), cells.end());
    previous_texts_.clear();
    for (const workbook::SheetCell& cell : cells) previous_texts_.emplace_back(cell.text);
  }
  void EndOfRows() override {
    CheckPrevious();
    ended = true;
  }
  void Restart() override {
    rows.clear();
    previous_.clear();
    previous_texts_.clear();
    ++restarts;
  }

  std::vector<std::string> rows;
  bool ended = false;
  int restarts = 0;
  bool stale = false;

 private:
  void CheckPrevious() {
    for (std::size_t i = 0; i < previous_.size(); ++i) {
      if (previous_[i].text != previous_texts_[i]) stale = true;
    }
  }
  std::vector<workbook::SheetCell> previous_;
  std::vector<std::string> previous_texts_;
};

struct Reading {
  bool ok = false;
  std::string message;
  CheckingSink sink;
  workbook::ParallelReport report;
};

// Reads the first sheet in order, or in parallel with stretches of
// `chunk_bytes` on three workers (0: in order).
void ReadSheet(const std::string& bytes, std::size_t chunk_bytes, Reading& reading) {
  auto opened = reference::OpenWorkbookBytes(bytes);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  workbook::Workbook& book = *opened.value();
  const std::string name = workbook::ListSheets(book).front();
  Result<void> read;
  if (chunk_bytes == 0) {
    read = workbook::ReadSheetRowsInOrder(book, name, reading.sink);
  } else {
    workbook::ParallelOptions options;
    options.workers = 3;
    options.chunk_bytes = chunk_bytes;
    options.report = &reading.report;
    read = workbook::ReadSheetRowsParallel(book, name, reading.sink, options);
  }
  reading.ok = read.ok();
  if (!read) reading.message = read.error().message;
}

std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }
std::string Str(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
std::string Num(const std::string& ref, const std::string& value, int style = 0) {
  return "<c r=\"" + ref + "\"" + (style != 0 ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" + value +
         "</v></c>";
}

// Rows 1 to `count`: texts, numbers, a shared string and a styled number,
// one row a line.
std::string ManyRows(int count, int from = 1) {
  std::string data;
  for (int r = from; r < from + count; ++r) {
    const std::string n = std::to_string(r);
    data +=
        Row(r, Str("A" + n, "text " + n) + Num("B" + n, std::to_string(2000 + r % 30)) + "<c r=\"C" + n +
                   "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c>" + Num("D" + n, std::to_string(r) + ".25", 1)) +
        "\n";
  }
  return data;
}

const char kStyles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";

std::string Book(const std::string& sheet_data) {
  return WorkbookBuilder().SharedStrings({"<t>zero</t>", "<t>one</t>"}).Styles(kStyles).Sheet("S", sheet_data).Build();
}

// Each sheet read in parallel with stretches from one byte (a stretch per row)
// up: the same rows, texts, failures and messages as in order, texts valid
// through the next row, and the parallel road taken where the sheet allows it.
TEST(ParallelRowsTest, GivesWhatTheReadingInOrderGives) {
  struct Case {
    std::string name;
    std::string sheet_data;
    // Whether stretches of one byte (every row element a stretch, and every
    // "<row" that may be one cut at) can be read on their own.
    bool parallel;
  };
  const std::string rows = ManyRows(60);
  const std::string wide = [] {
    std::string cells;
    for (int c = 1; c <= 300; ++c) cells += Num(testing_support::ColumnName(c) + "2", std::to_string(c), c % 2);
    return cells;
  }();
  const Case cases[] = {
      {"rows one a line", rows, true},
      {"rows without line ends", Row(1, Str("A1", "a")) + Row(2, Str("A2", "b")) + Row(3, Str("A3", "c")), true},
      {"a row far wider than a stretch", Row(1, Str("A1", "h")) + Row(2, wide) + Row(3, Num("A3", "3")), true},
      {"gaps between rows and empty rows",
       Row(2, Num("A2", "2")) + "<row r=\"5\"/>" + Row(9, Num("C9", "9")) + Row(10, "<c r=\"A10\" s=\"1\"/>") +
           Row(12, Num("B12", "12")) + "<row r=\"40\"/>",
       true},
      {"a comment holding rows between rows",
       ManyRows(5) + "<!-- </row><row r=\"7\"><c r=\"A7\"><v>no</v></c></row> -->" + ManyRows(5, 6), false},
      {"a comment inside a row", Row(1, Num("A1", "1") + "<!-- > <row r=\"2\"> -->" + Num("B1", "2")) + ManyRows(4, 2),
       false},
      {"CDATA in a cell",
       ManyRows(5) + Row(6, "<c r=\"A6\" t=\"str\"><v><![CDATA[<row r=\"9\">]]></v></c>") + ManyRows(5, 7), false},
      {"a processing instruction between rows", ManyRows(5) + "<?pi <row r=\"7\"> ?>" + ManyRows(5, 6), false},
      {"an attribute value with a tag end before a row",
       Row(1, "<c r=\"A1\" x=\"a&gt;b\"><v>1</v></c>") + "<row r=\"2\" spans=\"1:2\" x=\"&lt;row\">" + Num("A2", "2") +
           "</row>" + ManyRows(3, 3),
       true},
      {"rows without r after the first",
       Row(1, Num("A1", "1")) + "<row>" + Num("A2", "2") + "</row><row>" + Num("A3", "3") + "</row>", false},
      {"a row element going back fills the entry before",
       Row(1, Num("A1", "1")) + Row(3, Num("A3", "3")) + Row(2, Num("A2", "back")) + Row(4, Num("A4", "4")), false},
      {"a damaged cell reference in a later stretch", ManyRows(20) + Row(21, Num("1A", "x")) + ManyRows(3, 22), true},
      {"a damaged row number in a later stretch", ManyRows(20) + "<row r=\"x21\">" + Num("A21", "x") + "</row>", true},
      {"a syntax error in a later stretch, lines counted from the start", ManyRows(20) + "<row r=\"21\"><c></row>",
       false},
      {"rows after the end of the sheet data are not read", ManyRows(5) + "</sheetData><sheetData>" + ManyRows(3, 6),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Book(c.sheet_data);
    Reading in_order;
    ReadSheet(bytes, 0, in_order);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{40}, std::size_t{300}, std::size_t{4096}}) {
      SCOPED_TRACE("stretches of " + std::to_string(chunk) + " bytes");
      Reading parallel;
      ReadSheet(bytes, chunk, parallel);
      EXPECT_EQ(parallel.ok, in_order.ok);
      EXPECT_EQ(parallel.message, in_order.message);
      EXPECT_EQ(parallel.sink.rows, in_order.sink.rows);
      EXPECT_EQ(parallel.sink.ended, in_order.sink.ended);
      EXPECT_FALSE(parallel.sink.stale);
      if (chunk == 1) {
        EXPECT_EQ(parallel.report.in_order, !c.parallel);
        if (c.parallel) {
          EXPECT_GT(parallel.report.stretches, 2u);
        }
      }
    }
  }
}

// The messages themselves, so that the comparison above is not between two
// equal wrong texts: the line of a syntax error in a late stretch counts the
// lines of every stretch before it.
TEST(ParallelRowsTest, FailuresInLaterStretchesKeepTheirMessages) {
  struct Case {
    std::string sheet_data;
    std::string message;
  };
  const Case cases[] = {
      // The declaration takes line 1, each row a line after it.
      {ManyRows(30) + "<row r=\"31\"><c></row>", "XML syntax error on line 32: mismatched tag"},
      {ManyRows(30) + Row(31, Num("A0", "1")), "invalid cell reference \"A0\" in sheet S"},
      {ManyRows(30) + "<row r=\"3.1\"/>", "invalid row number \"3.1\" in sheet S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Reading parallel;
    ReadSheet(Book(c.sheet_data), 64, parallel);
    EXPECT_FALSE(parallel.ok);
    EXPECT_EQ(parallel.message, c.message);
    EXPECT_FALSE(parallel.sink.ended);
  }
}

}  // namespace
