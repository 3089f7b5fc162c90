// UTF-8: the one encoder and the one decoder of every layer that builds or
// reads text (the platform's names, the decoders, the XML readers, the CSV
// writer, case folding), and the Unicode White_Space set of code points.
//
// The decoder reads one scalar value at a place and says how many bytes it
// took; a place that holds no well-formed sequence gives its maximal
// subpart, the bytes the web's UTF-8 decoder turns into one U+FFFD. What a
// caller does with ill-formed bytes (replace them, give up, compare them as
// stray bytes) is the caller's policy. Everything is defined here, and the
// well-formed case is inlined into its callers, since the XML scanner and
// the CSV writer decode per character; the rare ill-formed case is a call.
// Nothing allocates, fails or reads outside the range it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/ascii.h"

namespace text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `code`, which must be at most U+10FFFF; a
// surrogate gets its three-byte form, as WTF-8 writes it.
inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// One scalar value read by DecodeUtf8At.
struct Utf8Scalar {
  // The code point, or U+FFFD when the bytes are ill-formed.
  char32_t code_point;
  // The bytes taken, at least 1: the whole sequence when well-formed, else
  // the maximal subpart (a byte that starts no sequence alone, or a lead
  // byte with the continuation bytes after it that still fit its sequence).
  uint8_t length;
  bool well_formed;
  // Ill-formed only because the input ends inside the sequence: more bytes
  // could complete it.
  bool cut_off;
};

// The length of the maximal subpart at `p`, which starts no well-formed
// sequence: the lead byte and the continuation bytes after it that still
// fit a sequence it starts (the bounds of the second byte rule out overlong
// forms, surrogates and values past U+10FFFF). `cut_off` tells whether the
// input ends inside that sequence. Kept out of line: decoding meets it
// seldom, and the loops that decode stay small without it.
[[gnu::noinline]] inline std::size_t IllFormedUtf8Length(const char* p, const char* end, bool& cut_off) {
  const auto lead = static_cast<unsigned char>(p[0]);
  std::size_t length = 1;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  const auto left = static_cast<std::size_t>(end - p);
  cut_off = false;
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (taken == left) {
      cut_off = true;
      break;
    }
    const auto byte = static_cast<unsigned char>(p[taken]);
    if (byte < low || byte > high) break;
    low = 0x80;
    high = 0xBF;
  }
  return taken;
}

// Decodes the scalar value at `p`, which must be before `end`. Overlong
// forms, surrogates and values past U+10FFFF are ill-formed. A well-formed
// sequence takes a few compares per byte. (The result is put together in
// one place, which lets the compiler keep its fields in registers.)
inline Utf8Scalar DecodeUtf8At(const char* p, const char* end) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  const auto continues = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
  const auto left = static_cast<std::size_t>(end - p);
  char32_t code = b[0];
  std::size_t length = 0;
  if (code < 0x80) {
    length = 1;
  } else if (b[0] >= 0xC2 && b[0] <= 0xDF) {
    if (left >= 2 && continues(b[1])) {
      code = (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
      length = 2;
    }
  } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
    if (left >= 3 && continues(b[1]) && continues(b[2])) {
      code = (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) length = 3;
    }
  } else if (b[0] >= 0xF0 && b[0] <= 0xF4) {
    if (left >= 4 && continues(b[1]) && continues(b[2]) && continues(b[3])) {
      code = (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
      if (code >= 0x10000 && code <= 0x10FFFF) length = 4;
    }
  }
  const bool well_formed = length != 0;
  bool cut_off = false;
  if (!well_formed) {
    code = kReplacementCharacter;
    length = IllFormedUtf8Length(p, end, cut_off);
  }
  return {code, static_cast<uint8_t>(length), well_formed, cut_off};
}

// The scalar value at `at` of `text`, which must be below its size.
inline Utf8Scalar DecodeUtf8At(std::string_view text, std::size_t at) {
  return DecodeUtf8At(text.data() + at, text.data() + text.size());
}

// The number of scalar values in `text`, each ill-formed subpart counted as
// one (as the U+FFFD the web's decoder makes of it).
inline std::size_t CountUtf8Scalars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    at += static_cast<unsigned char>(text[at]) < 0x80 ? std::size_t{1} : DecodeUtf8At(text, at).length;
  }
  return count;
}

// The code points of the Unicode White_Space property: in ASCII the IsCSpace
// set (tab, line feed, vertical tab, form feed, carriage return, space);
// beyond it, among others, the no-break space U+00A0 and the ideographic
// space U+3000, but not the zero width space U+200B.
constexpr bool IsUnicodeWhiteSpace(char32_t c) {
  if (c < 0x80) return IsCSpace(static_cast<char>(c));
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace text
