#include "workbook/package.h"
#include "workbook/number_formats.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "container/compound.h"
#include "container/zip.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/case_folding.h"
#include "workbook/encryption.h"
#include "workbook/ooxml.h"

namespace workbook {
namespace {

constexpr std::string_view kPackageRelationshipsPart = "_rels/.rels";
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kSharedStringsPart = "xl/sharedStrings.xml";
constexpr std::string_view kCalcChainPart = "xl/calcChain.xml";
constexpr std::string_view kStylesPart = "xl/styles.xml";
constexpr std::string_view kThemePart = "xl/theme/theme1.xml";

// Backslashes become slashes, and the two parts found by fixed names are
// found whatever the letter case of their member names.
std::string NormalisePartName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (text::EqualsIgnoringAsciiCase(name, kContentTypesPart)) return std::string(kContentTypesPart);
  if (text::EqualsIgnoringAsciiCase(name, kSharedStringsPart)) return std::string(kSharedStringsPart);
  return name;
}

// What makes two directory entries describe the same data.
using VerifiedData = std::tuple<uint64_t, uint16_t, uint64_t, uint64_t, uint32_t>;

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
};

// Collects the relationships of a relationships part.
class RelationshipsHandler : public PartHandler {
 public:
  RelationshipsHandler() : PartHandler("Relationships", kPackageRelationshipsNamespace) {}

  std::vector<Relationship> relationships_;

 private:
  void Element(const xml::Name& name, std::span<const xml::Attribute> attributes, int depth) override {
    if (depth != 2 || name.local != "Relationship" || name.ns != kPackageRelationshipsNamespace) return;
    Relationship relationship;
    for (const auto& a : attributes) {
      if (!a.name.ns.empty()) continue;
      if (a.name.local == "Id") relationship.id = a.value;
      else if (a.name.local == "Type") relationship.type = a.value;
      else if (a.name.local == "Target") relationship.target = a.value;
    }
    relationships_.push_back(std::move(relationship));
  }
};

Result<std::vector<Relationship>> ParseRelationships(std::string_view part) {
  RelationshipsHandler handler;
  if (Result<void> parsed = ParsePart(part, handler); !parsed) return parsed.error();
  return std::move(handler.relationships_);
}

struct WorkbookSheet {
  std::string name;
  std::string relationship_id;
};

class WorkbookHandler : public PartHandler {
 public:
  WorkbookHandler() : PartHandler("workbook", kMainNamespace) {}

  std::vector<WorkbookSheet> sheets_;
  bool date1904_ = false;

 private:
  void Element(const xml::Name& name, std::span<const xml::Attribute> attributes, int depth) override {
    if (name.ns != kMainNamespace) return;
    if (depth == 2) {
      in_sheets_ = name.local == "sheets";
      if (name.local == "workbookPr") {
        for (const auto& a : attributes) {
          if (a.name.ns.empty() && a.name.local == "date1904") date1904_ = a.value == "1" || a.value == "true";
        }
      }
      return;
    }
    if (depth == 3 && in_sheets_ && name.local == "sheet") {
      WorkbookSheet sheet;
      for (const auto& a : attributes) {
        if (a.name.ns.empty() && a.name.local == "name") sheet.name = a.value;
        else if (a.name.ns == kRelationshipsNamespace && a.name.local == "id") sheet.relationship_id = a.value;
      }
      sheets_.push_back(std::move(sheet));
    }
  }
  void ElementEnd(const xml::Name&, int depth) override {
    if (depth == 2) in_sheets_ = false;
  }

  bool in_sheets_ = false;
};

// Parses a part only to check its syntax and its root element; `found` is
// what FindPart gave, and a failed read of it fails.
Result<void> CheckPart(const Result<std::shared_ptr<const std::string>>& found, std::string_view local,
                       std::string_view ns) {
  if (!found) return found.error();
  const std::shared_ptr<const std::string>& part = found.value();
  if (part == nullptr || part->empty()) return {};
  PartHandler handler(local, ns);
  return ParsePart(*part, handler);
}

