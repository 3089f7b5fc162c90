// Names of the Office Open XML vocabulary and the preparation of a part's
// text before it is parsed: encoding to UTF-8 and Strict names to their
// Transitional equivalents.
#pragma once

#include <string>
#include <string_view>

#include "result.h"
#include "workbook/encodings.h"
#include "workbook/xml.h"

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
Result<PartText> PreparePart(std::string_view raw);

// The same for a sheet part, whose names stay as they are: sheets are read by
// local names only, so their namespaces never matter.
Result<PartText> PrepareSheetPart(std::string_view raw);

// Prepares and parses a part other than a sheet part, namespaces resolved.
Result<void> ParsePart(std::string_view raw, xml::Handler& handler);

// Empty when `name` is `local` in `ns`; otherwise the message for a root
// element of the wrong name or namespace.
std::string RootCheck(const xml::Name& name, std::string_view local, std::string_view ns);

}  // namespace workbook
