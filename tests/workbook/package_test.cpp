/*
 * Checks how a workbook package is opened, from bytes in memory or from a file: which sheets it
 * lists, which part each one leads to, and what message a damaged package gives. The tests take a
 * WorkbookBuilder, replace, drop or add parts, and open the result; some then read rows to show
 * that shared strings, formats and sheet parts were really found. A package without a usable
 * workbook part opens with an empty sheet list, while damage in other parts parsed at opening
 * makes the opening fail. The opened workbook is held by pointer and must outlive what is read
 * from it.
 */
#include "workbook/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <type_traits>

#include "reference/sheet_rows.h"
#include "reference/workbooks.h"
#include "support/system_texts.h"
#include "support/workbook_builder.h"
#include "workbook/sheet.h"

namespace {

using testing_support::WorkbookBuilder;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves as the namespace of the r:id attribute and also as the stem of relationship types, as in
// kRel + "/worksheet".
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Binds the prefix r, which the r:id attributes written by Sheet need in order to be well-formed.
std::string WorkbookXml(const std::string& sheets) {
  return kDeclaration + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" + sheets +
         "</sheets></workbook>";
}

// The root element has the package's own relationships namespace, which differs from kRel although
// both end in the same word.
std::string RelsXml(const std::string& relationships) {
  return kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         relationships + "</Relationships>";
}

// Each sheet gets sheetId 1, so only the name and the r:id tell sheets apart. `extra` goes in
// right after a closing quote and must bring its own leading space, as " state=\"hidden\"" does.
std::string Sheet(const std::string& name, const std::string& id, const std::string& extra = "") {
  return "<sheet name=\"" + name + "\" sheetId=\"1\" r:id=\"" + id + "\"" + extra + "/>";
}

// The type is that of a worksheet whatever the target is; the chart sheet test below uses it for a
// chartsheet part too. The target is written as given, so tests can pass relative, absolute and
// uncleaned paths.
std::string Rel(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/worksheet\" Target=\"" + target + "\"/>";
}

// Relative targets start from the folder of the workbook part: "./worksheets/../worksheets/s2.xml"
// becomes "xl/worksheets/s2.xml" and "../top.xml" becomes "top.xml". A leading slash starts from
// the package root instead.
TEST(OpenWorkbookTest, ListsSheetsInWorkbookOrderWithTheirParts) {
  std::string bytes =
      WorkbookBuilder()
          .Part("xl/workbook.xml",
                WorkbookXml(Sheet("Hidden", "rId1", " state=\"hidden\"") + Sheet("Second", "rId2") +
                            Sheet("Absolute", "rId3") + Sheet("NoPart", "rId4") + Sheet("Up", "rId5")))
          .Part("xl/_rels/workbook.xml.rels",
                RelsXml(Rel("rId1", "worksheets/sheet1.xml") + Rel("rId2", "./worksheets/../worksheets/s2.xml") +
                        Rel("rId3", "/xl/worksheets/s3.xml") + Rel("rId4", "worksheets/missing.xml") +
                        Rel("rId5", "../top.xml")))
          .Part("xl/worksheets/sheet1.xml", "<worksheet/>")
          .Part("xl/worksheets/s2.xml", "<worksheet/>")
          .Part("xl/worksheets/s3.xml", "<worksheet/>")
          .Part("top.xml", "<worksheet/>")
          .Build();
  auto opened = reference::OpenWorkbookBytes(bytes);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  const auto& sheets = opened.value()->sheets();
  ASSERT_EQ(sheets.size(), 5u);
  EXPECT_EQ(workbook::ListSheets(*opened.value()),
            (std::vector<std::string>{"Hidden", "Second", "Absolute", "NoPart", "Up"}));
  EXPECT_EQ(sheets[0].part, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheets[1].part, "xl/worksheets/s2.xml");
  EXPECT_EQ(sheets[2].part, "xl/worksheets/s3.xml");
  // A target that names no member leaves the part empty, but the sheet keeps its place in the
  // list.
  EXPECT_EQ(sheets[3].part, "");
  EXPECT_EQ(sheets[4].part, "top.xml");
}

// The relationship is chosen by its type and not by its place, since the officeDocument one comes
// second. For a workbook at the root, the relationships part is "_rels/book.xml.rels" and sheet
// targets start from the root.
TEST(OpenWorkbookTest, FindsTheWorkbookPartThroughThePackageRelationships) {
  std::string bytes = WorkbookBuilder()
                          .Part("_rels/.rels", RelsXml("<Relationship Id=\"a\" Type=\"" + kRel +
                                                       "/extended-properties\" Target=\"docProps/app.xml\"/>"
                                                       "<Relationship Id=\"b\" Type=\"" +
                                                       kRel + "/officeDocument\" Target=\"/book.xml\"/>"))
                          .Part("book.xml", WorkbookXml(Sheet("Root", "r1")))
                          .Part("_rels/book.xml.rels", RelsXml(Rel("r1", "sheets/one.xml")))
                          .Part("sheets/one.xml", "<worksheet/>")
                          .Build();
  auto opened = reference::OpenWorkbookBytes(bytes);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  ASSERT_EQ(opened.value()->sheets().size(), 1u);
  EXPECT_EQ(opened.value()->sheets()[0].part, "sheets/one.xml");
}

TEST(OpenWorkbookTest, PackagesWithoutAWorkbookPartHaveNoSheets) {
  // Sheet comes first in each chain, so the later Part or Drop decides what the package finally
  // holds. Unreadable package relationships count as no workbook here, unlike damage in the
  // workbook's own relationships, which the next test expects to fail.
  const std::vector<WorkbookBuilder> builders = {
      WorkbookBuilder().Sheet("S", "").Drop("_rels/.rels"),
      WorkbookBuilder().Sheet("S", "").Part("_rels/.rels", "<not closed"),
      WorkbookBuilder().Sheet("S", "").Part("xl/workbook.xml", WorkbookXml("")),
      WorkbookBuilder().Sheet("S", "").Part("xl/workbook.xml", kDeclaration),
      WorkbookBuilder().Sheet("S", "").Drop("xl/workbook.xml"),
  };
  for (const WorkbookBuilder& builder : builders) {
    auto opened = reference::OpenWorkbookBytes(builder.Build());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_TRUE(workbook::ListSheets(*opened.value()).empty());
  }
}

// No row is read here: the opening itself must fail, even for the calculation chain and the theme.
TEST(OpenWorkbookTest, FailsOnDamagedPartsParsedAtOpening) {
  struct Case {
    std::string part;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"xl/workbook.xml", kDeclaration + "<workbook xmlns=\"" + kMain + "\">\n<sheets>\n</workbook>",
       "XML syntax error on line 4: mismatched tag"},
      {"xl/workbook.xml", "<book xmlns=\"urn:other\"/>",
       "xml: expected element <workbook> in namespace \"" + kMain + "\" but have <book> in namespace \"urn:other\""},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
       "XML syntax error on line 1: no element found"},
      {"xl/styles.xml", "<styleSheet/>",
       "xml: expected element <styleSheet> in namespace \"" + kMain + "\" but have <styleSheet> in no namespace"},
      {"xl/calcChain.xml", "<calcChain xmlns=\"" + kMain + "\"><c r=\"A1\"></calcChain>",
       "XML syntax error on line 1: mismatched tag"},
      {"xl/theme/theme1.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><x/>",
       "XML syntax error on line 1: DOCTYPE is not allowed"},
  };
  for (const Case& c : cases) {
    // One bad part goes into an otherwise ordinary workbook, so the message can only come from
    // that part.
    auto opened = reference::OpenWorkbookBytes(WorkbookBuilder().Sheet("S", "").Part(c.part, c.content).Build());
    ASSERT_FALSE(opened.ok()) << c.part;
    EXPECT_EQ(opened.error().message, c.message);
  }
}

