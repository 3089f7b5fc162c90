/*
 * Turns the XML events of a shared-string part into a table of plain texts, one entry per item in
 * document order. The handler tracks which item is open and passes the events inside it to a
 * collector, whose stack of frames decides which character data counts. When the item closes, its
 * joined text is unescaped and appended to the table.
 */
#include "workbook/shared_strings.h"

#include "text/ascii.h"
#include "text/utf8.h"
#include "workbook/ooxml.h"

namespace workbook {
namespace {

// Length of an escape "_xHHHH_".
constexpr std::size_t kEscapeLength = 7;

}  // namespace

void DecodeEscapes(std::string& text) {
  if (!MayHoldEscapes(text)) return;
  const std::size_t found = text.find("_x");
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, found);
  std::size_t i = found;
  while (i < text.size()) {
    // The length test comes first, so the reads up to i + 6 stay inside the text.
    if (text[i] == '_' && i + kEscapeLength <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int d0 = text::AsciiHexValue(text[i + 2]), d1 = text::AsciiHexValue(text[i + 3]);
      int d2 = text::AsciiHexValue(text[i + 4]), d3 = text::AsciiHexValue(text[i + 5]);
      if (d0 >= 0 && d1 >= 0 && d2 >= 0 && d3 >= 0) {
        uint32_t code = static_cast<uint32_t>(d0 << 12 | d1 << 8 | d2 << 4 | d3);
        if (code < 0xD800 || code > 0xDFFF) text::AppendUtf8(out, code);
        // Jumping past the whole escape keeps its result from being read again: "_x005F_x0041_"
        // gives "_x0041_", not "A".
        i += kEscapeLength;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  text.swap(out);
}

void StringItemCollector::Start(std::string_view local_name) {
  Frame parent = frames_.empty() ? Frame::kOther : frames_.back();
  Frame frame = Frame::kSkip;
  // Skipping is inherited, so a "t" below an unknown child of the item adds nothing.
  if (parent == Frame::kSkip || parent == Frame::kText) {
    frame = Frame::kSkip;
  } else if (frames_.empty()) {
    // A direct child of the item: its own text or a rich-text run.
    if (text::EqualsLiteral(local_name, "t"))
      frame = Frame::kText;
    else if (text::EqualsLiteral(local_name, "r"))
      frame = Frame::kRun;
  } else if (parent == Frame::kRun && text::EqualsLiteral(local_name, "t")) {
    frame = Frame::kText;
  }
  // Skipped elements are pushed too, since End pops one frame for each element.
  frames_.push_back(frame);
}

void StringItemCollector::End() {
  if (!frames_.empty()) frames_.pop_back();
}

void StringItemCollector::Text(std::string_view text) {
  if (!frames_.empty() && frames_.back() == Frame::kText) text_.append(text);
}

void StringItemCollector::Reset() {
  frames_.clear();
  text_.clear();
}

namespace {

class SharedStringsHandler : public PartHandler {
 public:
  SharedStringsHandler() : PartHandler("sst", kMainNamespace) {}

  SharedStrings table_;

 private:
  void Element(const xml::Name& name, std::span<const xml::Attribute>, int depth) override {
    if (depth == 2) {
      in_item_ = name.local == "si" && name.ns == kMainNamespace;
      item_.Reset();
      return;
    }
    if (in_item_) item_.Start(name.local);
  }

  void ElementEnd(const xml::Name&, int depth) override {
    if (depth == 2 && in_item_) {
      // Decoding waits for the item's end because an escape may span runs: "_x00" and "41_" join
      // to "A".
      DecodeEscapes(item_.text());
      // An item without text is added as well, or later indexes would shift.
      table_.Add(item_.text());
      in_item_ = false;
    } else if (depth > 2 && in_item_) {
      item_.End();
    }
  }

  void Characters(std::string_view text, int depth) override {
    if (in_item_ && depth > 2) item_.Text(text);
  }

  bool in_item_ = false;
  StringItemCollector item_;
};

}  // namespace

Result<SharedStrings> ParseSharedStrings(std::string_view part) {
  std::optional<SharedStringsHandler> handler;
  if (Result<void> parsed = ParsePartScanned(part, handler); !parsed) return parsed.error();
  handler->table_.ShrinkToFit();
  return std::move(handler->table_);
}

}  // namespace workbook
