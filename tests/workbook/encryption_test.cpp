/*
 * Checks which error a compound file gives when it is opened as a workbook: the zip message for a
 * readable encryption description, the unsupported-format message for other content or damage, and
 * the source's own message when a read fails. The files are built in memory from named streams,
 * with Version and the two description helpers composing the EncryptionInfo bytes. FailingSource
 * wraps such a file to make reads fail from a chosen offset. The last test covers the opposite
 * case, a normal zip package that merely contains the compound signature.
 */
#include "workbook/encryption.h"

#include <gtest/gtest.h>

#include "container/compound.h"
#include "container/source.h"
#include "reference/workbooks.h"
#include "support/compound_writer.h"
#include "support/workbook_builder.h"
#include "workbook/package.h"

namespace {

using testing_support::BuildCompoundFile;

std::string Version(uint16_t major, uint16_t minor, const std::string& rest = "") {
  // Two little-endian 16-bit numbers, so 4.2 becomes the bytes 04 00 02 00. The high bytes are
  // fixed at zero, which limits both arguments to values below 256. The brace list keeps the zero
  // bytes, where a string literal converted without a length would end at the first one.
  std::string info = {static_cast<char>(major), 0, static_cast<char>(minor), 0};
  return info + rest;
}

// The rest of a standard EncryptionInfo: flags, header size, a 32-byte header
// and a 40-byte verifier prefix.
std::string StandardDescription() {
  std::string rest(4, '\0');
  // The header size, 32 in little-endian order. The explicit length of 4 keeps the three zero
  // bytes after 0x20.
  rest += std::string("\x20\0\0\0", 4);
  // With the flags and the size this makes 4 + 4 + 92 = 100 bytes, more than the header and
  // verifier prefix need. The cases that expect the encrypted message get it with this filler, so
  // the verdict does not hang on the contents of these fields.
  rest += std::string(32 + 40 + 20, 'h');
  return rest;
}

// After the four version bytes and these four, the XML starts at offset 8 of the stream.
std::string AgileDescription(const std::string& xml) { return std::string(4, '\x40') + xml; }

TEST(CompoundFileTest, EncryptionVersionsDecideTheMessage) {
  const std::string encrypted = "zip: not a valid zip file";
  const std::string unsupported = "unsupported workbook file format";
  const std::string agile_xml =
      "<?xml version=\"1.0\"?><encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"/>";
  struct Case {
    std::string name;
    std::string file;
    std::string message;
  };
  // Version 4.4 means a description in XML, which must parse: "<enc" does not. Minor version 2
  // with major 2, 3 or 4 means the binary form, which must be long enough for its header. The
  // looping chains must end in an error rather than an endless read. In the oversized case the XML
  // is followed only by spaces, which are legal there, so its length alone is the reason for
  // refusal.
  const Case cases[] = {
      {"agile", BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription(agile_xml))}}), encrypted},
      {"agile, unreadable", BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription("<enc"))}}),
       unsupported},
      {"standard 2.2", BuildCompoundFile({{u"EncryptionInfo", Version(2, 2, StandardDescription())}}), encrypted},
      {"standard 3.2 after another stream",
       BuildCompoundFile({{u"EncryptedPackage", std::string(700, 'x')},
                          {u"EncryptionInfo", Version(3, 2, StandardDescription())}}),
       encrypted},
      {"standard 4.2", BuildCompoundFile({{u"EncryptionInfo", Version(4, 2, StandardDescription())}}), encrypted},
      {"standard, header cut short", BuildCompoundFile({{u"EncryptionInfo", Version(3, 2, std::string(20, 'x'))}}),
       unsupported},
      {"extensible 3.3", BuildCompoundFile({{u"EncryptionInfo", Version(3, 3, StandardDescription())}}), unsupported},
      {"extensible 4.3", BuildCompoundFile({{u"EncryptionInfo", Version(4, 3, StandardDescription())}}), unsupported},
      {"other version", BuildCompoundFile({{u"EncryptionInfo", Version(1, 1, StandardDescription())}}), unsupported},
      {"short stream", BuildCompoundFile({{u"EncryptionInfo", "\x04\x00\x04"}}), unsupported},
      {"legacy workbook", BuildCompoundFile({{u"Workbook", std::string(1000, 'w')}}), unsupported},
      {"looping chain",
       BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, std::string(2000, ' '))}}, {0, true}), unsupported},
      {"signature alone", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), unsupported},
      {"mini sector shift of 64", [] {
         std::string file = BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription("<e/>"))}});
         // Byte 0x20 of the header holds the low byte of the mini sector shift, normally 6 for
         // 64-byte mini sectors. Shifting a 64-bit integer by 64 is undefined in C++, so the value
         // has to be refused before it is used.
         file[0x20] = 64;
         return file;
       }(),
       unsupported},
      {"damaged header", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x07'), unsupported},
      // Small streams in the mini stream, as real producers store them.
      {"agile, mini stream",
       BuildCompoundFile({{u"\x06" u"DataSpaces", std::string(300, 'd')},
                          {u"EncryptionInfo", Version(4, 4, AgileDescription(agile_xml))}},
                         {4096}),
       encrypted},
      {"standard, mini stream", BuildCompoundFile({{u"EncryptionInfo", Version(3, 2, StandardDescription())}}, {4096}),
       encrypted},
      {"agile, looping mini chain",
       BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, std::string(200, ' '))}}, {4096, true}), unsupported},
      {"mini stream cut short", [&] {
         std::string file = BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription(agile_xml))}}, {4096});
         // Takes off the last 512-byte sector, which holds mini stream data, while the directory
         // still describes the stream as complete.
         return file.substr(0, file.size() - 512);
       }(),
       unsupported},
      {"legacy workbook, mini stream",
       BuildCompoundFile({{u"\x05SummaryInformation", std::string(200, 's')}, {u"Workbook", std::string(5000, 'w')}},
                         {4096}),
       unsupported},
      // A description beyond any that is written is not read.
      {"agile, oversized",
       BuildCompoundFile({{u"EncryptionInfo",
                           Version(4, 4, AgileDescription(agile_xml + std::string(workbook::kMaxEncryptionInfoSize, ' ')))}}),
       unsupported},
  };
  for (const Case& c : cases) {
    // Even the damaged files must be recognised by their signature. Without this check, a file
    // mistaken for an ordinary package could give the zip message for the wrong reason.
    ASSERT_TRUE(container::IsCompoundFile(c.file)) << c.name;
    EXPECT_EQ(workbook::CompoundFileError(container::MemorySource(c.file)), c.message) << c.name;
    // The whole reader must pass on the same message that the direct call gives.
    auto opened = reference::OpenWorkbookBytes(c.file);
    ASSERT_FALSE(opened.ok()) << c.name;
    EXPECT_EQ(opened.error().message, c.message) << c.name;
  }
}

