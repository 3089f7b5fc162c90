/*
 * Checks case folding of single code points and the comparison of UTF-8 texts that ignores case.
 * One table pins chosen code points, a sweep over the whole code space checks that folded values
 * stay put, and a second table compares pairs of texts in both directions. That table also holds
 * byte sequences that are not valid UTF-8, for which a comparison still has to give a definite
 * answer.
 */
#include "text/case_folding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using text::EqualsIgnoringCase;
using text::FoldCase;

TEST(CaseFoldingTest, FoldsSingleCodePoints) {
  struct Case {
    char32_t code_point;
    char32_t folded;
    std::string name;
  };
  // Simple folding maps one code point to one code point, so a character whose folding is a longer
  // text stays as it is. Ranges are tested at their edges: @ and [ are the neighbours of A and Z.
  // A value beyond U+10FFFF has to come back unchanged.
  const Case cases[] = {
      {U'A', U'a', "first of a run"},
      {U'Z', U'z', "last of a run"},
      {U'@', U'@', "just before a run"},
      {U'[', U'[', "just after a run"},
      {U'a', U'a', "already small"},
      {U'1', U'1', "not a letter"},
      {U'I', U'i', "I folds to i, not to the Turkic dotless i"},
      {U'\u0130', U'\u0130', "capital I with dot above has only full and Turkic foldings"},
      {U'\u0100', U'\u0101', "alternating capital and small letters: capital"},
      {U'\u0101', U'\u0101', "alternating capital and small letters: small between capitals"},
      {U'\u012E', U'\u012F', "alternating capital and small letters: last capital"},
      {U'\u00DF', U'\u00DF', "sharp s folds only to ss, a full folding"},
      {U'\u1E9E', U'\u00DF', "capital sharp s"},
      {U'\u212A', U'k', "Kelvin sign"},
      {U'\u017F', U's', "long s"},
      {U'\u03A3', U'\u03C3', "capital sigma"},
      {U'\u03C2', U'\u03C3', "final sigma"},
      {U'\u13A0', U'\u13A0', "Cherokee capitals are the folded forms"},
      {U'\uAB70', U'\u13A0', "Cherokee small letter"},
      {U'\U00010400', U'\U00010428', "Deseret"},
      {U'\U0001E921', U'\U0001E943', "the last code point that folds"},
      {U'\U0001E922', U'\U0001E922', "after the last code point that folds"},
      {U'\U0010FFFF', U'\U0010FFFF', "the last code point"},
      {char32_t{0x110000}, char32_t{0x110000}, "not a code point"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.code_point), c.folded) << c.name;
}

// A folded value must be a fixed point: U+1E9E folds to U+00DF, which must then stay U+00DF.
TEST(CaseFoldingTest, FoldingTwiceChangesNothing) {
  // Covers all 1,114,112 values, surrogates included. The ASSERT ends the test at the first
  // failure instead of printing one for each value.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const char32_t folded = FoldCase(c);
    ASSERT_EQ(FoldCase(folded), folded) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(CaseFoldingTest, ComparesTextsIgnoringCase) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
    std::string name;
  };
  // Equal texts may differ in length, as the three-byte Kelvin sign and k do, so byte counts
  // cannot settle the answer. Malformed bytes match just the same bytes: C1 81 equals itself but
  // not the A it would stand for in an overlong form. In the last case E2 84 lacks its third byte,
  // and the K after it must still be folded as a letter of its own.
  const Case cases[] = {
      {"", "", true, "empty"},
      {"Summary", "SUMMARY", true, "ASCII"},
      {"Sheet1", "sheet2", false, "ASCII, different"},
      {"Přehled", "PŘEHLED", true, "Latin-2 Ř and ř"},
      {"Přehled", "PREHLED", false, "a letter and its base letter"},
      {"ς", "σ", true, "final and medial sigma"},
      {"ς", "Σ", true, "final sigma and capital sigma"},
      {"ΟΔΟΣ", "οδος", true, "Greek word with final sigma"},
      {"Ёлка", "ЁЛКА", true, "Cyrillic"},
      {"Ёлка", "ЕЛКА", false, "Cyrillic Ё is not Е"},
      {"ᲐᲑᲒ", "აბგ", true, "Georgian Mtavruli and Mkhedruli"},
      {"ᏣᎳᎩ", "ꮳꮃꭹ", true, "Cherokee"},
      {"\U00010400\U00010401", "\U00010428\U00010429", true, "Deseret, beyond U+FFFF"},
      {"Straße", "STRASSE", false, "sharp s is not SS under simple folding"},
      {"ß", "ss", false, "sharp s is not ss under simple folding"},
      {"ẞ", "ß", true, "capital sharp s"},
      {"\u212A", "k", true, "Kelvin sign is k, one byte against three"},
      {"İ", "i", false, "capital I with dot above is not i"},
      {"Sheet", "Sheet1", false, "one text a prefix of the other"},
      {"a", "", false, "one text empty"},
      {"\xFF", "\xFF", true, "the same stray byte"},
      {"\xFF", "\xFE", false, "different stray bytes"},
      {"A\xC3", "a\xC3", true, "a cut-off sequence at the end"},
      {"\xC3", "\xC3\x83", false, "a cut-off sequence is not the whole one"},
      {"\x80", "\xC2\x80", false, "a stray byte is not the code point of its value"},
      {"\xC1\x81", "A", false, "overlong A is not A"},
      {"\xC1\x81", "\xC1\x81", true, "the same overlong bytes"},
      {"\xED\xA0\x80", "\xED\xA0\x81", false, "encoded surrogates differ in their last byte"},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", true, "the same bytes past U+10FFFF"},
      {"\xE2\x84K", "\xE2\x84k", true, "a letter after a cut-off sequence still folds"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.name;
    // The order of the two texts must not matter, also where one is a prefix of the other or ends
    // in the middle of a sequence.
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal) << c.name << ", reversed";
  }
}

}  // namespace
