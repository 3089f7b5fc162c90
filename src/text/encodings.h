// Character encodings of workbook parts, decoded to UTF-8.
//
// Takes a part's raw bytes, or bytes and an encoding found by its label, and
// gives back UTF-8 text: malformed input turns into U+FFFD exactly where the
// web's encoding rules put it, so a part reads the same here as in a browser.
// Encodings are looked up by the web's labels only; nothing here consults the
// system's converters, guesses an encoding from content, or fails on
// malformed bytes. The only failure is a part declaring an unknown encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace text {

// One encoding of the web's list; callers only pass it around.
struct Encoding;

// The encoding with this label (ASCII white space around it removed, ASCII
// letter case ignored), or nullptr.
const Encoding* FindEncoding(std::string_view label);

// Decodes `bytes` with the decoder of `encoding`, without looking for a
// byte-order mark; malformed input becomes U+FFFD.
std::string DecodeToUtf8(const Encoding& encoding, std::string_view bytes);

// A part's text as UTF-8: a view of the raw bytes when they needed no
// decoding, or a decoded copy owned here. The decoded copy lives on the heap,
// so a view taken from text() survives moving the PartText.
class PartText {
 public:
  static PartText View(std::string_view raw);
  static PartText Own(std::string decoded);

  std::string_view text() const { return text_; }
  // Whether text() views the raw bytes rather than a decoded copy.
  bool is_view() const { return owned_ == nullptr; }

 private:
  std::unique_ptr<const std::string> owned_;
  std::string_view text_;
};

// The part's text as UTF-8. A byte-order mark decides first (UTF-8 is
// dropped, UTF-16 decodes the rest); else the encoding named by an XML
// declaration at the very start decodes the whole part; else the bytes are
// taken as UTF-8 unchanged. Fails only for an unknown declared label, with
//   xml: opening charset "LABEL": unsupported charset: "LABEL"
// where LABEL is the label as declared between double quotes, with a
// backslash before every double quote and backslash and unprintable
// characters as backslash escapes.
Result<PartText> DecodePart(std::string_view raw);

}  // namespace text
