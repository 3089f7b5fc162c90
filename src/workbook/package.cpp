#include "workbook/package.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "container/compound.h"
#include "container/zip.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "text/case_folding.h"
#include "workbook/encryption.h"
#include "workbook/number_formats.h"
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
      if (a.name.local == "Id")
        relationship.id = a.value;
      else if (a.name.local == "Type")
        relationship.type = a.value;
      else if (a.name.local == "Target")
        relationship.target = a.value;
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
        if (a.name.ns.empty() && a.name.local == "name")
          sheet.name = a.value;
        else if (a.name.ns == kRelationshipsNamespace && a.name.local == "id")
          sheet.relationship_id = a.value;
      }
      sheets_.push_back(std::move(sheet));
    }
  }
  void ElementEnd(const xml::Name&, int depth) override {
    if (depth == 2) in_sheets_ = false;
  }

  bool in_sheets_ = false;
};

// Parses a part only to check its syntax and its root element; nothing to
// check when it is missing (nullptr) or empty.
Result<void> CheckPart(const std::string* part, std::string_view local, std::string_view ns) {
  if (part == nullptr || part->empty()) return {};
  PartHandler handler(local, ns);
  return ParsePart(*part, handler);
}

// Resolves "." and ".." in a part name; slashes only, no leading slash.
std::string CleanPartName(std::string_view name) {
  std::string cleaned = platform::CleanPath(name, '/');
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
// kilobytes), so that reading them early can never cost much; the checks
// keep the other layout parts they inflate while these add up to no more.
constexpr uint64_t kMaxLayoutPartSize = uint64_t{1} << 24;

VerifiedData KeyOf(const container::Member& member) {
  return VerifiedData{member.local_header_offset, member.method, member.compressed_size, member.uncompressed_size,
                      member.crc32};
}

// The workbook part: the target of the first office-document relationship of
// the package relationships `rels`, without a leading slash; empty when
// there is none, or `rels` is missing (nullptr) or cannot be parsed.
std::string WorkbookPartName(const std::string* rels) {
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
// missing (nullptr) or empty part.
Result<WorkbookLayout> ReadWorkbookPart(const std::string* part) {
  WorkbookLayout layout;
  if (part != nullptr && !part->empty()) {
    WorkbookHandler handler;
    if (Result<void> parsed = ParsePart(*part, handler); !parsed) return parsed.error();
    layout.sheets = std::move(handler.sheets_);
    layout.date1904 = handler.date1904_;
  }
  return layout;
}

// The relationships of the workbook part's relationships part `rels`; none
// for a missing (nullptr) or empty part.
Result<std::vector<Relationship>> ReadWorkbookRelationships(const std::string* rels) {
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
  std::vector<std::optional<std::string_view>> part_of_id(by_id.size());
  std::vector<SheetEntry> entries;
  entries.reserve(sheets.size());
  for (const WorkbookSheet& sheet : sheets) {
    SheetEntry entry{sheet.name, {}};
    const auto [first, last] = std::equal_range(by_id.begin(), by_id.end(), sheet.relationship_id, ById{relationships});
    if (first != last) {
      std::optional<std::string_view>& part = part_of_id[static_cast<std::size_t>(first - by_id.begin())];
      if (!part) {
        part.emplace();
        for (auto r = first; r != last; ++r) {
          const std::string& target = relationships[*r].target;
          const std::string name =
              !target.empty() && target.front() == '/' ? CleanPartName(target) : CleanPartName(folder + target);
          if (std::string_view filed = workbook.FiledName(name); !filed.empty()) {
            *part = filed;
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

Result<std::optional<std::string>> Workbook::TakePart(std::string_view name) {
  if (auto kept = kept_parts_.find(name); kept != kept_parts_.end()) {
    std::optional<std::string> part(std::move(kept->second));
    kept_parts_.erase(kept);
    return part;
  }
  return ReadPart(name);
}

Result<std::optional<std::string>> Workbook::ReadPart(std::string_view name) const {
  auto member = members_.find(name);
  if (member == members_.end()) return std::optional<std::string>();
  // Every member passed its checks at opening, so inflating it again gives
  // the same bytes unless the file has changed since; then whatever fails
  // is the reading's error, so that a broken part never reads as an empty
  // or a missing one.
  Result<std::string> data = container::Extract(archive_, member->second);
  if (!data) return std::move(data).error();
  return std::optional<std::string>(std::move(data).value());
}

void Workbook::ReleasePackage() {
  archive_.reset();
  for (SheetEntry& sheet : sheets_) sheet.part = {};
  members_.clear();
  kept_parts_.clear();
}

const SheetEntry* Workbook::FindSheet(std::string_view name) const {
  for (const SheetEntry& entry : sheets_) {
    if (!entry.part.empty() && text::EqualsIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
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

Result<std::unique_ptr<PartStream>> PartStream::Open(Workbook& workbook, std::string_view part,
                                                     const container::ReadAheadOptions& options) {
  auto member = workbook.members_.find(part);
  if (member == workbook.members_.end()) return Error{"zip: no member " + std::string(part)};
  Result<container::MemberReader> reader = container::MemberReader::Open(workbook.archive_, member->second);
  if (!reader) return std::move(reader).error();
  const bool deferred = !workbook.deferred_part_.empty() && part == workbook.deferred_part_;
  return std::unique_ptr<PartStream>(new PartStream(workbook, deferred, std::move(reader).value(), options));
}

PartStream::PartStream(Workbook& workbook, bool deferred, container::MemberReader reader,
                       const container::ReadAheadOptions& options)
    : workbook_(workbook), deferred_(deferred), ahead_(std::move(reader), options) {}

bool PartStream::Pending() const { return deferred_ && !workbook_.deferred_outcome_; }

Result<container::ReadAhead::Piece> PartStream::Next(std::string_view keep) {
  Result<container::ReadAhead::Piece> piece = ahead_.Next(keep);
  if (Pending()) {
    if (!piece) {
      workbook_.deferred_outcome_ = Result<void>(piece.error());
    } else if (piece.value().last) {
      workbook_.deferred_outcome_ = Result<void>();
    }
  }
  return piece;
}

Result<void> PartStream::Finish(bool last) {
  while (!last && Pending()) {
    Result<container::ReadAhead::Piece> piece = Next({});
    if (!piece) return std::move(piece).error();
    last = piece.value().last;
  }
  if (deferred_ && workbook_.deferred_outcome_ && !*workbook_.deferred_outcome_) return *workbook_.deferred_outcome_;
  return {};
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
    Result<std::optional<std::string>> strings = TakePart(kSharedStringsPart);
    if (!strings) return std::move(strings).error();
    if (const std::optional<std::string>& part = strings.value(); part && !part->empty()) {
      Result<SharedStrings> table = ParseSharedStrings(*part);
      if (!table) return table.error();
      shared_strings_ = std::move(table).value();
    }
    Result<std::optional<std::string>> types = TakePart(kContentTypesPart);
    if (!types) return std::move(types).error();
    return CheckPart(types.value() ? &*types.value() : nullptr, "Types", kContentTypesNamespace);
  }();
  return *shared_parts_loaded_;
}

Result<std::unique_ptr<Workbook>> OpenWorkbook(const std::string& path) {
  std::string cleaned = platform::CleanPath(path, platform::kPathSeparator);
  Result<platform::InputFile> file = platform::InputFile::Open(cleaned);
  if (!file) return std::move(file).error();
  return OpenWorkbookSource(std::make_shared<const container::FileSource>(std::move(file).value()));
}

// Opening a package, step by step, over one workbook in the making. Each
// member is inflated once: the parts that lay out the workbook are kept as
// their checks inflated them, to be parsed from there; the first sheet's
// member is left to its reading.
class WorkbookOpener {
 public:
  // `archive` is the file, `members` its directory.
  WorkbookOpener(Workbook& workbook, std::shared_ptr<const container::ByteSource> archive,
                 std::vector<container::Member> members)
      : workbook_(workbook), members_(std::move(members)) {
    workbook_.archive_ = std::move(archive);
  }

  // Every step in order; the first failure, with the deferred member's
  // failure first when its place in the directory has been passed.
  Result<void> Open() {
    if (IndexMembers()) ChooseDeferredMember();
    if (Result<void> verified = VerifyMembers(); !verified) return Failure(std::move(verified).error());
    if (Result<void> read = ReadLayout(); !read) return Failure(std::move(read).error());
    // The two parts loaded before the sheet is read, as their checks
    // inflated them, when they were kept.
    for (std::string_view name : {kSharedStringsPart, kContentTypesPart}) {
      const container::Member* member = MemberNamed(name);
      if (member == nullptr) continue;
      if (auto kept = inflated_.find(KeyOf(*member)); kept != inflated_.end() && kept->second) {
        workbook_.kept_parts_.emplace(name, std::move(kept->second).value());
      }
    }
    return {};
  }

 private:
  // Files every member under its part name. Gives back whether the declared
  // sizes stay within the limit (checked again, with its message, later).
  bool IndexMembers() {
    uint64_t declared = 0;
    bool within_limit = true;
    part_names_.reserve(members_.size());
    for (const container::Member& member : members_) {
      if (member.uncompressed_size > kMaxTotalUncompressedSize - declared) within_limit = false;
      if (within_limit) declared += member.uncompressed_size;
      part_names_.push_back(NormalisePartName(member.name));
      workbook_.members_.insert_or_assign(part_names_.back(), member);
    }
    return within_limit;
  }

  // The member filed under `name`; nullptr when none.
  const container::Member* MemberNamed(std::string_view name) const {
    auto member = workbook_.members_.find(name);
    return member == workbook_.members_.end() ? nullptr : &member->second;
  }

  // Whether the part `name` is missing or declares at most kMaxLayoutPartSize.
  bool Small(std::string_view name) const {
    const container::Member* member = MemberNamed(name);
    return member == nullptr || member->uncompressed_size <= kMaxLayoutPartSize;
  }

  // The bytes of the layout part `name`, nullptr when it is missing: as its
  // member was inflated once and kept, or inflated now and kept. What fails
  // is kept as well and given back each time: the checks of that member in
  // directory order report it (VerifyMembers), and a reading after them
  // (ReadLayout) fails with it.
  Result<const std::string*> Layout(std::string_view name) {
    const container::Member* member = MemberNamed(name);
    if (member == nullptr) return static_cast<const std::string*>(nullptr);
    auto kept = inflated_.find(KeyOf(*member));
    if (kept == inflated_.end()) kept = Keep(*member);
    if (!kept->second) return kept->second.error();
    return &kept->second.value();
  }

  // Inflates `member` and keeps its bytes, or what failed.
  std::map<VerifiedData, Result<std::string>>::iterator Keep(const container::Member& member) {
    auto kept = inflated_.emplace(KeyOf(member), container::Extract(workbook_.archive_, member)).first;
    if (kept->second) kept_bytes_ += kept->second.value().size();
    return kept;
  }

  // The member of the first sheet is checked as the run reads it rather than
  // inflated here too, when the parts that lay out the workbook, read ahead
  // of the other members' checks, name one.
  void ChooseDeferredMember() {
    if (std::optional<std::string> part = FirstSheetPartAhead()) DeferChecksOf(*part);
  }

  // The part of the first sheet, from the parts that lay out the workbook,
  // inflated here (and kept for the layout's own reading). Nothing when
  // anything stands in the way: a large or damaged layout part (the checks in
  // directory order report the damage), no sheet, or none with a part.
  std::optional<std::string> FirstSheetPartAhead() {
    if (!Small(kPackageRelationshipsPart)) return std::nullopt;
    Result<const std::string*> rels = Layout(kPackageRelationshipsPart);
    if (!rels) return std::nullopt;
    workbook_part_ = WorkbookPartName(rels.value());
    if (workbook_part_.empty()) return std::nullopt;
    workbook_relationships_part_ = RelationshipsPartOf(workbook_part_);
    const std::string& relationships_part = workbook_relationships_part_;
    if (!Small(workbook_part_) || !Small(relationships_part)) return std::nullopt;
    Result<const std::string*> workbook_bytes = Layout(workbook_part_);
    Result<const std::string*> relationship_bytes = Layout(relationships_part);
    if (!workbook_bytes || !relationship_bytes) return std::nullopt;
    Result<WorkbookLayout> layout = ReadWorkbookPart(workbook_bytes.value());
    Result<std::vector<Relationship>> relationships = ReadWorkbookRelationships(relationship_bytes.value());
    if (!layout || !relationships || layout.value().sheets.empty()) return std::nullopt;
    const std::vector<SheetEntry> entries =
        SheetEntries(workbook_, workbook_part_, layout.value().sheets, relationships.value());
    // As the reading will find it: the first entry with a part whose name
    // equals the first name.
    for (const SheetEntry& entry : entries) {
      if (!entry.part.empty() && text::EqualsIgnoringCase(entry.name, entries.front().name)) {
        return std::string(entry.part);
      }
    }
    return std::nullopt;
  }

  // Leaves the checks of the member of `part` to its reading, unless it was
  // inflated here already, or its data is checked under another name first.
  void DeferChecksOf(const std::string& part) {
    const container::Member& member = *MemberNamed(part);
    const VerifiedData key = KeyOf(member);
    if (inflated_.contains(key)) return;
    // The first directory entry with the same data is the one checked: only
    // when it has the same name do its messages match.
    for (const container::Member& other : members_) {
      if (KeyOf(other) != key) continue;
      if (other.name == member.name) {
        deferred_ = key;
        workbook_.deferred_part_ = part;
      }
      return;
    }
  }

  // Whether `member` is read after its check (a part that lays out the
  // workbook, the shared strings or the content types) and small enough to
  // keep, with what is kept already: then its check keeps what it inflates.
  // `name` is the part name the member is filed under.
  bool KeptForReading(const container::Member& member, std::string_view name) const {
    if (member.uncompressed_size > kMaxLayoutPartSize - std::min(kept_bytes_, kMaxLayoutPartSize)) return false;
    if (name == kCalcChainPart || name == kStylesPart || name == kThemePart || name == kPackageRelationshipsPart ||
        name == kSharedStringsPart || name == kContentTypesPart) {
      return true;
    }
    return !workbook_part_.empty() && (name == workbook_part_ || name == workbook_relationships_part_);
  }

  // Inflates and checks every member in directory order, keeping only the
  // small parts read afterwards, and leaving the deferred member to the
  // reading.
  Result<void> VerifyMembers() {
    const std::shared_ptr<const container::ByteSource>& archive = workbook_.archive_;
    uint64_t total = 0;
    std::set<VerifiedData> verified;
    for (std::size_t index = 0; index < members_.size(); ++index) {
      const container::Member& member = members_[index];
      // Checked before the member is inflated: the declared sizes bound what
      // a package may claim to hold.
      if (member.uncompressed_size > kMaxTotalUncompressedSize - total) {
        return Error{"unzip size exceeds the " + std::to_string(kMaxTotalUncompressedSize) + " bytes limit"};
      }
      total += member.uncompressed_size;
      // Directory entries that describe the very same data are checked once.
      const VerifiedData key = KeyOf(member);
      if (!verified.insert(key).second) continue;
      if (auto kept = inflated_.find(key); kept != inflated_.end()) {
        if (!kept->second) return kept->second.error();
        continue;
      }
      if (KeptForReading(member, part_names_[index])) {
        if (auto kept = Keep(member); !kept->second) return kept->second.error();
        continue;
      }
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
    Result<const std::string*> rels = Layout(kPackageRelationshipsPart);
    if (!rels) return rels.error();
    const std::string workbook_part = WorkbookPartName(rels.value());
    Result<const std::string*> calc_chain = Layout(kCalcChainPart);
    if (!calc_chain) return calc_chain.error();
    if (Result<void> checked = CheckPart(calc_chain.value(), "calcChain", kMainNamespace); !checked) return checked;
    std::vector<WorkbookSheet> sheets;
    std::vector<Relationship> relationships;
    if (!workbook_part.empty()) {
      Result<const std::string*> workbook_bytes = Layout(workbook_part);
      if (!workbook_bytes) return workbook_bytes.error();
      Result<WorkbookLayout> layout = ReadWorkbookPart(workbook_bytes.value());
      if (!layout) return layout.error();
      sheets = std::move(layout.value().sheets);
      workbook_.date1904_ = layout.value().date1904;
      Result<const std::string*> relationship_bytes = Layout(RelationshipsPartOf(workbook_part));
      if (!relationship_bytes) return relationship_bytes.error();
      Result<std::vector<Relationship>> parsed = ReadWorkbookRelationships(relationship_bytes.value());
      if (!parsed) return parsed.error();
      relationships = std::move(parsed).value();
    }
    Result<const std::string*> styles_part = Layout(kStylesPart);
    if (!styles_part) return styles_part.error();
    if (const std::string* part = styles_part.value(); part != nullptr && !part->empty()) {
      Result<Styles> styles = ParseStyles(*part);
      if (!styles) return styles.error();
      workbook_.styles_ = std::move(styles).value();
    }
    Result<const std::string*> theme = Layout(kThemePart);
    if (!theme) return theme.error();
    if (Result<void> checked = CheckPart(theme.value(), "theme", kDrawingNamespace); !checked) return checked;
    workbook_.sheets_ = SheetEntries(workbook_, workbook_part, sheets, relationships);
    return {};
  }

  // From the deferred member's place in the directory on, a failure of the
  // opening is its failure if it fails its checks: it would have been found
  // first.
  Error Failure(Error error) {
    if (deferred_passed_) {
      if (Result<void> checked = workbook_.CheckDeferredMember(); !checked) return std::move(checked).error();
    }
    return error;
  }

  Workbook& workbook_;
  const std::vector<container::Member> members_;
  // The part name each member is filed under, in directory order.
  std::vector<std::string> part_names_;
  // The workbook part as the package relationships read ahead name it, and
  // its relationships part.
  std::string workbook_part_;
  std::string workbook_relationships_part_;
  // The layout parts inflated so far, by their data, or what failed them.
  std::map<VerifiedData, Result<std::string>> inflated_;
  uint64_t kept_bytes_ = 0;
  std::optional<VerifiedData> deferred_;
  bool deferred_passed_ = false;
};

Result<std::unique_ptr<Workbook>> OpenWorkbookSource(std::shared_ptr<const container::ByteSource> archive) {
  // A compound file is known by its first bytes, and only refused: the
  // structures that decide the message are read by position.
  Result<std::string> head =
      container::ReadBytes(*archive, 0, std::min<uint64_t>(archive->size(), 8), container::kNotZipMessage);
  if (!head) return std::move(head).error();
  if (container::IsCompoundFile(head.value())) return Error{CompoundFileError(*archive)};
  Result<std::vector<container::Member>> members = container::ReadDirectory(*archive);
  if (!members) return std::move(members).error();

  auto workbook = std::make_unique<Workbook>();
  if (Result<void> opened = WorkbookOpener(*workbook, std::move(archive), std::move(members).value()).Open(); !opened) {
    return std::move(opened).error();
  }
  return workbook;
}

std::vector<std::string> ListSheets(const Workbook& workbook) {
  std::vector<std::string> names;
  names.reserve(workbook.sheets().size());
  for (const SheetEntry& sheet : workbook.sheets()) names.push_back(sheet.name);
  return names;
}

}  // namespace workbook
