/*
 * Checks that a shared-string part yields the same list of strings however its XML is written, and
 * the same error text for a root in the wrong namespace. Items parses each part and copies the
 * table into plain strings, so one vector comparison covers count, order and text.
 */
#include "workbook/shared_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/ooxml.h"

namespace {

const std::string kMain(workbook::kMainNamespace);

Result<std::vector<std::string>> Items(const std::string& part) {
  Result<workbook::SharedStrings> table = workbook::ParseSharedStrings(part);
  if (!table) return table.error();
  std::vector<std::string> items;
  for (std::size_t i = 0; i < table.value().size(); ++i) items.emplace_back(table.value().Item(i));
  return items;
}

// The common form is read by the scanner, the others by expat: the same
// table, and the same message for a wrong root, either way.
TEST(SharedStringsTest, EveryFormGivesTheSameTable) {
  // The runs of an item are joined, " b " and "c" giving " b c", and their spaces stay even
  // without xml:space. The escape _x0041_ stands for character 0x41, "A", and an item without text
  // still takes a place. In the third part the item in urn:other is skipped, so four remain.
  const std::vector<std::string> expected = {"a", " b c", "A", ""};
  const std::string parts[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + kMain +
          "\" count=\"4\"><si><t>a</t></si><si><r><t xml:space=\"preserve\"> b </t></r><r><rPr/><t>c</t></r></si>"
          "<si><t>_x0041_</t></si><si><t/></si></sst>",
      "<x:sst xmlns:x=\"" + kMain +
          "\"><x:si><x:t>a</x:t></x:si><x:si><x:r><x:t xml:space=\"preserve\"> b </x:t></x:r><x:r><x:t>c</x:t></x:r>"
          "</x:si><x:si><x:t>_x0041_</x:t></x:si><x:si/></x:sst>",
      "<sst xmlns=\"" + kMain +
          "\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"x\"><si><t>a</t></si><si><r><t> b </t></r><r><t>c</t></r></si>"
          "<si><t>_x0041_</t></si><si></si><si xmlns=\"urn:other\"><t>not an item</t></si></sst>",
  };
  for (const std::string& part : parts) {
    Result<std::vector<std::string>> items = Items(part);
    ASSERT_TRUE(items.ok()) << items.error().message;
    EXPECT_EQ(items.value(), expected) << part;
  }
  // Names are reported without their prefix, so a root written x:sst gives the same text as a
  // plain sst.
  const std::string message =
      "xml: expected element <sst> in namespace \"" + kMain + "\" but have <sst> in namespace \"urn:other\"";
  for (const std::string& part : {std::string("<sst xmlns=\"urn:other\"><si/></sst>"),
                                  std::string("<x:sst xmlns:x=\"urn:other\"><x:si/></x:sst>")}) {
    Result<std::vector<std::string>> items = Items(part);
    ASSERT_FALSE(items.ok()) << part;
    EXPECT_EQ(items.error().message, message);
  }
  // A syntax error the scanner meets goes to expat, which reports it.
  Result<std::vector<std::string>> broken = Items("<sst xmlns=\"" + kMain + "\">\n<si><t>a</si></sst>");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "XML syntax error on line 2: mismatched tag");
}

}  // namespace
