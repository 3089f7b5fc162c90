#include "workbook/number_formats.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "text/bytes.h"

namespace workbook {

struct NumberFormats::Cache {
  // Both markers sit at the top of the index range, beyond any real position in `codes`:
  // kUnresolved means not looked up yet, kNoCode means looked up and found to have none.
  static constexpr std::size_t kUnresolved = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kNoCode = kUnresolved - 1;

  std::vector<std::size_t> code_of_style;     // index into codes, or a marker
  std::map<int64_t, std::size_t> code_of_id;  // by numFmtId, the same
  std::vector<numfmt::CompiledFormat> codes;

  // The workbook's own codes as (id, index into the styles' list), ordered by
  // id, only the first entry of each id kept: each id is found by a binary
  // search instead of a walk through every entry. (An ordered search also
  // keeps ids chosen to collide in a hash table from costing anything.)
  std::vector<std::pair<int64_t, std::size_t>> own_codes;

  const std::string* OwnCode(const Styles& styles, int64_t id) const {
    auto found =
        std::lower_bound(own_codes.begin(), own_codes.end(), id,
                         [](const std::pair<int64_t, std::size_t>& own, int64_t wanted) { return own.first < wanted; });
    if (found == own_codes.end() || found->first != id) return nullptr;
    return &styles.number_formats[found->second].code;
  }

  // A rendering kept for its input: the code's index, the kind and the text.
  struct Rendered {
    // No lookup carries kUnresolved this far, so an unused place never matches, even for an empty
    // text.
    std::size_t code = kUnresolved;
    numfmt::CellKind kind = numfmt::CellKind::kNumber;
    bool changed = false;
    std::string text;
    std::string shown;
  };
  // Places for renderings, chosen by a hash of the input; a new input takes
  // the place of the one before it.
  static constexpr std::size_t kRenderedPlaces = 512;
  std::vector<Rendered> rendered = std::vector<Rendered>(kRenderedPlaces);

  static std::size_t Place(std::size_t code, numfmt::CellKind kind, std::string_view text) {
    uint64_t hash = 14695981039346656037ull ^ (code * 31 + static_cast<uint64_t>(kind));
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(hash % kRenderedPlaces);
  }
};

NumberFormats::NumberFormats(const Styles& styles, bool date1904)
    : styles_(styles), date1904_(date1904), cache_(std::make_unique<Cache>()) {
  if (styles_.cell_format_ids) cache_->code_of_style.assign(styles_.cell_format_ids->size(), Cache::kUnresolved);
  std::vector<std::pair<int64_t, std::size_t>>& own = cache_->own_codes;
  own.reserve(styles_.number_formats.size());
  for (std::size_t i = 0; i < styles_.number_formats.size(); ++i) own.emplace_back(styles_.number_formats[i].id, i);
  // Sorted by id and then by place, so that the first of each id stays.
  std::sort(own.begin(), own.end());
  own.erase(std::unique(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            own.end());
}

NumberFormats::~NumberFormats() = default;

std::string_view NumberFormats::FormatCellText(std::string_view text, int64_t style, numfmt::CellKind kind,
                                               std::string& out) {
  if (!styles_.cell_format_ids || style < 0) return text;
  const auto index = static_cast<std::size_t>(style);
  // The cache has a place for every cell format (made with the list).
  if (index >= styles_.cell_format_ids->size()) return text;

  std::size_t& slot = cache_->code_of_style[index];
  if (slot == Cache::kUnresolved) {
    const int64_t id = (*styles_.cell_format_ids)[index];
    auto known = cache_->code_of_id.find(id);
    if (known != cache_->code_of_id.end()) {
      slot = known->second;
    } else {
      std::optional<std::string_view> code;
      if (const std::string* own = cache_->OwnCode(styles_, id)) {
        code = *own;
      } else {
        code = numfmt::BuiltInNumberFormat(id);
      }
      if (code) {
        cache_->codes.emplace_back(*code);
        slot = cache_->codes.size() - 1;
      } else {
        slot = Cache::kNoCode;
      }
      cache_->code_of_id.emplace(id, slot);
    }
  }
  if (slot == Cache::kNoCode) return text;
  Cache::Rendered& kept = cache_->rendered[Cache::Place(slot, kind, text)];
  if (kept.code == slot && kept.kind == kind && text::SameBytes(kept.text, text))
    return kept.changed ? std::string_view(kept.shown) : text;
  const bool changed = cache_->codes[slot].Render(text, kind, date1904_, out);
  kept.code = slot;
  kept.kind = kind;
  kept.changed = changed;
  kept.text.assign(text);
  if (changed) kept.shown.assign(out);
  return changed ? std::string_view(out) : text;
}

}  // namespace workbook