TEST(OpenWorkbookTest, RefusesPackagesDeclaringMoreThanTheSizeLimit) {
  // The size is checked before the member is inflated, so the lie is never
  // acted on.
  testing_support::ZipEntry entry = testing_support::MakeEntry("big", "x", 0);
  // One byte over the limit of 16777216000, while the member really holds the single byte "x".
  entry.declared_size = 16777216001;
  testing_support::ZipOptions options;
  // The declared size is above 4294967295, the most a 32-bit size field can hold, so it needs the
  // zip64 fields.
  options.zip64 = true;
  auto opened = reference::OpenWorkbookBytes(testing_support::BuildZip({entry}, options));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "unzip size exceeds the 16777216000 bytes limit");
}

TEST(OpenWorkbookTest, ReadsTheWholeFileAtTheCleanedPath) {
  testing_support::TempDir dir;
  std::string path = dir.Write("book.xlsx", WorkbookBuilder().Sheet("Data", "").Build());
  // The folder "sub" is never created, so on systems that resolve each step of a path this opens
  // only because "sub/.." is removed from the text first.
  auto opened = workbook::OpenWorkbook(dir.path().string() + "//./sub/../book.xlsx");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(workbook::ListSheets(*opened.value()), std::vector<std::string>{"Data"});
  auto missing = workbook::OpenWorkbook(dir.path().string() + "/./missing.xlsx");
  ASSERT_FALSE(missing.ok());
  // The message quotes the cleaned path, without the "/./" that was passed in.
  EXPECT_EQ(missing.error().message,
            "open " + (dir.path() / "missing.xlsx").string() + ": " + testing_support::MissingFileText());
  auto directory = workbook::OpenWorkbook(dir.path().string());
  ASSERT_FALSE(directory.ok());
#ifdef _WIN32
  // Windows refuses to open a folder as a file at all.
  EXPECT_EQ(directory.error().message, "open " + dir.path().string() + ": " + testing_support::AccessDeniedText());
#else
  // Here opening a folder succeeds and the first read fails, so the message starts with "read" and
  // not "open".
  EXPECT_EQ(directory.error().message, "read " + dir.path().string() + ": Is a directory");
#endif
}

