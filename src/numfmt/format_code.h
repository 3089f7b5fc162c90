// Number format codes read into sections of tokens.
//
// Takes the text of a format code (such as `#,##0.00;[Red](#,##0.00)`) and
// gives back its sections, each a list of tokens in the order written, for the
// number renderer and the date and time renderer to walk. Reading never fails
// and never looks past the end of the code: characters the token table does not
// name become literals, an unclosed quote runs to the end of the code, an
// unclosed bracket is a literal "[". The only unusable codes are the empty one
// and one with more than four sections; both give no sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/date_languages.h"

namespace numfmt {

// A code holds at most this many sections; one more ";" makes it unusable.
inline constexpr std::size_t kMaxFormatSections = 4;

enum class TokenKind {
  kZeroPlaceholder,   // a run of "0": digits always shown
  kHashPlaceholder,   // a run of "#": optional digits
  kSpacePlaceholder,  // a run of "?": fraction digits only
  kDecimalPoint,      // "." after a "0"/"#" run or before a digit
  kThousands,         // "," right after a "0"/"#" run (or after another such ",")
  kPercent,           // "%"
  kExponent,          // "E+" or "e+"
  kFractionBar,       // "/" right after a "?" run
  kDenominator,       // the digits right after a fraction bar
  kLiteral,           // quoted text, "\x", and every character not named here
  kAlignment,         // "_x": one space at either end of a section
  kFill,              // "*x": shows nothing
  kGeneral,           // "General" in any letter case
  kTextPlaceholder,   // "@"
  kAmPm,              // "AM/PM", "A/P" (any letter case) or "上午/下午"
  kDateTime,          // a run of one of the letters A E Y M D H S G, one case
  kColor,             // "[Red]" and the other seven colour names
  kCondition,         // "[>=100]" and the other operators
  kCurrencyLanguage,  // "[$cur-lang]"
  kSwitch,            // "[DBNum1]", "[Roman]", ...
  kElapsedTime,       // "[h]", "[mm]", "[ss]": bracketed date letters only
  kOtherBracket,      // any other bracketed text
};

struct FormatToken {
  TokenKind kind = TokenKind::kLiteral;

  // The token as written, with its letter case kept:
  // - placeholder, date/time, denominator runs: the run ("00", "yyyy", "16");
  // - literal: the characters it shows (quotes and backslash removed);
  // - alignment and fill: the one character after "_" or "*" (empty at the
  //   end of the code);
  // - exponent: "E+" or "e+"; AM/PM: the marker ("am/pm"); general: "General"
  //   as written; decimal point, thousands, percent, bar: the character;
  // - bracket tokens: the text between "[" and "]".
  std::string text;

  // Placeholder, date/time and denominator runs: the number of characters in
  // the run. 0 for every other token.
  std::size_t length = 0;

  // Currency-and-language only: the text between "[$" and the first "-", and
  // the text after that "-" (language_written, empty when there is none).
  std::string currency;
  std::string language_written;
  // Whether a language code is present (a non-empty text after the "-").
  bool has_language = false;
  // The language it names, the system date and time codes read as 409;
  // nullptr when there is no code or the code names no supported language.
  const DateLanguage* language = nullptr;

  // Condition only: the operator ("<", "<=", ">", ">=", "<>", "=") and the
  // number after it. Denominator: the denominator's value.
  std::string condition_operator;
  double number = 0;
};

enum class SectionKind { kPositive, kNegative, kZero, kText };

struct FormatSection {
  // From the position (first positive, then negative, zero, text), except
  // that a section holding "@" is always a text section.
  SectionKind kind = SectionKind::kPositive;
  std::vector<FormatToken> tokens;
};

// Reads `code` (white space at both ends ignored). Empty when the code is
// empty or has more than kMaxFormatSections sections.
std::vector<FormatSection> ReadFormatCode(std::string_view code);

// Date and time tokens: date/time codes, AM/PM markers, elapsed-time codes.
bool IsDateTimeToken(TokenKind kind);

// Tokens that only a number uses: the three placeholders, percent, exponent
// marker, fraction bar and denominator.
bool IsNumberToken(TokenKind kind);

// The language a currency-and-language bracket names, for a code as written:
// "F800", "x-sysdate", "1010000" (system long date) and "F400", "x-systime"
// (system long time), in any letter case, stand for 409; the rest is looked up
// in upper case. nullptr when no supported language has that code.
const DateLanguage* FindBracketLanguage(std::string_view code);

// What a section's switches ask for: the last of "[DBNum1]", "[DBNum2]",
// "[DBNum3]" (written exactly so), or kUnsupported when any other switch
// (those three in another letter case included) is present.
enum class DigitSubstitution { kNone, kDbNum1, kDbNum2, kDbNum3, kUnsupported };
DigitSubstitution SectionDigitSubstitution(const FormatSection& section);

// Replaces every ASCII digit of `text` from byte `from` on by the character
// that `substitution` names. kNone and kUnsupported change nothing.
void SubstituteDigits(DigitSubstitution substitution, std::string& text, std::size_t from);

}  // namespace numfmt
