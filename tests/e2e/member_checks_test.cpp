// The sheet's member is checked (size, CRC-32, Deflate data) while the run
// reads it, not inflated a second time at opening. A damaged member must end
// the run exactly as a check at opening did: the same message, the opening's
// trace, the first damage in directory order winning over any later fault of
// the package or the sheet, and the output file untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/workbook_builder.h"

namespace {

using testing_support::BuildZip;
using testing_support::InlineRow;
using testing_support::MakeEntry;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WorkbookBuilder;
using testing_support::ZipEntry;

constexpr char kSheetMember[] = "xl/worksheets/sheet1.xml";
const std::string kOpening = "\n\n\tstage: input\n\toperation: OpenWorkbook\n";
const std::string kReading = "\n\n\tstage: input\n\toperation: ReadSheetRows\n";

std::string Rows() {
  std::string rows = InlineRow(1, {"Type", "Year", "Make", "Model"});
  for (int r = 2; r < 400; ++r) rows += InlineRow(r, {"T", std::to_string(1990 + r % 20), "Skoda", "Octavia"});
  return rows;
}

ZipEntry Damaged(ZipEntry entry, const std::string& how) {
  if (how == "crc") entry.crc = 1;
  if (how == "longer") entry.declared_size = entry.data.size() + 1;
  if (how == "shorter") entry.declared_size = entry.data.size() - 1;
  if (how == "cut") {
    std::string deflated = testing_support::Deflate(entry.data);
    entry.raw_compressed = deflated.substr(0, deflated.size() / 2);
  }
  return entry;
}

struct Case {
  std::string name = {};
  std::string sheet_name = "S";
  std::string sheet_data = Rows();
  std::string sheet_damage = {};  // crc, longer, shorter, cut or nothing
  std::function<void(WorkbookBuilder&)> change = {};
  std::vector<ZipEntry> before = {};  // members placed before all parts
  std::vector<ZipEntry> after = {};   // members placed after all parts
  std::string err = {};
};

TEST(MemberChecksTest, ADamagedSheetMemberFailsAsAtOpening) {
  const ZipEntry late_bad = Damaged(MakeEntry("zz/late.bin", std::string(3000, 'z')), "longer");
  const ZipEntry early_bad = Damaged(MakeEntry("00/early.bin", std::string(3000, 'e')), "longer");
  const std::vector<Case> cases = {
      {.name = "checksum", .sheet_damage = "crc", .err = "panic: zip: checksum error" + kOpening},
      {.name = "longer",
       .sheet_damage = "longer",
       .err = "panic: zip: size mismatch in member xl/worksheets/sheet1.xml" + kOpening},
      {.name = "shorter",
       .sheet_damage = "shorter",
       .err = "panic: zip: size mismatch in member xl/worksheets/sheet1.xml" + kOpening},
      {.name = "cut", .sheet_damage = "cut", .err = "panic: flate: corrupt input" + kOpening},
      // The damage is found before anything the reading would have failed on.
      {.name = "bad row",
       .sheet_data = Rows() + "<row r=\"x\"/>",
       .sheet_damage = "crc",
       .err = "panic: zip: checksum error" + kOpening},
      {.name = "blank name", .sheet_name = "", .sheet_damage = "crc", .err = "panic: zip: checksum error" + kOpening},
      {.name = "bad styles",
       .sheet_damage = "crc",
       .change = [](WorkbookBuilder& b) { b.Styles("<styleSheet xmlns=\"x\"><broken></styleSheet>"); },
       .err = "panic: zip: checksum error" + kOpening},
      {.name = "bad shared strings",
       .sheet_damage = "crc",
       .change = [](WorkbookBuilder& b) { b.Part("xl/sharedStrings.xml", "<sst><si></sst>"); },
       .err = "panic: zip: checksum error" + kOpening},
      // The expat reading after the scanner has given up.
      {.name = "instruction",
       .sheet_data = "<?pi x?>" + Rows(),
       .sheet_damage = "crc",
       .err = "panic: zip: checksum error" + kOpening},
      // The member goes on after the sheetData the reading stops at.
      {.name = "tail",
       .sheet_data = Rows() + "</sheetData><!--" + std::string(300000, 't') + "--><sheetData>",
       .sheet_damage = "crc",
       .err = "panic: zip: checksum error" + kOpening},
      // Members in directory order: the first damage counts.
      {.name = "later member",
       .sheet_damage = "crc",
       .after = {late_bad},
       .err = "panic: zip: checksum error" + kOpening},
      {.name = "earlier member",
       .sheet_damage = "crc",
       .before = {early_bad},
       .err = "panic: zip: size mismatch in member 00/early.bin" + kOpening},
      {.name = "only a later member",
       .after = {late_bad},
       .err = "panic: zip: size mismatch in member zz/late.bin" + kOpening},
      // Without damage, the reading's own faults keep their trace.
      {.name = "bad row alone",
       .sheet_data = Rows() + "<row r=\"x\"/>",
       .err = "panic: invalid row number \"x\" in sheet S" + kReading},
      {.name = "blank name alone", .sheet_name = "", .err = "panic: the sheet name can not be blank" + kReading},
  };
  for (const Case& c : cases) {
    WorkbookBuilder builder;
    builder.Sheet(c.sheet_name, c.sheet_data);
    if (c.change) c.change(builder);
    std::vector<ZipEntry> entries = c.before;
    for (const auto& [name, content] : builder.Parts()) {
      ZipEntry entry = MakeEntry(name, content);
      if (name == kSheetMember && !c.sheet_damage.empty()) entry = Damaged(entry, c.sheet_damage);
      entries.push_back(entry);
    }
    entries.insert(entries.end(), c.after.begin(), c.after.end());

    TempDir dir;
    const std::string in = dir.Write("in.xlsx", BuildZip(entries));
    const std::string out = dir.Write("out.csv", "old contents");
    RunResult run = RunTool({in, out}, dir);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(ReadFile(out), "old contents") << c.name;
  }
}

TEST(MemberChecksTest, ASoundSheetMemberIsReadToItsEnd) {
  // The member goes on after sheetData: the reading checks it all and the
  // run succeeds, the folding's lines after the whole sheet is in.
  TempDir dir;
  std::string sheet = Rows() + "</sheetData><!--" + std::string(300000, 't') + "--><sheetData>";
  const std::string in = dir.Write("in.xlsx", WorkbookBuilder().Sheet("S", sheet).Build());
  const std::string out = (dir.path() / "out.csv").string();
  RunResult run = RunTool({in, out}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (int i = 0; i < 398; ++i) expected += "T " + std::to_string(i) + " octavia\n";
  EXPECT_EQ(run.err, expected + "T 398\n");
}

}  // namespace
