// Hostile and damaged workbooks through the whole tool: each ends as the rules
// say, and the memory it takes stays within a bound that follows what the
// workbook really holds, whatever it declares.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/compound_writer.h"
#include "support/csv_header.h"
#include "support/run_tool.h"
#include "support/system_texts.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::BuildZip;
using testing_support::InlineRow;
using testing_support::MakeEntry;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WorkbookBuilder;
using testing_support::ZipEntry;

// Sanitizers reserve far more address space than they use and make resident
// memory larger; the resource checks only mean something without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int64_t kMiB = 1024;  // in the KiB of ru_maxrss
// What the tool takes with nothing to read: the code, the libraries, the
// reserve for running out of memory, buffers.
constexpr int64_t kBaseKib = 48 * kMiB;

void ExpectPeakBelow(const RunResult& run, int64_t kib) {
  if (kSanitized) return;
  EXPECT_LT(run.max_rss_kib, kib);
}

using testing_support::kCsvHeader;

std::vector<ZipEntry> Entries(const WorkbookBuilder& builder) {
  std::vector<ZipEntry> entries;
  for (const auto& [name, content] : builder.Parts()) entries.push_back(MakeEntry(name, content));
  return entries;
}

TEST(HostileTest, MembersNobodyNeedsAreCheckedInBoundedMemory) {
  TempDir dir;
  std::string in, bad;
  {
    // 400 MiB of zeros in a member of under 1 MiB: a thousandfold inflation.
    // (Built in a scope of its own: the child starts as a copy of this
    // process, and its peak memory would count these bytes.)
    std::vector<ZipEntry> entries =
        Entries(WorkbookBuilder().Sheet("S", InlineRow(1, {"h"}) + InlineRow(2, {"T", "2001"})));
    testing_support::ZipEntry bomb = MakeEntry("xl/media/bomb.bin", "");
    bomb.raw_compressed = testing_support::Deflate(std::string(400u << 20, '\0'));
    bomb.declared_size = 400u << 20;
    bomb.crc = 0x432befad;  // CRC-32 of 400 MiB of zeros
    entries.push_back(bomb);
    in = dir.Write("bomb.xlsx", BuildZip(entries));
    // The same bomb damaged at its end fails the opening.
    entries.back().crc = 1;
    bad = dir.Write("bad.xlsx", BuildZip(entries));
  }
  ASSERT_LT(ReadFile(in).size(), std::size_t{1} << 20);
  RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectPeakBelow(run, kBaseKib);

  run = RunTool({bad, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "panic: zip: checksum error\n\n\tstage: input\n\toperation: OpenWorkbook\n");
}

TEST(HostileTest, OneLargeSharedStringInManyCellsIsNotCopied) {
  TempDir dir;
  const std::string big(1u << 20, 'x');
  std::string sheet = InlineRow(1, {"header"});
  for (int r = 2; r <= 12001; ++r) {
    sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c><c r=\"B" +
             std::to_string(r) + "\"><v>2001</v></c><c r=\"J" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
  }
  std::string in =
      dir.Write("shared.xlsx", WorkbookBuilder().SharedStrings({"<t>" + big + "</t>"}).Sheet("S", sheet).Build());
  std::string out = (dir.path() / "out.csv").string();
  RunResult run = RunTool({in, out}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "T 12000\n");
  // One group: its record carries the big text twice (type and notes).
  EXPECT_TRUE(ReadFile(out) == kCsvHeader + big + ",2001,2001,2001,,,,,,,," + big + ",,,,,,,,\n");
  ExpectPeakBelow(run, kBaseKib + 16 * kMiB);
}

TEST(HostileTest, FarCellsAndHugeRowNumbers) {
  TempDir dir;
  struct Case {
    std::string sheet;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {InlineRow(1, {"h"}) + "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>far</t></is></c></row>", 0,
       "T 1048575\n"},
      {"<row r=\"1048577\"/>", 2,
       "panic: invalid row number \"1048577\" in sheet S\n\n\tstage: input\n\toperation: ReadSheetRows\n"},
      {"<row r=\"" + std::string(5000, '9') + "\"/>", 2,
       "panic: invalid row number \"" + std::string(5000, '9') +
           "\" in sheet S\n\n\tstage: input\n\toperation: ReadSheetRows\n"},
  };
  for (const Case& c : cases) {
    std::string in = dir.Write("far.xlsx", WorkbookBuilder().Sheet("S", c.sheet).Build());
    RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // A million rows without cells cost a few hundred bytes each at most.
    ExpectPeakBelow(run, kBaseKib + 400 * kMiB);
  }
}

TEST(HostileTest, DeepNestingManyMembersAndSharedData) {
  TempDir dir;
  // 100,000 nested elements inside a cell.
  std::string deep = "<row><c t=\"inlineStr\"><is>";
  for (int i = 0; i < 100000; ++i) deep += "<r>";
  deep += "<t>deep</t>";
  for (int i = 0; i < 100000; ++i) deep += "</r>";
  deep += "</is></c></row>";
  std::string in = dir.Write("deep.xlsx", WorkbookBuilder().Sheet("S", deep).Build());
  RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;

  // Thousands of members.
  std::vector<ZipEntry> entries = Entries(WorkbookBuilder().Sheet("S", InlineRow(1, {"h"})));
  for (int i = 0; i < 5000; ++i) entries.push_back(MakeEntry("xl/junk/" + std::to_string(i) + ".xml", "<x/>", 0));
  in = dir.Write("many.xlsx", BuildZip(entries));
  run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "T 0\n");

  // Two directory entries sharing one member's data (both are checked).
  testing_support::ZipOptions options;
  std::vector<ZipEntry> parts = Entries(WorkbookBuilder().Sheet("S", InlineRow(1, {"h"}) + InlineRow(2, {"T"})));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].name == "xl/worksheets/sheet1.xml") options.aliases.emplace_back(i, "xl/worksheets/copy.xml");
  }
  // And a thousand more entries naming one member of 1 MiB: the data is
  // checked once, and nothing of it is kept.
  parts.push_back(MakeEntry("xl/media/one.bin", std::string(1u << 20, 'z')));
  for (int i = 0; i < 1000; ++i) options.aliases.emplace_back(parts.size() - 1, "xl/media/" + std::to_string(i));
  in = dir.Write("overlap.xlsx", BuildZip(parts, options));
  run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectPeakBelow(run, kBaseKib);
}

