#include "text/encodings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "text/ascii.h"
#include "text/encodings_data.h"
#include "text/utf8.h"

namespace text {
namespace {

// The index pointer of a two-byte sequence, (lead - lead_base) * row_length
// + (trail - trail_base), in the index's own (unsigned) arithmetic.
std::size_t Pointer(int lead, int lead_base, int row_length, int trail, int trail_base) {
  // Callers check the byte ranges first: a lead or trail below its base would wrap to a huge
  // value. With bases 0x81 and 0x40 and rows of 190, the bytes 82 41 give 1 * 190 + 1 = 191.
  return static_cast<std::size_t>(lead - lead_base) * static_cast<std::size_t>(row_length) +
         static_cast<std::size_t>(trail - trail_base);
}

namespace tables = encodings_data;

// No label is longer than this; longer text can be rejected before folding it.
constexpr std::size_t kMaxLabelLength = 32;

// The XML declaration is looked for only this far into a part, so a part
// without one costs nothing to check.
constexpr std::size_t kMaxDeclarationBytes = 512;

// Appends a code point as UTF-8. Surrogates are never produced by the
// decoders; they are kept out of UTF-8 anyway.
void AppendScalar(std::string& out, char32_t cp) {
  AppendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? kReplacementCharacter : cp);
}

// The input of a decoder. Whenever a decoder puts bytes back in front of the
// input, they are the very bytes it read last, so putting back is a step back.
class ByteQueue {
 public:
  // Lies outside 0 to 255, so it can't be mistaken for a byte, and it fails the IsAscii and
  // InRange checks the decoders make.
  static constexpr int kEnd = -1;

  // Keeps only a view, so the bytes must outlive the queue.
  explicit ByteQueue(std::string_view bytes) : bytes_(bytes) {}

  // The cast matters where char is signed: without it the byte 0xFF would read as kEnd. At the end
  // the position stays put, so the end can be read again and must not be counted in Unread.
  int Read() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : kEnd; }
  // Puts back the last `count` bytes read (the end of input is never counted).
  void Unread(std::size_t count) { pos_ -= count; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool IsAscii(int byte) { return byte >= 0 && byte < 0x80; }
bool InRange(int byte, int first, int last) { return byte >= first && byte <= last; }

// The index entry at `pointer`, or 0 (nothing) past the table's end.
template <class T>
char32_t IndexCodePoint(std::span<const T> index, std::size_t pointer) {
  // Unassigned entries are 0 as well, so callers need a single test for "no code point" before
  // they fall back to U+FFFD.
  return pointer < index.size() ? static_cast<char32_t>(index[pointer]) : 0;
}

// Each ill-formed subpart becomes one U+FFFD, and reading goes on with the
// byte after it.
void DecodeUtf8(std::string_view in, std::string& out) {
  const char* p = in.data();
  const char* const end = p + in.size();
  while (p != end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out.push_back(*p++);
      continue;
    }
    const Utf8Scalar scalar = DecodeUtf8At(p, end);
    AppendScalar(out, scalar.code_point);
    p += scalar.length;
  }
}

// `upper_half` must have 128 entries, one for each byte from 0x80 to 0xFF; an entry of 0 marks a
// byte without a character.
void DecodeSingleByte(const char16_t* upper_half, std::string_view in, std::string& out) {
  for (const char c : in) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      const char16_t cp = upper_half[byte - 0x80];
      AppendScalar(out, cp != 0 ? cp : kReplacementCharacter);
    }
  }
}

// Bytes from 0x80 up land in the private use area, 0x80 at U+F780 and 0xFF at U+F7FF, so each
// keeps a distinct code point.
void DecodeXUserDefined(std::string_view in, std::string& out) {
  for (const char c : in) {
    const auto byte = static_cast<unsigned char>(c);
    AppendScalar(out, byte < 0x80 ? char32_t{byte} : char32_t{0xF780} + byte - 0x80);
  }
}

