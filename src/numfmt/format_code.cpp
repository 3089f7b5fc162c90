#include "numfmt/format_code.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "numfmt/number_text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace numfmt {
namespace {

// Requires `at` to be no greater than the text's size, since the unsigned subtraction would wrap
// otherwise. The length test comes first so that a prefix longer than what is left never matches a
// shortened piece.
bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && text::EqualsIgnoringAsciiCase(text.substr(at, prefix.size()), prefix);
}

// Bytes of the UTF-8 character starting at `at` (codes come from parsed XML,
// so they are well-formed; an ill-formed byte counts as a character of its
// own), never past the end of the text.
std::size_t CharacterLength(std::string_view text, std::size_t at) { return text::DecodeUtf8At(text, at).length; }

// Shared by the run reader and by Bracket, so a letter added here becomes both a date code and an
// elapsed-time code.
bool IsDateLetter(char c) {
  switch (text::AsciiUpper(c)) {
    case 'A':
    case 'E':
    case 'Y':
    case 'M':
    case 'D':
    case 'H':
    case 'S':
    case 'G':
      return true;
    default:
      return false;
  }
}

// Compared with the whole bracket text, so "[Red]" is a colour while "[Red 1]" is not.
constexpr std::array<std::string_view, 8> kColorNames = {"black",   "blue", "cyan",  "green",
                                                         "magenta", "red",  "white", "yellow"};

// Matched in any letter case; only the three digit substitutions written
// exactly as "DBNum1".."DBNum3" render.
constexpr std::string_view kSwitchNames[] = {
    "AIUEO",         "ALPHABETIC",   "ARABIC",       "ARABICABJAD", "ARABICALPHA", "ARABICDASH",   "BAHTTEXT",
    "CARDTEXT",      "CHINESENUM1",  "CHINESENUM2",  "CHINESENUM3", "CHOSUNG",     "CIRCLENUM",    "DBCHAR",
    "DBNUM1",        "DBNUM2",       "DBNUM3",       "DBNUM4",      "DOLLARTEXT",  "GANADA",       "GB1",
    "GB2",           "GB3",          "GB4",          "HEBREW1",     "HEBREW2",     "HEX",          "HINDIARABIC",
    "HINDICARDTEXT", "HINDILETTER1", "HINDILETTER2", "IROHA",       "KANJINUM1",   "KANJINUM2",    "KANJINUM3",
    "ORDINAL",       "ORDTEXT",      "ROMAN",        "SBCHAR",      "THAIARABIC",  "THAICARDTEXT", "THAILETTER",
    "VIETCARDTEXT",  "ZODIAC1",      "ZODIAC2",      "ZODIAC3"};

constexpr std::string_view kGeneralName = "General";
// "上午/下午" is the Chinese morning/afternoon marker.
constexpr std::array<std::string_view, 3> kAmPmMarkers = {"AM/PM", "A/P",
                                                          "\xE4\xB8\x8A\xE5\x8D\x88/\xE4\xB8\x8B\xE5\x8D\x88"};

// Longest operators first, so that "<=" is not read as "<" and "=100".
constexpr std::array<std::string_view, 6> kConditionOperators = {"<=", ">=", "<>", "<", ">", "="};

// Language codes that stand for the system's long date or time, read as US
// English since no regional setting is in force.
constexpr std::array<std::string_view, 5> kSystemLanguageCodes = {"F800", "X-SYSDATE", "1010000", "F400", "X-SYSTIME"};
// Kept as text because it goes through FindDateLanguage, which reads it as hexadecimal 0x409.
constexpr std::string_view kSystemLanguage = "409";

// Upper-case language codes are short; longer ones are looked up through a
// heap copy, which only unusual codes need.
constexpr std::size_t kShortLanguageCode = 32;