TEST(HostileTest, ManySheetsNamingOneLongMemberShareItsName) {
  // 20,000 sheets naming one relationship whose target is a member with a
  // name of 60,000 bytes: a copy of the name for every sheet would take 1.2
  // GB.
  constexpr int kSheets = 20000;
  const std::string part = "xl/worksheets/" + std::string(60000, 'n') + ".xml";
  std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  for (int i = 0; i < kSheets; ++i) workbook += "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>";
  workbook += "</sheets></workbook>";
  WorkbookBuilder builder;
  builder.Sheet("S", InlineRow(1, {"h"}) + InlineRow(2, {"T", "2001"}));
  std::map<std::string, std::string> parts = builder.Parts();
  builder.Drop("xl/worksheets/sheet1.xml")
      .Part(part, parts["xl/worksheets/sheet1.xml"])
      .Part("xl/workbook.xml", workbook)
      .Part("xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"t\" Target=\"/" +
                part + "\"/></Relationships>");
  TempDir dir;
  const std::string in = dir.Write("in.xlsx", builder.Build());
  RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "T 1\n");
  ExpectPeakBelow(run, kBaseKib + 32 * kMiB);
}

TEST(HostileTest, LargeCompoundFilesAreRefusedWithoutBeingReadWhole) {
  // Files of 1 GiB that start with a small compound file and go on with
  // zeros (sparse: no disk is used). Only the structures on the way to the
  // EncryptionInfo stream are read, so memory stays at the base whatever the
  // file's size or what its header claims.
  constexpr uint64_t kFileSize = uint64_t{1} << 30;
  const std::string agile =
      std::string("\x04\0\x04\0\x40\0\0\0", 8) +
      "<?xml version=\"1.0\"?><encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"/>";
  const std::string encrypted = testing_support::BuildCompoundFile({{u"\x06"
                                                                     u"DataSpaces",
                                                                     std::string(300, 'd')},
                                                                    {u"EncryptionInfo", agile}},
                                                                   {4096});
  auto put32 = [](std::string& file, std::size_t at, uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // A header claiming `fat_sectors` FAT sectors, all of them the one real FAT
  // sector (0): the 109 in the header, the rest listed by one DIFAT sector
  // that is its own successor.
  auto claiming = [&](uint32_t fat_sectors) {
    std::string file = encrypted;
    const uint32_t difat = static_cast<uint32_t>(file.size() / 512 - 1);
    std::string sector(512, '\0');
    put32(sector, 508, difat);
    file += sector;
    put32(file, 0x2C, fat_sectors);
    put32(file, 0x44, difat);
    put32(file, 0x48, 1);
    for (std::size_t i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, 0);
    return file;
  };
  struct Case {
    std::string name;
    std::string head;
    std::string message;
  };
  const Case cases[] = {
      {"agile", encrypted, "zip: not a valid zip file"},
      {"legacy", testing_support::BuildCompoundFile({{u"Workbook", std::string(5000, 'w')}}),
       "unsupported workbook file format"},
      // A FAT of half a million sectors, as large as the file could need.
      {"large FAT", claiming(109 + 4000 * 127), "zip: not a valid zip file"},
      // Two million, beyond what the reader walks; and more than the file has.
      {"huge FAT", claiming(2000000), "unsupported workbook file format"},
      {"impossible FAT", claiming(0xFFFFFFFF), "unsupported workbook file format"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string in = dir.Write(c.name + ".xlsx", c.head);
    std::filesystem::resize_file(in, kFileSize);
    std::string out = dir.Write("out.csv", "kept");
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, "panic: " + c.message + "\n\n\tstage: input\n\toperation: OpenWorkbook\n") << c.name;
    EXPECT_EQ(ReadFile(out), "kept") << c.name;
    ExpectPeakBelow(run, kBaseKib + 4 * kMiB);
  }
}

TEST(HostileTest, LongFormatCodesTakeMemoryByTheirLength) {
  // Format codes of 32 MiB (a styles part that compresses to almost
  // nothing): one of unclosed brackets, one of a mix of short tokens of
  // every kind that cannot be joined. At 170 bytes a token the first would
  // take over 5 GiB. The negative sections hold them; the positive value
  // shows through "0".
  constexpr std::size_t kCodeBytes = std::size_t{32} << 20;
  std::string mixed;
  while (mixed.size() < kCodeBytes) mixed += "[Red]_)*x&quot;a&quot;\\b0#?,.%E+";
  for (const std::string& tokens : {std::string(kCodeBytes, '['), mixed}) {
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts><numFmt "
        "numFmtId=\"164\" formatCode=\"0;" +
        tokens + "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    TempDir dir;
    const std::string in =
        dir.Write("codes.xlsx",
                  WorkbookBuilder()
                      .Styles(styles)
                      .Sheet("S", InlineRow(1, {"h"}) + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>T</t></is></c>"
                                                        "<c r=\"B2\" s=\"1\"><v>2001</v></c></row>")
                      .Build());
    const std::string out = (dir.path() / "out.csv").string();
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "T 1\n");
    EXPECT_EQ(ReadFile(out), kCsvHeader + "T,2001,2001,2001,,,,,,,,,,,,,,,,\n");
    // The part, its attribute's text and the compiled code, each a few times
    // the code's length at most.
    ExpectPeakBelow(run, kBaseKib + 200 * kMiB);
  }
}

TEST(HostileTest, RunningOutOfMemoryEndsWithAMessage) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  if (testing_support::UnderWine()) GTEST_SKIP() << "wine does not enforce a job's memory limit";
  TempDir dir;
  // A shared-string part of 300 MiB, inflated whole when the first row is met,
  // under an address-space limit of 256 MiB.
  std::vector<ZipEntry> entries = Entries(WorkbookBuilder().Sheet("S", InlineRow(1, {"h"})));
  entries.push_back(MakeEntry("xl/sharedStrings.xml",
                              "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                              "main\"><si><t>" +
                                  std::string(300u << 20, 'a') + "</t></si></sst>"));
  std::string in = dir.Write("big.xlsx", BuildZip(entries));
  RunOptions limits;
  limits.address_space_bytes = uint64_t{256} << 20;
  RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir, limits);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "panic: out of memory\n\n\tstage: input\n\toperation: ReadSheetRows\n");
}

}  // namespace
