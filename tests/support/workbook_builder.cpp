/*
 * Collects sheets, replacement parts and raw ZIP members, renders them as the XML files of a
 * spreadsheet package and zips the result. The setters render little and check nothing: Parts()
 * turns the record into a map from part name to XML, and Build() passes that map on to BuildZip.
 * Sheets are numbered in the order they were added, and of a Part and a Drop with one name the
 * later call wins. TempDir and ReadFile cover the disk side, where bytes are written and read back
 * unchanged.
 */
#include "support/workbook_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/system_texts.h"

namespace testing_support {

// Fits element text and double-quoted attributes; a single quote passes through unchanged. A
// carriage return becomes a character reference because an XML parser turns a literal one into a
// line feed.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The digits run from 1 to 26 with no zero, hence the "- 1" in both steps. For 28, 27 % 26 gives
// 'B' and 27 / 26 leaves 1, which gives 'A': "AB". For 26 the quotient is 0, so the result is "Z".
// Zero and negative numbers give an empty name.
std::string ColumnName(int column) {
  std::string name;
  while (column > 0) {
    int digit = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return name;
}

std::string InlineRow(int row_number, const std::vector<std::string>& texts) {
  std::string row = "<row r=\"" + std::to_string(row_number) + "\">";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    // The column comes from the index, so a skipped text leaves a gap: {"a", "", "b"} in row 3
    // writes A3 and C3. Without xml:space a reader may trim blanks at the ends of the text.
    row += "<c r=\"" + ColumnName(static_cast<int>(i) + 1) + std::to_string(row_number) +
           "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + XmlEscape(texts[i]) + "</t></is></c>";
  }
  return row + "</row>";
}

WorkbookBuilder& WorkbookBuilder::Sheet(const std::string& name, const std::string& sheet_data) {
  sheets_.emplace_back(name, sheet_data);
  return *this;
}

// Both counts are the number of items, however many cells refer to them. The result is stored as
// an ordinary part, so a second call replaces the first. Items go in unescaped.
WorkbookBuilder& WorkbookBuilder::SharedStrings(const std::vector<std::string>& items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
      std::to_string(items.size()) + "\" uniqueCount=\"" + std::to_string(items.size()) + "\">";
  for (const std::string& item : items) xml += "<si>" + item + "</si>";
  xml += "</sst>";
  return Part("xl/sharedStrings.xml", xml);
}

WorkbookBuilder& WorkbookBuilder::Styles(const std::string& xml) { return Part("xl/styles.xml", xml); }

WorkbookBuilder& WorkbookBuilder::Part(const std::string& name, const std::string& content) {
  overrides_[name] = content;
  // Setting a part takes back an earlier Drop of it; otherwise Parts() would still erase the new
  // content.
  dropped_.erase(std::remove(dropped_.begin(), dropped_.end(), name), dropped_.end());
  return *this;
}

WorkbookBuilder& WorkbookBuilder::Drop(const std::string& name) {
  dropped_.push_back(name);
  return *this;
}

// Generated parts come first, then overrides, then drops, so an override can replace even the
// content types or the workbook, and a dropped name is absent whatever produced it. The builder
// itself is not changed.
std::map<std::string, std::string> WorkbookBuilder::Parts() const {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  std::map<std::string, std::string> parts;
  std::string types =
      declaration +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  std::string workbook = declaration +
                         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  std::string rels =
      declaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    // This one number joins the sheet's id, relationship, file name and content type: the first
    // sheet is rId1 in sheet1.xml. Changing it in one place alone breaks the link.
    std::string n = std::to_string(i + 1);
    workbook += "<sheet name=\"" + XmlEscape(sheets_[i].first) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    parts["xl/worksheets/sheet" + n + ".xml"] =
        declaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
        sheets_[i].second + "</sheetData></worksheet>";
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  workbook += "</sheets></workbook>";
  rels += "</Relationships>";
  types += "</Types>";
  parts["[Content_Types].xml"] = types;
  parts["_rels/.rels"] = declaration +
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" "
                         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                         "Target=\"xl/workbook.xml\"/>"
                         "</Relationships>";
  parts["xl/workbook.xml"] = workbook;
  parts["xl/_rels/workbook.xml.rels"] = rels;
  for (const auto& [name, content] : overrides_) parts[name] = content;
  // Erasing a name the map does not hold does nothing, so dropping an unknown part has no effect.
  for (const std::string& name : dropped_) parts.erase(name);
  return parts;
}

std::string WorkbookBuilder::Build(const ZipOptions& options) const {
  std::vector<ZipEntry> entries;
  // [Content_Types].xml first, as office programs write it.
  auto parts = Parts();
  // The map's own order would put names that start with a digit or a capital letter ahead of '['.
  // The entry is erased so that the loop below does not write it twice, and a dropped one is
  // simply skipped.
  if (auto found = parts.find("[Content_Types].xml"); found != parts.end()) {
    entries.push_back(MakeEntry(found->first, found->second));
    parts.erase(found);
  }
  for (const auto& [name, content] : parts) entries.push_back(MakeEntry(name, content));
  // These are not compared with the parts, so a member may repeat a part's name.
  entries.insert(entries.end(), entries_.begin(), entries_.end());
  return BuildZip(entries, options);
}

WorkbookBuilder& WorkbookBuilder::Entry(ZipEntry entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "yearloom-test-%08x", static_cast<unsigned>(random()));
    path_ = std::filesystem::temp_directory_path() / name;
    // False when the folder is there already: another name is tried.
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
  // The folder's own permissions are restored first, since a test that took them away would block
  // the removal. Taking an error code keeps file system errors from being thrown out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Binary mode keeps Windows from turning line feeds into CR LF. The stream closes on return,
// before the caller can use the path.
std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return Utf8(file);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace testing_support