// Two things can be pending at once: the first byte of a unit in `lead_byte` and a high surrogate
// waiting for its partner in `lead_surrogate`. Both use -1 for "none", because 0 is a valid byte.
void DecodeUtf16(bool big_endian, std::string_view in, std::string& out) {
  ByteQueue queue(in);
  int lead_byte = -1;
  int lead_surrogate = -1;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      // An odd byte and an unpaired surrogate left over together still give a single U+FFFD.
      if (lead_byte >= 0 || lead_surrogate >= 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (lead_byte < 0) {
      lead_byte = byte;
      continue;
    }
    const int unit = big_endian ? (lead_byte << 8) + byte : (byte << 8) + lead_byte;
    lead_byte = -1;
    if (lead_surrogate >= 0) {
      const int lead = lead_surrogate;
      lead_surrogate = -1;
      if (InRange(unit, 0xDC00, 0xDFFF)) {
        // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendScalar(out, static_cast<char32_t>(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00)));
      } else {
        // Only the high surrogate is given up. The unit after it is read again as a fresh one, so
        // D800 0041 gives U+FFFD and "A", and a second high surrogate can still find its own
        // partner.
        queue.Unread(2);
        AppendScalar(out, kReplacementCharacter);
      }
    } else if (InRange(unit, 0xD800, 0xDBFF)) {
      lead_surrogate = unit;
    } else if (InRange(unit, 0xDC00, 0xDFFF)) {
      AppendScalar(out, kReplacementCharacter);
    } else {
      AppendScalar(out, static_cast<char32_t>(unit));
    }
  }
}

// The code point of a four-byte gb18030 sequence, or 0 for none.
char32_t Gb18030RangesCodePoint(uint32_t pointer) {
  constexpr uint32_t kLastBmpPointer = 39419;
  constexpr uint32_t kFirstAstralPointer = 189000;
  constexpr uint32_t kLastAstralPointer = 1237575;
  constexpr uint32_t kOddPointer = 7457;  // the one pointer outside the runs
  // The lookup below knows only where a run starts, so without this check a pointer in the gap
  // would be counted on from the run before it.
  if ((pointer > kLastBmpPointer && pointer < kFirstAstralPointer) || pointer > kLastAstralPointer) return 0;
  if (pointer == kOddPointer) return 0xE7C7;
  const auto ranges = tables::kGb18030Ranges;
  const auto next = std::upper_bound(ranges.begin(), ranges.end(), pointer,
                                     [](uint32_t p, const tables::Gb18030Range& r) { return p < r.pointer; });
  // The first run starts at pointer 0, so `next` is never the first entry.
  const auto& range = *(next - 1);
  // Code points rise in step with pointers inside a run, so the distance from the run's start is
  // simply added.
  return range.code_point + (pointer - range.pointer);
}

