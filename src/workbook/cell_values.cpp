#include "workbook/cell_values.h"

#include <cstdint>

#include "numfmt/calendar.h"
#include "numfmt/number_text.h"
#include "text/ascii.h"

namespace workbook {
namespace {

// A shared-string index: white space around it removed, a text that is no
// decimal integer counting as 0. Gives -1 for values beyond any table.
int64_t SharedStringIndex(std::string_view value) {
  // Nearly every index is a few digits and nothing else.
  if (value.size() <= 9) {
    int64_t index = 0;
    bool digits = !value.empty();
    for (char c : value) {
      const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
      digits = digits && digit <= 9;
      index = index * 10 + digit;
    }
    if (digits) return index;
  }
  while (!value.empty() && text::IsCSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && text::IsCSpace(value.back())) value.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (i == value.size()) return 0;
  int64_t index = 0;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (!text::IsAsciiDigit(c)) return 0;
    if (index > (INT64_MAX - 9) / 10) return -1;
    index = index * 10 + (c - '0');
  }
  return negative ? -index : index;
}

// Reads exactly `count` digits at `at`, advancing it.
bool Digits(std::string_view text, std::size_t& at, int count, int& value) {
  if (at + static_cast<std::size_t>(count) > text.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[at++];
    if (!text::IsAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool Literal(std::string_view text, std::size_t& at, char expected) {
  if (at >= text.size() || text[at] != expected) return false;
  ++at;
  return true;
}

// Digits of a fraction of a second that count; the rest are ignored.
constexpr int kFractionDigits = 9;

}  // namespace

std::optional<std::string> DateCellSerial(std::string_view stored) {
  std::string value(stored);
  for (char& c : value) {
    if (c == ',') c = '.';
  }
  std::string_view text = value;
  const bool zulu = !text.empty() && text.back() == 'Z';
  if (zulu) text.remove_suffix(1);
  const bool hyphens = value.find('-') != std::string::npos;

  std::size_t at = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  int64_t nanoseconds = 0;
  if (!Digits(text, at, 4, year)) return std::nullopt;
  if (hyphens && !Literal(text, at, '-')) return std::nullopt;
  if (!Digits(text, at, 2, month)) return std::nullopt;
  if (hyphens && !Literal(text, at, '-')) return std::nullopt;
  if (!Digits(text, at, 2, day)) return std::nullopt;
  // A date alone is accepted in the hyphenated form without Z only.
  bool date_only = at == text.size() && hyphens && !zulu;
  if (!date_only) {
    if (!Literal(text, at, 'T') || !Digits(text, at, 2, hour)) return std::nullopt;
    if (hyphens && !Literal(text, at, ':')) return std::nullopt;
    if (!Digits(text, at, 2, minute)) return std::nullopt;
    if (hyphens && !Literal(text, at, ':')) return std::nullopt;
    if (!Digits(text, at, 2, second)) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
      ++at;
      std::size_t start = at;
      int64_t scale = 100'000'000;
      while (at < text.size() && text::IsAsciiDigit(text[at])) {
        if (at - start < kFractionDigits) {
          nanoseconds += (text[at] - '0') * scale;
          scale /= 10;
        }
        ++at;
      }
      if (at == start) return std::nullopt;
    }
  }
  if (at != text.size()) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > numfmt::DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }

  // Days since 1899-12-31 00:00, plus one from 1900-03-01 on, for the
  // 29 February 1900 that the 1900 date system counts.
  const int64_t days = numfmt::DaysFromCivil(year, month, day) - numfmt::DaysFromCivil(1899, 12, 31);
  if (days < 0) return std::string("0");
  const double seconds = hour * 3600.0 + minute * 60.0 + second + static_cast<double>(nanoseconds) / 1e9;
  double serial = static_cast<double>(days) + seconds / 86400.0;
  if (days >= numfmt::DaysFromCivil(1900, 3, 1) - numfmt::DaysFromCivil(1899, 12, 31)) serial += 1;
  return numfmt::GeneralStyle(serial, numfmt::kShownDigits);
}

CellTextResult CellText(const RawCell& cell, const CellContext& context, CellScratch& scratch) {
  std::string_view text = cell.value;
  numfmt::CellKind kind;
  bool from_table = false;
  // The common types first: shared strings and numbers are nearly all cells.
  if (cell.type == CellType::kSharedString) {
    kind = numfmt::CellKind::kSharedString;
    if (!cell.value.empty()) {
      int64_t index = SharedStringIndex(cell.value);
      const SharedStrings* table = context.shared_strings;
      if (table != nullptr && index >= 0 && static_cast<uint64_t>(index) < table->size()) {
        text = table->Item(static_cast<std::size_t>(index));
        from_table = true;
      }
    }
  } else if (cell.type == CellType::kNumber) {
    kind = numfmt::CellKind::kNumber;
    text = numfmt::RenderStoredNumber(cell.value, scratch.text);
  } else if (cell.type == CellType::kString) {
    return {cell.value, false};
  } else if (cell.type == CellType::kBoolean) {
    if (text::EqualsLiteral(cell.value, "1")) return {"TRUE", false};
    if (text::EqualsLiteral(cell.value, "0")) return {"FALSE", false};
    kind = numfmt::CellKind::kBoolean;
  } else if (cell.type == CellType::kInlineString) {
    kind = numfmt::CellKind::kInlineString;
    if (cell.has_inline_string && !MayHoldEscapes(cell.inline_text)) {
      // Nearly always: nothing to decode, so no copy either.
      text = cell.inline_text;
    } else if (cell.has_inline_string) {
      scratch.text.assign(cell.inline_text);
      DecodeEscapes(scratch.text);
      text = scratch.text;
    }
  } else {
    kind = numfmt::CellKind::kDate;
    if (std::optional<std::string> serial = DateCellSerial(cell.value)) {
      scratch.text = std::move(*serial);
      text = scratch.text;
    }
  }

  if (cell.style == 0 || context.formats == nullptr) return {text, from_table};
  std::string_view shown = context.formats->FormatCellText(text, cell.style, kind, scratch.formatted);
  // The step gives back the very text it was given when it leaves it as it is.
  return {shown, from_table && shown.data() == text.data() && shown.size() == text.size()};
}

}  // namespace workbook