// The file is read as its parts are needed: one that shrinks after opening,
// losing a part read later (the shared strings, stored behind the sheet and
// too large to be kept from their check at opening), fails that reading as a
// damaged archive instead of reading the part as empty.
TEST(OpenWorkbookTest, AFileThatShrinksAfterOpeningFailsTheReading) {
  testing_support::TempDir dir;
  // Drop clears any shared strings part of the builder's own, so the entry added here is the one
  // in use. Its comment of 16777217 spaces adds bulk without adding text to the string.
  const std::string bytes =
      WorkbookBuilder()
          .Sheet("Data", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
          .Drop("xl/sharedStrings.xml")
          .Entry(testing_support::MakeEntry("xl/sharedStrings.xml",
                                            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                            "<si><t>text</t></si><!--" +
                                                std::string((std::size_t{1} << 24) + 1, ' ') + "--></sst>"))
          .Build();
  const std::string path = dir.Write("book.xlsx", bytes);
  std::size_t header = 0;
  // Looks for the signature of local headers; the member's name starts 30 bytes after it, and the
  // compared name is 20 bytes long. Checking the name also rules out a signature that turns up
  // inside member data.
  for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 1)) {
    if (bytes.compare(at + 30, 20, "xl/sharedStrings.xml") == 0) header = at;
  }
  // Zero means the member was not found, or that it comes first, in which case cutting there would
  // leave nothing of the file.
  ASSERT_GT(header, 0u);
  // The untouched pass has to come first, because shrinking changes the file for good. It also
  // proves that the same archive reads well when left alone.
  for (bool shrink : {false, true}) {
    auto opened = workbook::OpenWorkbook(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // Must follow the opening: the cut also removes the central directory at the end of the
    // archive, without which the file would not open at all.
    if (shrink) std::filesystem::resize_file(path, header);
    auto rows = reference::ReadSheetRows(*opened.value(), "Data");
    if (!shrink) {
      ASSERT_TRUE(rows.ok()) << rows.error().message;
      EXPECT_EQ(rows.value().DenseRow(0), std::vector<std::string>{"text"});
      continue;
    }
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().message, "zip: not a valid zip file");
  }
}

}  // namespace

