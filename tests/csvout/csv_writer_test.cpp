/*
 * Exercises the CSV output from the quoting decision for a single field up to whole files on disk.
 * The file tests go through WriteToFile, which opens a file in a temporary folder, writes the
 * records, closes it and hands back the bytes, so expectations are exact file contents. The
 * remaining tests cover how a failed open is worded, that old contents are replaced, and that a
 * row writer which has failed once goes on reporting that failure.
 */
#include "csvout/csv_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_header.h"
#include "support/system_texts.h"
#include "support/workbook_builder.h"

namespace {

using folding::Aplikace2;

using testing_support::ReadFile;
using testing_support::TempDir;

using testing_support::kCsvHeader;

TEST(NeedsQuotingTest, FollowsTheQuotingRules) {
  struct Case {
    std::string field;
    bool quoted;
  };
  // A comma, double quote, CR or LF forces quoting, and so does white space at the front,
  // including Unicode spaces. White space inside or at the end does not. The text \. is quoted
  // when it is the whole field, hence the false for \.x.
  const Case cases[] = {
      {"", false},
      {"plain", false},
      {"a,b", true},
      {"\"", true},
      {"line\nbreak", true},
      {"cr\rx", true},
      {"\\.", true},
      {"\\.x", false},
      {" lead", true},
      {"\tlead", true},
      {"\v", true},
      {"\f", true},
      {"trail ", false},
      {"in side", false},
      {"a\tb", false},
      {"\xC2\xA0nbsp", true},       // U+00A0
      {"\xC2\x85nel", true},        // U+0085
      {"\xE3\x80\x80ideo", true},   // U+3000
      {"\xE2\x80\xA8ls", true},     // U+2028
      {"\xE2\x80\x8Bzwsp", false},  // U+200B is no white space
      {"\xC0\xA0overlong", false},  // malformed: the replacement character
      {"\xA0stray", false},
      {"\xC2", false},
      {"\x01control", false},
      {"Škoda", false},
  };
  for (const Case& c : cases) EXPECT_EQ(csvout::NeedsQuoting(c.field), c.quoted) << c.field;
  // Fields longer than one wide compare, with each byte that makes a field
  // quoted at every place of it, and without.
  for (std::size_t size : {15u, 16u, 17u, 33u, 47u}) {
    // The lengths sit around multiples of 16: 15, 16 and 17, then 33 and 47, which leave 1 and 15
    // bytes over after two blocks of 16.
    const std::string plain(size, 'x');
    EXPECT_FALSE(csvout::NeedsQuoting(plain)) << size;
    for (char special : {',', '"', '\r', '\n'}) {
      for (std::size_t at = 0; at < size; ++at) {
        // Starts from a fresh copy each time, so exactly one byte can be the cause of the quoting.
        std::string field = plain;
        field[at] = special;
        EXPECT_TRUE(csvout::NeedsQuoting(field)) << size << " " << at << " " << int{special};
      }
    }
  }
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. The
// folder lives until the return value has been read.
std::string WriteToFile(const std::vector<Aplikace2>& apps2) {
  TempDir dir;
  std::string path = (dir.path() / "out.csv").string();
  auto file = csvout::OpenOutFile(path);
  EXPECT_TRUE(file.ok());
  Result<void> written = csvout::WriteAppsCsv(apps2, file.value());
  EXPECT_TRUE(written.ok());
  file.value().Close();
  return ReadFile(path);
}

TEST(WriteAppsCsvTest, WritesHeaderAndRowsExactly) {
  EXPECT_EQ(WriteToFile({}), kCsvHeader);
  // An empty record still gives a full row: 19 commas separate 20 empty fields.
  EXPECT_EQ(WriteToFile({Aplikace2{}}), kCsvHeader + std::string(19, ',') + "\n");

  Aplikace2 app;
  app.Type = "a,b";
  app.MinYear = "\"";
  app.MaxYear = "x\ny";
  app.AllYears = "2001|2002";
  app.Make = "c\r\nd";
  app.Model = " Octavia";
  app.EngineType = "end ";
  app.CarbEoNumber = "\\.";
  // The lone quote in MinYear is doubled and then enclosed, giving four quote characters.
  // EngineType keeps its trailing space unquoted, and the 13 commas after it lead to CarbEoNumber,
  // the last field.
  EXPECT_EQ(WriteToFile({app}),
            kCsvHeader + "\"a,b\",\"\"\"\",\"x\ny\",2001|2002,\"c\r\nd\",\" Octavia\",end ,,,,,,,,,,,,,\"\\.\"\n");
}

TEST(WriteAppsCsvTest, LongOutputCrossesBufferBoundariesIntact) {
  std::vector<std::string> texts;
  std::vector<Aplikace2> apps2;
  // Lengths run from 0 to 899 and wrap, for example 896 at i = 128 and 3 at i = 129, so rows start
  // at shifting offsets.
  for (int i = 0; i < 300; ++i)
    texts.push_back(std::string(static_cast<std::size_t>(i * 7 % 900), static_cast<char>('a' + i % 26)));
  for (int i = 0; i < 300; ++i) {
    Aplikace2 app;
    app.Type = texts[static_cast<std::size_t>(i)];
    app.Notes = "q\"uote";
    apps2.push_back(app);
  }
  std::string expected = kCsvHeader;
  // Eleven commas put Notes in twelfth place and eight more complete the 20 fields.
  for (int i = 0; i < 300; ++i) {
    expected += texts[static_cast<std::size_t>(i)] + ",,,,,,,,,,,\"q\"\"uote\",,,,,,,,\n";
  }
  EXPECT_EQ(WriteToFile(apps2), expected);
}

TEST(OpenOutFileTest, ReportsOpenFailures) {
  TempDir dir;
  struct Case {
    std::string path;
    std::string message;
  };
  // The empty path leaves nothing between "open " and the colon.
  const Case cases[] = {
      {"", "open : " + testing_support::MissingFileText()},
      {dir.path().string(), "open " + dir.path().string() + ": is a directory"},
      {(dir.path() / "missing" / "out.csv").string(),
       "open " + (dir.path() / "missing" / "out.csv").string() + ": " + testing_support::MissingFolderText()},
  };
  for (const Case& c : cases) {
    auto file = csvout::OpenOutFile(c.path);
    ASSERT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.error().message, c.message);
  }
}

TEST(OpenOutFileTest, ReplacesTheContentsOfAnExistingFile) {
  TempDir dir;
  // Longer old contents would show as leftover z bytes after the header if opening did not
  // truncate.
  std::string path = dir.Write("out.csv", std::string(10000, 'z'));
  auto file = csvout::OpenOutFile(path);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(csvout::WriteAppsCsv(std::vector<Aplikace2>(), file.value()).ok());
  file.value().Close();
  EXPECT_EQ(ReadFile(path), kCsvHeader);
}

TEST(CsvRowWriterTest, KeepsTheFirstWriteError) {
  const std::string full = testing_support::FullDevicePath();
  if (full.empty()) GTEST_SKIP() << "no device that is always full";
  auto file = csvout::OpenOutFile(full);
  ASSERT_TRUE(file.ok());
  csvout::CsvRowWriter writer(file.value());
  // Nothing reaches the file before the buffer fills.
  std::string_view small[] = {"a", "b"};
  EXPECT_TRUE(writer.WriteRow(small).ok());
  // Large enough to force a write to the device, so the failure surfaces in this call.
  std::string big(5000, 'x');
  std::string_view large[] = {big};
  Result<void> failed = writer.WriteRow(large);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "write " + full + ": " + testing_support::DiskFullText());
  // The same small row was accepted earlier; now it returns the stored error, as does flushing.
  EXPECT_EQ(writer.WriteRow(small).error().message, failed.error().message);
  EXPECT_EQ(writer.FlushRows().error().message, failed.error().message);
}

}  // namespace
