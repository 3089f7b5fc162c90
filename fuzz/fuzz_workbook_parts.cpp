// Fuzz target: a workbook given part by part, packed here into a valid
// stored ZIP, so that the mutations reach the XML of the parts instead of
// dying on a CRC or Deflate check; then the tool's whole reading path.
//
// Input: records separated by the byte 0x1E; each record is a part name, a
// line feed and the part's bytes. Records replace the parts of a minimal
// one-sheet workbook of the same name (the last one wins) or add parts; a
// record without a line feed is ignored.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "read_path.h"
#include "support/zip_writer.h"

namespace {

constexpr char kRecordSeparator = '\x1e';
// More parts than any useful package has; keeps a run from packing thousands
// of tiny members.
constexpr std::size_t kMaxParts = 64;

std::map<std::string, std::string> DefaultParts() {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  return {
      {"[Content_Types].xml", declaration +
                                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", declaration +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" "
                          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", declaration +
                              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       declaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       declaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Type</t></is></c></row></sheetData></worksheet>"},
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> parts = DefaultParts();
  std::size_t records = 0;
  while (!input.empty() && records < kMaxParts) {
    std::size_t end = input.find(kRecordSeparator);
    std::string_view record = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    std::size_t newline = record.find('\n');
    if (newline == std::string_view::npos) continue;
    parts[std::string(record.substr(0, newline))] = std::string(record.substr(newline + 1));
    ++records;
  }

  // Stored members: every input packs into an archive the reader accepts, so
  // the fuzzing reaches the parts.
  std::vector<testing_support::ZipEntry> members;
  for (auto& [name, content] : parts) members.push_back(testing_support::MakeEntry(name, std::move(content), 0));
  fuzzing::RunReadPath(testing_support::BuildZip(members));
  return 0;
}