// Resolves "." and ".." in a part name; slashes only, no leading slash.
std::string CleanPartName(std::string_view name) {
  std::string cleaned = CleanPath(name, '/');
  if (!cleaned.empty() && cleaned.front() == '/') cleaned.erase(0, 1);
  return cleaned;
}

std::string FolderOf(std::string_view part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string RelationshipsPartOf(std::string_view part) {
  std::size_t slash = part.rfind('/');
  std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return FolderOf(part) + "_rels/" + std::string(file) + ".rels";
}

// The parts that lay out the workbook are read ahead of the members' checks
// only when each declares at most this many bytes (real ones hold a few
// kilobytes), so that reading them early can never cost much.
constexpr uint64_t kMaxLayoutPartSize = uint64_t{1} << 24;

VerifiedData KeyOf(const container::Member& member) {
  return VerifiedData{member.local_header_offset, member.method, member.compressed_size, member.uncompressed_size,
                      member.crc32};
}

// The workbook part: the target of the first office-document relationship of
// the package, without a leading slash; empty when there is none or the
// package relationships cannot be parsed. Errors: those of reading the file.
Result<std::string> WorkbookPartName(const Workbook& workbook) {
  Result<std::shared_ptr<const std::string>> found = workbook.FindPart(kPackageRelationshipsPart);
  if (!found) return std::move(found).error();
  const std::shared_ptr<const std::string>& rels = found.value();
  if (rels == nullptr) return std::string();
  Result<std::vector<Relationship>> relationships = ParseRelationships(*rels);
  if (!relationships) return std::string();
  for (const Relationship& r : relationships.value()) {
    if (r.type != kOfficeDocumentType) continue;
    std::string part = r.target;
    if (!part.empty() && part.front() == '/') part.erase(0, 1);
    return part;
  }
  return std::string();
}

struct WorkbookLayout {
  std::vector<WorkbookSheet> sheets;
  bool date1904 = false;
};

// The sheets listed by the workbook part and its date system; nothing for a
// missing or empty part.
Result<WorkbookLayout> ReadWorkbookPart(const Workbook& workbook, const std::string& workbook_part) {
  WorkbookLayout layout;
  Result<std::shared_ptr<const std::string>> found = workbook.FindPart(workbook_part);
  if (!found) return std::move(found).error();
  if (const std::shared_ptr<const std::string>& part = found.value(); part != nullptr && !part->empty()) {
    WorkbookHandler handler;
    if (Result<void> parsed = ParsePart(*part, handler); !parsed) return parsed.error();
    layout.sheets = std::move(handler.sheets_);
    layout.date1904 = handler.date1904_;
  }
  return layout;
}

// The relationships of the workbook part; none for a missing or empty part.
Result<std::vector<Relationship>> ReadWorkbookRelationships(const Workbook& workbook,
                                                            const std::string& workbook_part) {
  Result<std::shared_ptr<const std::string>> found = workbook.FindPart(RelationshipsPartOf(workbook_part));
  if (!found) return std::move(found).error();
  const std::shared_ptr<const std::string>& rels = found.value();
  if (rels == nullptr || rels->empty()) return std::vector<Relationship>();
  return ParseRelationships(*rels);
}

// Each sheet's part: a relationship with the sheet's id whose target names an
// existing member (the relationship's type is not checked), the first such in
// document order. The relationships are put in order of their ids (those of
// one id staying in document order), so that a sheet finds its candidates by
// a binary search, and each id's part is worked out once, however many sheets
// name it: the cost follows the sheets and relationships, not their product.
std::vector<SheetEntry> SheetEntries(const Workbook& workbook, const std::string& workbook_part,
                                     const std::vector<WorkbookSheet>& sheets,
                                     const std::vector<Relationship>& relationships) {
  const std::string folder = FolderOf(workbook_part);
  std::vector<std::size_t> by_id(relationships.size());
  for (std::size_t i = 0; i < by_id.size(); ++i) by_id[i] = i;
  std::stable_sort(by_id.begin(), by_id.end(),
                   [&](std::size_t a, std::size_t b) { return relationships[a].id < relationships[b].id; });
  struct ById {
    const std::vector<Relationship>& relationships;
    bool operator()(std::size_t r, const std::string& id) const { return relationships[r].id < id; }
    bool operator()(const std::string& id, std::size_t r) const { return id < relationships[r].id; }
  };
  // By the place of an id's first relationship in by_id: its part, once known
  // (empty when no target of that id names a member).
  std::vector<std::optional<std::string>> part_of_id(by_id.size());
  std::vector<SheetEntry> entries;
  entries.reserve(sheets.size());
  for (const WorkbookSheet& sheet : sheets) {
    SheetEntry entry{sheet.name, {}};
    const auto [first, last] = std::equal_range(by_id.begin(), by_id.end(), sheet.relationship_id, ById{relationships});
    if (first != last) {
      std::optional<std::string>& part = part_of_id[static_cast<std::size_t>(first - by_id.begin())];
      if (!part) {
        part.emplace();
        for (auto r = first; r != last; ++r) {
          const std::string& target = relationships[*r].target;
          std::string name =
              !target.empty() && target.front() == '/' ? CleanPartName(target) : CleanPartName(folder + target);
          if (workbook.HasPart(name)) {
            *part = std::move(name);
            break;
          }
        }
      }
      entry.part = *part;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

namespace {

// The length of the volume at the start of a Windows path, which the lexical
// steps must never touch: a drive ("C:"), a UNC share ("\\server\share"), or
// a device path ("\\?\C:", "\\.\pipe", "\\?\UNC\server\share"). Either
// slash counts as a separator. 0 when the path has no volume.
std::size_t VolumeLength(std::string_view path) {
  auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 2 && path[1] == ':' && text::IsAsciiLetter(path[0])) return 2;
  if (path.size() < 3 || !is_separator(path[0]) || !is_separator(path[1]) || is_separator(path[2])) return 0;
  // Ends the element that starts at `from`; the whole path when none ends.
  auto element_end = [&](std::size_t from) {
    while (from < path.size() && !is_separator(path[from])) ++from;
    return from;
  };
  std::size_t end;
  if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
    end = element_end(4);
    std::string_view first = path.substr(4, end - 4);
    if (first.size() == 3 && text::AsciiLower(first[0]) == 'u' && text::AsciiLower(first[1]) == 'n' &&
        text::AsciiLower(first[2]) == 'c' && end < path.size()) {
      end = element_end(element_end(end + 1) + 1);  // server, then share
    }
  } else {
    end = element_end(2);                           // server
    if (end < path.size()) end = element_end(end + 1);  // share
  }
  return std::min(end, path.size());
}

}  // namespace

std::string CleanPath(std::string_view path, char separator) {
  auto is_separator = [separator](char c) { return c == '/' || c == separator; };
  if (path.empty()) return ".";
  // Only Windows paths have volumes; they are kept as written, but for their
  // separators, and the rest is cleaned as if it stood alone.
  std::string cleaned;
  if (separator == '\\') {
    const std::size_t volume = VolumeLength(path);
    cleaned.assign(path.substr(0, volume));
    std::replace(cleaned.begin(), cleaned.end(), '/', '\\');
    path.remove_prefix(volume);
    // A UNC or device volume is always followed by the root.
    if (volume > 2 && path.empty()) return cleaned + separator;
  }
  bool rooted = !path.empty() && is_separator(path.front());
  std::vector<std::string_view> elements;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    std::string_view element = path.substr(start, i - start);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  if (rooted) cleaned.push_back(separator);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) cleaned.push_back(separator);
    cleaned.append(elements[k]);
  }
  if (elements.empty() && !rooted) cleaned.push_back('.');
  return cleaned;
}