namespace {

// Replaces every occurrence of `from` in `text` with `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty, since an empty string is found at each position and the loop
  // would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Reads the first sheet into strings of its own, so the result outlives the workbook opened here.
// It uses EXPECT and returns early because ASSERT works only in functions returning void; after a
// failure the caller gets an empty list.
std::vector<std::vector<std::string>> AllRows(const std::string& bytes) {
  auto opened = reference::OpenWorkbookBytes(bytes);
  EXPECT_TRUE(opened.ok()) << opened.error().message;
  if (!opened.ok()) return {};
  auto names = workbook::ListSheets(*opened.value());
  auto rows = reference::ReadSheetRows(*opened.value(), names.at(0));
  EXPECT_TRUE(rows.ok()) << rows.error().message;
  std::vector<std::vector<std::string>> dense;
  // The check of rows.ok() in the condition keeps value() from being called on a failed reading.
  for (std::size_t i = 0; rows.ok() && i < rows.value().size(); ++i) dense.push_back(rows.value().DenseRow(i));
  return dense;
}

TEST(OpenWorkbookTest, OpensPackagesWithAnEmptyDeflateMemberWithoutData) {
  // As LibreOffice writes its thumbnail: Deflate, no data, sizes and CRC-32
  // zero in a data descriptor.
  testing_support::ZipEntry thumbnail = testing_support::MakeEntry("docProps/thumbnail.wmf", "", 8);
  // Even an empty Deflate stream normally takes two bytes, so a member with none at all is not a
  // valid stream and has to be accepted as a case of its own.
  thumbnail.raw_compressed = "";
  thumbnail.data_descriptor = true;
  std::string bytes =
      WorkbookBuilder().Sheet("Data", testing_support::InlineRow(1, {"a", "b"})).Entry(thumbnail).Build();
  EXPECT_EQ(AllRows(bytes), (std::vector<std::vector<std::string>>{{"a", "b"}}));
}

// Shared-string views point into the strings' own storage and the number
// formats into the styles: a workbook that moved would leave them dangling
// (a use-after-free that AddressSanitizer reported). A workbook cannot move;
// only the pointer to it can.
static_assert(!std::is_move_constructible_v<workbook::Workbook> && !std::is_move_assignable_v<workbook::Workbook>);
// A copy is ruled out for the same reason: its views would still point into the storage of the
// workbook it was copied from.
static_assert(!std::is_copy_constructible_v<workbook::Workbook> && !std::is_copy_assignable_v<workbook::Workbook>);

// Cell C1 has s="1", the second xf, whose id 4 shows 1234.5 as "1,234.50". The row therefore needs
// both the shared strings and the styles after the handover.
TEST(OpenWorkbookTest, AWorkbookHandedOnReadsItsSharedStringsAndFormats) {
  auto opened = reference::OpenWorkbookBytes(
      WorkbookBuilder()
          .SharedStrings({"<t>ab</t>", "<t>cd</t>"})
          .Styles("<styleSheet xmlns=\"" + kMain +
                  "\"><cellXfs count=\"2\"><xf/><xf numFmtId=\"4\"/></cellXfs></styleSheet>")
          .Sheet("S",
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                 "<c r=\"C1\" s=\"1\"><v>1234.5</v></c></row>")
          .Build());
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  // Moves the pointer out of the result; the workbook stays at its address, so views into it
  // remain valid.
  std::unique_ptr<workbook::Workbook> held = std::move(opened).value();
  auto rows = reference::ReadSheetRows(*held, "S");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value().DenseRow(0), (std::vector<std::string>{"ab", "cd", "1,234.50"}));
}

