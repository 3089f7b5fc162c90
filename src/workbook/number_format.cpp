#include "workbook/number_format.h"

namespace workbook {

// Until format codes are rendered, every cell keeps its text.
struct NumberFormats::Cache {};

NumberFormats::NumberFormats(const Styles& styles, bool date1904)
    : styles_(styles), date1904_(date1904), cache_(std::make_unique<Cache>()) {}

NumberFormats::~NumberFormats() = default;

std::string_view NumberFormats::FormatCellText(std::string_view text, int64_t, CellKind, std::string&) {
  return text;
}

std::string FormatWithCode(std::string_view text, CellKind, std::string_view, bool) { return std::string(text); }

}  // namespace workbook
