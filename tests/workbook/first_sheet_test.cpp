// Reading the first sheet through the run's one road: parts read after the
// opening that no longer pass their checks (the file changed in place, as
// when another program saves over it), and how often each member is inflated.
#include "workbook/first_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "container/little_endian.h"
#include "container/source.h"
#include "container/zip.h"
#include "support/workbook_builder.h"
#include "support/zip_writer.h"

namespace {

using testing_support::InlineRow;
using testing_support::MakeEntry;
using testing_support::WorkbookBuilder;
using testing_support::ZipEntry;

// A workbook file in memory whose bytes can change after opening, which
// counts the reads that start inside each stretch of it.
class ChangingSource final : public container::ByteSource {
 public:
  explicit ChangingSource(std::string bytes) : bytes_(std::move(bytes)) {}

  uint64_t size() const override { return bytes_.size(); }
  uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset > bytes_.size() || n > bytes_.size() - offset) return kShort;
    std::memcpy(out, bytes_.data() + offset, n);
    starts_.push_back(offset);
    return kDone;
  }
  std::string ErrorMessage(uint32_t code) const override { return "read test: " + std::to_string(code); }

  // Turns the byte at `offset` into another.
  void Change(uint64_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_[offset] = static_cast<char>(bytes_[offset] ^ 0x5A);
  }
  // The reads that started in [begin, end).
  std::size_t ReadsIn(uint64_t begin, uint64_t end) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    for (uint64_t start : starts_) count += start >= begin && start < end ? 1 : 0;
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
  mutable std::vector<uint64_t> starts_;
};

struct DataStretch {
  uint64_t begin;
  uint64_t end;
};

// Where each member's stored or compressed data lies in the archive.
std::map<std::string, DataStretch> DataStretches(const std::string& archive) {
  container::MemorySource source(archive);
  Result<std::vector<container::Member>> members = container::ReadDirectory(source);
  EXPECT_TRUE(members.ok());
  std::map<std::string, DataStretch> stretches;
  if (!members) return stretches;
  for (const container::Member& member : members.value()) {
    const std::size_t header = member.local_header_offset;
    const uint64_t begin =
        header + 30 + container::LoadU16(archive, header + 26) + container::LoadU16(archive, header + 28);
    stretches[member.name] = DataStretch{begin, begin + member.compressed_size};
  }
  return stretches;
}

// Counts rows and whether the rows ended.
class CountingSink : public workbook::RowSink {
 public:
  void Row(std::span<const workbook::SheetCell>) override { ++rows; }
  void EndOfRows() override { ended = true; }
  void Restart() override { rows = 0; }
  std::size_t rows = 0;
  bool ended = false;
};

constexpr char kSheet[] = "xl/worksheets/sheet1.xml";

// A workbook with shared strings and a sheet, every member stored or
// deflated as `method` says, the part `large` (if any) made larger than the
// opening keeps: so it is read again after its check. A large workbook
// relationships part is not read ahead of the checks either, so the sheet's
// member is then checked at opening rather than by its reading.
std::string Workbook(uint16_t method, const std::string& large = "") {
  std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  for (int r = 2; r < 200; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>1</v></c></row>";
  WorkbookBuilder builder;
  builder.Sheet("S", rows).SharedStrings({"<t>header</t>", "<t>" + std::string(2000, 'x') + "</t>"});
  if (!large.empty()) {
    std::string part = builder.Parts()[large];
    part.insert(part.rfind("</"), "<!--" + std::string((std::size_t{1} << 24) + 1, ' ') + "-->");
    builder.Part(large, part);
  }
  std::vector<ZipEntry> entries;
  for (const auto& [name, content] : builder.Parts()) entries.push_back(MakeEntry(name, content, method));
  return testing_support::BuildZip(entries);
}

TEST(FirstSheetTest, APartChangedAfterOpeningFailsWithItsChecksMessage) {
  struct Case {
    std::string part;
    std::string large;
    const char* operation;  // the one the error names
  };
  const Case cases[] = {
      {"xl/sharedStrings.xml", "xl/sharedStrings.xml", workbook::kReadSheetRowsOperation},
      {"[Content_Types].xml", "[Content_Types].xml", workbook::kReadSheetRowsOperation},
      // The sheet's member, checked while it is read: its checks belong to
      // the opening.
      {kSheet, "", workbook::kOpenWorkbookOperation},
      // Checked at opening, and read again.
      {kSheet, "xl/_rels/workbook.xml.rels", workbook::kReadSheetRowsOperation},
  };
  for (const Case& c : cases) {
    for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
      const std::string bytes = Workbook(method, c.large);
      const DataStretch data = DataStretches(bytes).at(c.part);
      // Past the head of a stored part, which the scanner reads whatever it
      // holds, and within the data of a deflated one.
      const uint64_t changed = method == 0 ? data.end - 20 : (data.begin + data.end) / 2;
      SCOPED_TRACE(c.part + (method == 0 ? ", stored" : ", deflated"));

      // What the opening says of a file damaged so from the start.
      std::string damaged = bytes;
      damaged[changed] = static_cast<char>(damaged[changed] ^ 0x5A);
      CountingSink unused;
      Result<workbook::FirstSheet> at_opening =
          workbook::ReadFirstSheet(std::make_shared<ChangingSource>(damaged), unused);
      ASSERT_FALSE(at_opening.ok());
      EXPECT_STREQ(at_opening.error().operation, workbook::kOpenWorkbookOperation);

      // The same damage once the workbook is open.
      auto source = std::make_shared<ChangingSource>(bytes);
      CountingSink sink;
      Result<workbook::FirstSheet> read = workbook::ReadFirstSheet(source, sink, [&](const char* operation) {
        if (operation != nullptr && std::string(operation) == workbook::kReadSheetRowsOperation) {
          source->Change(changed);
        }
      });
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, at_opening.error().message);
      EXPECT_STREQ(read.error().operation, c.operation);
      EXPECT_FALSE(sink.ended);
    }
  }
}

