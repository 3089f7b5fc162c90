#include "container/zip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/zip_writer.h"

namespace {

using testing_support::BuildZip;
using testing_support::MakeEntry;
using testing_support::ZipEntry;

// The archive as the reader takes it: a source of its bytes.
std::shared_ptr<const container::ByteSource> InMemory(const std::string& archive) {
  return std::make_shared<const container::MemorySource>(archive);
}

Result<std::string> ExtractOnly(const std::string& archive) {
  auto members = container::ReadDirectory(*InMemory(archive));
  if (!members) return members.error();
  EXPECT_EQ(members.value().size(), 1u);
  return container::Extract(InMemory(archive), members.value().front());
}

TEST(ZipTest, ReadsStoredDeflateAndZip64Members) {
  const std::string text(5000, 'a');
  for (bool zip64 : {false, true}) {
    testing_support::ZipOptions options;
    options.zip64 = zip64;
    options.prefix = zip64 ? "" : "junk before the archive";
    std::string archive = BuildZip({MakeEntry("a.xml", text, 0), MakeEntry("dir\\b.xml", text + "b", 8)}, options);
    auto members = container::ReadDirectory(*InMemory(archive));
    ASSERT_TRUE(members.ok()) << members.error().message;
    ASSERT_EQ(members.value().size(), 2u);
    EXPECT_EQ(members.value()[1].name, "dir\\b.xml");
    EXPECT_EQ(container::Extract(InMemory(archive), members.value()[0]).value(), text);
    EXPECT_EQ(container::Extract(InMemory(archive), members.value()[1]).value(), text + "b");
  }
}

TEST(ZipTest, ReadsEmptyMembersOfEveryShape) {
  // LibreOffice writes an empty thumbnail as Deflate with no data at all,
  // sizes and CRC-32 zero, in a data descriptor.
  ZipEntry no_data = MakeEntry("docProps/thumbnail.wmf", "", 8);
  no_data.raw_compressed = "";
  no_data.data_descriptor = true;
  const ZipEntry entries[] = {no_data, MakeEntry("empty.xml", "", 8), MakeEntry("empty.bin", "", 0)};
  for (const ZipEntry& entry : entries) {
    Result<std::string> extracted = ExtractOnly(BuildZip({entry}));
    ASSERT_TRUE(extracted.ok()) << entry.name << ": " << extracted.error().message;
    EXPECT_EQ(extracted.value(), "") << entry.name;
  }
}

TEST(ZipTest, RefusesDamagedArchivesWithTheirMessages) {
  const std::string data = "<x>hello hello hello hello</x>";
  auto with = [&](auto change) { return testing_support::BuildOneMemberZip("m.xml", data, change); };
  struct Case {
    std::string archive;
    std::string message;
  };
  const Case cases[] = {
      {"", "zip: not a valid zip file"},
      {"PK\x03\x04 not really a zip", "zip: not a valid zip file"},
      {with([](ZipEntry& e) { e.method = 12; }), "zip: unsupported compression algorithm"},
      {with([](ZipEntry& e) { e.crc = 1234; }), "zip: checksum error"},
      {with([](ZipEntry& e) { e.raw_compressed = std::string("\xff\xff\xff\xff", 4); }), "flate: corrupt input"},
      // No data where bytes are declared, or where a checksum is: not the
      // empty member, so it stays damaged.
      {with([](ZipEntry& e) { e.raw_compressed = ""; }), "flate: corrupt input"},
      {with([](ZipEntry& e) {
         e.data = "";
         e.raw_compressed = "";
         e.crc = 1;
       }),
       "flate: corrupt input"},
      // A Deflate stream cut before its final block, even with nothing to give.
      {with([](ZipEntry& e) {
         e.data = "";
         e.raw_compressed = std::string("\x02", 1);
       }),
       "flate: corrupt input"},
      {with([](ZipEntry& e) {
         std::string whole = testing_support::Deflate(e.data);
         e.raw_compressed = whole.substr(0, whole.size() - 3);
       }),
       "flate: corrupt input"},
      // Lying sizes, both ways, and a size the data could never reach.
      {with([](ZipEntry& e) { e.declared_size = e.data.size() + 1; }), "zip: size mismatch in member m.xml"},
      {with([](ZipEntry& e) { e.declared_size = e.data.size() - 1; }), "zip: size mismatch in member m.xml"},
      {with([](ZipEntry& e) { e.declared_size = uint64_t{1} << 40; }), "zip: size mismatch in member m.xml"},
      {with([](ZipEntry& e) {
         e.method = 0;
         e.declared_size = 3;
       }),
       "zip: size mismatch in member m.xml"},
  };
  for (const Case& c : cases) {
    Result<std::string> extracted = ExtractOnly(c.archive);
    ASSERT_FALSE(extracted.ok()) << c.message;
    EXPECT_EQ(extracted.error().message, c.message);
    // A reader that failed keeps failing: a later read is no clean end.
    auto members = container::ReadDirectory(*InMemory(c.archive));
    if (!members.ok()) continue;
    auto reader = container::MemberReader::Open(InMemory(c.archive), members.value().front());
    if (!reader.ok()) continue;
    char piece[64];
    Result<std::size_t> got = std::size_t{1};
    while (got.ok() && got.value() != 0) got = reader.value().Read(piece, sizeof piece);
    ASSERT_FALSE(got.ok()) << c.message;
    Result<std::size_t> again = reader.value().Read(piece, sizeof piece);
    ASSERT_FALSE(again.ok()) << c.message;
    EXPECT_EQ(again.error().message, c.message);
  }
}

TEST(ZipTest, ReadsMembersPieceByPiece) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "<row r=\"" + std::to_string(i) + "\"/>";
  std::string archive = BuildZip({MakeEntry("big.xml", text)});
  auto members = container::ReadDirectory(*InMemory(archive));
  ASSERT_TRUE(members.ok());
  auto reader = container::MemberReader::Open(InMemory(archive), members.value()[0]);
  ASSERT_TRUE(reader.ok());
  std::string joined;
  char piece[777];
  for (;;) {
    auto got = reader.value().Read(piece, sizeof piece);
    ASSERT_TRUE(got.ok()) << got.error().message;
    if (got.value() == 0) break;
    joined.append(piece, got.value());
  }
  EXPECT_EQ(joined, text);
}

TEST(ZipTest, RefusesDirectoriesThatPointOutsideTheArchive) {
  std::string archive = BuildZip({MakeEntry("m.xml", "data")});
  // Claim a huge entry count in the end record: no entry list is sized by it.
  std::string lying = archive;
  lying[lying.size() - 12] = '\xff';
  lying[lying.size() - 11] = '\xff';
  EXPECT_EQ(container::ReadDirectory(*InMemory(lying)).error().message, "zip: not a valid zip file");
  // Point the directory past the end of the file.
  std::string outside = archive;
  outside[outside.size() - 5] = '\x7f';
  EXPECT_EQ(container::ReadDirectory(*InMemory(outside)).error().message, "zip: not a valid zip file");
}

}  // namespace
