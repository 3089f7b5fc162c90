// A purpose-built XML scanner for sheet parts, with expat as its reference.
//
// Takes a UTF-8 document piece by piece and delivers the same events as the
// expat parser in local-names-only mode (element starts with attributes,
// text, element ends) to a handler, several times faster: sheets are a few
// element names repeated millions of times, and no general parser is needed
// for them. It accepts only what it has fully checked to be well-formed in
// the way expat checks it: plain ASCII names, the five predefined entities
// and character references, comments, an XML declaration at the start. At
// anything else, well-formed or not (a DOCTYPE, CDATA, processing
// instructions, names beyond ASCII, every syntax error), it gives up without
// a word, and the caller reads the part again with expat, which then delivers
// the events or the exact error message and line. So the scanner never
// reports an error of its own and never accepts what expat would refuse.
//
// Why it is fast: a tag is read in one pass with no copying (attribute values
// and text are views of the input unless an entity or a carriage return has
// to be replaced), the handler is called directly (a template, no virtual
// dispatch), runs of ordinary text and attribute values are crossed sixteen
// bytes at a time (byte_search.h), and nothing is allocated once the few
// buffers have grown to the document's needs.
//
// Most elements of a sheet are cells of one form, `<c r=".." s=".." t="..">`
// with at most one `<v>` child of plain text, or with an inline string of
// one plain `<t>` (`<is><t>..</t></is>`), as streaming writers store texts.
// A handler that has
//   void Cell(const CellElement& cell);
// gets each such cell in one call once the scanner has read it whole (see
// ScanCells), instead of its four or five events: fewer calls, the attributes
// by name, no copy of the value, no element stack. Anything else about a
// cell (another child, a prefix, single quotes, a reference or a line end to
// replace, the input ending inside it) takes the general path, which reads
// it event by event.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "text/byte_search.h"
#include "text/bytes.h"
#include "text/utf8.h"
#include "xml/byte_search.h"
#include "xml/xml.h"

namespace xml {

// Attributes a tag may have before the scanner leaves it to expat (which
// checks duplicates among any number).
inline constexpr std::size_t kScannerMaxAttributes = 64;

// A "c" element read whole (see Scanner::ScanCells). Views of the input,
// valid for the handler's call.
struct CellElement {
  // The values of the attributes r, s and t, in that order; empty when absent.
  std::array<std::string_view, 3> values;
  // The attributes present, as indexes into `values`, in document order.
  std::array<uint8_t, 3> order{};
  uint8_t count = 0;
  // The text of the "v" child, when there is one (empty when it is empty).
  bool has_value = false;
  std::string_view value;
  // The text of the "t" in an "is" child, when there is one (then there is
  // no "v").
  bool has_inline_string = false;
  std::string_view inline_text;

  std::string_view reference() const { return values[0]; }
  std::string_view style() const { return values[1]; }
  std::string_view type() const { return values[2]; }
};

// The events a cell read whole stands for, one by one, as the general path
// delivers them: the start of "c" with its attributes, then, when it has a
// "v" child, the start of "v", its text (when not empty) and its end, or,
// when it has an inline string, the starts of "is" and "t", the text (when
// not empty) and their ends, then the end of "c"; nothing more once the
// handler has stopped. For a handler that takes cells whole only in some of
// its states.
template <class H>
void DeliverCellEvents(H& handler, const CellElement& cell) {
  static constexpr std::string_view kNames[3] = {"r", "s", "t"};
  constexpr Name kCell{{}, "c"};
  constexpr Name kValue{{}, "v"};
  constexpr Name kInline{{}, "is"};
  constexpr Name kInlineText{{}, "t"};
  std::array<Attribute, 3> attributes;
  for (std::size_t i = 0; i < cell.count; ++i) {
    attributes[i] = Attribute{Name{{}, kNames[cell.order[i]]}, cell.values[cell.order[i]]};
  }
  handler.StartElement(kCell, std::span<const Attribute>(attributes.data(), cell.count));
  if (handler.stopped()) return;
  if (cell.has_value) {
    handler.StartElement(kValue, {});
    if (handler.stopped()) return;
    if (!cell.value.empty()) handler.Text(cell.value);
    if (handler.stopped()) return;
    handler.EndElement(kValue);
    if (handler.stopped()) return;
  } else if (cell.has_inline_string) {
    handler.StartElement(kInline, {});
    if (handler.stopped()) return;
    handler.StartElement(kInlineText, {});
    if (handler.stopped()) return;
    if (!cell.inline_text.empty()) handler.Text(cell.inline_text);
    if (handler.stopped()) return;
    handler.EndElement(kInlineText);
    if (handler.stopped()) return;
    handler.EndElement(kInline);
    if (handler.stopped()) return;
  }
  handler.EndElement(kCell);
}

enum class ScanStatus {
  kNeedMore,  // the piece ended inside a token: call again with more input
  kDone,      // the document ended, well-formed
  kStopped,   // the handler stopped the reading
  kGiveUp,    // something the scanner does not take on: use expat instead
};

// The namespace the "xml" prefix is bound to, and the one that no default
// namespace may be.
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// `Search` finds the end of runs of ordinary bytes (ByteSearch, or
// PortableSearch to test the portable one on any machine). `kMode` is the
// names the handler gets, as expat gives them in that mode. With namespaces,
// the scanner takes the common form of a part: one default namespace,
// declared on the root or nowhere, and no prefix but "xml" on attributes;
// any other declaration or prefix it leaves to expat. Cells are never read
// whole with namespaces.
template <class H, class Search = ByteSearch, NameMode kMode = NameMode::kLocalNamesOnly>
class Scanner {
 public:
  explicit Scanner(H& handler) : handler_(handler) {}

