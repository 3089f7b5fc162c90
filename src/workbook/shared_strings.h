// String items (shared strings and inline strings) and the shared-string
// table.
//
// A string item's text is its own "t" child followed by the "t" children of
// its rich-text runs, phonetic runs and properties left out, white space kept
// as stored, then the _xHHHH_ escapes decoded once over the joined text. The
// table holds all item texts in one buffer, so a view of an item stays valid
// for the table's lifetime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "text/byte_search.h"
#include "text/bytes.h"
#include "xml/xml.h"

namespace workbook {

// Decodes every _xHHHH_ escape of `text`, left to right without overlap;
// escapes of UTF-16 surrogate halves are removed.
void DecodeEscapes(std::string& text);
// Whether `text` holds "_x", without which DecodeEscapes leaves it as it is.
// Inline: it is asked for every inline string of a sheet.
inline bool MayHoldEscapes(std::string_view text) {
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); (p = text::FindFirstOf<'_'>(p, end)) != end; ++p) {
    if (end - p > 1 && p[1] == 'x') return true;
  }
  return false;
}

// Collects the text of one string item from the events inside its element
// ("si" or "is"). Names are compared by local name.
class StringItemCollector {
 public:
  void Start(std::string_view local_name);
  void End();
  void Text(std::string_view text);
  // The item's raw text (escapes not yet decoded); Reset() clears it.
  std::string& text() { return text_; }
  void Reset();

 private:
  enum class Frame : uint8_t { kOther, kRun, kText, kSkip };
  std::vector<Frame> frames_;
  std::string text_;
};

class SharedStrings {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view Item(std::size_t index) const {
    std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }
  void Add(std::string_view item) {
    text_.append(item);
    ends_.push_back(text_.size());
  }
  void ShrinkToFit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

// Reads the shared-string part (already prepared as UTF-8 with Transitional
// names). Its root must be "sst" in the SpreadsheetML main namespace; an empty
// part gives an empty table. Errors: the XML message or the root message.
Result<SharedStrings> ParseSharedStrings(std::string_view part);

}  // namespace workbook
