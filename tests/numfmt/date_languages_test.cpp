/*
 * Exercises the lookup that turns a language code from a number format into month names, weekday
 * names and an AM/PM pair. Hand-written cases pin down how identifiers, tags and named codes
 * resolve, which entry wins when a tag is shared, and which codes give null. A final sweep walks
 * the identifier and named-code tables themselves, checking the shape of the entries and feeding
 * their tags and identifiers back through the lookup. Several checks compare pointers, so they
 * depend on the lookup returning the table's own objects, not copies.
 */
#include "numfmt/date_languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "numfmt/date_languages_data.h"

namespace {

using numfmt::DateLanguage;
using numfmt::EnglishDateLanguage;
using numfmt::FindDateLanguage;

constexpr std::size_t kMonths = 12;
constexpr std::size_t kWeekdays = 7;

// Copies the views into owned strings because a span has no equality operator, while two vectors
// compare element by element and print well on failure.
std::vector<std::string> Strings(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

// Folds both sides, so neither the table's spelling nor the caller's matters. The lambda takes
// unsigned char because std::toupper is undefined for negative char values.
bool HasTagIgnoringCase(const DateLanguage& language, std::string_view tag) {
  return std::ranges::any_of(language.tags, [tag](std::string_view own) {
    return std::ranges::equal(own, tag,
                              [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
  });
}

TEST(DateLanguagesTest, EnglishIsTheFixedFallback) {
  const DateLanguage& english = EnglishDateLanguage();
  // Compares addresses: 409 must yield the fallback object itself, not another entry with equal
  // texts.
  EXPECT_EQ(FindDateLanguage("409"), &english);
  EXPECT_EQ(Strings(english.month_names),
            (std::vector<std::string>{"January", "February", "March", "April", "May", "June", "July", "August",
                                      "September", "October", "November", "December"}));
  EXPECT_EQ(Strings(english.month_abbreviations), (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
  EXPECT_EQ(Strings(english.month_letters),
            (std::vector<std::string>{"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}));
  EXPECT_EQ(Strings(english.weekday_names),
            (std::vector<std::string>{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
  EXPECT_EQ(Strings(english.weekday_abbreviations),
            (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  EXPECT_EQ(english.am_pm, "AM/PM");
  EXPECT_FALSE(english.gannen);
}

TEST(DateLanguagesTest, FindsLanguagesByIdentifierNamedCodeAndTag) {
  struct Case {
    const char* code;
    const char* january;
    const char* monday;
    const char* am_pm;
  };
  const Case cases[] = {
      {"409", "January", "Monday", "AM/PM"},
      {"0409", "January", "Monday", "AM/PM"},
      {"10409", "January", "Monday", "AM/PM"},  // only the last four characters count
      {"EN-GB", "January", "Monday", "AM/PM"},  // every English tag takes the fixed names
      {"407", "Januar", "Montag", "AM/PM"},
      {"DE-DE", "Januar", "Montag", "AM/PM"},
      {"de-de", "Januar", "Montag", "AM/PM"},
      {"DE", "Januar", "Montag", "AM/PM"},  // hex digits but no such identifier: found as a tag
      {"411", "1月", "月曜日", "午前/午後"},
      {"JA-JP-X-GANNEN", "1月", "月曜日", "午前/午後"},
      {"JA-JP-X-GANNEN,80", "1月", "月曜日", "午前/午後"},
      {"419", "января", "понедельник", "AM/PM"},
      {"401", "يناير", "الاثنين", "ص/م"},
      {"41E", "มกราคม", "วันจันทร์", "AM/PM"},
      {"412", "1월", "월요일", "오전/오후"},
      {"404", "1月", "星期一", "上午/下午"},
      {"40D", "ינואר", "יום שני", "AM/PM"},
      {"408", "Ιανουαρίου", "Δευτέρα", "π.μ./μ.μ."},
      {"KU-ARAB-IQ", "کانوونی دووەم", "دووشەممە", "ب.ن/د.ن"},  // Windows "ku" is Central Kurdish
      {"MOH-CA", "January", "Monday", "AM/PM"},                // no CLDR names: English texts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const DateLanguage* language = FindDateLanguage(c.code);
    // Stops the whole test at the first code not found, since the next lines dereference the
    // pointer.
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->month_names[0], c.january);
    // Weeks start on Sunday at index 0, so Monday is index 1.
    EXPECT_EQ(language->weekday_names[1], c.monday);
    EXPECT_EQ(language->am_pm, c.am_pm);
  }
}

TEST(DateLanguagesTest, OnlyTheSecondGannenCodeSetsTheFlag) {
  const DateLanguage* plain = FindDateLanguage("JA-JP-X-GANNEN");
  const DateLanguage* gannen = FindDateLanguage("JA-JP-X-GANNEN,80");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(gannen, nullptr);
  EXPECT_FALSE(plain->gannen);
  EXPECT_TRUE(gannen->gannen);
  EXPECT_FALSE(FindDateLanguage("411")->gannen);
  // No numeric identifier may lead to the flag; it is reachable only through a named code.
  for (const auto& entry : numfmt::date_languages_data::Identifiers()) EXPECT_FALSE(entry.language->gannen);
}

TEST(DateLanguagesTest, TagsResolveToTheLowestIdentifierCarryingThem) {
  struct Case {
    const char* tag;
    const char* identifier;
  };
  const Case cases[] = {
      {"ES-ES", "40A"},    // also carried by 0C0A
      {"CA-ES", "403"},    // also carried by 803
      {"ZH", "4"},         // the alias neutral 7804 folds into 0004
      {"NB", "14"},        // 7C14 into 0014
      {"PA-ARAB", "846"},  // 7C46 into the identifier with the same names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Without this, two failed lookups would both be null and the comparison below would pass.
    ASSERT_NE(FindDateLanguage(c.identifier), nullptr);
    EXPECT_EQ(FindDateLanguage(c.tag), FindDateLanguage(c.identifier));
  }
  // Shows that 40A and C0A are separate entries; if they shared one, the ES-ES case could not tell
  // which identifier won.
  EXPECT_NE(FindDateLanguage("ES-ES"), FindDateLanguage("C0A"));
}

TEST(DateLanguagesTest, UnknownCodesGiveNothing) {
  // Matching covers the whole code: a cut-off suffix, a trailing hyphen or a trailing newline is
  // enough to miss.
  for (const char* code : {"", "ZZZZ", "XX-YY", "F800", "FFFF", "1000", "501", "7804", "X409", "EN-", "EN-USA",
                           "JA-JP-X-GANNEN,8", "DE-DE\n"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(FindDateLanguage(code), nullptr);
  }
}

TEST(DateLanguagesTest, EveryEntryIsCompleteAndFoundByItsIdentifierAndTags) {
  const auto identifiers = numfmt::date_languages_data::Identifiers();
  std::vector<const DateLanguage*> entries;
  for (const auto& entry : identifiers) entries.push_back(entry.language);
  for (const auto& entry : numfmt::date_languages_data::NamedCodes()) entries.push_back(entry.language);
  for (const DateLanguage* language : entries) {
    // The label tests for emptiness itself because the expectation below does not stop the loop,
    // and tags[0] on an empty list is undefined.
    SCOPED_TRACE(language->tags.empty() ? std::string() : std::string(language->tags[0]));
    EXPECT_FALSE(language->tags.empty());
    EXPECT_EQ(language->month_names.size(), kMonths);
    EXPECT_EQ(language->month_abbreviations.size(), kMonths);
    EXPECT_EQ(language->month_letters.size(), kMonths);
    EXPECT_EQ(language->weekday_names.size(), kWeekdays);
    EXPECT_EQ(language->weekday_abbreviations.size(), kWeekdays);
    for (auto names : {language->month_names, language->month_abbreviations, language->month_letters,
                       language->weekday_names, language->weekday_abbreviations}) {
      // The size checks above would still let a blank name through.
      EXPECT_TRUE(std::ranges::none_of(names, [](std::string_view name) { return name.empty(); }));
    }
    const std::size_t slash = language->am_pm.find('/');
    // Must be fatal: npos + 1 wraps to 0, so the checks after it would pass without a separator.
    // For "AM/PM" the slash is at 2, and 3 < 5 leaves text after it.
    ASSERT_NE(slash, std::string_view::npos);
    EXPECT_GT(slash, 0u);
    EXPECT_LT(slash + 1, language->am_pm.size());
    EXPECT_EQ(language->am_pm.find('/', slash + 1), std::string_view::npos);
    for (std::string_view tag : language->tags) {
      const DateLanguage* found = FindDateLanguage(tag);
      ASSERT_NE(found, nullptr) << tag;
      // Asks only that the result carries the tag, not that it is the entry being visited, because
      // a shared tag resolves to the lowest identifier.
      EXPECT_TRUE(HasTagIgnoringCase(*found, tag)) << tag;
    }
  }
  for (const auto& entry : identifiers) {
    char code[16];
    // Prints without leading zeros, so 0x0409 is looked up as "409" and 0x0004 as "4".
    std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(entry.identifier));
    EXPECT_EQ(FindDateLanguage(code), entry.language) << code;
  }
}

}  // namespace