TokenKind BracketKind(std::string_view inside) {
  if (!inside.empty() && inside[0] == '$') return TokenKind::kCurrencyLanguage;
  for (std::string_view name : kColorNames) {
    if (text::EqualsIgnoringAsciiCase(inside, name)) return TokenKind::kColor;
  }
  if (ReadCondition(inside)) return TokenKind::kCondition;
  for (std::string_view name : kSwitchNames) {
    if (text::EqualsIgnoringAsciiCase(inside, name)) return TokenKind::kSwitch;
  }
  bool letters = !inside.empty();
  for (char c : inside) letters = letters && IsDateLetter(c);
  return letters ? TokenKind::kElapsedTime : TokenKind::kOtherBracket;
}

class CodeReader {
 public:
  explicit CodeReader(std::string_view code) : code_(code) {}

  std::vector<FormatSection> Read() {
    while (at_ < code_.size()) {
      // Only a ";" at the start of a token ends a section. One that is quoted, bracketed or
      // follows "\", "_" or "*" has already been consumed by ReadToken.
      if (code_[at_] == ';') {
        ++at_;
        // The section about to be closed would be the fourth, and this ";" opens a fifth.
        // "0;0;0;0;" is therefore rejected even though nothing follows the last ";". The check
        // also keeps the index into kByPosition in range.
        if (sections_.size() + 1 == kMaxFormatSections) return {};
        CloseSection();
        continue;
      }
      // Each path through ReadToken moves at_ forward by at least one byte, which is what ends
      // this loop.
      ReadToken();
    }
    // The last section has no ";" after it, so it is closed here. A trailing ";" thus adds an
    // empty section: "0;" gives two.
    CloseSection();
    return std::move(sections_);
  }

 private:
  void CloseSection() {
    static constexpr std::array<SectionKind, kMaxFormatSections> kByPosition = {
        SectionKind::kPositive, SectionKind::kNegative, SectionKind::kZero, SectionKind::kText};
    current_.kind = has_text_placeholder_ ? SectionKind::kText : kByPosition[sections_.size()];
    sections_.push_back(std::move(current_));
    current_ = FormatSection{};
    has_text_placeholder_ = false;
  }

  // Looks only within the open section, so a "," right after ";" cannot attach to digits of the
  // section before. The pointer is valid until the next token is added, since growing the vector
  // may move the tokens.
  const FormatToken* Previous() const { return current_.tokens.empty() ? nullptr : &current_.tokens.back(); }

  bool PreviousIs(TokenKind kind) const { return Previous() != nullptr && Previous()->kind == kind; }

  bool AfterPlaceholderRun() const {
    return PreviousIs(TokenKind::kZeroPlaceholder) || PreviousIs(TokenKind::kHashPlaceholder);
  }

  // Adds the token of code_[start, end) and moves past `next`. A literal
  // that directly follows a literal in the code joins it.
  void Add(TokenKind kind, std::size_t start, std::size_t end, std::size_t next) {
    FormatToken* previous = current_.tokens.empty() ? nullptr : &current_.tokens.back();
    if (kind == TokenKind::kLiteral && previous != nullptr && previous->kind == TokenKind::kLiteral &&
        previous->end() == start) {
      previous->Extend(end - start);
    } else {
      current_.tokens.emplace_back(kind, start, end - start);
    }
    if (kind == TokenKind::kTextPlaceholder) has_text_placeholder_ = true;
    at_ = next;
  }

  void AddCharacter(TokenKind kind) { Add(kind, at_, at_ + 1, at_ + 1); }

  // The token whose text is the one character after the current one ("\x",
  // "_x", "*x"); at the end of the code the text is empty.
  void AddWithNextCharacter(TokenKind kind) {
    std::size_t start = at_ + 1;
    std::size_t end = start < code_.size() ? start + CharacterLength(code_, start) : code_.size();
    Add(kind, start, end, end);
  }

