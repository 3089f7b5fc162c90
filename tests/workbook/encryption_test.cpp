/*
 * Checks which error a compound file gives when it is opened as a workbook. Small helpers assemble
 * the bytes of an EncryptionInfo stream, BuildCompoundFile wraps them in a container, and the
 * message is compared both from CompoundFileError and from OpenWorkbookBytes. Recognised
 * encryption descriptions give the zip error, while other or damaged containers give the
 * unsupported-format error. A last test makes sure that the signature counts only at the very
 * start of the bytes.
 */
#include "container/compound.h"
#include "workbook/encryption.h"

#include <gtest/gtest.h>

#include "support/compound_writer.h"
#include "support/workbook_builder.h"
#include "workbook/package.h"

namespace {

using testing_support::BuildCompoundFile;

// Lays out two little-endian 16-bit numbers, major first. Only the low byte of each is stored, so
// versions must stay below 256. The brace list keeps the zero bytes, which a plain C string would
// end at.
std::string Version(uint16_t major, uint16_t minor, const std::string& rest = "") {
  std::string info = {static_cast<char>(major), 0, static_cast<char>(minor), 0};
  return info + rest;
}

// The rest of a standard EncryptionInfo: flags, header size, a 32-byte header
// and a 40-byte verifier prefix.
std::string StandardDescription() {
  std::string rest(4, '\0');
  // The explicit length 4 keeps the zeros of the little-endian number 32, the size of the header
  // that follows.
  rest += std::string("\x20\0\0\0", 4);
  rest += std::string(32 + 40 + 20, 'h');
  return rest;
}

// Four bytes stand between the version and the XML, so the XML starts at offset 8 of the stream.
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
  // The minor version picks the kind: 2 with major 2, 3 or 4 is standard, 4.4 is agile, and a
  // minor of 3 is unsupported. A matching version is not enough, because the description must be
  // readable too: "<enc" and a 20-byte standard rest both fall back to the unsupported message.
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
         // Offset 0x20 of a compound header holds the mini sector size as a power of two. The
         // usual 6 means 64 bytes; 64 would mean 2^64, a shift no 64-bit integer can make.
         file[0x20] = 64;
         return file;
       }(),
       unsupported},
      {"damaged header", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x07'), unsupported},
  };
  for (const Case& c : cases) {
    // Even the bare or damaged signature must count as a compound file, otherwise the error would
    // come from another path than the one tested here.
    ASSERT_TRUE(container::IsCompoundFile(c.file)) << c.name;
    EXPECT_EQ(workbook::CompoundFileError(c.file), c.message) << c.name;
    auto opened = workbook::OpenWorkbookBytes(c.file);
    ASSERT_FALSE(opened.ok()) << c.name;
    EXPECT_EQ(opened.error().message, c.message) << c.name;
  }
}

TEST(CompoundFileTest, OnlyTheFirstEightBytesCount) {
  // A package that stores the signature inside a member opens normally.
  std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  testing_support::WorkbookBuilder builder;
  builder.Sheet("S", "").Part("xl/embeddings/object.bin", signature + "payload");
  std::vector<testing_support::ZipEntry> entries;
  // Method 0 stores members without compression, so the signature really appears byte for byte
  // inside the package.
  for (const auto& [name, content] : builder.Parts()) entries.push_back(testing_support::MakeEntry(name, content, 0));
  std::string package = testing_support::BuildZip(entries);
  EXPECT_FALSE(container::IsCompoundFile(package));
  EXPECT_TRUE(workbook::OpenWorkbookBytes(package).ok());
}

}  // namespace