// The decoder is one state machine over the bytes, written as the web's
// encoding rules give it, step for step; it stays one function so that it
// can be read against them.
void DecodeGb18030(std::string_view in, std::string& out) {
  // `first`, `second` and `third` hold the bytes of an unfinished sequence, 0 meaning "not yet
  // read". A later one is set only while the earlier ones are, so the tests below must go from
  // `third` down to `first`.
  ByteQueue queue(in);
  int first = 0;
  int second = 0;
  int third = 0;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      // Testing `first` is enough, since the other two are never set without it.
      if (first != 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (third != 0) {
      if (!InRange(byte, 0x30, 0x39)) {
        // Puts back the second, third and current bytes and gives up only the first. In 81 30 81
        // 41 the result is U+FFFD, then "0", and then 81 41 is tried as a two-byte sequence.
        queue.Unread(3);
        first = second = third = 0;
        AppendScalar(out, kReplacementCharacter);
        continue;
      }
      // The second and fourth bytes have 10 values each and the third has 126, so the sequence is
      // read as a number with mixed digits. 90 30 81 30 gives 15 * 12600 = 189000, the first
      // pointer past the gap.
      const auto pointer = static_cast<uint32_t>((first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) +
                                                 (third - 0x81) * 10 + (byte - 0x30));
      first = second = third = 0;
      const char32_t cp = Gb18030RangesCodePoint(pointer);
      AppendScalar(out, cp != 0 ? cp : kReplacementCharacter);
      continue;
    }
    if (second != 0) {
      if (InRange(byte, 0x81, 0xFE)) {
        third = byte;
        continue;
      }
      // As above, only the first byte is given up; the digit after it and the current byte are
      // read again.
      queue.Unread(2);
      first = second = 0;
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    if (first != 0) {
      if (InRange(byte, 0x30, 0x39)) {
        second = byte;
        continue;
      }
      const int lead = first;
      first = 0;
      char32_t cp = 0;
      if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFE)) {
        // Trail bytes skip 0x7F, and the larger offset closes that hole: 0x7E gives column 62 and
        // 0x80 gives column 63.
        const int offset = byte < 0x7F ? 0x40 : 0x41;
        cp = IndexCodePoint(tables::kGb18030, Pointer(lead, 0x81, 190, byte, offset));
      }
      if (cp != 0) {
        AppendScalar(out, cp);
        continue;
      }
      // An ASCII byte after a failed lead is kept as a character of its own, so 81 3C gives U+FFFD
      // and "<" and markup is not swallowed. A byte beyond ASCII is dropped together with the
      // lead.
      if (IsAscii(byte)) queue.Unread(1);
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    if (IsAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (byte == 0x80) {
      // A lone 0x80 is the euro sign here, not a lead byte.
      AppendScalar(out, 0x20AC);
    } else if (byte == 0xFF) {
      AppendScalar(out, kReplacementCharacter);
    } else {
      first = byte;
    }
  }
}

void DecodeBig5(std::string_view in, std::string& out) {
  // Pointers that stand for a letter followed by a combining mark.
  struct Pair {
    std::size_t pointer;
    char32_t first;
    char32_t second;
  };
  constexpr std::array<Pair, 4> kPairs{
      {{1133, 0x00CA, 0x0304}, {1135, 0x00CA, 0x030C}, {1164, 0x00EA, 0x0304}, {1166, 0x00EA, 0x030C}}};
  ByteQueue queue(in);
  int lead = 0;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      if (lead != 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (lead != 0) {
      const int current = lead;
      lead = 0;
      char32_t cp = 0;
      if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0xA1, 0xFE)) {
        const int offset = byte < 0x7F ? 0x40 : 0x62;
        const std::size_t pointer = Pointer(current, 0x81, 157, byte, offset);
        const auto pair =
            std::find_if(kPairs.begin(), kPairs.end(), [&](const Pair& p) { return p.pointer == pointer; });
        if (pair != kPairs.end()) {
          AppendScalar(out, pair->first);
          AppendScalar(out, pair->second);
          continue;
        }
        cp = IndexCodePoint(tables::kBig5, pointer);
      }
      if (cp != 0) {
        AppendScalar(out, cp);
        continue;
      }
      if (IsAscii(byte)) queue.Unread(1);
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    if (IsAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (InRange(byte, 0x81, 0xFE)) {
      lead = byte;
    } else {
      AppendScalar(out, kReplacementCharacter);
    }
  }
}

// A lead of 0x8E announces a half-width katakana letter and 0x8F a three-byte character from the
// second index, JIS X 0212; other pairs use JIS X 0208.
void DecodeEucJp(std::string_view in, std::string& out) {
  ByteQueue queue(in);
  int lead = 0;
  bool jis0212 = false;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      if (lead != 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (lead == 0x8E && InRange(byte, 0xA1, 0xDF)) {
      lead = 0;
      // The two ranges run in parallel: 8E B1 gives U+FF71.
      AppendScalar(out, static_cast<char32_t>(0xFF61 - 0xA1 + byte));
      continue;
    }
    if (lead == 0x8F && InRange(byte, 0xA1, 0xFE)) {
      // The second byte replaces 0x8F as the lead, so the third byte goes through the ordinary
      // pair lookup below, with the flag choosing the index.
      jis0212 = true;
      lead = byte;
      continue;
    }
    if (lead != 0) {
      const int current = lead;
      lead = 0;
      char32_t cp = 0;
      // `current` can still be 0x8E or 0x8F here, when an unfitting byte followed it; the check
      // keeps those out of Pointer.
      if (InRange(current, 0xA1, 0xFE) && InRange(byte, 0xA1, 0xFE)) {
        const std::size_t pointer = Pointer(current, 0xA1, 94, byte, 0xA1);
        cp = IndexCodePoint(jis0212 ? tables::kJis0212 : tables::kJis0208, pointer);
      }
      // Cleared whether or not the pair is found, or the next two-byte character would be looked
      // up in the wrong index.
      jis0212 = false;
      if (cp != 0) {
        AppendScalar(out, cp);
        continue;
      }
      if (IsAscii(byte)) queue.Unread(1);
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    if (IsAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (byte == 0x8E || byte == 0x8F || InRange(byte, 0xA1, 0xFE)) {
      lead = byte;
    } else {
      AppendScalar(out, kReplacementCharacter);
    }
  }
}

// The ISO-2022-JP decoder: one state machine over the bytes, as the web's
// encoding rules give it, whose escape sequences switch among its states.
// Each state reads its byte in a step of its own, named as the rules name
// the states.
class Iso2022JpDecoder {
 public:
  Iso2022JpDecoder(std::string_view in, std::string& out) : queue_(in), out_(out) {}

  void Run() {
    for (;;) {
      const int byte = queue_.Read();
      switch (state_) {
        case State::kAscii:
        case State::kRoman:
        case State::kKatakana:
        case State::kLeadByte:
          if (!CharacterByte(byte)) return;
          break;
        case State::kTrailByte:
          TrailByte(byte);
          break;
        case State::kEscapeStart:
          EscapeStart(byte);
          break;
        case State::kEscape:
          Escape(byte);
          break;
      }
    }
  }

 private:
  enum class State { kAscii, kRoman, kKatakana, kLeadByte, kTrailByte, kEscapeStart, kEscape };
  static constexpr int kEscapeByte = 0x1B;

  // A byte of the current character set, the lead byte of JIS X 0208 among
  // them. False at the end of the input.
  bool CharacterByte(int byte) {
    if (byte == kEscapeByte) {
      state_ = State::kEscapeStart;
      return true;
    }
    if (byte == ByteQueue::kEnd) return false;
    output_ = false;
    if (state_ == State::kRoman && byte == 0x5C) {
      AppendScalar(out_, 0x00A5);
    } else if (state_ == State::kRoman && byte == 0x7E) {
      AppendScalar(out_, 0x203E);
    } else if ((state_ == State::kAscii || state_ == State::kRoman) && IsAscii(byte) && byte != 0x0E && byte != 0x0F) {
      out_.push_back(static_cast<char>(byte));
    } else if (state_ == State::kKatakana && InRange(byte, 0x21, 0x5F)) {
      AppendScalar(out_, static_cast<char32_t>(0xFF61 - 0x21 + byte));
    } else if (state_ == State::kLeadByte && InRange(byte, 0x21, 0x7E)) {
      lead_ = byte;
      state_ = State::kTrailByte;
    } else {
      AppendScalar(out_, kReplacementCharacter);
    }
    return true;
  }

  // The second byte of a JIS X 0208 character.
  void TrailByte(int byte) {
    if (byte == kEscapeByte) {
      state_ = State::kEscapeStart;
      AppendScalar(out_, kReplacementCharacter);
      return;
    }
    state_ = State::kLeadByte;
    char32_t cp = 0;
    if (InRange(byte, 0x21, 0x7E)) cp = IndexCodePoint(tables::kJis0208, Pointer(lead_, 0x21, 94, byte, 0x21));
    AppendScalar(out_, cp != 0 ? cp : kReplacementCharacter);
  }

  // The byte after an escape: "$" or "(" may begin a sequence.
  void EscapeStart(int byte) {
    if (byte == 0x24 || byte == 0x28) {
      lead_ = byte;
      state_ = State::kEscape;
      return;
    }
    if (byte != ByteQueue::kEnd) queue_.Unread(1);
    output_ = false;
    state_ = output_state_;
    AppendScalar(out_, kReplacementCharacter);
  }

  // The last byte of an escape sequence: a known sequence switches the set.
  void Escape(int byte) {
    const std::optional<State> chosen = EscapeTarget(lead_, byte);
    lead_ = 0;
    if (chosen) {
      state_ = output_state_ = *chosen;
      // An escape sequence right after another one switched to nothing
      // visible, so the second one is reported.
      if (output_) AppendScalar(out_, kReplacementCharacter);
      output_ = true;
      return;
    }
    queue_.Unread(byte == ByteQueue::kEnd ? 1 : 2);
    output_ = false;
    state_ = output_state_;
    AppendScalar(out_, kReplacementCharacter);
  }

  // The set that "ESC `lead` `byte`" switches to, if it names one.
  static std::optional<State> EscapeTarget(int lead, int byte) {
    if (lead == 0x28 && byte == 0x42) return State::kAscii;
    if (lead == 0x28 && byte == 0x4A) return State::kRoman;
    if (lead == 0x28 && byte == 0x49) return State::kKatakana;
    if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) return State::kLeadByte;
    return std::nullopt;
  }

  ByteQueue queue_;
  std::string& out_;
  State state_ = State::kAscii;
  State output_state_ = State::kAscii;  // the set the last escape sequence chose
  int lead_ = 0;
  bool output_ = false;  // an escape sequence switched, and nothing came out since
};

void DecodeIso2022Jp(std::string_view in, std::string& out) { Iso2022JpDecoder(in, out).Run(); }

void DecodeShiftJis(std::string_view in, std::string& out) {
  constexpr std::size_t kFirstPrivateUsePointer = 8836;
  constexpr std::size_t kLastPrivateUsePointer = 10715;
  ByteQueue queue(in);
  int lead = 0;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      if (lead != 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (lead != 0) {
      const int current = lead;
      lead = 0;
      char32_t cp = 0;
      if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC)) {
        const int offset = byte < 0x7F ? 0x40 : 0x41;
        // Lead bytes come in two ranges, and the second base joins them: 0x9F gives row 30 and
        // 0xE0 row 31.
        const int lead_offset = current < 0xA0 ? 0x81 : 0xC1;
        const std::size_t pointer = Pointer(current, lead_offset, 188, byte, offset);
        if (pointer >= kFirstPrivateUsePointer && pointer <= kLastPrivateUsePointer) {
          // These pointers are computed, not looked up: F0 40 gives 47 * 188 = 8836, hence U+E000,
          // and the last pointer gives U+E757.
          cp = static_cast<char32_t>(0xE000 - kFirstPrivateUsePointer + pointer);
        } else {
          cp = IndexCodePoint(tables::kJis0208, pointer);
        }
      }
      if (cp != 0) {
        AppendScalar(out, cp);
        continue;
      }
      if (IsAscii(byte)) queue.Unread(1);
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    // 0x80 stands for U+0080, which takes two bytes in UTF-8, so this branch can't just copy the
    // byte.
    if (IsAscii(byte) || byte == 0x80) {
      AppendScalar(out, static_cast<char32_t>(byte));
    } else if (InRange(byte, 0xA1, 0xDF)) {
      AppendScalar(out, static_cast<char32_t>(0xFF61 - 0xA1 + byte));
    } else if (InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC)) {
      lead = byte;
    } else {
      AppendScalar(out, kReplacementCharacter);
    }
  }
}

