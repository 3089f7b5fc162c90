#include "numfmt/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "numfmt/date_format.h"
#include "numfmt/number_text.h"

namespace numfmt {
namespace {

// Under the general format, a cell text of more digits than this is shown
// with this many significant digits.
constexpr int kGeneralMaxDigits = 11;
constexpr int kGeneralSignificantDigits = 10;
// A double carries this many reliable digits; longer numbers are written from
// their shortest form instead of being rounded to the code's decimals.
constexpr int64_t kReliableDigits = 15;
// The only exponent width that scientific codes render.
constexpr int64_t kScientificExponentZeros = 2;
// The continued-fraction search stops after this many approximations.
constexpr int kFractionSearchSteps = 5'000;
// What a fraction of 0 shows, however many digits its code allows.
constexpr std::string_view kEmptyFraction = "   ";
constexpr int64_t kGroupSize = 3;
constexpr double kPercentFactor = 100;
// Decimals beyond this are not written (they would only be zeros or binary
// noise), which keeps buffers bounded whatever a code asks for.
constexpr int64_t kMaxDecimals = 1 << 20;
constexpr std::size_t kShortestBufferSize = kPlainBufferSize;
// Fixed and scientific forms of at most this many characters need no heap.
constexpr std::size_t kStackBufferSize = 512;

constexpr std::size_t kNoSection = std::numeric_limits<std::size_t>::max();

struct BuiltInFormat {
  int64_t id;
  std::string_view code;
};

constexpr BuiltInFormat kBuiltInFormats[] = {
    {0, "general"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},  // escaped so that "??/" is no trigraph
    {14, "mm-dd-yy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "hh:mm"},
    {21, "hh:mm:ss"},
    {22, "m/d/yy hh:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[red](#,##0)"},
    {39, "#,##0.00 ;(#,##0.00)"},
    {40, "#,##0.00 ;[red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

// What a section shows, in order, as pieces that each show something. A
// piece is a FormatToken whose kind says what it shows, over the code's
// shown text (ParsedCode::shown) instead of the code:
// - kLiteral: the text [start, start + size) of the shown text;
// - kZeroPlaceholder: the number's digits t (the first zero or hash run);
// - kSpacePlaceholder: the best fraction of at most `size` digits;
// - kDenominator: the fraction over the denominator numbered `start`;
// - kTextPlaceholder: the cell text, `size` times over.
// Tokens that show nothing (colours, conditions, fills, switches, the
// placeholders after the first...) have no piece, and adjacent literals are
// one piece, so rendering a cell costs what its text needs, not what the
// code's length is.
using Piece = FormatToken;

// A section as the renderer needs it, worked out once per code. The single
// letters are the counts of the number rendering: Z, H, P, Q, X and K.
struct SectionPlan {
  SectionKind kind = SectionKind::kPositive;
  SectionUse use = SectionUse::kNumber;
  bool space_before = false;   // first token is an alignment token
  bool space_after = false;    // last token is an alignment token
  int64_t integer_zeros = 0;   // Z: zero placeholders before the point
  int64_t integer_hashes = 0;  // H: hash placeholders before it, after the last zero run
  int64_t decimal_zeros = 0;   // P: zero placeholders after the point
  int64_t decimal_hashes = 0;  // Q: hash placeholders after the point
  int64_t exponent_zeros = 0;  // X: zero placeholders after the exponent marker
  int64_t percents = 0;        // K: percent signs
  bool grouping = false;
  bool scientific = false;
  bool fraction = false;
  DigitSubstitution digits = DigitSubstitution::kNone;
  std::vector<Piece> pieces;                          // number and text sections
  std::vector<double> denominators;                   // of the kDenominator pieces, in order
  Piece shown_when_empty{TokenKind::kLiteral, 0, 0};  // text sections: all literals, for an empty cell text
  std::unique_ptr<const DateSection> date;            // date and time sections
};

void CountTokens(const FormatSection& section, SectionPlan& plan) {
  bool after_point = false;
  bool after_exponent = false;
  for (const FormatToken& token : section.tokens) {
    const auto length = static_cast<int64_t>(token.length());
    switch (token.kind) {
      case TokenKind::kZeroPlaceholder:
        if (!after_point) {
          plan.integer_zeros += length;
        } else if (!after_exponent) {
          plan.decimal_zeros += length;
        } else {
          plan.exponent_zeros += length;
        }
        plan.integer_hashes = 0;
        break;
      case TokenKind::kHashPlaceholder:
        if (!after_point) {
          plan.integer_hashes += length;
        } else {
          plan.decimal_hashes += length;
        }
        break;
      case TokenKind::kDecimalPoint:
        after_point = true;
        break;
      case TokenKind::kThousands:
        plan.grouping = true;
        break;
      case TokenKind::kPercent:
        ++plan.percents;
        break;
      case TokenKind::kExponent:
        after_exponent = true;
        plan.scientific = true;
        break;
      case TokenKind::kFractionBar:
        plan.fraction = true;
        break;
      default:
        break;
    }
  }
}

// Whether a currency-and-language bracket names a language code that no
// supported language has.
bool NamesUnsupportedLanguage(std::string_view bracket) {
  const std::string_view language = BracketLanguageCode(bracket);
  return !language.empty() && FindBracketLanguage(language) == nullptr;
}

// Whether a number section can render at all. Each of these give-ups depends
// on the tokens alone, so they are decided once per code instead of per cell.
bool NumberSectionRenders(const FormatCode& code, const FormatSection& section, const SectionPlan& counts) {
  if (counts.scientific && counts.exponent_zeros != kScientificExponentZeros) return false;
  if (SectionDigitSubstitution(code, section) == DigitSubstitution::kUnsupported) return false;
  bool number_placed = false;
  bool text_after_number = false;
  for (const FormatToken& token : section.tokens) {
    switch (token.kind) {
      case TokenKind::kCurrencyLanguage:
        if (NamesUnsupportedLanguage(code.Text(token))) return false;
        break;
      case TokenKind::kLiteral:
        if (number_placed) text_after_number = true;
        break;
      case TokenKind::kZeroPlaceholder:
      case TokenKind::kHashPlaceholder:
        if (text_after_number) return false;
        number_placed = true;
        break;
      default:
        break;
    }
  }
  return true;
}

SectionUse PositiveSectionUse(const FormatSection& section) {
  bool number_before = false;
  for (const FormatToken& token : section.tokens) {
    if (token.kind == TokenKind::kGeneral) return SectionUse::kGeneral;
    if (IsDateTimeToken(token.kind)) {
      if (number_before) return SectionUse::kCellText;
      // Zero runs may follow the first date or time token as fractions of a
      // second, but no date or time token may come after one.
      bool zero_seen = false;
      for (const FormatToken& other : section.tokens) {
        if (IsNumberToken(other.kind) && other.kind != TokenKind::kZeroPlaceholder) return SectionUse::kCellText;
        if (other.kind == TokenKind::kZeroPlaceholder) zero_seen = true;
        if (zero_seen && IsDateTimeToken(other.kind)) return SectionUse::kCellText;
      }
      return SectionUse::kDateTime;
    }
    number_before = number_before || IsNumberToken(token.kind);
  }
  return SectionUse::kNumber;
}

SectionUse NegativeSectionUse(const FormatSection& section) {
  for (const FormatToken& token : section.tokens) {
    if (token.kind == TokenKind::kCondition || token.kind == TokenKind::kOtherBracket ||
        token.kind == TokenKind::kGeneral || IsDateTimeToken(token.kind)) {
      return SectionUse::kCellText;
    }
  }
  return SectionUse::kNumber;
}

// Appends pieces, joining a literal to the literal piece before it.
class PieceWriter {
 public:
  PieceWriter(std::string& shown, std::vector<Piece>& pieces) : shown_(shown), pieces_(pieces) {}

  void Text(std::string_view text) {
    if (text.empty()) return;
    if (!pieces_.empty() && pieces_.back().kind == TokenKind::kLiteral && pieces_.back().end() == shown_.size()) {
      pieces_.back().Extend(text.size());
    } else {
      pieces_.emplace_back(TokenKind::kLiteral, shown_.size(), text.size());
    }
    shown_.append(text);
  }

  // A piece that is no literal; kTextPlaceholder pieces in a row are one.
  void Other(TokenKind kind, std::size_t start, std::size_t size) {
    if (kind == TokenKind::kTextPlaceholder && !pieces_.empty() && pieces_.back().kind == kind) {
      pieces_.back().Extend(size);
      return;
    }
    pieces_.emplace_back(kind, start, size);
  }

 private:
  std::string& shown_;
  std::vector<Piece>& pieces_;
};

void PlanNumberPieces(const FormatCode& code, const FormatSection& section, std::string& shown, SectionPlan& plan) {
  PieceWriter writer(shown, plan.pieces);
  bool number_placed = false;
  bool in_fraction = false;
  for (const FormatToken& token : section.tokens) {
    switch (token.kind) {
      case TokenKind::kLiteral:
        writer.Text(code.Text(token));
        break;
      case TokenKind::kCurrencyLanguage:
        writer.Text(BracketCurrency(code.Text(token)));
        break;
      case TokenKind::kZeroPlaceholder:
      case TokenKind::kHashPlaceholder:
        if (!number_placed) writer.Other(TokenKind::kZeroPlaceholder, 0, 0);
        number_placed = true;
        break;
      case TokenKind::kFractionBar:
        in_fraction = true;
        break;
      case TokenKind::kSpacePlaceholder:
        if (in_fraction) writer.Other(TokenKind::kSpacePlaceholder, 0, token.length());
        break;
      case TokenKind::kDenominator:
        writer.Other(TokenKind::kDenominator, plan.denominators.size(), 0);
        plan.denominators.push_back(DenominatorValue(code.Text(token)));
        break;
      default:
        break;
    }
  }
}

void PlanTextPieces(const FormatCode& code, const FormatSection& section, std::string& shown, SectionPlan& plan) {
  PieceWriter writer(shown, plan.pieces);
  for (const FormatToken& token : section.tokens) {
    if (token.kind == TokenKind::kLiteral) {
      writer.Text(code.Text(token));
    } else if (token.kind == TokenKind::kTextPlaceholder || token.kind == TokenKind::kZeroPlaceholder) {
      writer.Other(TokenKind::kTextPlaceholder, 0, 1);
    }
  }
  // An empty cell text shows the literals alone. (Reserved first: the
  // literals are copied from the text that grows.)
  const std::size_t start = shown.size();
  std::size_t literals = 0;
  for (const Piece& piece : plan.pieces) literals += piece.kind == TokenKind::kLiteral ? piece.size() : 0;
  shown.reserve(start + literals);
  for (const Piece& piece : plan.pieces) {
    if (piece.kind == TokenKind::kLiteral) shown.append(shown, piece.start(), piece.size());
  }
  plan.shown_when_empty = Piece(TokenKind::kLiteral, start, shown.size() - start);
}

SectionPlan PlanSection(const FormatCode& code, const FormatSection& section, std::string& shown) {
  SectionPlan plan;
  plan.kind = section.kind;
  CountTokens(section, plan);
  plan.use = SectionUseOf(code, section);
  plan.digits = SectionDigitSubstitution(code, section);
  if (!section.tokens.empty()) {
    plan.space_before = section.tokens.front().kind == TokenKind::kAlignment;
    plan.space_after = section.tokens.back().kind == TokenKind::kAlignment;
  }
  switch (plan.use) {
    case SectionUse::kNumber:
      PlanNumberPieces(code, section, shown, plan);
      break;
    case SectionUse::kText:
      PlanTextPieces(code, section, shown, plan);
      break;
    case SectionUse::kDateTime:
      plan.date = std::make_unique<const DateSection>(code, section);
      break;
    case SectionUse::kGeneral:
    case SectionUse::kCellText:
      break;
  }
  return plan;
}

// A code read once: the plans of its sections, the texts their pieces show,
// and where the first section of each kind is. The tokens are not kept.
struct ParsedCode {
  std::vector<SectionPlan> plans;
  std::string shown;
  std::array<std::size_t, kMaxFormatSections> first_of_kind;
};

std::size_t FirstOfKind(const ParsedCode& code, SectionKind kind) {
  return code.first_of_kind[static_cast<std::size_t>(kind)];
}

ParsedCode ParseCode(std::string_view text) {
  ParsedCode parsed;
  parsed.first_of_kind.fill(kNoSection);
  {
    const FormatCode code = ReadFormatCode(text);
    for (std::size_t i = 0; i < code.sections.size(); ++i) {
      parsed.plans.push_back(PlanSection(code, code.sections[i], parsed.shown));
      auto kind = static_cast<std::size_t>(code.sections[i].kind);
      if (parsed.first_of_kind[kind] == kNoSection) parsed.first_of_kind[kind] = i;
    }
  }
  parsed.shown.shrink_to_fit();
  // A negative section also takes the alignment spaces of the positive one,
  // so that "_(* #,##0_);_(* \(#,##0\)" pads negatives at both ends like
  // positives.
  const std::size_t positive = FirstOfKind(parsed, SectionKind::kPositive);
  if (positive != kNoSection) {
    for (SectionPlan& plan : parsed.plans) {
      if (plan.kind != SectionKind::kNegative) continue;
      plan.space_before = plan.space_before || parsed.plans[positive].space_before;
      plan.space_after = plan.space_after || parsed.plans[positive].space_after;
    }
  }
  return parsed;
}

// A character buffer on the stack, or on the heap for the rare forms that do
// not fit.
class DigitBuffer {
 public:
  char* Get(std::size_t size) {
    if (size <= stack_.size()) return stack_.data();
    heap_.resize(size);
    return heap_.data();
  }

 private:
  std::array<char, kStackBufferSize> stack_;
  std::string heap_;
};

// Appends the digits of `integer`, padded on the left with zeros to `width`,
// with a comma between groups of three when `grouping`.
void AppendInteger(std::string& out, std::string_view integer, int64_t width, bool grouping) {
  const auto written = static_cast<int64_t>(integer.size());
  const int64_t padding = std::max<int64_t>(0, width - written);
  const int64_t total = padding + written;
  if (!grouping) {
    out.append(static_cast<std::size_t>(padding), '0');
    out.append(integer);
    return;
  }
  for (int64_t i = 0; i < total; ++i) {
    if (i > 0 && (total - i) % kGroupSize == 0) out.push_back(',');
    out.push_back(i < padding ? '0' : integer[static_cast<std::size_t>(i - padding)]);
  }
}

// Appends a whole number held in a double (numerators and denominators).
void AppendWhole(std::string& out, double value) {
  char buffer[kShortestBufferSize];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
  if (result.ec == std::errc()) out.append(buffer, result.ptr);
}

// The fraction nearest to `fraction` whose denominator has at most `digits`
// digits, by continued fractions.
void AppendBestFraction(std::string& out, double fraction, std::size_t digits) {
  const double limit = std::pow(10.0, static_cast<double>(digits));
  double numerator = 0, denominator = 1;  // approximations 0 and 1
  double previous_numerator = 1, previous_denominator = 0;
  double remainder = fraction;
  for (int step = 2; step < kFractionSearchSteps; ++step) {
    // Once the expansion has ended every later approximation is this one.
    if (remainder == 0) break;
    const double reciprocal = 1 / remainder;
    const double term = std::floor(reciprocal);
    remainder = reciprocal - term;
    const double next_numerator = term * numerator + previous_numerator;
    const double next_denominator = term * denominator + previous_denominator;
    if (!(next_denominator < limit)) break;
    previous_numerator = numerator;
    previous_denominator = denominator;
    numerator = next_numerator;
    denominator = next_denominator;
  }
  if (numerator == 0) {
    out.append(kEmptyFraction);
    return;
  }
  AppendWhole(out, numerator);
  out.push_back('/');
  AppendWhole(out, denominator);
}

void AppendFixedFraction(std::string& out, double fraction, double denominator) {
  AppendWhole(out, std::round(fraction * denominator));
  out.push_back('/');
  AppendWhole(out, denominator);
}

// The digits t of a number: what its first placeholder shows, worked out
// from the counts of the plan and the value's shortest form (its L integer
// and N fraction digits): an integer width W and F decimals.
class NumberText {
 public:
  NumberText(const SectionPlan& plan, double magnitude) : plan_(plan), magnitude_(magnitude) {}

  // Works out the widths; false when the value cannot be shown.
  bool Prepare() {
    char buffer[kShortestBufferSize];
    std::string_view plain = ShortestMagnitude(magnitude_, buffer);
    if (plain.empty()) return false;
    const std::size_t point = plain.find('.');
    const auto integer_digits = static_cast<int64_t>(point == std::string_view::npos ? plain.size() : point);
    const auto fraction_digits = static_cast<int64_t>(point == std::string_view::npos ? 0 : plain.size() - point - 1);
    digit_count_ = integer_digits + fraction_digits;
    // W = max(L, min(L, H) + Z); F = P when N < P, else min(P + Q, N).
    width_ = std::max(integer_digits, std::min(integer_digits, plan_.integer_hashes) + plan_.integer_zeros);
    decimals_ = fraction_digits < plan_.decimal_zeros
                    ? plan_.decimal_zeros
                    : std::min(plan_.decimal_zeros + plan_.decimal_hashes, fraction_digits);
    decimals_ = std::min(decimals_, kMaxDecimals);
    return true;
  }

  // Whether the long-number form applies: the cell text has more digits
  // (a minus sign counting as one) than a double carries.
  bool IsLong(bool signed_value) const {
    const int64_t digit_count = digit_count_ + (signed_value ? 1 : 0);
    return digit_count > kReliableDigits && width_ + decimals_ > kReliableDigits && !plan_.scientific;
  }

  // The scaled and rounded value for the ordinary forms; false when it is no
  // longer finite (a code with a great many percent signs).
  bool Scale() {
    value_ = magnitude_;
    if (value_ != 0 && plan_.percents > 0) {
      value_ *= std::pow(kPercentFactor, static_cast<double>(plan_.percents));
    }
    if (!std::isfinite(value_)) return false;
    if (plan_.fraction) value_ = std::floor(value_);
    if (!plan_.scientific) {
      const double scale = std::pow(10.0, static_cast<double>(decimals_));
      const double scaled = value_ * scale;
      if (std::isfinite(scaled)) value_ = std::round(scaled) / scale;
    }
    return true;
  }

  void AppendOrdinary(std::string& out) const {
    DigitBuffer buffer;
    const std::size_t size = kShortestBufferSize + static_cast<std::size_t>(decimals_);
    char* start = buffer.Get(size);
    const auto format = plan_.scientific ? std::chars_format::scientific : std::chars_format::fixed;
    auto result = std::to_chars(start, start + size, value_, format, static_cast<int>(decimals_));
    if (result.ec != std::errc()) return;
    std::string_view digits(start, static_cast<std::size_t>(result.ptr - start));
    const std::size_t integer_end = std::min(digits.find('.'), digits.find('e'));
    const std::string_view integer = digits.substr(0, integer_end);
    AppendInteger(out, integer, plan_.scientific ? 0 : width_, plan_.grouping);
    if (integer_end != std::string_view::npos) {
      const std::size_t rest = out.size();
      out.append(digits.substr(integer_end));
      std::replace(out.begin() + static_cast<std::ptrdiff_t>(rest), out.end(), 'e', 'E');
    }
    out.append(static_cast<std::size_t>(plan_.percents), '%');
  }

  bool LongIsFinite() const { return plan_.percents == 0 || std::isfinite(magnitude_ * kPercentFactor); }

  void AppendLong(std::string& out) const {
    char buffer[kShortestBufferSize];
    std::string_view plain = ShortestMagnitude(plan_.percents > 0 ? magnitude_ * kPercentFactor : magnitude_, buffer);
    const std::size_t point = plain.find('.');
    AppendInteger(out, plain.substr(0, point), 0, plan_.grouping);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : plain.substr(point + 1);
    if (decimals_ > 0) {
      const auto wanted = static_cast<std::size_t>(decimals_);
      out.push_back('.');
      out.append(fraction.substr(0, wanted));
      if (fraction.size() < wanted) out.append(wanted - fraction.size(), '0');
    } else if (point != std::string_view::npos) {
      out.append(plain.substr(point));
    }
    if (plan_.percents > 0) out.push_back('%');
  }

 private:
  const SectionPlan& plan_;
  double magnitude_;
  double value_ = 0;
  int64_t digit_count_ = 0;  // of the magnitude's shortest form, point excluded
  int64_t width_ = 0;        // W: integer digits shown, zeros padding on the left
  int64_t decimals_ = 0;     // F: fraction digits shown
};

// Appends the number rendering of `value` under `plan`, whose pieces show
// texts of `shown`. `minus` asks for a leading "-" (a negative value under
// the positive section).
bool RenderNumber(const SectionPlan& plan, std::string_view shown, double value, bool minus, std::string& out) {
  const double magnitude = std::fabs(value);
  NumberText number(plan, magnitude);
  if (!number.Prepare()) return false;
  const bool long_form = number.IsLong(std::signbit(value));
  if (long_form ? !number.LongIsFinite() : !number.Scale()) return false;
  const double fraction = magnitude - std::floor(magnitude);

  const std::size_t start = out.size();
  if (minus) out.push_back('-');
  for (const Piece& piece : plan.pieces) {
    switch (piece.kind) {
      case TokenKind::kLiteral:
        out.append(shown.substr(piece.start(), piece.size()));
        break;
      case TokenKind::kZeroPlaceholder:
        if (long_form) {
          number.AppendLong(out);
        } else {
          number.AppendOrdinary(out);
        }
        break;
      case TokenKind::kSpacePlaceholder:
        AppendBestFraction(out, fraction, piece.size());
        break;
      case TokenKind::kDenominator:
        AppendFixedFraction(out, fraction, plan.denominators[piece.start()]);
        break;
      default:
        break;
    }
  }
  SubstituteDigits(plan.digits, out, start);
  return true;
}

void RenderText(const SectionPlan& plan, std::string_view shown, std::string_view text, std::string& out) {
  if (text.empty()) {
    out.append(shown.substr(plan.shown_when_empty.start(), plan.shown_when_empty.size()));
    return;
  }
  for (const Piece& piece : plan.pieces) {
    if (piece.kind == TokenKind::kLiteral) {
      out.append(shown.substr(piece.start(), piece.size()));
    } else {
      for (std::size_t i = 0; i < piece.size(); ++i) out.append(text);
    }
  }
}

// Appends what the section shows; false when the cell text is shown instead.
bool RenderSection(const SectionPlan& plan, std::string_view shown, std::string_view text, std::optional<double> number,
                   bool date1904, std::string& out) {
  if (plan.use != SectionUse::kText && !number) return false;
  switch (plan.use) {
    case SectionUse::kCellText:
      return false;
    case SectionUse::kText:
      RenderText(plan, shown, text, out);
      return true;
    case SectionUse::kGeneral:
      if (PlainDigitCount(*number) <= kGeneralMaxDigits) return false;
      out.append(GeneralStyle(*number, kGeneralSignificantDigits));
      return true;
    case SectionUse::kDateTime:
      if (*number < 0) return false;
      return FormatDateTime(*plan.date, *number, date1904, out);
    case SectionUse::kNumber:
      return RenderNumber(plan, shown, *number, plan.kind != SectionKind::kNegative && *number < 0, out);
  }
  return false;
}

// Renders `text` under `code` into `out`. False when the result is the cell
// text itself, which then need not be copied.
bool Render(const ParsedCode& code, std::string_view text, CellKind kind, bool date1904, std::string& out) {
  if (code.plans.empty()) return false;
  std::optional<double> number;
  if (kind == CellKind::kNumber || kind == CellKind::kDate) number = ParseNumber(text);

  std::size_t chosen = kNoSection;
  if (!number) {
    chosen = FirstOfKind(code, SectionKind::kText);
  } else {
    if (*number < 0) chosen = FirstOfKind(code, SectionKind::kNegative);
    if (chosen == kNoSection) chosen = FirstOfKind(code, SectionKind::kPositive);
  }
  if (chosen == kNoSection) return false;
  const SectionPlan& plan = code.plans[chosen];

  out.clear();
  if (plan.space_before) out.push_back(' ');
  const std::size_t start = out.size();
  if (!RenderSection(plan, code.shown, text, number, date1904, out)) {
    if (!plan.space_before && !plan.space_after) return false;
    out.resize(start);
    out.append(text);
  }
  if (plan.space_after) out.push_back(' ');
  return true;
}

}  // namespace

SectionUse SectionUseOf(const FormatCode& code, const FormatSection& section) {
  SectionUse use = SectionUse::kNumber;
  switch (section.kind) {
    case SectionKind::kText:
      return SectionUse::kText;
    case SectionKind::kNegative:
      use = NegativeSectionUse(section);
      break;
    case SectionKind::kPositive:
    case SectionKind::kZero:
      use = PositiveSectionUse(section);
      break;
  }
  if (use != SectionUse::kNumber) return use;
  SectionPlan counts;
  CountTokens(section, counts);
  return NumberSectionRenders(code, section, counts) ? SectionUse::kNumber : SectionUse::kCellText;
}

std::optional<std::string_view> BuiltInNumberFormat(int64_t id) {
  for (const BuiltInFormat& format : kBuiltInFormats) {
    if (format.id == id) return format.code;
  }
  return std::nullopt;
}

struct CompiledFormat::Parsed : ParsedCode {};

CompiledFormat::CompiledFormat(std::string_view code)
    : parsed_(std::make_unique<const Parsed>(Parsed{ParseCode(code)})) {}
CompiledFormat::~CompiledFormat() = default;
CompiledFormat::CompiledFormat(CompiledFormat&&) noexcept = default;
CompiledFormat& CompiledFormat::operator=(CompiledFormat&&) noexcept = default;

bool CompiledFormat::Render(std::string_view text, CellKind kind, bool date1904, std::string& out) const {
  return numfmt::Render(*parsed_, text, kind, date1904, out);
}

}  // namespace numfmt
