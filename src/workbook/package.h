// Opening a workbook: the file, the ZIP package, its relationships, the sheet
// list and the parts parsed at opening (calc chain, workbook, workbook
// relationships, styles, theme).
//
// Takes a path; gives back a Workbook that keeps the file open and reads its
// parts by position when they are needed, or one message text. Never writes anything and never evaluates formulas. The
// shared-string table and the content-types part are loaded later, once, when
// a sheet's first row is reached.
//
// Every member is inflated and checked (size and CRC-32) at opening, but one:
// the member of the first sheet, which the run streams anyway, is checked
// while it is read instead of being inflated twice. Its checks count as part
// of the opening all the same: whenever the opening or the reading fails, the
// caller asks CheckDeferredMember first, and a member that fails them gives
// its own message, as it would have at opening.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/zip.h"
#include "result.h"
#include "workbook/shared_strings.h"
#include "workbook/styles.h"

namespace workbook {

class NumberFormats;

// The most the declared uncompressed sizes of all members may add up to.
inline constexpr uint64_t kMaxTotalUncompressedSize = 16777216000;

struct SheetEntry {
  std::string name;
  // The member holding the sheet; empty when the package has none for it.
  std::string part;
};

// Parts of a workbook point into others (the number formats into the
// styles, shared-string views into the strings' own storage), so a workbook
// never moves or copies: it is made in its place and handed out by pointer.
class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  Workbook(Workbook&&) = delete;
  Workbook& operator=(Workbook&&) = delete;

  const std::vector<SheetEntry>& sheets() const { return sheets_; }
  const Styles& styles() const { return styles_; }
  bool date1904() const { return date1904_; }

  // Whether the package has a member of that exact name.
  bool HasPart(std::string_view name) const { return members_.find(name) != members_.end(); }

  // The bytes of the member of that exact name, inflated now for the caller
  // alone, or nullptr when there is none. Members are checked at opening but
  // not kept, so that memory follows the parts the tool really reads. A
  // member that fails its checks all the same reads as empty. Errors: those
  // of reading the file again ("zip: not a valid zip file" when it has
  // shrunk since it was opened, "read <path>: <reason>").
  Result<std::shared_ptr<const std::string>> FindPart(std::string_view name) const;

  // Reads the member of that exact name piece by piece, without keeping it.
  Result<container::MemberReader> OpenPart(std::string_view name) const;

  // The first sheet entry with a part whose name equals `name`, letter case
  // ignored in every script (EqualsIgnoringCase); nullptr when none.
  const SheetEntry* FindSheet(std::string_view name) const;

  // Whether the checks of the member of part `name` were left to its reading
  // and have not been made yet: its reader must then read it to its end.
  bool ChecksPending(std::string_view name) const;
  // The outcome of the deferred checks of part `name` once made: nothing
  // when that part's checks were not deferred or are not made yet.
  const Result<void>* DeferredOutcome(std::string_view name) const;
  // Records the outcome of the deferred checks, made by a reading of the
  // member to its end or to its fault.
  void SettleChecks(Result<void> outcome);
  // The outcome of the checks the opening left to the reading, made now (the
  // member inflated once more, without keeping it) when no reading has made
  // them. Succeeds when no check was left, or after ReleasePackage.
  Result<void> CheckDeferredMember();

  // Lets go of the file (closed once no reader of it is left); the sheet
  // list, the styles and the shared strings stay. No part can be read
  // afterwards.
  void ReleasePackage();

  // Loads the shared-string table and parses the content-types part, once.
  // Errors: the XML or root message of either part.
  Result<void> LoadSharedParts();
  const SharedStrings& shared_strings() const { return shared_strings_; }

  // The number formats of the workbook's styles, made on first use.
  NumberFormats& number_formats();

 private:
  // Fills the workbook in, step by step, while it is opened.
  friend class WorkbookOpener;

  // The file, read by position: members are inflated from it when needed.
  std::shared_ptr<const container::ByteSource> archive_;
  std::map<std::string, container::Member, std::less<>> members_;
  std::vector<SheetEntry> sheets_;
  Styles styles_;
  bool date1904_ = false;
  std::optional<Result<void>> shared_parts_loaded_;
  SharedStrings shared_strings_;
  // Refers to styles_, so it is made on first use.
  std::unique_ptr<NumberFormats> number_formats_;
  // The part whose member's checks were deferred (empty for none), and their
  // outcome once made.
  std::string deferred_part_;
  std::optional<Result<void>> deferred_outcome_;
};

// Cleans a path lexically: repeated separators collapsed, "." and ".."
// elements resolved, "/" turned into `separator` (both count as separators
// when `separator` is a backslash). An empty path becomes ".".
std::string CleanPath(std::string_view path, char separator);

// Opens the file at the cleaned `path` as a workbook, keeping it open to read
// its parts as they are needed (until ReleasePackage). Errors: those of the
// opening, as OpenWorkbookBytes, and the file's own ("open <path>: ...",
// "read <path>: ...").
Result<std::unique_ptr<Workbook>> OpenWorkbook(const std::string& path);

// Opens a workbook from the file's bytes, which it keeps.
Result<std::unique_ptr<Workbook>> OpenWorkbookBytes(std::string bytes);

// Opens a workbook from its bytes as `archive` gives them.
Result<std::unique_ptr<Workbook>> OpenWorkbookSource(std::shared_ptr<const container::ByteSource> archive);

// The sheet names in workbook order.
std::vector<std::string> ListSheets(const Workbook& workbook);

}  // namespace workbook
