/*
 * Serves the date names and AM/PM text from one constant English entry built from the tables
 * below. The lookup gives a pointer to that entry or nullptr, the direct accessor a reference to
 * the same object, so callers share it and never free it.
 */
#include "workbook/date_languages.h"

#include <array>

namespace workbook {
namespace {

constexpr std::array<std::string_view, 1> kEnglishTags = {"en-US"};
constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthLetters = {"J", "F", "M", "A", "M", "J",
                                                            "J", "A", "S", "O", "N", "D"};
// Sunday comes first: index 0 is Sunday and 3 is Wednesday. The abbreviations below keep the same
// order.
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kWeekdayAbbreviations = {"Sun", "Mon", "Tue", "Wed",
                                                                   "Thu", "Fri", "Sat"};

const DateLanguage kEnglish{kEnglishTags,  kMonthNames,   kMonthAbbreviations,   kMonthLetters,
                            kWeekdayNames, kWeekdayAbbreviations, "AM/PM", false};

}  // namespace

// Placeholder until the generated language table lands: English only.
const DateLanguage& EnglishDateLanguage() { return kEnglish; }

// The match is exact, letter case included: "EN-US" is found, while "en-us" or an empty code gives
// nullptr, which callers must test for.
const DateLanguage* FindDateLanguage(std::string_view code) {
  if (code == "409" || code == "0409" || code == "EN-US") return &kEnglish;
  return nullptr;
}

std::size_t WindowsLanguageIdentifierCount() { return 1; }

}  // namespace workbook
