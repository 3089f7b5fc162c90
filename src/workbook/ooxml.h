// Names of the Office Open XML vocabulary and the preparation of a part's
// text before it is parsed: encoding to UTF-8 and Strict names to their
// Transitional equivalents.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"
#include "text/encodings.h"
#include "xml/xml.h"
#include "xml/xml_scanner.h"

namespace workbook {

inline constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kOfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// The namespace of formatCode16, the spreadsheet extensions of 2015/02.
inline constexpr std::string_view kSpreadsheet2015Namespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2015/02/main";

// Turns a part's bytes into UTF-8 text (decoded from a declared encoding when
// needed), with the Strict namespace names and relationship types replaced by
// their Transitional names. A UTF-8 part without Strict names is not copied.
// Error: the message for an unknown declared encoding.
Result<text::PartText> PreparePart(std::string_view raw);

// The same for a sheet part, whose names stay as they are: sheets are read by
// local names only, so their namespaces never matter.
Result<text::PartText> PrepareSheetPart(std::string_view raw);

// The handler of a part other than a sheet part, whose root element must be
// `root_local` in `root_ns`: it checks the root once, stops the parse at a
// wrong one, and hands on every element below the root with its depth (the
// root's children are at depth 2). A part handler of its own overrides what
// it needs; as it stands, it checks the root alone.
class PartHandler : public xml::Handler {
 public:
  PartHandler(std::string_view root_local, std::string_view root_ns) : root_local_(root_local), root_ns_(root_ns) {}

  void StartElement(const xml::Name& name, std::span<const xml::Attribute> attributes) final;
  void EndElement(const xml::Name& name) final;
  void Text(std::string_view text) final;

  // The message for a root of the wrong name or namespace; empty otherwise.
  const std::string& root_error() const { return root_error_; }

 protected:
  virtual void Element(const xml::Name&, std::span<const xml::Attribute>, int /*depth*/) {}
  virtual void ElementEnd(const xml::Name&, int /*depth*/) {}
  virtual void Characters(std::string_view, int /*depth*/) {}

 private:
  std::string_view root_local_;
  std::string_view root_ns_;
  std::string root_error_;
  int depth_ = 0;
};

// Prepares and parses a part other than a sheet part, namespaces resolved.
// Errors: the XML message, or the message for a wrong root element.
Result<void> ParsePart(std::string_view raw, PartHandler& handler);

// The same for a part that may be large, read by the scanner when it takes
// the part on (the same events, several times faster) and by expat when it
// gives up. `handler` is made here by H's default constructor, and made
// afresh for expat, since the first one has seen part of the events.
template <class H>
Result<void> ParsePartScanned(std::string_view raw, std::optional<H>& handler) {
  Result<text::PartText> text = PreparePart(raw);
  if (!text) return text.error();
  handler.emplace();
  std::size_t consumed = 0;
  const bool scanned = xml::Scanner<H, xml::ByteSearch, xml::NameMode::kNamespaces>(*handler).Scan(
                           text.value().text(), true, consumed) != xml::ScanStatus::kGiveUp;
  if (!scanned) {
    handler.emplace();
    if (Result<void> parsed = xml::Parse(text.value().text(), *handler, xml::NameMode::kNamespaces); !parsed) {
      return parsed;
    }
  }
  if (!handler->root_error().empty()) return Error{handler->root_error()};
  return {};
}

}  // namespace workbook