void DecodeEucKr(std::string_view in, std::string& out) {
  ByteQueue queue(in);
  int lead = 0;
  for (;;) {
    const int byte = queue.Read();
    if (byte == ByteQueue::kEnd) {
      if (lead != 0) AppendScalar(out, kReplacementCharacter);
      return;
    }
    if (lead != 0) {
      const int current = lead;
      lead = 0;
      char32_t cp = 0;
      // The trail range has no hole, so one base serves for all 190 columns.
      if (InRange(byte, 0x41, 0xFE)) cp = IndexCodePoint(tables::kEucKr, Pointer(current, 0x81, 190, byte, 0x41));
      if (cp != 0) {
        AppendScalar(out, cp);
        continue;
      }
      if (IsAscii(byte)) queue.Unread(1);
      AppendScalar(out, kReplacementCharacter);
      continue;
    }
    if (IsAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (InRange(byte, 0x81, 0xFE)) {
      lead = byte;
    } else {
      AppendScalar(out, kReplacementCharacter);
    }
  }
}

// ---- Quoting of labels for the unknown-encoding message -----------------------

bool IsPrint(char32_t cp) {
  // The ranges must be sorted and must not overlap: only the last one starting at or before `cp`
  // is tested.
  const auto printable = tables::kPrintable;
  const auto it = std::upper_bound(printable.begin(), printable.end(), cp,
                                   [](char32_t c, const tables::CodePointRange& r) { return c < r.first; });
  return it != printable.begin() && cp <= (it - 1)->last;
}

void AppendHex(std::string& out, uint32_t value, int digits) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  // Writes the highest digit first and pads with zeros: 7 with two digits gives "07". Higher
  // digits that don't fit are dropped, so callers choose a width that holds the value.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

// `text` quoted as the unknown-encoding message shows a label: between double
// quotes, a backslash before every double quote and backslash, a printable
// character as it is, control and other unprintable characters as backslash
// escapes (\a, \n, \xHH, \uHHHH...), each ill-formed byte as \xHH.
std::string QuoteLabel(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    // An ill-formed byte is escaped alone, and quoting goes on with the next.
    const Utf8Scalar rune = DecodeUtf8At(text, 0);
    if (!rune.well_formed) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    const char32_t cp = rune.code_point;
    const std::size_t length = rune.length;
    const std::string_view encoded = text.substr(0, length);
    text.remove_prefix(length);
    if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.append(encoded);
      continue;
    }
    if (IsPrint(cp)) {
      out.append(encoded);
      continue;
    }
    switch (cp) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (cp < ' ' || cp == 0x7F) {
          out += "\\x";
          AppendHex(out, cp, 2);
        } else if (cp < 0x10000) {
          out += "\\u";
          AppendHex(out, cp, 4);
        } else {
          out += "\\U";
          AppendHex(out, cp, 8);
        }
    }
  }
  out.push_back('"');
  return out;
}

