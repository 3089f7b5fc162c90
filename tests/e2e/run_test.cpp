// Runs the built tool on small workbooks and checks the exact output file,
// the log lines, the abnormal ends and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/csv_header.h"
#include "support/run_tool.h"
#include "support/system_texts.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::InlineRow;
using testing_support::kCsvHeader;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WorkbookBuilder;

// The workbooks saved by real programs, and the CSV files they must give.
const std::string kFixtures = YEARLOOM_FIXTURES;

// One data row: type, year, make, model, part number, description, notes,
// app type, engine size, and column R.
std::vector<std::string> Data(const std::string& year, const std::string& model, const std::string& part,
                              const std::string& notes = "", const std::string& app_type = "Automotive",
                              const std::string& carb = "") {
  // Eighteen cells, one for each of the columns A to R, so `carb` lands in column R. Cells the
  // tests don't vary hold fixed text, which keeps rows with the same model, part and app type in
  // one group.
  return {"Filter", year,     "Make", model, "I4", "Brand", part, "123",   "Oil filter",
          notes,    app_type, "7",    "1.6", "",   "",      "N",  "AAIA1", carb};
}

// The header takes row 1, so the element at index i becomes sheet row i + 2, while the tool's log
// numbers the same record i. An empty list gives a sheet with the header alone.
std::string SheetOf(const std::vector<std::vector<std::string>>& data_rows) {
  std::string xml = InlineRow(1, {"Type", "Year", "Make", "Model"});
  for (std::size_t i = 0; i < data_rows.size(); ++i) xml += InlineRow(static_cast<int>(i) + 2, data_rows[i]);
  return xml;
}

// Builds the output line for one group: twenty fields, since the single year column of the input
// becomes the smallest year, the largest year and the joined list.
std::string Line(const std::string& min, const std::string& max, const std::string& all, const std::string& model,
                 const std::string& part, const std::string& notes = "", const std::string& app_type = "Automotive",
                 const std::string& carb = "") {
  // Nothing is quoted here, so a caller whose field holds a comma must pass it already in quotes,
  // as the "x, y" case does.
  return "Filter," + min + "," + max + "," + all + ",Make," + model + ",I4,Brand," + part + ",123,Oil filter," + notes +
         "," + app_type + ",7,1.6,,,N,AAIA1," + carb + "\n";
}

// Records 0 and 1 are neighbours with one key and fold into 2010|2012, with the notes "b" of the
// later row. Record 4 has the same key but comes after the Accord rows, so it gets a line of its
// own. Record 3 differs from record 2 only by the lower-case app type and the notes, which is
// enough to split the group and to keep it out of the log.
TEST(RunTest, ConvertsFoldsAndLogs) {
  TempDir dir;
  std::string in = dir.Write(
      "in.xlsx",
      WorkbookBuilder()
          .Sheet("Apps", SheetOf({Data("2012", "Octavia", "P1", "a"), Data("2010", "Octavia", "P1", "b"),
                                  Data("2011", "Accord", "P2", "x, y"), Data("2011", "Accord", "P2", "", "automotive"),
                                  Data("2014", "Octavia", "P1", "c", "Automotive", "EO-1")}))
          .Sheet("Other", SheetOf({Data("1999", "Ignored", "P9")}))
          .Build());
  std::string out = (dir.path() / "out.csv").string();
  // Arguments after the second are ignored, and the sheet named Other must leave nothing in the
  // log, the count or the output.
  RunResult run = RunTool({in, out, "extra", "arguments"}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "T 0 octavia\nT 1 octavia\nT accord\nT 4 octavia\nT 5\n");
  EXPECT_EQ(ReadFile(out), kCsvHeader + Line("2010", "2012", "2010|2012", "Octavia", "P1", "b") +
                               Line("2011", "2011", "2011", "Accord", "P2", "\"x, y\"") +
                               Line("2011", "2011", "2011", "Accord", "P2", "", "automotive") +
                               Line("2014", "2014", "2014", "Octavia", "P1", "c", "Automotive", "EO-1"));
}

