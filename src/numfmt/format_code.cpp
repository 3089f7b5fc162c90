#include "numfmt/format_code.h"

#include "text/ascii.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "numfmt/number_text.h"

namespace numfmt {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && text::EqualsIgnoringAsciiCase(text.substr(at, prefix.size()), prefix);
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes of the UTF-8 character starting at `at`, cut at the end of the text so
// that a truncated sequence never reads past it.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return std::min(length, text.size() - at);
}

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

bool IsPlaceholderRun(const FormatToken* token) {
  return token != nullptr && (token->kind == TokenKind::kZeroPlaceholder || token->kind == TokenKind::kHashPlaceholder);
}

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
constexpr std::string_view kSystemLanguage = "409";

// Upper-case language codes are short; longer ones are looked up through a
// heap copy, which only unusual codes need.
constexpr std::size_t kShortLanguageCode = 32;

FormatToken Bracket(std::string_view inside) {
  FormatToken token;
  token.text = std::string(inside);
  if (!inside.empty() && inside[0] == '$') {
    token.kind = TokenKind::kCurrencyLanguage;
    std::string_view rest = inside.substr(1);
    std::size_t hyphen = rest.find('-');
    token.currency = std::string(rest.substr(0, hyphen));
    if (hyphen != std::string_view::npos) {
      token.language_written = std::string(rest.substr(hyphen + 1));
      token.has_language = !token.language_written.empty();
      if (token.has_language) token.language = FindBracketLanguage(token.language_written);
    }
    return token;
  }
  for (std::string_view name : kColorNames) {
    if (text::EqualsIgnoringAsciiCase(inside, name)) {
      token.kind = TokenKind::kColor;
      return token;
    }
  }
  for (std::string_view op : kConditionOperators) {
    if (inside.substr(0, op.size()) != op) continue;
    std::string_view number = inside.substr(op.size());
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
    if (std::optional<double> value = ParseNumber(number)) {
      token.kind = TokenKind::kCondition;
      token.condition_operator = std::string(op);
      token.number = *value;
      return token;
    }
    break;
  }
  for (std::string_view name : kSwitchNames) {
    if (text::EqualsIgnoringAsciiCase(inside, name)) {
      token.kind = TokenKind::kSwitch;
      return token;
    }
  }
  bool letters = !inside.empty();
  for (char c : inside) letters = letters && IsDateLetter(c);
  token.kind = letters ? TokenKind::kElapsedTime : TokenKind::kOtherBracket;
  return token;
}

class CodeReader {
 public:
  explicit CodeReader(std::string_view code) : code_(code) {}

  std::vector<FormatSection> Read() {
    while (at_ < code_.size()) {
      if (code_[at_] == ';') {
        ++at_;
        if (sections_.size() + 1 == kMaxFormatSections) return {};
        CloseSection();
        continue;
      }
      ReadToken();
    }
    CloseSection();
    return std::move(sections_);
  }

 private:
  void CloseSection() {
    static constexpr std::array<SectionKind, kMaxFormatSections> kByPosition = {
        SectionKind::kPositive, SectionKind::kNegative, SectionKind::kZero, SectionKind::kText};
    current_.kind = kByPosition[sections_.size()];
    for (const FormatToken& token : current_.tokens) {
      if (token.kind == TokenKind::kTextPlaceholder) current_.kind = SectionKind::kText;
    }
    sections_.push_back(std::move(current_));
    current_ = FormatSection{};
  }

  const FormatToken* Previous() const { return current_.tokens.empty() ? nullptr : &current_.tokens.back(); }

  void Add(TokenKind kind, std::size_t start, std::size_t end, std::size_t length = 0) {
    FormatToken token;
    token.kind = kind;
    token.text = std::string(code_.substr(start, end - start));
    token.length = length;
    current_.tokens.push_back(std::move(token));
  }

  // The token whose text is the one character after the current one ("\x",
  // "_x", "*x"); at the end of the code the text is empty.
  void AddWithNextCharacter(TokenKind kind) {
    std::size_t start = at_ + 1;
    std::size_t end = start < code_.size() ? start + CharacterLength(code_, start) : code_.size();
    Add(kind, start, end);
    at_ = end;
  }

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