// ---- The XML declaration ---------------------------------------------------------

// The value of the encoding pseudo-attribute of an XML declaration at the
// very start of `document`, if there is one and it reads cleanly up to there.
std::optional<std::string_view> DeclaredEncoding(std::string_view document) {
  constexpr std::string_view kOpen = "<?xml";
  constexpr std::string_view kClose = "?>";
  const std::string_view head = document.substr(0, kMaxDeclarationBytes);
  if (!head.starts_with(kOpen) || head.size() == kOpen.size() || !IsXmlWhiteSpace(head[kOpen.size()])) {
    return std::nullopt;
  }
  const std::size_t close = head.find(kClose, kOpen.size());
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = head.substr(kOpen.size(), close - kOpen.size());
  const auto skip_space = [&] {
    while (!rest.empty() && IsXmlWhiteSpace(rest.front())) rest.remove_prefix(1);
  };
  for (;;) {
    skip_space();
    std::size_t name_end = 0;
    while (name_end < rest.size() && rest[name_end] != '=' && !IsXmlWhiteSpace(rest[name_end])) ++name_end;
    if (name_end == 0) return std::nullopt;
    const std::string_view name = rest.substr(0, name_end);
    rest.remove_prefix(name_end);
    skip_space();
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    skip_space();
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return std::nullopt;
    const char quote = rest.front();
    rest.remove_prefix(1);
    const std::size_t value_end = rest.find(quote);
    if (value_end == std::string_view::npos) return std::nullopt;
    const std::string_view value = rest.substr(0, value_end);
    rest.remove_prefix(value_end + 1);
    if (name == "encoding") return value;
  }
}

}  // namespace