TEST(RunTest, ManyLogLinesComeWholeAndInOrder) {
  // Far more lines than one write of the log takes, of two lengths: every
  // line whole, none lost or repeated, the count last.
  std::vector<std::vector<std::string>> rows;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // Records 3, 10, 17 and so on are Accords, so the longer and shorter lines alternate unevenly
    // and don't line up with a fixed buffer size.
    const bool accord = i % 7 == 3;
    rows.push_back(Data(std::to_string(1900 + i % 100), accord ? "Accord" : "Octavia", "P" + std::to_string(i / 10)));
    // An octavia line carries the record's index among all records, Accords included, so the
    // numbers skip at each Accord. An accord line carries no number.
    expected += accord ? "T accord\n" : "T " + std::to_string(i) + " octavia\n";
  }
  // The last line is the count of data rows, 3000, one more than the highest index.
  expected += "T 3000\n";
  TempDir dir;
  std::string in = dir.Write("in.xlsx", WorkbookBuilder().Sheet("Apps", SheetOf(rows)).Build());
  RunResult run = RunTool({in, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, expected);
}

// Without data rows the run still succeeds, logs a count of 0 and writes a file holding just the
// header line.
TEST(RunTest, SheetsWithoutDataRows) {
  TempDir dir;
  struct Case {
    std::string name;
    WorkbookBuilder builder;
  };
  // In the second case the first sheet has no rows at all while the second sheet has data: the
  // tool must not move on to a later sheet in search of rows.
  const Case cases[] = {
      {"header only", WorkbookBuilder().Sheet("A", SheetOf({}))},
      {"empty first sheet", WorkbookBuilder().Sheet("A", "").Sheet("B", SheetOf({Data("2001", "M", "P")}))},
  };
  // Both cases write the same in.xlsx and out.csv, so the second run also has to replace the files
  // the first one left.
  for (const Case& c : cases) {
    std::string in = dir.Write("in.xlsx", c.builder.Build());
    std::string out = (dir.path() / "out.csv").string();
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "T 0\n") << c.name;
    EXPECT_EQ(ReadFile(out), kCsvHeader) << c.name;
  }
}

TEST(RunTest, CountsEveryDataRowAndPadsShortRows) {
  TempDir dir;
  std::vector<std::vector<std::string>> rows;
  // These rows take sheet rows 2 to 251. Their years repeat every 30 rows, from 1990 to 2019, and
  // model and part stay the same, so all 250 fold into one group.
  for (int i = 0; i < 250; ++i) rows.push_back(Data(std::to_string(1990 + i % 30), "M", "P"));
  std::string sheet = SheetOf(rows) + InlineRow(253, {"Short", "2000"});  // rows 252 blank, 253 short
  std::string in = dir.Write("in.xlsx", WorkbookBuilder().Sheet("A", sheet).Build());
  std::string out = (dir.path() / "out.csv").string();
  RunResult run = RunTool({in, out}, dir);
  EXPECT_EQ(run.status, 0);
  // 250 full rows, the gap at row 252 and the short row 253 make 252: a row number missing between
  // two rows counts as a blank data row.
  EXPECT_EQ(run.err, "T 252\n");
  std::string csv = ReadFile(out);
  std::string all;
  // Each year appears once and in ascending order, the form the folded list takes, however often
  // the rows repeat it.
  for (int y = 1990; y < 2020; ++y) all += (all.empty() ? "" : "|") + std::to_string(y);
  // The blank row and the short row both have an empty key: one group, its
  // years the blank row's empty one and 2000.
  EXPECT_EQ(csv, kCsvHeader + Line("1990", "2019", all, "M", "P") + "Short,,2000,|2000" + std::string(16, ',') + "\n");
}

