// Small hostile workbooks through the whole tool, each made so that a pass
// that is quadratic in what the workbook controls (a search restarted at
// every position, a list walked once for each of its entries) takes minutes,
// while a linear reading takes a fraction of a second. The tests assert no
// times: they run under a CTest timeout of their own (tests/CMakeLists.txt),
// so a quadratic pass fails them by running out of time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/csv_header.h"
#include "support/run_tool.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::InlineRow;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WorkbookBuilder;

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// One CSV record: Type, the year as MinYear, MaxYear and AllYears, Model
// and notes; every other field empty.
std::string Record(const std::string& type, const std::string& year, const std::string& model,
                   const std::string& notes = "") {
  std::vector<std::string> fields(20);
  fields[0] = type;
  fields[1] = fields[2] = fields[3] = year;
  fields[5] = model;
  fields[11] = notes;
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
  return line + "\n";
}

// A style sheet of the given numFmt elements (raw XML) and cell formats
// naming these number-format ids.
std::string Styles(const std::string& number_formats, const std::vector<std::string>& cell_format_ids) {
  std::string xml = std::string(kDeclaration) + "<styleSheet xmlns=\"" + std::string(kMain) + "\"><numFmts>" +
                    number_formats + "</numFmts><cellXfs>";
  for (const std::string& id : cell_format_ids) xml += "<xf numFmtId=\"" + id + "\"/>";
  return xml + "</cellXfs></styleSheet>";
}

struct Converted {
  RunResult run;
  std::string csv;
};

Converted Convert(const TempDir& dir, const std::string& workbook) {
  const std::string in = dir.Write("in.xlsx", workbook);
  const std::string out = (dir.path() / "out.csv").string();
  Converted converted{RunTool({in, out}, dir), {}};
  converted.csv = ReadFile(out);
  return converted;
}

TEST(LinearTimeTest, FormatCodeOfUnclosedBracketsBeforeLongText) {
  // 512 Ki "[" that no "]" closes, then a second section of a quoted text of
  // 32 MiB: a search for the "]" from every "[" would cross the text 512 Ki
  // times.
  const std::string brackets(std::size_t{1} << 19, '[');
  const std::string code = brackets + ";&quot;" + std::string(std::size_t{32} << 20, 'x') + "&quot;";
  TempDir dir;
  const Converted converted = Convert(
      dir,
      WorkbookBuilder()
          .Styles(Styles("<numFmt numFmtId=\"164\" formatCode=\"" + code + "\"/>", {"0", "164"}))
          .Sheet("S", InlineRow(1, {"h"}) +
                          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>T</t></is></c><c r=\"B2\"><v>2001</v></c>"
                          "<c r=\"J2\" s=\"1\"><v>5</v></c></row>")
          .Build());
  EXPECT_EQ(converted.run.status, 0) << converted.run.err;
  EXPECT_EQ(converted.run.err, "T 1\n");
  // The positive section has literals only: each "[", whatever the value.
  EXPECT_TRUE(converted.csv == testing_support::kCsvHeader + Record("T", "2001", "", brackets));
}

TEST(LinearTimeTest, TokensThatShowNothingCostNothingPerCell) {
  // Three codes of a number, a date and a text section, each with a million
  // colours that show nothing around what shows (the date's minutes follow
  // its hour across them), over 100,000 rows of distinct values: walking
  // every token for every value would take 10^11 steps.
  constexpr int kRows = 100000;
  std::string colours;
  for (int i = 0; i < 1000000; ++i) colours += "[Red]";
  const std::string number_formats = "<numFmt numFmtId=\"164\" formatCode=\"" + colours + "0" + colours +
                                     "\"/><numFmt numFmtId=\"165\" formatCode=\"h" + colours + ":mm" + colours +
                                     "\"/><numFmt numFmtId=\"166\" formatCode=\"0;0;0;" + colours + "@" + colours +
                                     "\"/>";
  std::string sheet = InlineRow(1, {"h"});
  for (int i = 0; i < kRows; ++i) {
    const std::string r = std::to_string(i + 2);
    const std::string n = std::to_string(i);
    sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>T</t></is></c><c r=\"B" + r +
             "\"><v>2001</v></c><c r=\"C" + r + "\" s=\"2\"><v>" + n + ".75</v></c><c r=\"F" + r +
             "\" t=\"inlineStr\" s=\"3\"><is><t>b" + n + "</t></is></c><c r=\"J" + r + "\" s=\"1\"><v>" + n +
             "</v></c></row>";
  }
  TempDir dir;
  const Converted converted = Convert(
      dir, WorkbookBuilder().Styles(Styles(number_formats, {"0", "164", "165", "166"})).Sheet("S", sheet).Build());
  EXPECT_EQ(converted.run.status, 0) << converted.run.err;
  EXPECT_EQ(converted.run.err, "T " + std::to_string(kRows) + "\n");
  // One group: the fields of its last row.
  std::vector<std::string> fields(20);
  fields[0] = "T";
  fields[1] = fields[2] = fields[3] = "2001";
  fields[4] = "18:00";
  fields[7] = "b" + std::to_string(kRows - 1);
  fields[11] = std::to_string(kRows - 1);
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
  EXPECT_EQ(converted.csv, testing_support::kCsvHeader + line + "\n");
}

