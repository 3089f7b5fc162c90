// Fuzz target: the decoders of the web's encodings and the part decoding
// (byte-order mark, XML declaration).
//
// Input: the first byte picks a label of the label list (modulo its length);
// the rest is decoded with that label's encoding. The whole input is also
// decoded as a part. Whatever the bytes, a decoder's output must be valid
// UTF-8, since malformed input turns into U+FFFD: a violation traps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/encodings.h"
#include "text/encodings_data.h"

namespace {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int length;
    uint32_t code_point;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = code_point << 6 | (next & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  Result<text::PartText> part = text::DecodePart(input);
  if (part) {
    std::string_view text = part.value().text();
    // A view into the raw bytes passes them on unchecked; only a decoded copy
    // is the decoders' output.
    const bool decoded = text.data() < input.data() || text.data() > input.data() + input.size();
    if (decoded && !text.empty() && !IsValidUtf8(text)) __builtin_trap();
  }

  if (size == 0) return 0;
  const auto& labels = text::encodings_data::kLabels;
  const std::string_view label = labels[data[0] % labels.size()].label;
  const text::Encoding* encoding = text::FindEncoding(label);
  if (encoding == nullptr) __builtin_trap();  // every listed label must be found
  std::string decoded = text::DecodeToUtf8(*encoding, input.substr(1));
  if (!IsValidUtf8(decoded)) __builtin_trap();
  return 0;
}