  // Compares the exact character, so a change of letter case starts a new run: "MMm" gives "MM"
  // and "m". For "EEE+" the run stops after two letters, leaving "E+" to be read as the exponent.
  std::size_t RunEnd(std::size_t from) const {
    const char c = code_[from];
    const bool exponent_letter = text::AsciiUpper(c) == 'E';
    std::size_t end = from + 1;
    while (end < code_.size() && code_[end] == c) {
      // An "E+" inside a run of E's is the exponent marker, not part of the run.
      if (exponent_letter && end + 1 < code_.size() && code_[end + 1] == '+') break;
      ++end;
    }
    return end;
  }

  // Every kind of token of a format code begins in one of these steps, tried
  // in this order, so that the grammar reads in one place.
  void ReadToken() {
    if (ReadQuotedOrEscaped() || ReadBracket() || ReadPunctuation() || ReadRun() || ReadWord()) return;
    Add(TokenKind::kLiteral, at_, at_ + CharacterLength(code_, at_), at_ + CharacterLength(code_, at_));
  }

  // Quoted text, and the tokens that take the character after them.
  bool ReadQuotedOrEscaped() {
    switch (code_[at_]) {
      case '"': {
        std::size_t close = code_.find('"', at_ + 1);
        std::size_t end = close == std::string_view::npos ? code_.size() : close;
        Add(TokenKind::kLiteral, at_ + 1, end, close == std::string_view::npos ? end : end + 1);
        return true;
      }
      case '\\':
        AddWithNextCharacter(TokenKind::kLiteral);
        return true;
      case '_':
        AddWithNextCharacter(TokenKind::kAlignment);
        return true;
      case '*':
        AddWithNextCharacter(TokenKind::kFill);
        return true;
      default:
        return false;
    }
  }

  bool ReadBracket() {
    if (code_[at_] != '[') return false;
    // Once no "]" follows, none follows any later "[" either: the code is
    // not searched again for each of them.
    std::size_t close = at_ + 1 < no_close_from_ ? code_.find(']', at_ + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      no_close_from_ = std::min(no_close_from_, at_ + 1);
      AddCharacter(TokenKind::kLiteral);
      return true;
    }
    Add(BracketKind(code_.substr(at_ + 1, close - at_ - 1)), at_ + 1, close, close + 1);
    return true;
  }

  // The one-character tokens, whose kind may depend on the token before.
  bool ReadPunctuation() {
    switch (code_[at_]) {
      case '.': {
        bool digit_follows = at_ + 1 < code_.size() && text::IsAsciiDigit(code_[at_ + 1]);
        AddCharacter(AfterPlaceholderRun() || digit_follows ? TokenKind::kDecimalPoint : TokenKind::kLiteral);
        return true;
      }
      case ',':
        AddCharacter(AfterPlaceholderRun() || PreviousIs(TokenKind::kThousands) ? TokenKind::kThousands
                                                                                : TokenKind::kLiteral);
        return true;
      case '%':
        AddCharacter(TokenKind::kPercent);
        return true;
      case '/':
        AddCharacter(PreviousIs(TokenKind::kSpacePlaceholder) ? TokenKind::kFractionBar : TokenKind::kLiteral);
        return true;
      case '@':
        AddCharacter(TokenKind::kTextPlaceholder);
        return true;
      default:
        return false;
    }
  }

  // A denominator after a fraction bar, or a run of one placeholder.
  bool ReadRun() {
    const char c = code_[at_];
    std::size_t end = at_;
    if (text::IsAsciiDigit(c) && PreviousIs(TokenKind::kFractionBar)) {
      while (end < code_.size() && text::IsAsciiDigit(code_[end])) ++end;
      Add(TokenKind::kDenominator, at_, end, end);
      return true;
    }
    if (c != '0' && c != '#' && c != '?') return false;
    while (end < code_.size() && code_[end] == c) ++end;
    TokenKind kind = c == '0'   ? TokenKind::kZeroPlaceholder
                     : c == '#' ? TokenKind::kHashPlaceholder
                                : TokenKind::kSpacePlaceholder;
    Add(kind, at_, end, end);
    return true;
  }