TEST(LinearTimeTest, ManySheetsAndRelationships) {
  // 200,000 sheets, the second half all naming one id, and as many
  // relationships, none of whose targets exists but those of the first
  // sheet's id, which come last. Of those the first whose target exists
  // wins: the sheet is sheet1.xml, not other.xml.
  constexpr int kSheets = 200000;
  std::string workbook = std::string(kDeclaration) + "<workbook xmlns=\"" + std::string(kMain) +
                         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  std::string rels = std::string(kDeclaration) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  auto relationship = [&](const std::string& id, const std::string& target) {
    rels += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
  };
  for (int i = 1; i <= kSheets; ++i) {
    const std::string n = std::to_string(i);
    const std::string id = i == 1 ? "rId1" : i <= kSheets / 2 ? "rId" + n : "rIdShared";
    workbook += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"" + id + "\"/>";
    if (i > 1) relationship(i <= kSheets / 2 ? id : "rIdShared", "worksheets/missing" + n + ".xml");
  }
  relationship("rId1", "worksheets/missing.xml");
  relationship("rId1", "/xl/worksheets/../worksheets/sheet1.xml");
  relationship("rId1", "worksheets/other.xml");
  workbook += "</sheets></workbook>";
  rels += "</Relationships>";
  const std::string other = std::string(kDeclaration) + "<worksheet xmlns=\"" + std::string(kMain) + "\"><sheetData>" +
                            InlineRow(1, {"h"}) + InlineRow(2, {"Other", "1999"}) + "</sheetData></worksheet>";
  TempDir dir;
  const Converted converted = Convert(dir, WorkbookBuilder()
                                               .Sheet("S1", InlineRow(1, {"h"}) + InlineRow(2, {"T", "2001"}))
                                               .Part("xl/workbook.xml", workbook)
                                               .Part("xl/_rels/workbook.xml.rels", rels)
                                               .Part("xl/worksheets/other.xml", other)
                                               .Build());
  EXPECT_EQ(converted.run.status, 0) << converted.run.err;
  EXPECT_EQ(converted.run.err, "T 1\n");
  EXPECT_EQ(converted.csv, testing_support::kCsvHeader + Record("T", "2001", ""));
}

TEST(LinearTimeTest, ManyNumberFormatsAndCellFormats) {
  // 500,000 number formats and as many cell formats, each used by one cell,
  // naming ids the workbook does not define: each would be looked for in
  // every number format. The last cell's format names an id given twice,
  // after all the others; the first of the two is its code.
  constexpr int kFormats = 500000;
  std::string number_formats;
  std::vector<std::string> cell_format_ids = {"0"};
  std::string sheet = InlineRow(1, {"h"});
  for (int i = 0; i < kFormats; ++i) {
    number_formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.00\"/>";
    cell_format_ids.push_back(std::to_string(1000000 + i));
    const std::string r = std::to_string(i + 2);
    sheet += "<row r=\"" + r + "\"><c r=\"B" + r + "\" s=\"" + std::to_string(i + 1) + "\"><v>2001</v></c></row>";
  }
  number_formats +=
      "<numFmt numFmtId=\"700000\" formatCode=\"0.0\"/><numFmt numFmtId=\"700000\" formatCode=\"0.000\"/>";
  cell_format_ids.push_back("700000");
  const std::string r = std::to_string(kFormats + 2);
  sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>T</t></is></c><c r=\"B" + r + "\" s=\"" +
           std::to_string(kFormats + 1) + "\"><v>2001</v></c><c r=\"D" + r +
           "\" t=\"inlineStr\"><is><t>M</t></is></c></row>";
  TempDir dir;
  const Converted converted =
      Convert(dir, WorkbookBuilder().Styles(Styles(number_formats, cell_format_ids)).Sheet("S", sheet).Build());
  EXPECT_EQ(converted.run.status, 0) << converted.run.err;
  EXPECT_EQ(converted.run.err, "T " + std::to_string(kFormats + 1) + "\n");
  EXPECT_EQ(converted.csv, testing_support::kCsvHeader + Record("", "2001", "") + Record("T", "2001.0", "M"));
}

TEST(LinearTimeTest, LongTokensInASheetThatExpatReads) {
  // A CDATA section makes the scanner leave the sheet to expat, which gets
  // it piece by piece; a comment and an attribute value of 192 MiB each
  // would be gone over again from their start at every piece.
  const std::string long_text(std::size_t{192} << 20, 'x');
  TempDir dir;
  const Converted converted = Convert(
      dir, WorkbookBuilder()
               .Sheet("S", InlineRow(1, {"h"}) + "<!--" + long_text + "-->" + "<row r=\"2\" spans=\"" + long_text +
                               "\"><c r=\"A2\" t=\"inlineStr\"><is><t>"
                               "<![CDATA[T]]></t></is></c><c r=\"B2\"><v>2001</v></c></row>")
               .Build());
  EXPECT_EQ(converted.run.status, 0) << converted.run.err;
  EXPECT_EQ(converted.run.err, "T 1\n");
  EXPECT_EQ(converted.csv, testing_support::kCsvHeader + Record("T", "2001", ""));
}

}  // namespace
