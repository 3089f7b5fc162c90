// Number format codes read into sections of tokens.
//
// Takes the text of a format code (such as `#,##0.00;[Red](#,##0.00)`) and
// gives back its sections, each a list of tokens in the order written, for the
// number renderer and the date and time renderer to compile. Reading never
// fails and never looks past the end of the code: characters the token table
// does not name become literals, an unclosed quote runs to the end of the
// code, an unclosed bracket is a literal "[". The only unusable codes are the
// empty one and one with more than four sections; both give no sections.
//
// A token holds no text of its own: it names a stretch of the code, which must
// outlive the FormatCode read from it. Adjacent literals that are adjacent in
// the code too are one token (nothing that renders can tell them apart), so
// that a code costs a small fixed number of bytes per character at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/date_languages.h"

namespace numfmt {

// A code holds at most this many sections; one more ";" makes it unusable.
inline constexpr std::size_t kMaxFormatSections = 4;

enum class TokenKind : uint8_t {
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

// One token: its kind and the stretch of the code it was read from, as
// offsets of up to 40 bits (twelve bytes in all, whatever the token).
// What the stretch holds, with its letter case kept:
// - placeholder, date/time, denominator runs: the run ("00", "yyyy", "16");
// - literal: the characters it shows (quotes and backslash removed);
// - alignment and fill: the one character after "_" or "*" (empty at the
//   end of the code);
// - exponent: "E+" or "e+"; AM/PM: the marker ("am/pm"); general: "General"
//   as written; decimal point, thousands, percent, bar: the character;
// - bracket tokens: the text between "[" and "]".
class FormatToken {
 public:
  FormatToken(TokenKind token_kind, std::size_t start, std::size_t size)
      : kind(token_kind),
        start_high_(static_cast<uint8_t>(start >> 32)),
        size_high_(static_cast<uint8_t>(size >> 32)),
        start_low_(static_cast<uint32_t>(start)),
        size_low_(static_cast<uint32_t>(size)) {}

  std::size_t start() const { return (std::size_t{start_high_} << 32) | start_low_; }
  std::size_t size() const { return (std::size_t{size_high_} << 32) | size_low_; }
  std::size_t end() const { return start() + size(); }
  void Extend(std::size_t added) { *this = FormatToken(kind, start(), size() + added); }

  // Placeholder, date/time and denominator runs: the number of characters in
  // the run. 0 for every other token.
  std::size_t length() const;

  TokenKind kind;

 private:
  uint8_t start_high_;
  uint8_t size_high_;
  uint32_t start_low_;
  uint32_t size_low_;
};

static_assert(sizeof(FormatToken) == 12);

// Codes longer than this are read as their first kMaxCodeSize bytes (offsets
// have 40 bits); no workbook holds one, the reader limiting a workbook's
// parts to about 16 GB in all.
inline constexpr std::size_t kMaxCodeSize = (std::size_t{1} << 40) - 1;

enum class SectionKind { kPositive, kNegative, kZero, kText };

struct FormatSection {
  // From the position (first positive, then negative, zero, text), except
  // that a section holding "@" is always a text section.
  SectionKind kind = SectionKind::kPositive;
  // In blocks, not one array: a long code's list grows without a copy of
  // itself (which would double its peak).
  std::deque<FormatToken> tokens;
};

// A code read into sections, over the code's own text.
struct FormatCode {
  std::string_view text;  // the code, white space at both ends removed
  std::vector<FormatSection> sections;

  std::string_view Text(const FormatToken& token) const { return text.substr(token.start(), token.size()); }
};

// Reads `code` (white space at both ends ignored); `code` must outlive the
// result. No sections when the code is empty or has more than
// kMaxFormatSections sections.
FormatCode ReadFormatCode(std::string_view code);

// The parts of a currency-and-language bracket's text ("$€-409"): the text
// between "$" and the first "-" (the currency, possibly empty), and the text
// after that "-" (the language code; empty when there is none).
std::string_view BracketCurrency(std::string_view bracket);
std::string_view BracketLanguageCode(std::string_view bracket);

// A condition bracket's text ("<=-1.5") as its operator ("<", "<=", ">",
// ">=", "<>", "=") and number; nothing when the text is no condition.
struct Condition {
  std::string_view comparison;
  double number = 0;
};
std::optional<Condition> ReadCondition(std::string_view bracket);

// The value of a denominator run (0 when it is too large for a double).
double DenominatorValue(std::string_view digits);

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
DigitSubstitution SectionDigitSubstitution(const FormatCode& code, const FormatSection& section);

// Replaces every ASCII digit of `text` from byte `from` on by the character
// that `substitution` names. kNone and kUnsupported change nothing.
void SubstituteDigits(DigitSubstitution substitution, std::string& text, std::size_t from);

}  // namespace numfmt