  // One switch over the character that starts a token: every kind of token
  // of a format code begins here, so the grammar reads in one place.
  void ReadToken() {
    const char c = code_[at_];
    const FormatToken* previous = Previous();
    switch (c) {
      case '"': {
        std::size_t close = code_.find('"', at_ + 1);
        std::size_t end = close == std::string_view::npos ? code_.size() : close;
        Add(TokenKind::kLiteral, at_ + 1, end);
        at_ = close == std::string_view::npos ? end : end + 1;
        return;
      }
      case '\\':
        AddWithNextCharacter(TokenKind::kLiteral);
        return;
      case '_':
        AddWithNextCharacter(TokenKind::kAlignment);
        return;
      case '*':
        AddWithNextCharacter(TokenKind::kFill);
        return;
      case '[': {
        // Once no "]" follows, none follows any later "[" either: the code is
        // not searched again for each of them.
        std::size_t close = at_ + 1 < no_close_from_ ? code_.find(']', at_ + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
          no_close_from_ = std::min(no_close_from_, at_ + 1);
          Add(TokenKind::kLiteral, at_, at_ + 1);
          ++at_;
          return;
        }
        current_.tokens.push_back(Bracket(code_.substr(at_ + 1, close - at_ - 1)));
        at_ = close + 1;
        return;
      }
      case '.': {
        bool digit_follows = at_ + 1 < code_.size() && text::IsAsciiDigit(code_[at_ + 1]);
        Add(IsPlaceholderRun(previous) || digit_follows ? TokenKind::kDecimalPoint : TokenKind::kLiteral, at_, at_ + 1);
        ++at_;
        return;
      }
      case ',': {
        bool after_run = IsPlaceholderRun(previous) || (previous && previous->kind == TokenKind::kThousands);
        Add(after_run ? TokenKind::kThousands : TokenKind::kLiteral, at_, at_ + 1);
        ++at_;
        return;
      }
      case '%':
        Add(TokenKind::kPercent, at_, at_ + 1);
        ++at_;
        return;
      case '/': {
        bool after_spaces = previous && previous->kind == TokenKind::kSpacePlaceholder;
        Add(after_spaces ? TokenKind::kFractionBar : TokenKind::kLiteral, at_, at_ + 1);
        ++at_;
        return;
      }
      case '@':
        Add(TokenKind::kTextPlaceholder, at_, at_ + 1);
        ++at_;
        return;
      default:
        break;
    }
    if (text::IsAsciiDigit(c) && previous && previous->kind == TokenKind::kFractionBar) {
      std::size_t end = at_;
      while (end < code_.size() && text::IsAsciiDigit(code_[end])) ++end;
      Add(TokenKind::kDenominator, at_, end, end - at_);
      FormatToken& token = current_.tokens.back();
      std::from_chars(token.text.data(), token.text.data() + token.text.size(), token.number);
      at_ = end;
      return;
    }
    if (c == '0' || c == '#' || c == '?') {
      std::size_t end = at_;
      while (end < code_.size() && code_[end] == c) ++end;
      TokenKind kind = c == '0'   ? TokenKind::kZeroPlaceholder
                       : c == '#' ? TokenKind::kHashPlaceholder
                                  : TokenKind::kSpacePlaceholder;
      Add(kind, at_, end, end - at_);
      at_ = end;
      return;
    }
    if (text::AsciiUpper(c) == 'E' && at_ + 1 < code_.size() && code_[at_ + 1] == '+') {
      Add(TokenKind::kExponent, at_, at_ + 2);
      at_ += 2;
      return;
    }
    if (StartsWithIgnoringCase(code_, at_, kGeneralName)) {
      Add(TokenKind::kGeneral, at_, at_ + kGeneralName.size());
      at_ += kGeneralName.size();
      return;
    }
    for (std::string_view marker : kAmPmMarkers) {
      if (StartsWithIgnoringCase(code_, at_, marker)) {
        Add(TokenKind::kAmPm, at_, at_ + marker.size());
        at_ += marker.size();
        return;
      }
    }
    if (IsDateLetter(c)) {
      std::size_t end = RunEnd(at_);
      Add(TokenKind::kDateTime, at_, end, end - at_);
      at_ = end;
      return;
    }
    std::size_t end = at_ + CharacterLength(code_, at_);
    Add(TokenKind::kLiteral, at_, end);
    at_ = end;
  }

  std::string_view code_;
  std::size_t at_ = 0;
  // The code holds no "]" from here on (found by the search of an earlier
  // "[").
  std::size_t no_close_from_ = std::string_view::npos;
  std::vector<FormatSection> sections_;
  FormatSection current_;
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

std::vector<FormatSection> ReadFormatCode(std::string_view code) {
  while (!code.empty() && IsWhiteSpace(code.front())) code.remove_prefix(1);
  while (!code.empty() && IsWhiteSpace(code.back())) code.remove_suffix(1);
  if (code.empty()) return {};
  return CodeReader(code).Read();
}

bool IsDateTimeToken(TokenKind kind) {
  return kind == TokenKind::kDateTime || kind == TokenKind::kAmPm || kind == TokenKind::kElapsedTime;
}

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
  return FindDateLanguage(std::string_view(upper.data(), code.size()));
}

DigitSubstitution SectionDigitSubstitution(const FormatSection& section) {
  DigitSubstitution chosen = DigitSubstitution::kNone;
  for (const FormatToken& token : section.tokens) {
    if (token.kind != TokenKind::kSwitch) continue;
    if (token.text == "DBNum1") {
      chosen = DigitSubstitution::kDbNum1;
    } else if (token.text == "DBNum2") {
      chosen = DigitSubstitution::kDbNum2;
    } else if (token.text == "DBNum3") {
      chosen = DigitSubstitution::kDbNum3;
    } else {
      return DigitSubstitution::kUnsupported;
    }
  }
  return chosen;
}

void SubstituteDigits(DigitSubstitution substitution, std::string& text, std::size_t from) {
  if (substitution == DigitSubstitution::kNone || substitution == DigitSubstitution::kUnsupported) return;
  if (from > text.size()) return;
  std::size_t digits = 0;
  for (std::size_t i = from; i < text.size(); ++i) digits += text::IsAsciiDigit(text[i]) ? 1u : 0u;
  if (digits == 0) return;
  const auto& table =
      kSubstitutedDigits[static_cast<std::size_t>(substitution) - static_cast<std::size_t>(DigitSubstitution::kDbNum1)];
  // Filled from the back so the text grows in place without a second buffer.
  std::size_t read = text.size();
  text.resize(text.size() + digits * (kSubstitutedDigitBytes - 1));
  std::size_t write = text.size();
  while (read > from) {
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