const Encoding* FindEncoding(std::string_view label) {
  while (!label.empty() && IsAsciiWhiteSpace(label.front())) label.remove_prefix(1);
  while (!label.empty() && IsAsciiWhiteSpace(label.back())) label.remove_suffix(1);
  // Also protects the fixed buffer below, which has room for exactly kMaxLabelLength characters.
  if (label.empty() || label.size() > kMaxLabelLength) return nullptr;
  std::array<char, kMaxLabelLength> buffer;
  std::transform(label.begin(), label.end(), buffer.begin(), AsciiLower);
  const std::string_view folded(buffer.data(), label.size());
  // The binary search needs the table sorted by byte value with its labels in lower case, since
  // only the key is folded here.
  const auto labels = encodings_data::kLabels;
  const auto it = std::lower_bound(labels.begin(), labels.end(), folded,
                                   [](const encodings_data::Label& l, std::string_view key) { return l.label < key; });
  // lower_bound stops at the first label not less than the key, which may be a different one,
  // hence the comparison.
  return it != labels.end() && it->label == folded ? it->encoding : nullptr;
}

std::string DecodeToUtf8(const Encoding& encoding, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  switch (encoding.decoder) {
    case DecoderKind::kUtf8:
      DecodeUtf8(bytes, out);
      break;
    case DecoderKind::kSingleByte:
      DecodeSingleByte(encoding.upper_half, bytes, out);
      break;
    case DecoderKind::kXUserDefined:
      DecodeXUserDefined(bytes, out);
      break;
    case DecoderKind::kGb18030:
      DecodeGb18030(bytes, out);
      break;
    case DecoderKind::kBig5:
      DecodeBig5(bytes, out);
      break;
    case DecoderKind::kEucJp:
      DecodeEucJp(bytes, out);
      break;
    case DecoderKind::kIso2022Jp:
      DecodeIso2022Jp(bytes, out);
      break;
    case DecoderKind::kShiftJis:
      DecodeShiftJis(bytes, out);
      break;
    case DecoderKind::kEucKr:
      DecodeEucKr(bytes, out);
      break;
    case DecoderKind::kReplacement:
      if (!bytes.empty()) AppendScalar(out, kReplacementCharacter);
      break;
    case DecoderKind::kUtf16Be:
      DecodeUtf16(true, bytes, out);
      break;
    case DecoderKind::kUtf16Le:
      DecodeUtf16(false, bytes, out);
      break;
  }
  return out;
}

