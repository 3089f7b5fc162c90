/*
 * Collects the number-format data of a style sheet in one pass. ParseStyles runs the part through
 * a StylesHandler, which notes at depth 2 which list it has entered and at depth 3 appends that
 * list's entries to styles_. The result is moved out only when parsing succeeded.
 */
#include "workbook/styles.h"

#include <charconv>

#include "workbook/ooxml.h"

namespace workbook {
namespace {

// Reads a decimal integer attribute; anything else counts as 0.
int64_t IntegerOrZero(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing characters: "12x" would otherwise read as 12. A leading space
  // or plus sign, an empty text and a number beyond int64_t also give 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

class StylesHandler : public PartHandler {
 public:
  StylesHandler() : PartHandler("styleSheet", kMainNamespace) {}

  Styles styles_;

 private:
  void Element(const xml::Name& name, std::span<const xml::Attribute> attributes, int depth) override {
    if (name.ns != kMainNamespace) return;
    if (depth == 2) {
      section_ = Section::kOther;
      if (name.local == "cellXfs") {
        section_ = Section::kCellFormats;
        // A repeated cellXfs continues the same list, and one without xf children still leaves the
        // list present but empty.
        if (!styles_.cell_format_ids) styles_.cell_format_ids.emplace();
      } else if (name.local == "numFmts") {
        section_ = Section::kNumberFormats;
      }
      return;
    }
    if (depth != 3) return;
    if (section_ == Section::kCellFormats && name.local == "xf") {
      // An xf without a numFmtId still adds an entry, 0, so the nth entry stays the nth xf.
      int64_t id = 0;
      for (const auto& a : attributes) {
        if (a.name.ns.empty() && a.name.local == "numFmtId") id = IntegerOrZero(a.value);
      }
      styles_.cell_format_ids->push_back(id);
    } else if (section_ == Section::kNumberFormats && name.local == "numFmt") {
      NumberFormatEntry entry;
      std::string_view code16;
      for (const auto& a : attributes) {
        if (a.name.ns.empty() && a.name.local == "numFmtId")
          entry.id = IntegerOrZero(a.value);
        else if (a.name.ns.empty() && a.name.local == "formatCode")
          entry.code = a.value;
        else if (a.name.ns == kSpreadsheet2015Namespace && a.name.local == "formatCode16")
          code16 = a.value;
      }
      // Chosen after the loop so that a non-empty formatCode16 wins over formatCode in either
      // attribute order.
      if (!code16.empty()) entry.code = code16;
      styles_.number_formats.push_back(std::move(entry));
    }
  }

  void ElementEnd(const xml::Name&, int depth) override {
    if (depth == 2) section_ = Section::kOther;
  }

  enum class Section { kOther, kCellFormats, kNumberFormats };
  Section section_ = Section::kOther;
};

}  // namespace

Result<Styles> ParseStyles(std::string_view part) {
  StylesHandler handler;
  if (Result<void> parsed = ParsePart(part, handler); !parsed) return parsed.error();
  return std::move(handler.styles_);
}

}  // namespace workbook
