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

}  // namespace

Result<std::string> PreparePart(std::string_view raw, bool replace_strict) {
  if (!replace_strict) return std::string(raw);
  return ReplaceStrictNames(raw);
}

Result<void> ParsePart(std::string_view raw, xml::Handler& handler) {
  Result<std::string> text = PreparePart(raw, true);
  if (!text) return text.error();
  return xml::Parse(text.value(), handler, xml::NameMode::kNamespaces);
}

std::string RootCheck(const xml::Name& name, std::string_view local, std::string_view ns) {
  if (name.local == local && name.ns == ns) return {};
  return "xml: expected element " + Describe(local, ns) + " but have " + Describe(name.local, name.ns);
}

}  // namespace workbook