// Nothing is copied, so the bytes behind `raw` must outlive the part.
PartText PartText::View(std::string_view raw) {
  PartText part;
  part.text_ = raw;
  return part;
}

PartText PartText::Own(std::string decoded) {
  PartText part;
  // The string sits on the heap so that `text_` still points at it after the part is moved; a
  // string held directly could take its characters along to a new address. `text_` can only be set
  // once the string is in place.
  part.owned_ = std::make_unique<const std::string>(std::move(decoded));
  part.text_ = *part.owned_;
  return part;
}

Result<PartText> DecodePart(std::string_view raw) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
  constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
  if (raw.starts_with(kUtf8Bom)) return PartText::View(raw.substr(kUtf8Bom.size()));
  if (raw.starts_with(kUtf16LeBom)) {
    return PartText::Own(DecodeToUtf8(*FindEncoding("utf-16le"), raw.substr(kUtf16LeBom.size())));
  }
  if (raw.starts_with(kUtf16BeBom)) {
    return PartText::Own(DecodeToUtf8(*FindEncoding("utf-16be"), raw.substr(kUtf16BeBom.size())));
  }
  const auto label = DeclaredEncoding(raw);
  if (!label || EqualsIgnoringAsciiCase(*label, "utf-8")) return PartText::View(raw);
  const Encoding* encoding = FindEncoding(*label);
  if (encoding == nullptr) {
    const std::string quoted = QuoteLabel(*label);
    return Error{"xml: opening charset " + quoted + ": unsupported charset: " + quoted};
  }
  return PartText::Own(DecodeToUtf8(*encoding, raw));
}

}  // namespace text