// Each failure must end with status 2, print nothing on standard output and name the stage, and
// the operation where there is one.
TEST(RunTest, FailuresEndWithTheirMessageAndLeaveTheOutputUntouched) {
  TempDir dir;
  std::string good =
      dir.Write("good.xlsx", WorkbookBuilder().Sheet("A", SheetOf({Data("2001", "Octavia", "P")})).Build());
  std::string no_sheets = dir.Write("none.xlsx", WorkbookBuilder().Build());
  std::string bad_row = dir.Write("bad.xlsx", WorkbookBuilder().Sheet("A", "<row r=\"x\"/>").Build());
  std::string not_zip = dir.Write("text.xlsx", "just text");
  std::string existing = dir.Write("existing.csv", "old contents");
  // The folder "no" is never created, so opening this output path must fail.
  std::string missing_dir = (dir.path() / "no" / "out.csv").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases follow the order of a run: arguments, input, then output. An input failure prints no
  // log lines, while an output failure comes after "T 0 octavia", because the records are read and
  // logged before the output file is opened. The closing count is missing in both, as it belongs
  // to a run that succeeds.
  const Case cases[] = {
      {{}, "T yearloom <input.xlsx> <output.csv>\npanic: not enough arguments\n\n\tstage: argument check\n"},
      {{good}, "T yearloom <input.xlsx> <output.csv>\npanic: not enough arguments\n\n\tstage: argument check\n"},
      {{(dir.path() / "missing.xlsx").string(), existing},
       "panic: open " + (dir.path() / "missing.xlsx").string() + ": " + testing_support::MissingFileText() +
           "\n\n\tstage: input\n\toperation: OpenWorkbook\n"},
      {{not_zip, existing}, "panic: zip: not a valid zip file\n\n\tstage: input\n\toperation: OpenWorkbook\n"},
      {{no_sheets, existing}, "panic: workbook has no sheets\n\n\tstage: input\n"},
      {{bad_row, existing},
       "panic: invalid row number \"x\" in sheet A\n\n\tstage: input\n\toperation: ReadSheetRows\n"},
      {{good, missing_dir},
       "T 0 octavia\npanic: open " + missing_dir + ": " + testing_support::MissingFolderText() +
           "\n\n\tstage: output\n\toperation: OpenOutFile\n"},
      {{good, dir.path().string()},
       "T 0 octavia\npanic: open " + dir.path().string() +
           ": is a directory\n\n\tstage: output\n\toperation: OpenOutFile\n"},
      {{good, ""},
       "T 0 octavia\npanic: open : " + testing_support::MissingFileText() +
           "\n\n\tstage: output\n\toperation: OpenOutFile\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunTool(c.args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    // Checked after every case, since several of them name this file as output: a run that fails
    // on its input must not have opened and emptied it.
    EXPECT_EQ(ReadFile(existing), "old contents");
    // The tool must not create the missing folder on its own either.
    EXPECT_FALSE(std::filesystem::exists(missing_dir));
  }
}

// Names go in as UTF-8 and must reach the file system unchanged, for the input, the output and the
// error message alike.
TEST(RunTest, NamesOutsideAsciiAndLongPathsReachTheFilesTheyName) {
  TempDir dir;
  const std::string expected = kCsvHeader + Line("2001", "2001", "2001", "Octavia", "P");
  std::string good = WorkbookBuilder().Sheet("A", SheetOf({Data("2001", "Octavia", "P")})).Build();
  // A file whose name differs only by a letter's accent holds other data: it
  // must not be read in place of the one named.
  dir.Write("prehled.xlsx", WorkbookBuilder().Sheet("A", SheetOf({Data("1999", "Other", "X")})).Build());
  // The "e" after \x99 is written as \x65 because a hex escape takes in every hex digit that
  // follows, and a plain "e" would be read as part of it.
  const std::string names[] = {"\xC5\xA0koda.xlsx", "caf\xC3\xA9.xlsx", "p\xC5\x99\x65hled.xlsx",
                               "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.xlsx", "\xE5\xA0\xB1\xE5\x91\x8A.xlsx"};
  for (const std::string& name : names) {
    const std::string in = dir.Write(name, good);
    // The output name holds an accented letter too, so both arguments are tested in each run.
    const std::string out = testing_support::Utf8(dir.path() / std::u8string(u8"v\u00FDstup.csv"));
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
    // The path is rebuilt from a u8string because a path made from a plain string is read in the
    // system's narrow encoding on Windows, which need not be UTF-8.
    EXPECT_EQ(ReadFile(std::filesystem::path(std::u8string(out.begin(), out.end()))), expected) << name;
  }
  // The message names the file in UTF-8, also on a standard error that is a
  // file rather than a console.
  const std::string missing = testing_support::Utf8(dir.path() / std::u8string(u8"chyb\u00ED.xlsx"));
  RunResult failed = RunTool({missing, (dir.path() / "out.csv").string()}, dir);
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, "panic: open " + missing + ": " + testing_support::MissingFileText() +
                            "\n\n\tstage: input\n\toperation: OpenWorkbook\n");

  // Paths far beyond the 260 characters of the old Windows limit.
  std::filesystem::path deep = dir.path();
  // Eight nested folders of 40 letters add 328 characters with their separators, while each single
  // name stays short enough for common file systems.
  for (int i = 0; i < 8; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string in = (deep / "in.xlsx").string();
  std::ofstream(deep / "in.xlsx", std::ios::binary) << good;
  const std::string out = (deep / "out.csv").string();
  // Makes sure the path is really long; otherwise the run below would prove nothing.
  ASSERT_GT(out.size(), 300u);
  RunResult long_run = RunTool({in, out}, dir);
  EXPECT_EQ(long_run.status, 0) << long_run.err;
  EXPECT_EQ(ReadFile(deep / "out.csv"), expected);
}

#ifdef _WIN32
// The input path is cleaned with the volume kept out of the lexical steps:
// ".." never climbs above a drive or a share, and the message names the
// cleaned path.
TEST(RunTest, WindowsVolumesStayInTheCleanedInputPath) {
  TempDir dir;
  dir.Write("in.xlsx", WorkbookBuilder().Sheet("A", SheetOf({Data("2001", "Octavia", "P")})).Build());
  // The drive is split from the rest so that the inputs below can put "..", "." and doubled
  // separators between the two.
  const std::string drive = dir.path().root_name().string();  // "C:"
  const std::string rest = dir.path().relative_path().string();
  const std::string out = (dir.path() / "out.csv").string();
  const std::string inputs[] = {drive + "\\..\\..\\" + rest + "\\in.xlsx",
                                "\\\\?\\" + dir.path().string() + "\\in.xlsx", drive + "/" + rest + "//./in.xlsx"};
  for (const std::string& in : inputs) {
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 0) << in << "\n" << run.err;
  }
  struct Case {
    std::string in;
    std::string cleaned;
  };
  // In the first case the ".." after the drive is dropped and the later one removes the last
  // folder of the temporary path. In the second, both ".." stop at the share, which belongs to the
  // volume.
  const Case missing[] = {
      {drive + "\\..\\" + rest + "\\..\\missing.xlsx",
       drive + "\\" + dir.path().parent_path().relative_path().string() + "\\missing.xlsx"},
      {"\\\\server\\share\\..\\..\\missing.xlsx", "\\\\server\\share\\missing.xlsx"},
  };
  for (const Case& c : missing) {
    RunResult run = RunTool({c.in, out}, dir);
    EXPECT_EQ(run.status, 2) << c.in;
    // "panic: open " is 12 characters long, so the search starts at the path and skips the colon
    // of "panic:". The colon of a drive is followed by a backslash and doesn't match. The system's
    // text after the path is left out, as it depends on why the open failed.
    EXPECT_EQ(run.err.substr(0, run.err.find(": ", 12) + 2), "panic: open " + c.cleaned + ": ") << c.in;
  }
}
#endif