TEST(FirstSheetTest, APartKeptAtOpeningIsNotReadAgain) {
  // The small shared strings are parsed as their check inflated them: a
  // change of the file after opening cannot reach them.
  const std::string bytes = Workbook(0);
  auto source = std::make_shared<ChangingSource>(bytes);
  const DataStretch data = DataStretches(bytes).at("xl/sharedStrings.xml");
  CountingSink sink;
  Result<workbook::FirstSheet> read = workbook::ReadFirstSheet(source, sink, [&](const char* operation) {
    if (operation == workbook::kReadSheetRowsOperation) source->Change(data.end - 20);
  });
  EXPECT_TRUE(read.ok()) << read.error().message;
}

TEST(FirstSheetTest, EachPartIsInflatedOnce) {
  const std::string bytes = Workbook(8);
  auto source = std::make_shared<ChangingSource>(bytes);
  CountingSink sink;
  Result<workbook::FirstSheet> read = workbook::ReadFirstSheet(source, sink);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(sink.rows, 199u);
  EXPECT_TRUE(sink.ended);
  // A small member's data is read in one piece each time it is inflated.
  const std::map<std::string, std::size_t> expected = {
      {"_rels/.rels", 1},
      {"xl/workbook.xml", 1},
      {"xl/_rels/workbook.xml.rels", 1},
      // Checked while the run reads it.
      {kSheet, 1},
      // Kept at opening for the first row.
      {"xl/sharedStrings.xml", 1},
      {"[Content_Types].xml", 1},
  };
  for (const auto& [name, stretch] : DataStretches(bytes)) {
    ASSERT_TRUE(expected.contains(name)) << name;
    EXPECT_EQ(source->ReadsIn(stretch.begin, stretch.end), expected.at(name)) << name;
  }
}

TEST(FirstSheetTest, ErrorsNameTheOperationThatFailed) {
  struct Case {
    std::string bytes;
    std::string message;
    const char* operation;
  };
  const Case cases[] = {
      {"not a zip", "zip: not a valid zip file", workbook::kOpenWorkbookOperation},
      {WorkbookBuilder().Drop("xl/workbook.xml").Build(), "workbook has no sheets", nullptr},
      {WorkbookBuilder().Sheet("S", "<row r=\"x\"/>").Build(), "invalid row number \"x\" in sheet S",
       workbook::kReadSheetRowsOperation},
  };
  for (const Case& c : cases) {
    CountingSink sink;
    std::vector<const char*> started;
    Result<workbook::FirstSheet> read = workbook::ReadFirstSheet(
        std::make_shared<ChangingSource>(c.bytes), sink, [&](const char* operation) { started.push_back(operation); });
    ASSERT_FALSE(read.ok()) << c.message;
    EXPECT_EQ(read.error().message, c.message);
    EXPECT_EQ(read.error().operation == nullptr, c.operation == nullptr) << c.message;
    if (c.operation != nullptr) {
      EXPECT_STREQ(read.error().operation, c.operation);
    }
    ASSERT_FALSE(started.empty());
    EXPECT_STREQ(started.front(), workbook::kOpenWorkbookOperation);
  }
}

}  // namespace
