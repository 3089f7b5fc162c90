// The generated language table behind FindDateLanguage, split from the
// hand-written lookup so the data can be regenerated without touching code.
//
// It takes nothing and gives back read-only sorted views of constant arrays
// (identifiers ascending, keys in upper case ascending), which live for the
// whole process. It never allocates and never changes. Only
// date_languages.cpp includes it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "numfmt/date_languages.h"

namespace numfmt::date_languages_data {

struct IdentifierEntry {
  std::uint32_t identifier;
  const DateLanguage* language;
};

// A named code or a language tag, upper case, with its entry. Tags shared by
// several identifiers appear once per identifier, the lowest first.
struct CodeEntry {
  std::string_view key;
  const DateLanguage* language;
};

std::span<const IdentifierEntry> Identifiers();
std::span<const CodeEntry> NamedCodes();
std::span<const CodeEntry> Tags();
const DateLanguage& English();

}  // namespace numfmt::date_languages_data