  // The exponent marker, "General", the AM/PM markers and date letter runs.
  bool ReadWord() {
    const char c = code_[at_];
    if (text::AsciiUpper(c) == 'E' && at_ + 1 < code_.size() && code_[at_ + 1] == '+') {
      Add(TokenKind::kExponent, at_, at_ + 2, at_ + 2);
      return true;
    }
    if (StartsWithIgnoringCase(code_, at_, kGeneralName)) {
      Add(TokenKind::kGeneral, at_, at_ + kGeneralName.size(), at_ + kGeneralName.size());
      return true;
    }
    for (std::string_view marker : kAmPmMarkers) {
      if (StartsWithIgnoringCase(code_, at_, marker)) {
        Add(TokenKind::kAmPm, at_, at_ + marker.size(), at_ + marker.size());
        return true;
      }
    }
    if (!IsDateLetter(c)) return false;
    std::size_t end = RunEnd(at_);
    Add(TokenKind::kDateTime, at_, end, end);
    return true;
  }

  std::string_view code_;
  std::size_t at_ = 0;
  // The code holds no "]" from here on (found by the search of an earlier
  // "[").
  std::size_t no_close_from_ = std::string_view::npos;
  std::vector<FormatSection> sections_;
  FormatSection current_;
  bool has_text_placeholder_ = false;
};

// UTF-8 digits of the three substitution tables, "0" to "9".
constexpr std::array<std::array<std::string_view, 10>, 3> kSubstitutedDigits = {{
    {"\xE2\x97\x8B", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD",
     "\xE4\xB8\x83", "\xE5\x85\xAB", "\xE4\xB9\x9D"},
    {"\xE9\x9B\xB6", "\xE5\xA3\xB9", "\xE8\xB4\xB0", "\xE5\x8F\x81", "\xE8\x82\x86", "\xE4\xBC\x8D", "\xE9\x99\x86",
     "\xE6\x9F\x92", "\xE6\x8D\x8C", "\xE7\x8E\x96"},
    {"\xEF\xBC\x90", "\xEF\xBC\x91", "\xEF\xBC\x92", "\xEF\xBC\x93", "\xEF\xBC\x94", "\xEF\xBC\x95", "\xEF\xBC\x96",
     "\xEF\xBC\x97", "\xEF\xBC\x98", "\xEF\xBC\x99"},
}};

// Every substituted digit is three bytes long.
constexpr std::size_t kSubstitutedDigitBytes = 3;

}  // namespace

std::size_t FormatToken::length() const {
  switch (kind) {
    case TokenKind::kZeroPlaceholder:
    case TokenKind::kHashPlaceholder:
    case TokenKind::kSpacePlaceholder:
    case TokenKind::kDateTime:
    case TokenKind::kDenominator:
      return size();
    default:
      return 0;
  }
}

FormatCode ReadFormatCode(std::string_view code) {
  while (!code.empty() && text::IsCSpace(code.front())) code.remove_prefix(1);
  while (!code.empty() && text::IsCSpace(code.back())) code.remove_suffix(1);
  code = code.substr(0, kMaxCodeSize);
  FormatCode read{code, {}};
  if (!code.empty()) read.sections = CodeReader(code).Read();
  return read;
}

std::string_view BracketCurrency(std::string_view bracket) {
  return bracket.substr(1).substr(0, bracket.substr(1).find('-'));
}

std::string_view BracketLanguageCode(std::string_view bracket) {
  const std::size_t hyphen = bracket.find('-');
  return hyphen == std::string_view::npos ? std::string_view() : bracket.substr(hyphen + 1);
}

std::optional<Condition> ReadCondition(std::string_view bracket) {
  for (std::string_view op : kConditionOperators) {
    if (bracket.substr(0, op.size()) != op) continue;
    std::string_view number = bracket.substr(op.size());
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
    std::optional<double> value = ParseNumber(number);
    if (!value) return std::nullopt;
    return Condition{op, *value};
  }
  return std::nullopt;
}

