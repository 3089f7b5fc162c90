/*
 * Gets a part's raw bytes ready for the XML parser and drives the parse of parts that have a fixed
 * root element. Prepare decodes first, then swaps Strict names in the decoded text, and last
 * blanks the declaration if decoding made a new copy. ParsePart feeds the result to a PartHandler,
 * whose depth counter separates the root from the elements below it. A wrong root is kept as a
 * message in the handler, which ParsePart turns into its error once the parse returns.
 */
#include "workbook/ooxml.h"

#include <array>
#include <utility>

namespace workbook {
namespace {

constexpr std::string_view kStrictPrefix = "http://purl.oclc.org/ooxml/";

// Strict names and their Transitional equivalents. Longer names come before
// the names they start with, so that each occurrence takes its own entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kStrictNames = {{
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/comments",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/chart",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/image",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes",
     "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "http://schemas.openxmlformats.org/drawingml/2006/main"},
}};

// Copies the text from left to right, with `from` marking the first byte not yet written. A name
// that merely extends a listed one keeps its tail: for ".../relationships/hyperlink" the plain
// relationships entry matches, and "/hyperlink" follows with the next copy.
std::string ReplaceStrictNames(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(kStrictPrefix, from);
    if (at == std::string_view::npos) break;
    bool replaced = false;
    for (const auto& [strict, transitional] : kStrictNames) {
      if (text.substr(at, strict.size()) == strict) {
        out.append(text.substr(from, at - from));
        out.append(transitional);
        from = at + strict.size();
        replaced = true;
        break;
      }
    }
    // An unlisted name stays as it is. Moving past the prefix is what lets the search go on;
    // otherwise it would find the same place forever.
    if (!replaced) {
      out.append(text.substr(from, at + kStrictPrefix.size() - from));
      from = at + kStrictPrefix.size();
    }
  }
  out.append(text.substr(from));
  return out;
}

std::string Describe(std::string_view local, std::string_view ns) {
  std::string text = "<" + std::string(local) + "> in ";
  if (ns.empty()) return text + "no namespace";
  return text + "namespace \"" + std::string(ns) + "\"";
}

// Turns the XML declaration at the start of `text` into spaces (line feeds
// kept, so line numbers stay): once a part has been decoded, the encoding it
// names is no longer true, and the XML parser must not act on it or reject
// its spelling (a label such as " Shift_JIS " is no XML encoding name).
void BlankDeclaration(std::string& text) {
  if (text.compare(0, 5, "<?xml") != 0) return;
  // Without a closing "?>" nothing is blanked, which leaves the malformed declaration for the
  // parser to judge.
  std::size_t end = text.find("?>");
  if (end == std::string::npos) return;
  for (std::size_t i = 0; i < end + 2; ++i) {
    if (text[i] != '\n' && text[i] != '\r') text[i] = ' ';
  }
}

}  // namespace

namespace {

Result<text::PartText> Prepare(std::string_view raw, bool replace_strict) {
  Result<text::PartText> decoded = text::DecodePart(raw);
  if (!decoded) return decoded;
  // This view may point into `decoded`, so `decoded` has to live until `prepared` holds its own
  // copy.
  std::string_view text = decoded.value().text();
  const bool copied = !decoded.value().is_view();
  const bool strict = replace_strict && text.find(kStrictPrefix) != std::string_view::npos;
  if (!copied && !strict) return decoded;
  std::string prepared = strict ? ReplaceStrictNames(text) : std::string(text);
  // A UTF-8 part copied just for its Strict names keeps its declaration, which still holds true.
  if (copied) BlankDeclaration(prepared);
  return text::PartText::Own(std::move(prepared));
}

}  // namespace

Result<text::PartText> PreparePart(std::string_view raw) { return Prepare(raw, true); }

Result<text::PartText> PrepareSheetPart(std::string_view raw) { return Prepare(raw, false); }

void PartHandler::StartElement(const xml::Name& name, std::span<const xml::Attribute> attributes) {
  // Counted before anything else, so the root is depth 1 and its children are depth 2.
  if (++depth_ > 1) {
    Element(name, attributes, depth_);
    return;
  }
  if (name.local == root_local_ && name.ns == root_ns_) return;
  root_error_ =
      "xml: expected element " + Describe(root_local_, root_ns_) + " but have " + Describe(name.local, name.ns);
  Stop();
}

void PartHandler::EndElement(const xml::Name& name) {
  // Called before the count drops, so an element's end reports the same depth as its start.
  if (depth_ > 1) ElementEnd(name, depth_);
  --depth_;
}

// The depth is that of the innermost open element: text directly inside the root comes with 1, and
// text after a closed child has its parent's depth again.
void PartHandler::Text(std::string_view text) { Characters(text, depth_); }

Result<void> ParsePart(std::string_view raw, PartHandler& handler) {
  // The prepared text lasts only for this call, so a handler must copy whatever it keeps.
  Result<text::PartText> text = PreparePart(raw);
  if (!text) return text.error();
  if (Result<void> parsed = xml::Parse(text.value().text(), handler, xml::NameMode::kNamespaces); !parsed) {
    return parsed;
  }
  // A parse without an XML error may still have met a wrong root, so success is reported only
  // after this check.
  if (!handler.root_error().empty()) return Error{handler.root_error()};
  return {};
}

}  // namespace workbook