// A log that can't be written must change neither the exit status nor the output: 0 with a full
// CSV for a good input, 2 without an output file for a missing one.
TEST(RunTest, LogLinesThatCannotBeWrittenAreDropped) {
  TempDir dir;
  std::string good =
      dir.Write("good.xlsx", WorkbookBuilder().Sheet("A", SheetOf({Data("2001", "Octavia", "P")})).Build());
  std::string expected = kCsvHeader + Line("2001", "2001", "2001", "Octavia", "P");
  struct Case {
    testing_support::ErrorStream stream;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {testing_support::ErrorStream::kClosedPipe, good, 0},
      {testing_support::ErrorStream::kClosedPipe, (dir.path() / "missing.xlsx").string(), 2},
      // With the standard error closed, the output file must not take its
      // place and receive the log lines.
      {testing_support::ErrorStream::kClosed, good, 0},
      {testing_support::ErrorStream::kClosed, (dir.path() / "missing.xlsx").string(), 2},
  };
  for (const Case& c : cases) {
    std::string out = (dir.path() / "out.csv").string();
    // Each case starts without an output file, or the one left by an earlier case would spoil the
    // check that a failed run creates none.
    std::filesystem::remove(out);
    testing_support::RunOptions options;
    options.error_stream = c.stream;
    RunResult run = RunTool({c.input, out}, dir, options);
    EXPECT_EQ(run.status, c.status) << c.input;
    if (c.status == 0)
      EXPECT_EQ(ReadFile(out), expected) << c.input;
    else
      EXPECT_FALSE(std::filesystem::exists(out)) << c.input;
  }
}

