// Builds small workbooks part by part for tests: a minimal valid package of
// sheets, with any part replaced, added or dropped.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/zip_writer.h"

namespace testing_support {

std::string XmlEscape(std::string_view text);

// A "row" element with inline-string cells from column A on; empty texts
// leave their cell out.
std::string InlineRow(int row_number, const std::vector<std::string>& texts);

// The column letters of a 1-based column number.
std::string ColumnName(int column);

class WorkbookBuilder {
 public:
  // Adds a worksheet whose sheetData holds `sheet_data` (raw XML).
  WorkbookBuilder& Sheet(const std::string& name, const std::string& sheet_data);
  // Shared-string items, each the raw XML inside one "si" element.
  WorkbookBuilder& SharedStrings(const std::vector<std::string>& items);
  // The whole xl/styles.xml.
  WorkbookBuilder& Styles(const std::string& xml);
  // Sets (or replaces) any part.
  WorkbookBuilder& Part(const std::string& name, const std::string& content);
  WorkbookBuilder& Drop(const std::string& name);
  // Adds a member written exactly as `entry` says, after the parts.
  WorkbookBuilder& Entry(ZipEntry entry);

  std::map<std::string, std::string> Parts() const;
  std::string Build(const ZipOptions& options = {}) const;

 private:
  std::vector<std::pair<std::string, std::string>> sheets_;
  std::map<std::string, std::string> overrides_;
  std::vector<std::string> dropped_;
  std::vector<ZipEntry> entries_;
};

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace testing_support
