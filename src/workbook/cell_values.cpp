#include "workbook/cell_values.h"

#include "workbook/number_text.h"

namespace workbook {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A shared-string index: white space around it removed, a text that is no
// decimal integer counting as 0. Gives -1 for values beyond any table.
int64_t SharedStringIndex(std::string_view value) {
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (i == value.size()) return 0;
  int64_t index = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c < '0' || c > '9') return 0;
    if (index > (INT64_MAX - 9) / 10) return -1;
    index = index * 10 + (c - '0');
  }
  return negative ? -index : index;
}

}  // namespace

CellTextResult CellText(const RawCell& cell, const CellContext& context, std::string& scratch) {
  const std::string_view type = cell.type;
  if (type == "str") return {cell.value, false};
  if (type == "b") {
    if (cell.value == "1") return {"TRUE", false};
    if (cell.value == "0") return {"FALSE", false};
    return {cell.value, false};
  }
  if (type == "s") {
    if (cell.value.empty()) return {{}, false};
    int64_t index = SharedStringIndex(cell.value);
    const SharedStrings* table = context.shared_strings;
    if (table == nullptr || index < 0 || static_cast<uint64_t>(index) >= table->size()) {
      return {cell.value, false};
    }
    return {table->Item(static_cast<std::size_t>(index)), true};
  }
  if (type == "inlineStr") {
    if (!cell.has_inline_string) return {cell.value, false};
    scratch.assign(cell.inline_text);
    DecodeEscapes(scratch);
    return {scratch, false};
  }
  scratch = RenderStoredNumber(cell.value);
  return {scratch, false};
}

}  // namespace workbook