  // Makes the scanner continue a document that is already inside the
  // elements `open` (full names, outermost first) and past its start, as if
  // it had read their start tags: for reading a stretch of a document that
  // begins between two of its elements. Call before the first Scan.
  void ContinueInside(std::span<const std::string_view> open) {
    at_start_ = false;
    seen_root_ = true;
    for (std::string_view name : open) {
      const std::size_t colon = name.rfind(':');
      PushName(name, colon == std::string_view::npos ? 0 : colon + 1);
    }
  }

  // Whether the open elements are exactly `open` (full names, outermost
  // first): where a stretch read with ContinueInside must end for the next
  // one to continue it.
  bool InsideExactly(std::span<const std::string_view> open) const {
    if (open.size() != open_names_.size()) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!Same(open[i], std::string_view(names_.data() + at, open_names_[i].length))) return false;
      at += open_names_[i].length;
    }
    return true;
  }

  // Scans `input` from its start. Gives back kNeedMore with `consumed` set
  // to the bytes fully used (the caller keeps the rest, appends more input
  // and calls again with `last` true once the document has no more).
  ScanStatus Scan(std::string_view input, bool last, std::size_t& consumed) {
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    const char* p = begin;
    consumed = 0;
    for (;;) {
      if (p == end) {
        consumed = static_cast<std::size_t>(p - begin);
        if (!last) return ScanStatus::kNeedMore;
        // The end of the document: only after the root element has closed.
        return seen_root_ && open_names_.empty() ? ScanStatus::kDone : ScanStatus::kGiveUp;
      }
      Step step = *p == '<' ? Markup(p, end) : CharacterData(p, end, last);
      if (step == Step::kNeedMore) {
        // A token cut off by the end of the input: wait for the rest, or,
        // at the end of the document, leave the fault to expat.
        consumed = static_cast<std::size_t>(p - begin);
        return last ? ScanStatus::kGiveUp : ScanStatus::kNeedMore;
      }
      if (step == Step::kGiveUp) return ScanStatus::kGiveUp;
      at_start_ = false;
      if (handler_.stopped()) return ScanStatus::kStopped;
    }
  }

 private:
  enum class Step { kOk, kNeedMore, kGiveUp };

  H& handler_;
  // Before anything but the declaration has been read.
  bool at_start_ = true;
  bool seen_root_ = false;
  std::string default_namespace_;
  // The open elements' full names, joined, and their lengths and prefixes.
  struct OpenName {
    std::size_t length;
    std::size_t prefix;
  };
  std::vector<char> names_ = std::vector<char>(256);  // the first names_size_ bytes are in use
  std::size_t names_size_ = 0;
  std::vector<OpenName> open_names_;
  std::array<Attribute, kScannerMaxAttributes> attributes_{};
  std::array<std::size_t, kScannerMaxAttributes> prefixes_{};
  std::string value_copies_[kScannerMaxAttributes];
  std::string scratch_;

  // Byte classes, looked up once per byte in the hot loops.
  enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4, kColon = 8 };
  static constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
      uint8_t bits = 0;
      if (text::IsXmlWhiteSpace(static_cast<char>(c))) bits |= kSpace;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') bits |= kNameStart | kNameChar;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') bits |= kNameChar;
      if (c == ':') bits |= kColon;
      classes[static_cast<std::size_t>(c)] = bits;
    }
    return classes;
  }();
  static uint8_t Class(char c) { return kClasses[static_cast<unsigned char>(c)]; }
  static bool IsSpace(char c) { return (Class(c) & kSpace) != 0; }
  static bool IsNameStart(char c) { return (Class(c) & kNameStart) != 0; }
  static bool IsNameChar(char c) { return (Class(c) & kNameChar) != 0; }

  // Reads a name at `p`; false when there is none (or the input ends in it).
  // `prefix` is the length of the name up to its last colon, with the colon
  // (0 without one): what the local name leaves out.
  static bool ReadName(const char*& p, const char* end, std::string_view& name, std::size_t& prefix) {
    const char* start = p;
    if (p == end || !IsNameStart(*p)) return false;
    const char* local = p;
    uint8_t bits = Class(*p);
    if ((bits & kColon) != 0) local = p + 1;
    ++p;
    while (p != end && ((bits = Class(*p)) & kNameChar) != 0) {
      if ((bits & kColon) != 0) local = p + 1;
      ++p;
    }
    name = std::string_view(start, static_cast<std::size_t>(p - start));
    prefix = static_cast<std::size_t>(local - start);
    return true;
  }
  static bool ReadName(const char*& p, const char* end, std::string_view& name) {
    std::size_t prefix = 0;
    return ReadName(p, end, name, prefix);
  }

  // Equal bytes, compared in place: the names compared here are short.
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // Length of the UTF-8 sequence at `p` (a byte beyond ASCII) when it is
  // well-formed and a character XML allows, 0 when it is not, -1 when the
  // input ends inside a sequence that more input could complete. Beyond
  // ASCII every scalar value but U+FFFE and U+FFFF is an XML character.
  static int XmlCharLength(const char* p, const char* end) {
    const text::Utf8Scalar scalar = text::DecodeUtf8At(p, end);
    if (scalar.well_formed) return scalar.code_point == 0xFFFE || scalar.code_point == 0xFFFF ? 0 : scalar.length;
    return scalar.cut_off ? -1 : 0;
  }

  static bool IsXmlChar(uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  }

  // Reads an entity or character reference at `p` (on the '&') into `out`.
  Step Reference(const char*& p, const char* end, std::string& out) {
    // No reference is longer: a semicolon further away ends one the scanner
    // gives up on anyway.
    const std::size_t reach = std::min<std::size_t>(static_cast<std::size_t>(end - p), kLongestReference + 1);
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', reach));
    if (semicolon == nullptr) return end - p > kLongestReference ? Step::kGiveUp : Step::kNeedMore;
    const std::string_view body(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    if (body == "lt")
      out.push_back('<');
    else if (body == "gt")
      out.push_back('>');
    else if (body == "amp")
      out.push_back('&');
    else if (body == "quot")
      out.push_back('"');
    else if (body == "apos")
      out.push_back('\'');
    else if (body.size() >= 2 && body[0] == '#') {
      uint32_t code = 0;
      const bool hex = body[1] == 'x';
      std::string_view digits = body.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return Step::kGiveUp;
      for (char c : digits) {
        int value;
        if (c >= '0' && c <= '9')
          value = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          value = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          value = c - 'A' + 10;
        else
          return Step::kGiveUp;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
      }
      if (!IsXmlChar(code)) return Step::kGiveUp;
      text::AppendUtf8(out, code);
    } else {
      return Step::kGiveUp;
    }
    p = semicolon + 1;
    return Step::kOk;
  }

  // Text up to the next '<', or up to the end of the input when it has none
  // (then what is certain is delivered and the rest waits for more input).
  // Outside the root element only white space is allowed, and it is not
  // delivered. A hot path, crossed sixteen bytes at a time, kept in one
  // piece for that.
  Step CharacterData(const char*& p, const char* end, bool last) {
    if (open_names_.empty()) {
      const char* q = p;
      while (q != end && IsSpace(*q)) ++q;
      if (q != end && *q != '<') return Step::kGiveUp;
      // White space before a declaration makes it no longer the start.
      if (q != p) at_start_ = false;
      p = q;
      return q == end && !last ? Step::kNeedMore : Step::kOk;
    }
    // Runs of ordinary characters go to the handler as views; references,
    // carriage returns, "]]>" and bytes beyond ASCII need a closer look.
    // `run` is where the text not yet delivered begins; waiting for more
    // input resumes there.
    const char* run = p;
    const char* q = p;
    auto deliver = [&]() {
      if (q != run) handler_.Text(std::string_view(run, static_cast<std::size_t>(q - run)));
    };
    auto wait = [&]() {
      deliver();
      p = q;
      return Step::kNeedMore;
    };
    for (;;) {
      q = Search::TextStop(q, end);
      if (q == end) {
        // No '<' in what there is: the text may go on in the next piece.
        deliver();
        p = q;
        return last ? Step::kOk : Step::kNeedMore;
      }
      const unsigned char c = static_cast<unsigned char>(*q);
      if (c == '<') {
        deliver();
        p = q;
        return Step::kOk;
      }
      if (c == ']') {
        // "]]>" may not stand in text; a ']' at the end might begin it.
        if (end - q >= 3) {
          if (q[1] == ']' && q[2] == '>') return Step::kGiveUp;
        } else if (!last && (end - q == 1 || q[1] == ']')) {
          return wait();
        }
        ++q;
        continue;
      }
      if (c >= 0x80) {
        int length = XmlCharLength(q, end);
        if (length == 0) return Step::kGiveUp;
        if (length < 0) return last ? Step::kGiveUp : wait();
        q += length;
        continue;
      }
      if (c == '&') {
        scratch_.clear();
        const char* after = q;
        Step step = Reference(after, end, scratch_);
        if (step == Step::kNeedMore && !last) return wait();
        if (step != Step::kOk) return Step::kGiveUp;
        deliver();
        handler_.Text(scratch_);
        q = after;
        run = q;
        continue;
      }
      if (c == '\r') {
        // Line ends become a single line feed, as XML requires.
        if (q + 1 == end && !last) return wait();
        deliver();
        handler_.Text("\n");
        q += (q + 1 != end && q[1] == '\n') ? 2 : 1;
        run = q;
        continue;
      }
      return Step::kGiveUp;  // a control character
    }
  }

  Step Markup(const char*& p, const char* end) {
    if (end - p < 2) return Step::kNeedMore;
    if constexpr (kTakesCells && !kNamespaces) {
      // The cells of a row follow each other with nothing between them:
      // while they do and the handler goes on, they are read here, without
      // a round through the token loop each. A cell the fast path leaves
      // (a formula, another child) goes to the general path at once, not
      // through a second look.
      if (p[1] == 'c') return ScanCells(p, end) ? Step::kOk : StartTag(p, end);
    }
    if (p[1] == '/') return EndTag(p, end);
    if (p[1] == '!') return Comment(p, end);
    if (p[1] == '?') return Declaration(p, end);
    return StartTag(p, end);
  }

  static constexpr bool kTakesCells = requires(H & handler, const CellElement& cell) { handler.Cell(cell); };
  static constexpr bool kNamespaces = kMode == NameMode::kNamespaces;

  static uint32_t Word(const char* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  static constexpr uint32_t Word(char a, char b, char c, char d) {
    // What Word reads from these four bytes in memory, in either byte order.
    return std::endian::native == std::endian::little
               ? uint32_t{static_cast<unsigned char>(a)} | uint32_t{static_cast<unsigned char>(b)} << 8 |
                     uint32_t{static_cast<unsigned char>(c)} << 16 | uint32_t{static_cast<unsigned char>(d)} << 24
               : uint32_t{static_cast<unsigned char>(d)} | uint32_t{static_cast<unsigned char>(c)} << 8 |
                     uint32_t{static_cast<unsigned char>(b)} << 16 | uint32_t{static_cast<unsigned char>(a)} << 24;
  }

  // The attribute names a cell read whole may have, r, s and t, as one bit
  // each; 0 for every other byte.
  static constexpr std::array<uint8_t, 256> kCellAttributeBits = [] {
    std::array<uint8_t, 256> bits{};
    bits['r'] = 1;
    bits['s'] = 2;
    bits['t'] = 4;
    return bits;
  }();

  // The cells from `p` (on "<c") on, as long as they follow each other at
  // once and the handler goes on, each read whole and handed to the
  // handler's Cell. False when a cell is not in the common form, with `p` on
  // it and the cells before it delivered: the general path reads it then.
  // The common form: attributes r, s and t (each at most once, in any order,
  // after one space, in double quotes, with plain values without '>'), the
  // tag within 32 bytes of the name, then "/>", or ">" followed by "</c>" or
  // by "<v>", plain text (no reference, line end, ']' or byte beyond ASCII)
  // and "</v></c>", or by "<is><t>", plain text and "</t></is></c>", with at
  // least 40 bytes of input from the tag on. Every cell it takes is one the
  // general path takes, with the same events (DeliverCellEvents).
  //
  // The tag is looked at through masks of its bytes (byte_search.h): its end
  // is the first '>' or byte no value may hold, and each value ends at the
  // next quote, which must come before that end. So every byte up to the
  // end is checked once, by the masks or by the compare of ` n="`.
  bool ScanCells(const char*& p, const char* end) {
    // One call for the whole run of cells: the function's entry and exit
    // (which under the Windows calling convention save and restore five
    // vector registers besides eight others) are paid once a run, not once
    // a cell.
    for (;;) {
      if (open_names_.empty()) return false;  // a cell is never the root
      const char* const tag = p + 2;
      // Room for the masks, and for the compares after the tag's end.
      if (static_cast<std::size_t>(end - tag) < kTagMaskBytes + 8) return false;
      const TagMasks masks = Search::Tag(tag);
      const uint32_t ends = masks.closes | masks.stops;
      if (ends == 0) return false;
      const unsigned close = text::LowestBit(ends);
      if (tag[close] != '>') return false;
      // What the cell is made of is gathered in scalars and put together
      // once at the end: a record zeroed in memory and filled piece by piece
      // costs a block store and stalls the wider reads that follow.
      // The attributes' values by index (r, s, t), their lengths a byte each
      // in one word, and their order likewise.
      std::array<const char*, 3> starts{};
      uint32_t sizes = 0;
      uint32_t order = 0;
      unsigned count = 0;
      unsigned seen = 0;
      unsigned at = 0;
      // Each attribute: ` n="`, the value, the quote.
      constexpr uint32_t kAttributeMask = Word('\xFF', '\0', '\xFF', '\xFF');
      constexpr uint32_t kAttribute = Word(' ', '\0', '=', '"');
      while (tag[at] == ' ') {
        if ((Word(tag + at) & kAttributeMask) != kAttribute) return false;
        const unsigned bit = kCellAttributeBits[static_cast<unsigned char>(tag[at + 1])];
        if ((bit & ~seen) == 0) return false;  // another name, or one seen before
        seen |= bit;
        const unsigned value = at + 4;
        // Quotes at or after the value (none beyond the tag's end can close it).
        const uint32_t quotes = value < close ? masks.quotes >> value : 0;
        if (quotes == 0) return false;
        const unsigned quote = value + text::LowestBit(quotes);
        if (quote >= close) return false;
        const unsigned index = bit >> 1;  // 1, 2, 4 for r, s, t: 0, 1, 2
        starts[index] = tag + value;
        sizes |= (quote - value) << (8 * index);  // below 32: within the tag
        order |= index << (8 * count++);
        at = quote + 1;
      }
      const char* q;
      bool has_value = false;
      bool has_inline_string = false;
      // The text as its two ends, which stay in registers: a view written
      // through a reference and read back whole would stall on the store.
      const char* text_start = nullptr;
      const char* text_stop = nullptr;
      if (at == close) {
        q = tag + close + 1;
        if (Word(q) == Word('<', '/', 'c', '>')) {
          q += 4;
        } else if (Word(q) == Word('<', 'i', 's', '>')) {
          if ((Word(q + 4) & Word('\xFF', '\xFF', '\xFF', '\0')) != Word('<', 't', '>', '\0')) return false;
          static constexpr std::string_view kClosing = "</t></is></c>";
          text_start = q + 7;
          text_stop = PlainTextEnd(text_start, end, kClosing);
          if (text_stop == nullptr) return false;
          q = text_stop + kClosing.size();
          has_inline_string = true;
        } else {
          if ((Word(q) & Word('\xFF', '\xFF', '\xFF', '\0')) != Word('<', 'v', '>', '\0')) return false;
          static constexpr std::string_view kClosing = "</v></c>";
          text_start = q + 3;
          text_stop = PlainTextEnd(text_start, end, kClosing);
          if (text_stop == nullptr) return false;
          q = text_stop + kClosing.size();
          has_value = true;
        }
      } else if (at + 1 == close && tag[at] == '/') {
        q = tag + close + 1;
      } else {
        return false;  // a longer name, a space that starts no attribute, ...
      }
      const CellElement cell{
          .values = {std::string_view(starts[0], sizes & 0xFF), std::string_view(starts[1], sizes >> 8 & 0xFF),
                     std::string_view(starts[2], sizes >> 16 & 0xFF)},
          .order = {static_cast<uint8_t>(order), static_cast<uint8_t>(order >> 8), static_cast<uint8_t>(order >> 16)},
          .count = static_cast<uint8_t>(count),
          .has_value = has_value,
          .value = has_value ? std::string_view(text_start, static_cast<std::size_t>(text_stop - text_start))
                             : std::string_view(),
          .has_inline_string = has_inline_string,
          .inline_text = has_inline_string
                             ? std::string_view(text_start, static_cast<std::size_t>(text_stop - text_start))
                             : std::string_view()};
      p = q;
      handler_.Cell(cell);
      if (handler_.stopped() || end - p < 2 || p[0] != '<' || p[1] != 'c') return true;
    }
  }

  // Where the plain text from `start` (see ScanCells) ends, when `closing`
  // follows it at once; nullptr when the text stops at anything else or the
  // input ends first.
  static const char* PlainTextEnd(const char* start, const char* end, std::string_view closing) {
    const char* stop = Search::TextStop(start, end);
    if (static_cast<std::size_t>(end - stop) < closing.size() ||
        !text::SameBytes(std::string_view(stop, closing.size()), closing)) {
      return nullptr;
    }
    return stop;
  }

  Step EndTag(const char*& p, const char* end) {
    // The common end tag: the open element's name, then '>' at once.
    if (!open_names_.empty()) {
      const OpenName& open = open_names_.back();
      if (static_cast<std::size_t>(end - p) > open.length + 2 && p[2 + open.length] == '>' &&
          Same(OpenFullName(), std::string_view(p + 2, open.length))) {
        const Name element{ElementNamespace(), std::string_view(p + 2 + open.prefix, open.length - open.prefix)};
        names_size_ -= open.length;
        open_names_.pop_back();
        p += open.length + 3;
        handler_.EndElement(element);
        return Step::kOk;
      }
    }
    const char* q = p + 2;
    std::string_view name;
    if (!ReadName(q, end, name)) return q == end ? Step::kNeedMore : Step::kGiveUp;
    if (q == end) return Step::kNeedMore;
    while (q != end && IsSpace(*q)) ++q;
    if (q == end) return Step::kNeedMore;
    if (*q != '>' || open_names_.empty()) return Step::kGiveUp;
    const OpenName& open = open_names_.back();
    if (!Same(OpenFullName(), name)) return Step::kGiveUp;
    const Name element{ElementNamespace(), name.substr(open.prefix)};
    names_size_ -= open.length;
    open_names_.pop_back();
    p = q + 1;
    handler_.EndElement(element);
    return Step::kOk;
  }

  Step Comment(const char*& p, const char* end) {
    if (end - p < 4) return Step::kNeedMore;
    if (p[2] != '-' || p[3] != '-') return Step::kGiveUp;  // DOCTYPE, CDATA and the rest
    const char* q = p + 4;
    for (;;) {
      if (end - q < 3) return Step::kNeedMore;
      if (q[0] == '-' && q[1] == '-') {
        if (q[2] != '>') return Step::kGiveUp;
        p = q + 3;
        return Step::kOk;
      }
      const unsigned char c = static_cast<unsigned char>(*q);
      if (c >= 0x80) {
        int length = XmlCharLength(q, end);
        if (length == 0) return Step::kGiveUp;
        if (length < 0) return Step::kNeedMore;
        q += length;
      } else {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return Step::kGiveUp;
        ++q;
      }
    }
  }

  // Only the XML declaration, and only at the very start, in its common
  // forms: version 1.0, an encoding name, standalone yes or no.
  Step Declaration(const char*& p, const char* end) {
    if (!at_start_) return Step::kGiveUp;
    const char* close = nullptr;
    for (const char* q = p + 2; q + 1 < end; ++q) {
      if (q[0] == '?' && q[1] == '>') {
        close = q;
        break;
      }
      if (q - p > kLongestDeclaration) return Step::kGiveUp;
    }
    if (close == nullptr) return end - p > kLongestDeclaration ? Step::kGiveUp : Step::kNeedMore;
    const char* q = p + 2;
    std::string_view target;
    if (!ReadName(q, close, target) || target != "xml") return Step::kGiveUp;
    static constexpr std::string_view kPseudoAttributes[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    for (;;) {
      const char* before = q;
      while (q != close && IsSpace(*q)) ++q;
      if (q == close) break;
      if (q == before) return Step::kGiveUp;
      std::string_view name;
      if (!ReadName(q, close, name)) return Step::kGiveUp;
      while (next < 3 && kPseudoAttributes[next] != name) {
        if (next == 0) return Step::kGiveUp;  // version comes first and must be there
        ++next;
      }
      if (next == 3) return Step::kGiveUp;
      while (q != close && IsSpace(*q)) ++q;
      if (q == close || *q != '=') return Step::kGiveUp;
      ++q;
      while (q != close && IsSpace(*q)) ++q;
      if (q == close || (*q != '"' && *q != '\'')) return Step::kGiveUp;
      const char quote = *q++;
      const char* value_start = q;
      while (q != close && *q != quote) ++q;
      if (q == close) return Step::kGiveUp;
      const std::string_view value(value_start, static_cast<std::size_t>(q - value_start));
      ++q;
      bool good;
      if (next == 0) {
        good = value == "1.0";
      } else if (next == 1) {
        good = !value.empty() && ((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z'));
        for (char c : value.substr(good ? 1 : 0)) {
          good = good && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-');
        }
      } else {
        good = value == "yes" || value == "no";
      }
      if (!good) return Step::kGiveUp;
      ++next;
    }
    if (next == 0) return Step::kGiveUp;
    p = close + 2;
    return Step::kOk;
  }

  // An attribute value between its quotes: a view of the input, or a copy
  // with references replaced and white space normalised as XML requires.
  // `start` is where the value begins, `q` the first byte of it that is no
  // ordinary character (the caller has crossed those).
  Step AttributeValue(const char* start, const char*& q, const char* end, char quote, std::size_t index,
                      std::string_view& value) {
    bool plain = true;
    for (;;) {
      if (q == end) return Step::kNeedMore;
      const unsigned char c = static_cast<unsigned char>(*q);
      if (c == static_cast<unsigned char>(quote)) break;
      if (c == '<') return Step::kGiveUp;
      if (c >= 0x80) {
        int length = XmlCharLength(q, end);
        if (length == 0) return Step::kGiveUp;
        if (length < 0) return Step::kNeedMore;
        q += length;
        continue;
      }
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return Step::kGiveUp;
      if (c == '&' || c < 0x20) plain = false;
      ++q;
    }
    if (plain) {
      value = std::string_view(start, static_cast<std::size_t>(q - start));
      ++q;
      return Step::kOk;
    }
    std::string& copy = value_copies_[index];
    copy.clear();
    for (const char* r = start; r != q;) {
      if (*r == '&') {
        Step step = Reference(r, q, copy);
        if (step != Step::kOk) return Step::kGiveUp;
        continue;
      }
      if (*r == '\r') {
        copy.push_back(' ');
        r += (r + 1 != q && r[1] == '\n') ? 2 : 1;
        continue;
      }
      copy.push_back(*r == '\t' || *r == '\n' ? ' ' : *r);
      ++r;
    }
    value = copy;
    ++q;
    return Step::kOk;
  }

  // The hottest path of reading a sheet (every row and cell starts here): the
  // attributes are crossed in one pass, each read by ReadAttribute, and the
  // tag is ended and delivered by EndStartTag. The steps are inlined: the
  // loop stays one piece of code.
  Step StartTag(const char*& p, const char* end) {
    if (seen_root_ && open_names_.empty()) return Step::kGiveUp;  // a second root
    const char* q = p + 1;
    std::string_view name;
    std::size_t prefix = 0;
    if (!ReadName(q, end, name, prefix)) return q == end ? Step::kNeedMore : Step::kGiveUp;
    if (kNamespaces && prefix != 0) return Step::kGiveUp;
    std::size_t count = 0;
    bool prefixed = false;
    bool declares = false;  // the default namespace, on the root
    for (;;) {
      const char* before = q;
      // Mostly one space, or none before the tag's end.
      if (q != end && *q == ' ') ++q;
      while (q != end && IsSpace(*q)) ++q;
      if (q == end) return Step::kNeedMore;
      if (*q == '>' || *q == '/') break;
      if (q == before) return Step::kGiveUp;  // attributes need white space before them
      std::string_view attribute_name;
      std::size_t attribute_prefix = 0;
      std::string_view value;
      if (Step step = ReadAttribute(q, end, count, attribute_name, attribute_prefix, value); step != Step::kOk) {
        return step;
      }
      std::string_view attribute_ns;
      if constexpr (kNamespaces) {
        bool declaration = false;
        if (!TakeNamespaces(attribute_name, attribute_prefix, value, declares, declaration, attribute_ns)) {
          return Step::kGiveUp;
        }
        if (declaration) continue;
      }
      // The full name is kept for the duplicate check; the handler gets the
      // local name once the tag is complete.
      prefixes_[count] = attribute_prefix;
      prefixed = prefixed || attribute_prefix != 0;
      attributes_[count++] = Attribute{Name{attribute_ns, attribute_name}, value};
    }
    return EndStartTag(p, q, end, name, prefix, count, prefixed);
  }

  // One attribute at `q` (on its name): the name, "=" with white space
  // around it, and the quoted value, the quote past. Gives up on a
  // duplicate, on more than kScannerMaxAttributes and on anything but this
  // form; needs more when the input ends in it.
  [[gnu::always_inline]] Step ReadAttribute(const char*& q, const char* end, std::size_t count,
                                            std::string_view& attribute_name, std::size_t& attribute_prefix,
                                            std::string_view& value) {
    if (!ReadName(q, end, attribute_name, attribute_prefix)) return q == end ? Step::kNeedMore : Step::kGiveUp;
    while (q != end && IsSpace(*q)) ++q;
    if (q == end) return Step::kNeedMore;
    if (*q != '=') return Step::kGiveUp;
    ++q;
    while (q != end && IsSpace(*q)) ++q;
    if (q == end) return Step::kNeedMore;
    if (*q != '"' && *q != '\'') return Step::kGiveUp;
    const char quote = *q++;
    if (count == kScannerMaxAttributes) return Step::kGiveUp;
    for (std::size_t i = 0; i < count; ++i) {
      if (Same(attributes_[i].name.local, attribute_name)) return Step::kGiveUp;  // a duplicate
    }
    // The common value: ordinary characters up to the closing quote.
    const char* value_start = q;
    q = Search::ValueStop(q, end, quote);
    if (q != end && *q == quote) {
      value = std::string_view(value_start, static_cast<std::size_t>(q - value_start));
      ++q;
      return Step::kOk;
    }
    return AttributeValue(value_start, q, end, quote, count, value);
  }

  // With namespaces: what an attribute says of them. The default namespace
  // declared once, on the root, bound to no reserved name, is taken
  // (`declaration` set); the "xml:" prefix with a local name that may stand
  // alone gives `attribute_ns`. False for anything else about namespaces,
  // which is expat's to check.
  bool TakeNamespaces(std::string_view attribute_name, std::size_t attribute_prefix, std::string_view value,
                      bool& declares, bool& declaration, std::string_view& attribute_ns) {
    if (Same(attribute_name, "xmlns")) {
      if (seen_root_ || declares || Same(value, kXmlNamespace) || Same(value, kXmlnsNamespace)) return false;
      declares = true;
      declaration = true;
      default_namespace_.assign(value);
      return true;
    }
    if (attribute_prefix != 0) {
      // With namespaces a name's parts each start as a name does: not with
      // a digit.
      if (attribute_prefix != 4 || !Same(attribute_name.substr(0, 4), "xml:") || attribute_name.size() == 4 ||
          !IsNameStart(attribute_name[4])) {
        return false;
      }
      attribute_ns = kXmlNamespace;
    }
    return true;
  }

  // The end of a start tag at `q` ("/>" or ">"), the tag's `count`
  // attributes read: delivers the element (and its end, for an empty one)
  // and moves `p` past the tag.
  [[gnu::always_inline]] Step EndStartTag(const char*& p, const char* q, const char* end, std::string_view name,
                                          std::size_t prefix, std::size_t count, bool prefixed) {
    bool empty = false;
    if (*q == '/') {
      if (end - q < 2) return Step::kNeedMore;
      if (q[1] != '>') return Step::kGiveUp;
      empty = true;
      q += 2;
    } else {
      ++q;
    }
    p = q;
    seen_root_ = true;
    if (prefixed) {
      for (std::size_t i = 0; i < count; ++i) attributes_[i].name.local.remove_prefix(prefixes_[i]);
    }
    const Name element{ElementNamespace(), name.substr(prefix)};
    handler_.StartElement(element, std::span<const Attribute>(attributes_.data(), count));
    if (empty) {
      if (!handler_.stopped()) handler_.EndElement(element);
    } else {
      PushName(name, prefix);
    }
    return Step::kOk;
  }

  // No reference or declaration in a sheet is longer than these; beyond
  // them the scanner leaves the document to expat.
  static constexpr std::ptrdiff_t kLongestReference = 16;
  static constexpr std::ptrdiff_t kLongestDeclaration = 256;

  // The namespace of every element: none, or the root's default namespace.
  std::string_view ElementNamespace() const {
    if constexpr (kNamespaces) return default_namespace_;
    return {};
  }

  // The full name of the innermost open element.
  std::string_view OpenFullName() const {
    return std::string_view(names_.data() + names_size_ - open_names_.back().length, open_names_.back().length);
  }
  void PushName(std::string_view name, std::size_t prefix) {
    if (names_.size() - names_size_ < name.size())
      names_.resize(std::max(names_.size() * 2, names_size_ + name.size()));
    char* at = names_.data() + names_size_;
    for (char c : name) *at++ = c;
    names_size_ += name.size();
    open_names_.push_back(OpenName{name.size(), prefix});
  }
};

}  // namespace xml
