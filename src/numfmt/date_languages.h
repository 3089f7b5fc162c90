// Month names, weekday names and AM/PM texts by language, for date and time
// formats, keyed by Windows language identifiers, a few named codes and
// language tags.
//
// The table is fixed data, read-only for the life of the process. Lookups
// never allocate and never fail: an unknown code gives nullptr.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace numfmt {

// The number of Windows language identifiers the table knows.
inline constexpr std::size_t kWindowsLanguageCount = 395;

struct DateLanguage {
  std::span<const std::string_view> tags;                   // such as "en-US"
  std::span<const std::string_view> month_names;            // 12, January first
  std::span<const std::string_view> month_abbreviations;    // 12
  std::span<const std::string_view> month_letters;          // 12 one-letter forms
  std::span<const std::string_view> weekday_names;          // from Sunday; used only when 7
  std::span<const std::string_view> weekday_abbreviations;  // from Sunday; used only when 7
  std::string_view am_pm;                                   // two halves joined by "/"
  bool gannen = false;                                      // first era year written as 元
};

// The names used when no language is in effect.
const DateLanguage& EnglishDateLanguage();

// The entry for a language code given in upper case: the value of its last
// four characters when they are all hexadecimal digits (among the Windows
// identifiers), else a named code ("JA-JP-X-GANNEN", "JA-JP-X-GANNEN,80"),
// else the entry whose tags include the code, letter case ignored (the lowest
// identifier winning). nullptr when none.
const DateLanguage* FindDateLanguage(std::string_view code);

}  // namespace numfmt
