// Opening a workbook: the file, the ZIP package, its relationships, the sheet
// list and the parts parsed at opening (calc chain, workbook, workbook
// relationships, styles, theme).
//
// Takes a path; gives back a Workbook that keeps the file open and reads its
// parts by position when they are needed, or one message text. Never writes
// anything and never evaluates formulas. The shared-string table and the
// content-types part are loaded later, once, before a sheet is read; a
// failure of theirs is the reading's at its first row element.
//
// Every member is inflated and checked (size and CRC-32) at opening, each
// once: the parts that lay out the workbook, and the shared strings and
// content types when they are small, are parsed from the bytes their check
// inflated. One member is left out: that of the first sheet, which the
// run streams anyway, is checked while it is read (PartStream) instead of
// being inflated twice. Its checks count as part of the opening all the same:
// whenever the opening or the reading fails, CheckDeferredMember decides
// first, and a member that fails them gives its own message, as it would
// have at opening. A part read again after opening that no longer passes its
// checks (the file changed in the meantime) is an error with the check's own
// message, never an empty part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/read_ahead.h"
#include "container/zip.h"
#include "result.h"
#include "workbook/shared_strings.h"
#include "workbook/styles.h"

namespace workbook {

class NumberFormats;

// The most the declared uncompressed sizes of all members may add up to.
inline constexpr uint64_t kMaxTotalUncompressedSize = 16'777'216'000;

struct SheetEntry {
  std::string name;
  // The member holding the sheet, as the workbook files it (so that many
  // sheets naming one member share its name); empty when the package has none
  // for it, and once the package is let go.
  std::string_view part;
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

  // The name of the member of that exact name as the workbook files it, valid as long as the
  // package; empty when there is none.
  std::string_view FiledName(std::string_view name) const {
    auto member = members_.find(name);
    return member == members_.end() ? std::string_view() : std::string_view(member->first);
  }

  // The bytes of the member of that exact name, inflated now for the caller
  // alone (members are checked at opening but not kept, so that memory
  // follows the parts the tool really reads); nothing when there is no such
  // member. Errors: every fault of reading it again, with the check's own
  // message ("flate: corrupt input", "zip: checksum error", "zip: size
  // mismatch in member NAME", "zip: not a valid zip file" when the file has
  // shrunk, "read <path>: <reason>").
  Result<std::optional<std::string>> ReadPart(std::string_view name) const;

  // The first sheet entry with a part whose name equals `name`, letter case
  // ignored in every script (EqualsIgnoringCase); nullptr when none.
  const SheetEntry* FindSheet(std::string_view name) const;

  // The outcome of the checks the opening left to the reading of the first
  // sheet's member: made now (the member inflated once more, without keeping
  // it) when no reading has made them. Succeeds when no check was left.
  Result<void> CheckDeferredMember();

  // Loads the shared-string table and parses the content-types part, once.
  // Errors: the XML or root message of either part.
  Result<void> LoadSharedParts();
  const SharedStrings& shared_strings() const { return shared_strings_; }

  // The number formats of the workbook's styles, made on first use.
  NumberFormats& number_formats();

 private:
  // Fills the workbook in, step by step, while it is opened.
  friend class WorkbookOpener;
  // Settles the deferred checks as it reads the member.
  friend class PartStream;
  // Lets go of the package once the sheet is read.
  friend class FirstSheet;

  // Lets go of the file (closed once no reader of it is left); the sheet
  // list, the styles and the shared strings stay. No part can be read
  // afterwards, so only the reading of the first sheet calls it, as it hands
  // the workbook on (FirstSheet), which offers no way to read a part.
  void ReleasePackage();

  // The part as its check at opening kept it (handed over once), or as
  // ReadPart gives it.
  Result<std::optional<std::string>> TakePart(std::string_view name);

  // The file, read by position: members are inflated from it when needed.
  std::shared_ptr<const container::ByteSource> archive_;
  std::map<std::string, container::Member, std::less<>> members_;
  // Small parts the opening's checks inflated, to be read once (the shared
  // strings and the content types).
  std::map<std::string, std::string, std::less<>> kept_parts_;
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

// Opens the file at the cleaned `path` as a workbook, keeping it open to read
// its parts as they are needed. Errors: those of the
// opening, as OpenWorkbookBytes, and the file's own ("open <path>: ...",
// "read <path>: ...").
Result<std::unique_ptr<Workbook>> OpenWorkbook(const std::string& path);

// Opens a workbook from its bytes as `archive` gives them.
Result<std::unique_ptr<Workbook>> OpenWorkbookSource(std::shared_ptr<const container::ByteSource> archive);

// One part read piece by piece, inflated ahead on a helper thread
// (container::ReadAhead), for the reading of a sheet. When the opening left
// this member's checks to its reading, the stream makes them and hands their
// outcome to the workbook: as the last piece passes them or a piece fails,
// and in Finish, which reads the rest of the member when the parse stopped
// before its end. The stream points into the workbook, which must outlive it;
// it is used by one thread at a time (the one that reads the pieces), and the
// workbook's deferred outcome is read only once that thread is done with it.
class PartStream {
 public:
  // Errors: "zip: no member NAME" and those of opening the member.
  // `options` size the read-ahead's pieces and ring.
  static Result<std::unique_ptr<PartStream>> Open(Workbook& workbook, std::string_view part,
                                                  const container::ReadAheadOptions& options = {});

  PartStream(const PartStream&) = delete;
  PartStream& operator=(const PartStream&) = delete;
  PartStream(PartStream&&) = delete;
  PartStream& operator=(PartStream&&) = delete;

  // As container::ReadAhead::Next.
  Result<container::ReadAhead::Piece> Next(std::string_view keep);
  // After a parse that ended well (`last`: at the member's last piece): reads
  // the member to its end when its checks are still to be made, and gives
  // back their failure if they failed.
  Result<void> Finish(bool last);

 private:
  PartStream(Workbook& workbook, bool deferred, container::MemberReader reader,
             const container::ReadAheadOptions& options);
  // Whether this member's checks were deferred and are still to be made.
  bool Pending() const;

  Workbook& workbook_;
  const bool deferred_;  // the member is the one whose checks were deferred
  container::ReadAhead ahead_;
};

// The sheet names in workbook order.
std::vector<std::string> ListSheets(const Workbook& workbook);

}  // namespace workbook