TEST(OpenWorkbookTest, StrictWorkbooksReadLikeTheirTransitionalTwins) {
  WorkbookBuilder transitional;
  transitional.SharedStrings({"<t>shared</t>"})
      .Styles("<styleSheet xmlns=\"" + kMain + "\"><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>")
      .Sheet("Data", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.50</v></c></row>");
  std::vector<testing_support::ZipEntry> strict_entries;
  // Takes each pair by value, because the content is rewritten below.
  for (auto [name, content] : transitional.Parts()) {
    content = ReplaceAll(content, "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                         "http://purl.oclc.org/ooxml/spreadsheetml/main");
    // Relationship types begin with this same text, so they change along with the namespace. The
    // namespace of the Relationships element is a different one and stays as it is.
    content = ReplaceAll(content, "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                         "http://purl.oclc.org/ooxml/officeDocument/relationships");
    strict_entries.push_back(testing_support::MakeEntry(name, content, 0));
  }
  std::string strict = testing_support::BuildZip(strict_entries);
  // Guards against a replacement that matched nothing, which would compare a workbook with itself.
  // The text can be found in the archive only because the members are stored with method 0,
  // uncompressed.
  ASSERT_NE(strict.find("purl.oclc.org"), std::string::npos);
  EXPECT_EQ(AllRows(strict), AllRows(transitional.Build()));
  // Pins the rows themselves, since two readings that both came back empty would also be equal.
  // Format id 0 shows "2.50" as "2.5".
  EXPECT_EQ(AllRows(strict), (std::vector<std::vector<std::string>>{{"shared", "2.5"}}));
}

TEST(OpenWorkbookTest, FindsPartsWhateverTheirSeparatorsAndCase) {
  WorkbookBuilder builder;
  // Neither the row nor the cell has a reference, so their places follow from their order.
  builder.SharedStrings({"<t>found</t>"}).Sheet("S", "<row><c t=\"s\"><v>0</v></c></row>");
  std::vector<testing_support::ZipEntry> entries;
  for (const auto& [name, content] : builder.Parts()) {
    // Only the member's name in the archive changes. The parts that refer to it keep the usual
    // spelling, so the lookup has to bridge the difference in case and in separators.
    std::string stored = name;
    if (name == "xl/sharedStrings.xml") stored = "XL\\SHAREDstrings.XML";
    if (name == "[Content_Types].xml") stored = "[content_types].XML";
    if (name == "xl/worksheets/sheet1.xml") stored = "xl\\worksheets\\sheet1.xml";
    entries.push_back(testing_support::MakeEntry(stored, content));
  }
  EXPECT_EQ(AllRows(testing_support::BuildZip(entries)), (std::vector<std::vector<std::string>>{{"found"}}));
}

TEST(OpenWorkbookTest, HiddenAndChartSheetsAreListedAndRead) {
  std::string bytes =
      WorkbookBuilder()
          .Part("xl/workbook.xml",
                WorkbookXml(Sheet("Chart", "rId1") + Sheet("Hidden", "rId2", " state=\"veryHidden\"")))
          .Part("xl/_rels/workbook.xml.rels",
                RelsXml(Rel("rId1", "chartsheets/sheet1.xml") + Rel("rId2", "worksheets/sheet2.xml")))
          .Part("xl/chartsheets/sheet1.xml", "<chartsheet xmlns=\"" + kMain +
                                                 "\"><sheetPr/><drawing r:id=\"x\" "
                                                 "xmlns:r=\"" +
                                                 kRel + "\"/></chartsheet>")
          .Part("xl/worksheets/sheet2.xml",
                "<worksheet xmlns=\"" + kMain + "\"><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>")
          .Build();
  auto opened = reference::OpenWorkbookBytes(bytes);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(workbook::ListSheets(*opened.value()), (std::vector<std::string>{"Chart", "Hidden"}));
  auto chart = reference::ReadSheetRows(*opened.value(), "Chart");
  ASSERT_TRUE(chart.ok());
  // A chart sheet has no sheet data: reading it succeeds and gives no rows.
  EXPECT_EQ(chart.value().size(), 0u);
  // The sheet is listed as "Hidden" but asked for as "hidden", so finding it by name must ignore
  // case.
  auto hidden = reference::ReadSheetRows(*opened.value(), "hidden");
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(hidden.value().DenseRow(0), std::vector<std::string>{"1"});
}

}  // namespace