double DenominatorValue(std::string_view digits) {
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool IsDateTimeToken(TokenKind kind) {
  return kind == TokenKind::kDateTime || kind == TokenKind::kAmPm || kind == TokenKind::kElapsedTime;
}

// The decimal point, the thousands comma and General answer false here, so this is not a test for
// everything a number section may contain.
bool IsNumberToken(TokenKind kind) {
  switch (kind) {
    case TokenKind::kZeroPlaceholder:
    case TokenKind::kHashPlaceholder:
    case TokenKind::kSpacePlaceholder:
    case TokenKind::kPercent:
    case TokenKind::kExponent:
    case TokenKind::kFractionBar:
    case TokenKind::kDenominator:
      return true;
    default:
      return false;
  }
}

const DateLanguage* FindBracketLanguage(std::string_view code) {
  // Checked before the general lookup, which goes by the last four characters and would reduce
  // "1010000" to "0000".
  for (std::string_view system : kSystemLanguageCodes) {
    if (text::EqualsIgnoringAsciiCase(code, system)) return FindDateLanguage(kSystemLanguage);
  }
  if (code.size() > kShortLanguageCode) {
    std::string upper(code);
    for (char& c : upper) c = text::AsciiUpper(c);
    return FindDateLanguage(upper);
  }
  std::array<char, kShortLanguageCode> upper{};
  for (std::size_t i = 0; i < code.size(); ++i) upper[i] = text::AsciiUpper(code[i]);
  // The view is cut to the code's length because the rest of the buffer is padding.
  return FindDateLanguage(std::string_view(upper.data(), code.size()));
}

DigitSubstitution SectionDigitSubstitution(const FormatCode& code, const FormatSection& section) {
  DigitSubstitution chosen = DigitSubstitution::kNone;
  for (const FormatToken& token : section.tokens) {
    if (token.kind != TokenKind::kSwitch) continue;
    const std::string_view name = code.Text(token);
    if (name == "DBNum1") {
      chosen = DigitSubstitution::kDbNum1;
    } else if (name == "DBNum2") {
      chosen = DigitSubstitution::kDbNum2;
    } else if (name == "DBNum3") {
      chosen = DigitSubstitution::kDbNum3;
    } else {
      return DigitSubstitution::kUnsupported;
    }
  }
  return chosen;
}

void SubstituteDigits(DigitSubstitution substitution, std::string& text, std::size_t from) {
  if (substitution == DigitSubstitution::kNone || substitution == DigitSubstitution::kUnsupported) return;
  // A start beyond the end changes nothing; one equal to the size finds no digits and stops just
  // below.
  if (from > text.size()) return;
  std::size_t digits = 0;
  // The count must be exact, since it fixes the final size. Bytes of multi-byte UTF-8 characters
  // are never ASCII digits, so they are not counted.
  for (std::size_t i = from; i < text.size(); ++i) digits += text::IsAsciiDigit(text[i]) ? 1u : 0u;
  if (digits == 0) return;
  const auto& table =
      kSubstitutedDigits[static_cast<std::size_t>(substitution) - static_cast<std::size_t>(DigitSubstitution::kDbNum1)];
  // Filled from the back so the text grows in place without a second buffer.
  std::size_t read = text.size();
  // Each digit grows from one byte to three, adding two. "a12" has two digits and goes from 3
  // bytes to 7.
  text.resize(text.size() + digits * (kSubstitutedDigitBytes - 1));
  std::size_t write = text.size();
  // The gap between write and read is two bytes for each digit still to come, so unread text is
  // not overwritten. In "a12", "2" fills bytes 4 to 6, "1" fills 1 to 3 and "a" lands on 0, where
  // both positions meet.
  while (read > from) {
    // Copied out first, because the replacement for the leftmost digit covers the byte it was read
    // from.
    char c = text[--read];
    if (text::IsAsciiDigit(c)) {
      std::string_view replacement = table[static_cast<std::size_t>(c - '0')];
      write -= replacement.size();
      text.replace(write, replacement.size(), replacement);
    } else {
      text[--write] = c;
    }
  }
}

}  // namespace numfmt