Result<std::shared_ptr<const std::string>> Workbook::FindPart(std::string_view name) const {
  auto member = members_.find(name);
  if (member == members_.end()) return std::shared_ptr<const std::string>();
  // Every member passed its checks at opening, so inflating it again gives
  // the same bytes; should it fail its checks all the same, the part reads as
  // empty. What can fail is reading the file again: it may have changed.
  container::MemberReader::Fault fault = container::MemberReader::Fault::kNone;
  Result<std::string> data = container::Extract(archive_, member->second, &fault);
  if (!data && (fault == container::MemberReader::Fault::kRead || fault == container::MemberReader::Fault::kNone)) {
    return std::move(data).error();
  }
  return std::make_shared<const std::string>(data ? std::move(data).value() : std::string());
}

void Workbook::ReleasePackage() {
  archive_.reset();
  members_.clear();
}

const SheetEntry* Workbook::FindSheet(std::string_view name) const {
  for (const SheetEntry& entry : sheets_) {
    if (!entry.part.empty() && text::EqualsIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool Workbook::ChecksPending(std::string_view name) const {
  return !deferred_part_.empty() && name == deferred_part_ && !deferred_outcome_;
}

const Result<void>* Workbook::DeferredOutcome(std::string_view name) const {
  if (deferred_part_.empty() || name != deferred_part_ || !deferred_outcome_) return nullptr;
  return &*deferred_outcome_;
}

void Workbook::SettleChecks(Result<void> outcome) {
  if (!deferred_part_.empty() && !deferred_outcome_) deferred_outcome_ = std::move(outcome);
}

Result<void> Workbook::CheckDeferredMember() {
  if (deferred_part_.empty()) return {};
  if (deferred_outcome_) return *deferred_outcome_;
  auto member = members_.find(deferred_part_);
  if (member == members_.end()) return {};
  Result<container::MemberReader> reader = container::MemberReader::Open(archive_, member->second);
  deferred_outcome_ = reader ? reader.value().Verify() : Result<void>(reader.error());
  return *deferred_outcome_;
}

Result<container::MemberReader> Workbook::OpenPart(std::string_view name) const {
  auto member = members_.find(name);
  if (member == members_.end()) return Error{"zip: no member " + std::string(name)};
  return container::MemberReader::Open(archive_, member->second);
}

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

NumberFormats& Workbook::number_formats() {
  if (!number_formats_) number_formats_ = std::make_unique<NumberFormats>(styles_, date1904_);
  return *number_formats_;
}

Result<void> Workbook::LoadSharedParts() {
  if (shared_parts_loaded_) return *shared_parts_loaded_;
  shared_parts_loaded_ = [this]() -> Result<void> {
    Result<std::shared_ptr<const std::string>> found = FindPart(kSharedStringsPart);
    if (!found) return std::move(found).error();
    if (const std::shared_ptr<const std::string>& part = found.value(); part != nullptr && !part->empty()) {
      Result<SharedStrings> table = ParseSharedStrings(*part);
      if (!table) return table.error();
      shared_strings_ = std::move(table).value();
    }
    return CheckPart(FindPart(kContentTypesPart), "Types", kContentTypesNamespace);
  }();
  return *shared_parts_loaded_;
}

Result<std::unique_ptr<Workbook>> OpenWorkbook(const std::string& path) {
  std::string cleaned = CleanPath(path, platform::kPathSeparator);
  Result<platform::InputFile> file = platform::InputFile::Open(cleaned);
  if (!file) return std::move(file).error();
  return OpenWorkbookSource(std::make_shared<const container::FileSource>(std::move(file).value()));
}

// Opening a package, step by step, over one workbook in the making.
class WorkbookOpener {
 public:
  // `archive` is the file, `members` its directory.
  WorkbookOpener(Workbook& workbook, std::shared_ptr<const container::ByteSource> archive,
                 std::vector<container::Member> members)
      : workbook_(workbook), members_(std::move(members)) {
    workbook_.archive_ = std::move(archive);
  }

  // Files every member under its part name. Gives back whether the declared
  // sizes stay within the limit (checked again, with its message, later).
  bool IndexMembers() {
    uint64_t declared = 0;
    bool within_limit = true;
    for (const container::Member& member : members_) {
      if (member.uncompressed_size > kMaxTotalUncompressedSize - declared) within_limit = false;
      if (within_limit) declared += member.uncompressed_size;
      workbook_.members_.insert_or_assign(NormalisePartName(member.name), member);
    }
    return within_limit;
  }

  // The member of the first sheet is checked as the run reads it rather than
  // inflated here too. Which member that is comes from the parts that lay out
  // the workbook, read here ahead of their checks (each inflated alone and
  // checked by itself); when anything stands in the way (a large or damaged
  // layout part, no sheet), no member is left to the reading.
  void ChooseDeferredMember() {
    auto small = [&](const std::string& name) {
      auto member = workbook_.members_.find(name);
      return member == workbook_.members_.end() || member->second.uncompressed_size <= kMaxLayoutPartSize;
    };
    // A failed read of the file leaves nothing to the reading; the layout's
    // own reading then reports it.
    Result<std::string> named =
        small(std::string(kPackageRelationshipsPart)) ? WorkbookPartName(workbook_) : Result<std::string>(std::string());
    const std::string workbook_part = named ? std::move(named).value() : std::string();
    if (workbook_part.empty() || !small(workbook_part) || !small(RelationshipsPartOf(workbook_part))) return;
    Result<WorkbookLayout> layout = ReadWorkbookPart(workbook_, workbook_part);
    Result<std::vector<Relationship>> relationships = ReadWorkbookRelationships(workbook_, workbook_part);
    if (!layout || !relationships || layout.value().sheets.empty()) return;
    std::vector<SheetEntry> entries = SheetEntries(workbook_, workbook_part, layout.value().sheets, relationships.value());
    const SheetEntry* first = nullptr;
    for (const SheetEntry& entry : entries) {
      if (!entry.part.empty() && text::EqualsIgnoringCase(entry.name, entries.front().name)) {
        first = &entry;
        break;
      }
    }
    if (first == nullptr) return;
    const container::Member& member = workbook_.members_.find(first->part)->second;
    const VerifiedData key = KeyOf(member);
    // The first directory entry with the same data is the one checked: only
    // when it has the same name do its messages match.
    for (const container::Member& other : members_) {
      if (KeyOf(other) != key) continue;
      if (other.name == member.name) {
        deferred_ = key;
        workbook_.deferred_part_ = first->part;
      }
      break;
    }
  }

  // Inflates and checks every member in directory order, keeping none, but
  // the one left to the reading.
  Result<void> VerifyMembers() {
    const std::shared_ptr<const container::ByteSource>& archive = workbook_.archive_;
    uint64_t total = 0;
    std::set<VerifiedData> verified;
    for (const container::Member& member : members_) {
      // Checked before the member is inflated: the declared sizes bound what
      // a package may claim to hold.
      if (member.uncompressed_size > kMaxTotalUncompressedSize - total) {
        return Error{"unzip size exceeds the " + std::to_string(kMaxTotalUncompressedSize) + " bytes limit"};
      }
      total += member.uncompressed_size;
      // The parts are inflated again when they are read. Directory entries
      // that describe the very same data are checked once.
      const VerifiedData key = KeyOf(member);
      if (!verified.insert(key).second) continue;
      Result<container::MemberReader> reader = container::MemberReader::Open(archive, member);
      if (!reader) return std::move(reader).error();
      if (deferred_ && key == *deferred_) {
        deferred_passed_ = true;
        continue;
      }
      if (Result<void> checked = reader.value().Verify(); !checked) return checked.error();
    }
    return {};
  }

  // Parses the calc chain, the workbook part and its relationships, the
  // styles and the theme, in this order, and lists the sheets.
  Result<void> ReadLayout() {
    // The workbook part: the first office-document relationship of the package.
    Result<std::string> named = WorkbookPartName(workbook_);
    if (!named) return named.error();
    const std::string workbook_part = std::move(named).value();
    if (Result<void> checked = CheckPart(workbook_.FindPart(kCalcChainPart), "calcChain", kMainNamespace);
        !checked) {
      return checked;
    }
    std::vector<WorkbookSheet> sheets;
    std::vector<Relationship> relationships;
    if (!workbook_part.empty()) {
      Result<WorkbookLayout> layout = ReadWorkbookPart(workbook_, workbook_part);
      if (!layout) return layout.error();
      sheets = std::move(layout.value().sheets);
      workbook_.date1904_ = layout.value().date1904;
      Result<std::vector<Relationship>> parsed = ReadWorkbookRelationships(workbook_, workbook_part);
      if (!parsed) return parsed.error();
      relationships = std::move(parsed).value();
    }
    Result<std::shared_ptr<const std::string>> styles_part = workbook_.FindPart(kStylesPart);
    if (!styles_part) return styles_part.error();
    if (const std::shared_ptr<const std::string>& part = styles_part.value(); part != nullptr && !part->empty()) {
      Result<Styles> styles = ParseStyles(*part);
      if (!styles) return styles.error();
      workbook_.styles_ = std::move(styles).value();
    }
    if (Result<void> checked = CheckPart(workbook_.FindPart(kThemePart), "theme", kDrawingNamespace); !checked) {
      return checked;
    }
    workbook_.sheets_ = SheetEntries(workbook_, workbook_part, sheets, relationships);
    return {};
  }

  // From the deferred member's place in the directory on, a failure of the
  // opening is its failure if it fails its checks: it would have been found
  // first.
  Error Failure(Error error) {
    if (deferred_passed_) {
      if (Result<void> checked = workbook_.CheckDeferredMember(); !checked) return checked.error();
    }
    return error;
  }

 private:
  Workbook& workbook_;
  const std::vector<container::Member> members_;
  std::optional<VerifiedData> deferred_;
  bool deferred_passed_ = false;
};

Result<std::unique_ptr<Workbook>> OpenWorkbookBytes(std::string bytes) {
  return OpenWorkbookSource(std::make_shared<const container::MemorySource>(std::move(bytes)));
}

Result<std::unique_ptr<Workbook>> OpenWorkbookSource(std::shared_ptr<const container::ByteSource> archive) {
  // A compound file is known by its first bytes, and only refused: it is
  // read whole for the message.
  constexpr std::string_view kNotZip = "zip: not a valid zip file";
  Result<std::string> head = container::ReadBytes(*archive, 0, std::min<uint64_t>(archive->size(), 8), kNotZip);
  if (!head) return std::move(head).error();
  if (container::IsCompoundFile(head.value())) {
    Result<std::string> whole = container::ReadBytes(*archive, 0, static_cast<std::size_t>(archive->size()), kNotZip);
    if (!whole) return std::move(whole).error();
    return Error{CompoundFileError(whole.value())};
  }
  Result<std::vector<container::Member>> members = container::ReadDirectory(*archive);
  if (!members) return std::move(members).error();

  auto workbook = std::make_unique<Workbook>();
  WorkbookOpener opener(*workbook, std::move(archive), std::move(members).value());
  if (opener.IndexMembers()) opener.ChooseDeferredMember();
  if (Result<void> verified = opener.VerifyMembers(); !verified) return opener.Failure(verified.error());
  if (Result<void> read = opener.ReadLayout(); !read) return opener.Failure(read.error());
  return workbook;
}

std::vector<std::string> ListSheets(const Workbook& workbook) {
  std::vector<std::string> names;
  names.reserve(workbook.sheets().size());
  for (const SheetEntry& sheet : workbook.sheets()) names.push_back(sheet.name);
  return names;
}

}  // namespace workbook
