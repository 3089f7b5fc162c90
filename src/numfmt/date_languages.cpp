#include "numfmt/date_languages.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "numfmt/date_languages_data.h"
#include "text/ascii.h"

namespace numfmt {
namespace {

namespace data = date_languages_data;

// Identifiers are written with at most four hexadecimal digits; anything in
// front of them (such as the calendar digit of "10409") is ignored.
constexpr std::size_t kIdentifierDigits = 4;
constexpr std::uint32_t kHexBase = 16;

// The value of the code's last four characters (all of it when shorter), or
// nothing when any of them is not a hexadecimal digit.
std::optional<std::uint32_t> TrailingIdentifier(std::string_view code) {
  if (code.empty()) return std::nullopt;
  const std::string_view digits = code.substr(code.size() - std::min(code.size(), kIdentifierDigits));
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = text::AsciiHexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * kHexBase + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Orders an upper-case key against a code of any letter case, byte by byte,
// so the sorted tables can be searched without copying the code.
int CompareIgnoringCase(std::string_view key, std::string_view code) {
  const std::size_t common = std::min(key.size(), code.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto k = static_cast<unsigned char>(key[i]);
    const auto c = static_cast<unsigned char>(text::AsciiUpper(code[i]));
    if (k != c) return k < c ? -1 : 1;
  }
  if (key.size() == code.size()) return 0;
  return key.size() < code.size() ? -1 : 1;
}

const DateLanguage* FindIdentifier(std::uint32_t identifier) {
  const auto table = data::Identifiers();
  const auto it = std::ranges::lower_bound(table, identifier, {}, &data::IdentifierEntry::identifier);
  return (it != table.end() && it->identifier == identifier) ? it->language : nullptr;
}

// The first entry whose key equals the code; keys shared by several entries
// are stored lowest identifier first, so that one wins.
const DateLanguage* FindKey(std::span<const data::CodeEntry> table, std::string_view code) {
  const auto it = std::partition_point(table.begin(), table.end(), [code](const data::CodeEntry& entry) {
    return CompareIgnoringCase(entry.key, code) < 0;
  });
  return (it != table.end() && CompareIgnoringCase(it->key, code) == 0) ? it->language : nullptr;
}

}  // namespace

const DateLanguage& EnglishDateLanguage() { return data::English(); }

const DateLanguage* FindDateLanguage(std::string_view code) {
  if (const std::optional<std::uint32_t> identifier = TrailingIdentifier(code)) {
    if (const DateLanguage* language = FindIdentifier(*identifier)) return language;
  }
  if (const DateLanguage* language = FindKey(data::NamedCodes(), code)) return language;
  return FindKey(data::Tags(), code);
}

}  // namespace numfmt