// A file whose reads fail from a given offset on, as a disk error would.
class FailingSource final : public container::ByteSource {
 public:
  FailingSource(std::string bytes, uint64_t from) : bytes_(std::move(bytes)), from_(from) {}
  uint64_t size() const override { return bytes_.size(); }
  uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const override {
    // A read fails as soon as it reaches past from_, even if it starts before it: with from_ at
    // 512, reading 512 bytes at offset 0 succeeds and 513 bytes fail. With from_ equal to the
    // size, no read within the file fails.
    if (offset + n > from_) return 5;
    return bytes_.ReadAt(offset, out, n);
  }
  // The tests expect this text unchanged as the final message, so code 5 must appear as "read
  // in.xlsx: error 5".
  std::string ErrorMessage(uint32_t code) const override { return "read in.xlsx: error " + std::to_string(code); }

 private:
  container::MemorySource bytes_;
  uint64_t from_;
};

TEST(CompoundFileTest, ReadErrorsAreReportedAsSuch) {
  const std::string agile_xml =
      "<?xml version=\"1.0\"?><encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"/>";
  // Header, FAT, directory, then the stream's sectors: a regular stream, and
  // a mini stream after its mini FAT.
  const std::string regular = BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription(agile_xml))}});
  const std::string mini = BuildCompoundFile({{u"EncryptionInfo", Version(4, 4, AgileDescription(agile_xml))}}, {4096});
  for (const std::string* file : {&regular, &mini}) {
    // The control: nothing fails within the file, so the wrapper alone does not change the
    // verdict.
    ASSERT_EQ(workbook::CompoundFileError(FailingSource(*file, file->size())), "zip: not a valid zip file");
    // One 512-byte sector at a time: header, FAT, directory, then the stream itself or the mini
    // FAT, and last the mini stream. A failure at any of them must surface as the read error and
    // not be taken for a damaged file.
    for (uint64_t from : {0u, 512u, 1024u, 1536u, 2048u}) {
      // An offset at or past the end would make no read within the file fail, so there would be no
      // error to expect.
      if (from >= file->size()) continue;
      EXPECT_EQ(workbook::CompoundFileError(FailingSource(*file, from)), "read in.xlsx: error 5") << from;
    }
  }
}

TEST(CompoundFileTest, OnlyTheFirstEightBytesCount) {
  // A package that stores the signature inside a member opens normally.
  std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  testing_support::WorkbookBuilder builder;
  builder.Sheet("S", "").Part("xl/embeddings/object.bin", signature + "payload");
  std::vector<testing_support::ZipEntry> entries;
  for (const auto& [name, content] : builder.Parts()) entries.push_back(testing_support::MakeEntry(name, content, 0));
  std::string package = testing_support::BuildZip(entries);
  // A zip package starts with its own signature, so the check at offset 0 finds no match.
  // Searching the whole file for the eight bytes would wrongly turn this workbook away.
  EXPECT_FALSE(container::IsCompoundFile(package));
  EXPECT_TRUE(reference::OpenWorkbookBytes(package).ok());
}

}  // namespace