#ifndef _WIN32
// A broken pipe or a file-size limit under the output is a write error with
// the system's text, never a death by signal.
TEST(RunTest, OutputThatMeetsABrokenPipeOrTheFileSizeLimitFailsToWrite) {
  TempDir dir;
  // More output than a pipe holds, so that the writer meets the closed end
  // whatever the timing.
  std::vector<std::vector<std::string>> rows;
  // Every row has its own part number, so nothing folds and the output is 1000 lines of over 100
  // characters each, more than the usual 64 KiB of a Linux pipe.
  for (int i = 0; i < 1000; ++i) rows.push_back(Data("2001", "M", "P" + std::to_string(i), std::string(100, 'n')));
  std::string in = dir.Write("in.xlsx", WorkbookBuilder().Sheet("A", SheetOf(rows)).Build());

  std::string fifo = (dir.path() / "fifo.csv").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer opens it, so this needs its own thread. The
  // reader then closes its end at once without reading, which leaves the tool writing to a pipe
  // nobody reads.
  std::thread reader([&fifo] { close(open(fifo.c_str(), O_RDONLY)); });
  RunResult piped = RunTool({in, fifo}, dir);
  // Should the tool never have opened the FIFO, the reader still waits for a
  // writer: one that comes and goes at once lets it end.
  if (int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
  // The thread must be joined before any check can leave the test, as destroying a running
  // std::thread ends the whole program.
  reader.join();
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err, "panic: write " + fifo + ": Broken pipe\n\n\tstage: output\n\toperation: WriteAppsCsv\n");

  std::string out = (dir.path() / "out.csv").string();
  testing_support::RunOptions options;
  // The limit is far below the size of the full output, so the write fails part of the way
  // through.
  options.file_size_bytes = 5000;
  RunResult limited = RunTool({in, out}, dir, options);
  EXPECT_EQ(limited.status, 2);
  // Just the first line is compared here; the stage and operation lines are covered by the FIFO
  // run above.
  EXPECT_EQ(limited.err.substr(0, limited.err.find('\n')), "panic: write " + out + ": File too large");
  // The file holds exactly the bytes that fitted: the partial output stays on disk after the
  // failure.
  EXPECT_EQ(ReadFile(out).size(), 5000u);
}
#endif

TEST(RunTest, WriteFailureEndsAfterTheFileWasOpened) {
  // The path is empty on a system without such a device, and the test is then skipped rather than
  // failed.
  const std::string full = testing_support::FullDevicePath();
  if (full.empty()) GTEST_SKIP() << "no device that is always full";
  TempDir dir;
  std::string in = dir.Write("in.xlsx", WorkbookBuilder().Sheet("A", SheetOf({Data("2001", "M", "P")})).Build());
  RunResult run = RunTool({in, full}, dir);
  EXPECT_EQ(run.status, 2);
  // The operation is WriteAppsCsv and not OpenOutFile, because the device opens normally and
  // refuses the data. No count line comes before the message, so the count is logged after the
  // writing has succeeded.
  EXPECT_EQ(run.err, "panic: write " + full + ": " + testing_support::DiskFullText() +
                         "\n\n\tstage: output\n\toperation: WriteAppsCsv\n");
}

// Workbooks saved by real programs, each with the CSV it must give.
TEST(RunTest, ConvertsWorkbooksSavedByOfficePrograms) {
  struct Case {
    std::string workbook;
    std::string csv;
  };
  // The two plain workbooks share one expected CSV: what the saving program does differently
  // inside the file must not show in the output.
  const Case cases[] = {
      {kFixtures + "/plain_libreoffice.xlsx", kFixtures + "/plain.csv"},
      {kFixtures + "/plain_openpyxl.xlsx", kFixtures + "/plain.csv"},
      {kFixtures + "/types_libreoffice.xlsx", kFixtures + "/types.csv"},
      {kFixtures + "/../../examples/applications.xlsx", kFixtures + "/applications.csv"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no output of an earlier workbook can pass for this one's.
    TempDir dir;
    std::string out = (dir.path() / "out.csv").string();
    RunResult run = RunTool({c.workbook, out}, dir);
    EXPECT_EQ(run.status, 0) << c.workbook << "\n" << run.err;
    EXPECT_EQ(ReadFile(out), ReadFile(c.csv)) << c.workbook;
  }
}

// Both files are refused while being opened, each with its own message, and before any output file
// exists.
TEST(RunTest, RefusesEncryptedAndLegacyWorkbooksSavedByLibreOffice) {
  struct Case {
    std::string workbook;
    std::string message;
  };
  const Case cases[] = {
      {kFixtures + "/encrypted_libreoffice.xlsx", "zip: not a valid zip file"},
      {kFixtures + "/legacy_libreoffice.xls", "unsupported workbook file format"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string out = (dir.path() / "out.csv").string();
    RunResult run = RunTool({c.workbook, out}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "panic: " + c.message + "\n\n\tstage: input\n\toperation: OpenWorkbook\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(RunTest, CellsShowThroughTheirNumberFormats) {
  // A cell's s attribute is an index into cellXfs, not a format id: 0 is the general format, 1 is
  // "0.0", 2 the built-in id 14, 3 the built-in id 4 and 4 "yyyy-mm-dd". Ids 164 and 165 are
  // defined in numFmts, the other two are not.
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
      "<cellXfs count=\"5\"><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/>"
      "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";
  // `value` goes in as stored, so with type "s" it is an index into the shared strings and with
  // "b" it is 0 or 1. Without a type the attribute is left out and the cell is a number.
  auto cell = [](const std::string& ref, const std::string& value, int style, const std::string& type = "") {
    return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\"" + (type.empty() ? "" : " t=\"" + type + "\"") +
           "><v>" + value + "</v></c>";
  };
  // Columns C, E to I, N, O and R have no cell and must come out as empty fields. J2 holds 45000
  // under style 2 and shows as 03-15-23; Q2 holds 45000.75 under style 4 and shows the date
  // without its time. L2 becomes 1,234.50, whose comma makes the CSV writer quote it.
  std::string row2 = "<row r=\"2\">" + cell("A2", "0", 0, "s") + cell("B2", "2015", 0) + cell("D2", "1", 0, "s") +
                     cell("J2", "45000", 2) + cell("K2", "2", 0, "s") + cell("L2", "1234.5", 3) + cell("M2", "2", 1) +
                     cell("P2", "1", 0, "b") + cell("Q2", "45000.75", 4) + "</row>";
  TempDir dir;
  std::string in = dir.Write("in.xlsx", WorkbookBuilder()
                                            .SharedStrings({"<t>Filter</t>", "<t>Octavia</t>", "<t>Automotive</t>"})
                                            .Styles(styles)
                                            .Sheet("A", InlineRow(1, {"Type"}) + row2)
                                            .Build());
  std::string out = (dir.path() / "out.csv").string();
  RunResult run = RunTool({in, out}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      ReadFile(out),
      kCsvHeader + "Filter,2015,2015,2015,,Octavia,,,,,,03-15-23,Automotive,\"1,234.50\",2.0,,,TRUE,2023-03-15,\n");
}

}  // namespace
