#include "workbook/sheet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "container/read_ahead.h"
#include "container/zip.h"
#include "text/ascii.h"
#include "text/bytes.h"
#include "text/case_folding.h"
#include "text/encodings.h"
#include "text/utf8.h"
#include "workbook/cell_values.h"
#include "workbook/ooxml.h"
#include "workbook/parallel_rows.h"
#include "workbook/row_chunk.h"
#include "xml/xml.h"
#include "xml/xml_scanner.h"

namespace workbook {

using container::ReadAhead;
using text::DecodePart;
using text::EqualsLiteral;
using text::PartText;

namespace {

std::string InvalidRowNumber(std::string_view text, std::string_view sheet) {
  return "invalid row number \"" + std::string(text) + "\" in sheet " + std::string(sheet);
}

std::string InvalidCellReference(std::string_view text, std::string_view sheet) {
  return "invalid cell reference \"" + std::string(text) + "\" in sheet " + std::string(sheet);
}

// A row number: decimal digits only, at most the last row of the format.
// Zero means "not given". Gives -1 when the text is no such number.
int64_t ParseRowNumber(std::string_view text) {
  if (text.empty()) return 0;
  int64_t number = 0;
  for (char c : text) {
    if (!text::IsAsciiDigit(c)) return -1;
    number = number * 10 + (c - '0');
    if (number > kMaxRows) return -1;
  }
  return number;
}

// Up to 16 bytes of a text as two words, from loads that overlap when the
// text is shorter than they are: two texts of the same length are equal
// exactly when their words are. Every byte of the text is read, none beyond.
struct TextWords {
  uint64_t first = 0;
  uint64_t last = 0;

  static uint64_t Load(const char* p, std::size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, p, size);
    return word;
  }
  static TextWords Of(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) return {Load(p, 8), Load(p + n - 8, 8)};
    if (n >= 4) return {Load(p, 4), Load(p + n - 4, 4)};
    if (n == 0) return {};
    return {static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
                static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16,
            0};
  }
  bool operator==(const TextWords&) const = default;
};

// The row digits of the last reference found good: the cells of a row all
// repeat them, and need not be read again. Compared as words, in a few steps
// whatever their length.
struct GoodRowDigits {
  std::size_t size = 0;
  TextWords words;

  bool Holds(std::string_view text) const { return text.size() == size && size != 0 && TextWords::Of(text) == words; }
  void Keep(std::string_view text) {
    if (text.size() > 16) return;
    size = text.size();
    words = TextWords::Of(text);
  }
};

// The column of a cell reference (letters, optional dollar signs, then a row
// number from 1 to the last row); 0 when the reference cannot be read. Every
// cell has one: each letter is looked at once, with one compare for either
// case, and the row digits are read only when they are not those of the
// reference before.
uint32_t ParseReferenceColumn(std::string_view reference, GoodRowDigits& good) {
  const char* p = reference.data();
  const char* const end = p + reference.size();
  if (p != end && *p == '$') ++p;
  const char* const letters = p;
  uint32_t column = 0;
  for (; p != end; ++p) {
    // Setting bit 5 turns upper-case letters into lower-case ones and moves
    // no other byte into the letters.
    const unsigned letter = static_cast<unsigned char>(*p | 0x20) - unsigned{'a'};
    if (letter >= 26) break;
    column = column * 26 + letter + 1;
    if (column > kMaxColumns) return 0;
  }
  if (p == letters) return 0;
  if (p != end && *p == '$') ++p;
  const std::string_view digit_text(p, static_cast<std::size_t>(end - p));
  if (good.Holds(digit_text)) return column;
  uint32_t row = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) return 0;
    row = row * 10 + digit;
    if (row > kMaxRows) return 0;
  }
  if (digit_text.empty() || row == 0) return 0;
  good.Keep(digit_text);
  return column;
}

Result<void> CheckSheetName(std::string_view name) {
  if (name.empty()) return Error{"the sheet name can not be blank"};
  if (text::CountUtf8Scalars(name) > kMaxSheetNameLength) {
    return Error{"the sheet name length exceeds the " + std::to_string(kMaxSheetNameLength) + " characters limit"};
  }
  if (name.front() == '\'' || name.back() == '\'') {
    return Error{"the first or last character of the sheet name can not be a single quote"};
  }
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) {
    return Error{"the sheet can not contain any of the characters :\\/?*[or]"};
  }
  return {};
}

}  // namespace

// Turns the events of a sheet part (local names only) into rows for a sink.
// The texts of the entry being filled are gathered in one buffer that every
// entry reuses; the sink sees views of it for the length of its call.
class SheetReader final : public xml::Handler {
 public:
  // The shared strings and the content types were loaded before the part is
  // read, with the outcome `shared_parts`, which the reader meets at the
  // first row element as if it loaded them there (no part is parsed from
  // inside the sheet's own parse); the cell texts come through `context`
  // (for a stretch of the part, row_chunk.h, the stretch reader's own).
  SheetReader(const CellContext& context, const Result<void>& shared_parts, std::string_view sheet_name, RowSink& sink)
      : shared_parts_(shared_parts), sheet_name_(sheet_name), context_(context), sink_(sink) {}

  void StartElement(const xml::Name& name, std::span<const xml::Attribute> attributes) override {
    if (in_cell_) {
      StartInCell(name.local);
      return;
    }
    if (EqualsLiteral(name.local, "row")) {
      StartRow(attributes);
    } else if (EqualsLiteral(name.local, "c") && in_row_) {
      StartCell(attributes);
      value_.clear();
    }
  }

  // A cell the scanner has read whole: what its events would do (StartCell,
  // then EndCell), with the type and the value left where they are, as views
  // of the input that stay valid for the call.
  void Cell(const xml::CellElement& element) {
    if (in_cell_ || !in_row_) {
      xml::DeliverCellEvents(*this, element);
      return;
    }
    ++column_;
    if (const std::string_view reference = element.reference(); !reference.empty() && !TakeReference(reference)) {
      return;
    }
    cell_.type = CellTypeOf(element.type());
    cell_.style = ParseStyleIndex(element.style());
    cell_.value = ByParts(element.value);
    cell_.has_inline_string = element.has_inline_string;
    cell_.inline_text = ByParts(element.inline_text);
    has_formula_ = false;
    KeepCell();
  }

  void EndElement(const xml::Name& name) override {
    if (in_cell_) {
      if (cell_depth_ == 0) {
        EndCell();
        return;
      }
      if (in_inline_ && cell_depth_ > 1) item_.End();
      if (cell_depth_ == 1) {
        in_value_ = false;
        in_inline_ = false;
      }
      --cell_depth_;
      return;
    }
    if (EqualsLiteral(name.local, "row")) {
      in_row_ = false;
    } else if (EqualsLiteral(name.local, "sheetData")) {
      Stop();
    }
  }

  void Text(std::string_view text) override {
    if (!in_cell_) return;
    if (in_value_)
      value_.append(text);
    else if (in_inline_)
      item_.Text(text);
  }

  // Closes the last entry and ends the rows (or gives back the first fault).
  Result<void> Finish() {
    if (!error_.empty()) return Error{std::move(error_)};
    FinishEntry();
    sink_.EndOfRows();
    return {};
  }

  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    Stop();
  }

  bool failed() const { return !error_.empty(); }
  std::string TakeError() { return std::move(error_); }

  // For a stretch that begins at a row element after the part's start: the
  // rows it delivers are numbered from that element's "r" on, with no empty
  // rows before it (the rows before the stretch are not known here).
  void ContinueStretch() { continues_ = true; }
  // The "r" of the stretch's first row element (0 when it had none), and
  // whether the reading went past it: past the point where it ends the entry
  // before it.
  int64_t first_row() const { return first_row_; }
  bool first_row_started() const { return first_row_started_; }
  // The row number of the entry being filled (0 before any).
  int64_t entry() const { return entry_; }
  // At the end of a stretch that ended well: hands the open entry on, as the
  // end of the rows or the next entry would.
  void EndStretch() { FinishEntry(); }

 private:
  void StartRow(std::span<const xml::Attribute> attributes) {
    if (!reached_row_) {
      reached_row_ = true;
      if (!shared_parts_) {
        Fail(shared_parts_.error().message);
        return;
      }
    }
    int64_t number = 0;
    for (const auto& a : attributes) {
      if (!EqualsLiteral(a.name.local, "r")) continue;
      number = ParseRowNumber(a.value);
      if (number < 0) {
        Fail(InvalidRowNumber(a.value, sheet_name_));
        return;
      }
    }
    if (continues_ && !first_row_started_) {
      first_row_started_ = true;
      first_row_ = number;
      if (number > 0) delivered_ = number - 1;
    }
    if (number == 0) number = previous_row_ + 1;
    previous_row_ = number;
    if (number > entry_) {
      FinishEntry();
      entry_ = number;
      column_ = 0;
      length_ = 0;
    }
    in_row_ = true;
  }

  // Reads the attributes of a "c" element.
  void StartCell(std::span<const xml::Attribute> attributes) {
    ++column_;
    cell_ = RawCell{};
    // The inline-string collector starts afresh at each "is" element; only
    // such a cell reads it.
    has_formula_ = false;
    for (const auto& a : attributes) {
      if (a.name.local.size() != 1) continue;
      const char name = a.name.local[0];
      if (name == 'r' && !a.value.empty()) {
        if (!TakeReference(a.value)) return;
      } else if (name == 's') {
        cell_.style = ParseStyleIndex(a.value);
      } else if (name == 't') {
        cell_.type = CellTypeOf(a.value);
      }
    }
    in_cell_ = true;
    cell_depth_ = 0;
  }

  // A copy of `text` read as its two parts, pointer and length: the scanner
  // stores them one by one, and one wide read of both would wait for those
  // stores to drain.
  static std::string_view ByParts(const std::string_view& text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    return std::string_view(data, size);
  }

  // Moves the column counter to the cell's reference. False, with the reading
  // failed, when the reference cannot be read.
  bool TakeReference(std::string_view reference) {
    const uint32_t column = ParseReferenceColumn(reference, good_row_digits_);
    if (column == 0) {
      Fail(InvalidCellReference(reference, sheet_name_));
      return false;
    }
    column_ = column;
    return true;
  }

  // A style index that is no decimal integer counts as 0.
  static int64_t ParseStyleIndex(std::string_view text) {
    int64_t value = 0;
    if (text.empty() || text.size() > 18) return 0;
    for (char c : text) {
      if (!text::IsAsciiDigit(c)) return 0;
      value = value * 10 + (c - '0');
    }
    return value;
  }

  void StartInCell(std::string_view local) {
    ++cell_depth_;
    if (cell_depth_ == 1) {
      if (EqualsLiteral(local, "v")) {
        in_value_ = true;
      } else if (EqualsLiteral(local, "f")) {
        has_formula_ = true;
      } else if (EqualsLiteral(local, "is")) {
        in_inline_ = true;
        cell_.has_inline_string = true;
        item_.Reset();
      }
    } else if (in_inline_) {
      item_.Start(local);
    }
  }

  void EndCell() {
    in_cell_ = false;
    cell_.value = value_;
    cell_.inline_text = item_.text();
    KeepCell();
  }

  // Adds the cell in `cell_` to the entry, when it has a text or a formula.
  void KeepCell() {
    CellTextResult text = CellText(cell_, context_, scratch_);
    if (text.text.empty() && !has_formula_) return;
    uint32_t position;
    if (column_ > length_) {
      position = column_ - 1;
      length_ = column_;
    } else {
      position = length_++;
    }
    if (open_count_ == open_.size()) open_.resize(std::max<std::size_t>(16, open_.size() * 2));
    if (text.from_table) {
      open_[open_count_++] = SheetCell{position, text.text, true};
      return;
    }
    std::size_t& used = row_used_[current_text_];
    if (row_texts_[current_text_].size() - used < text.text.size()) GrowRowText(text.text.size());
    char* at = row_texts_[current_text_].data() + used;
    text::CopyBytes(at, text.text.data(), text.text.size());
    used += text.text.size();
    open_[open_count_++] = SheetCell{position, std::string_view(at, text.text.size())};
  }

  // Makes room for `more` bytes of the entry's texts; the cells' views move
  // with them.
  void GrowRowText(std::size_t more) {
    std::string& row_text = row_texts_[current_text_];
    const std::size_t used = row_used_[current_text_];
    std::string grown(std::max({row_text.size() * 2, used + more, std::size_t{256}}), '\0');
    std::memcpy(grown.data(), row_text.data(), used);
    for (SheetCell& cell : std::span<SheetCell>(open_.data(), open_count_)) {
      if (!cell.shared) {
        cell.text = std::string_view(grown.data() + (cell.text.data() - row_text.data()), cell.text.size());
      }
    }
    row_text.swap(grown);
  }

  // Hands the open entry's cells to the sink, after the empty rows that come
  // before it. An entry without kept cells leaves nothing: rows after the
  // last row with content are never delivered. The next entry's texts go to
  // the other buffer, so those delivered stay valid through the next row.
  void FinishEntry() {
    if (open_count_ == 0) return;
    for (; delivered_ + 1 < entry_; ++delivered_) sink_.Row({});
    sink_.Row(std::span<const SheetCell>(open_.data(), open_count_));
    ++delivered_;
    open_count_ = 0;
    current_text_ ^= 1;
    row_used_[current_text_] = 0;
  }

  const Result<void>& shared_parts_;  // the outcome of loading the shared strings
  std::string_view sheet_name_;
  CellContext context_;
  bool reached_row_ = false;  // a row element has been met
  std::string error_;
  bool continues_ = false;
  bool first_row_started_ = false;
  int64_t first_row_ = 0;

  RowSink& sink_;
  int64_t delivered_ = 0;        // rows handed to the sink
  std::vector<SheetCell> open_;  // kept cells of the entry being filled: the first open_count_
  std::size_t open_count_ = 0;
  // Their texts but the shared ones, and those of the entry delivered last:
  // the buffers take turns. Each is written to its first row_used_ bytes
  // only: its size is its room.
  std::array<std::string, 2> row_texts_;
  std::array<std::size_t, 2> row_used_{};
  std::size_t current_text_ = 0;
  int64_t entry_ = 0;         // row number of that entry; 0 before any
  int64_t previous_row_ = 0;  // number of the last row element
  uint32_t column_ = 0;       // the column counter of the entry
  GoodRowDigits good_row_digits_;
  uint32_t length_ = 0;  // the length of the entry's list
  bool in_row_ = false;

  bool in_cell_ = false;
  int cell_depth_ = 0;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool has_formula_ = false;
  RawCell cell_;
  std::string value_;
  StringItemCollector item_;
  CellScratch scratch_;
};

// Keeps the rows a stretch's reader delivers in its RowChunk: the cells, and
// their texts but the shared ones copied into the chunk's own text, whose
// views are made once it has stopped growing.
class ChunkRecorder final : public RowSink {
 public:
  explicit ChunkRecorder(RowChunk& out) : out_(out) {}

  void Row(std::span<const SheetCell> cells) override {
    for (const SheetCell& cell : cells) {
      out_.cells.push_back(cell);
      if (cell.shared) {
        offsets_.push_back(kShared);
      } else {
        offsets_.push_back(out_.texts.size());
        out_.texts.append(cell.text);
      }
    }
    out_.row_ends.push_back(out_.cells.size());
  }
  // A stretch is read once; it never starts again.
  void Restart() override {}

  // The rows from here on are the stretch's tail.
  void MarkTail() { out_.tail = out_.rows(); }

  // Points the texts that are not shared at their copies.
  void Finish() {
    for (std::size_t i = 0; i < out_.cells.size(); ++i) {
      if (offsets_[i] == kShared) continue;
      out_.cells[i].text = std::string_view(out_.texts.data() + offsets_[i], out_.cells[i].text.size());
    }
  }

  std::vector<std::size_t>& offsets() { return offsets_; }

 private:
  static constexpr std::size_t kShared = static_cast<std::size_t>(-1);
  RowChunk& out_;
  std::vector<std::size_t> offsets_;
};

struct ChunkReader::State {
  explicit State(const ChunkSource& from) : source(from), formats(*from.styles, from.date1904) {
    context.shared_strings = from.shared_strings;
    context.formats = &formats;
  }
  const ChunkSource& source;
  NumberFormats formats;
  CellContext context;
  std::vector<std::size_t> offsets;
};

ChunkReader::ChunkReader(const ChunkSource& source) : state_(std::make_unique<State>(source)) {}
ChunkReader::~ChunkReader() = default;

void ChunkReader::Read(std::string_view bytes, bool first, bool last, RowChunk& out) {
  out.message.clear();
  out.first_row = 0;
  out.first_row_started = false;
  out.last_entry = 0;
  out.cells.clear();
  out.row_ends.clear();
  out.tail = 0;
  out.texts.clear();
  ChunkRecorder recorder(out);
  recorder.offsets().swap(state_->offsets);
  recorder.offsets().clear();
  SheetReader reader(state_->context, state_->source.shared_parts, state_->source.sheet_name, recorder);
  xml::Scanner<SheetReader> scanner(reader);
  if (!first) {
    reader.ContinueStretch();
    scanner.ContinueInside(kRowsInside);
  }
  std::size_t consumed = 0;
  switch (scanner.Scan(bytes, last, consumed)) {
    case xml::ScanStatus::kGiveUp:
      out.end = RowChunk::End::kCannot;
      break;
    case xml::ScanStatus::kDone:
      out.end = RowChunk::End::kSheetEnd;
      break;
    case xml::ScanStatus::kStopped:
      out.end = reader.failed() ? RowChunk::End::kFailed : RowChunk::End::kSheetEnd;
      break;
    case xml::ScanStatus::kNeedMore:
      out.end = consumed == bytes.size() && scanner.InsideExactly(kRowsInside) ? RowChunk::End::kBoundary
                                                                               : RowChunk::End::kOpen;
      break;
  }
  out.tail = out.rows();
  if (out.end == RowChunk::End::kBoundary || out.end == RowChunk::End::kSheetEnd) {
    recorder.MarkTail();
    reader.EndStretch();
  }
  if (out.end == RowChunk::End::kFailed) out.message = reader.TakeError();
  out.first_row = reader.first_row();
  out.first_row_started = reader.first_row_started();
  out.last_entry = reader.entry();
  recorder.Finish();
  recorder.offsets().swap(state_->offsets);
}

namespace {

enum class Parsed { kRead, kGaveUp };

// The parser a sheet part is read with: the purpose-built scanner, which may
// give up, or expat.
enum class SheetParser { kScanner, kExpat };

// A part in another encoding than UTF-8, `head` its first piece: gathered
// whole, decoded and read by expat (such parts are rare and small).
template <class H>
Result<Parsed> ParseDecodedWhole(PartStream& pieces, ReadAhead::Piece head, H& handler) {
  std::string whole(head.bytes);
  for (ReadAhead::Piece piece = head; !piece.last;) {
    Result<ReadAhead::Piece> more = pieces.Next({});
    if (!more) return more.error();
    piece = more.value();
    whole.append(piece.bytes);
  }
  Result<PartText> prepared = PrepareSheetPart(whole);
  if (!prepared) return prepared.error();
  if (Result<void> parsed = xml::Parse(prepared.value().text(), handler, xml::NameMode::kLocalNamesOnly); !parsed) {
    return parsed.error();
  }
  if (Result<void> finished = pieces.Finish(true); !finished) return finished.error();
  return Parsed::kRead;
}

// A UTF-8 part fed to expat piece by piece, from `piece` on.
template <class H>
Result<Parsed> ParseWithExpat(PartStream& pieces, ReadAhead::Piece piece, H& handler) {
  xml::StreamParser parser(handler, xml::NameMode::kLocalNamesOnly);
  for (;;) {
    if (Result<void> fed = parser.Feed(piece.bytes, piece.last); !fed) return fed.error();
    if (piece.last || parser.done()) break;
    Result<ReadAhead::Piece> more = pieces.Next({});
    if (!more) return more.error();
    piece = more.value();
  }
  if (!handler.failed()) {
    if (Result<void> finished = pieces.Finish(piece.last); !finished) return finished.error();
  }
  return Parsed::kRead;
}

// A UTF-8 part read by the scanner, from `piece` on. The scanner needs each
// token whole: what it leaves of a piece is kept in front of the next one.
template <class H>
Result<Parsed> ParseWithScanner(PartStream& pieces, ReadAhead::Piece piece, H& handler) {
  xml::Scanner<H> scanner(handler);
  for (;;) {
    std::size_t consumed = 0;
    switch (scanner.Scan(piece.bytes, piece.last, consumed)) {
      case xml::ScanStatus::kDone:
      case xml::ScanStatus::kStopped:
        if (!handler.failed()) {
          if (Result<void> finished = pieces.Finish(piece.last); !finished) return finished.error();
        }
        return Parsed::kRead;
      case xml::ScanStatus::kGiveUp:
        return Parsed::kGaveUp;
      case xml::ScanStatus::kNeedMore:
        break;
    }
    Result<ReadAhead::Piece> more = pieces.Next(piece.bytes.substr(consumed));
    if (!more) return more.error();
    piece = more.value();
  }
}

// Inflates the part piece by piece into `parser`. The head decides how: a
// part in another encoding than UTF-8 is decoded whole; a UTF-8 one streams,
// its byte-order mark left out.
template <class H>
Result<Parsed> ParseSheetPart(Workbook& workbook, std::string_view part, H& handler, SheetParser parser) {
  Result<std::unique_ptr<PartStream>> opened = PartStream::Open(workbook, part);
  if (!opened) return std::move(opened).error();
  PartStream& pieces = *opened.value();

  // The head: enough bytes in one run for the byte-order mark and the
  // declaration (a piece holds far more, unless the part is tiny).
  Result<ReadAhead::Piece> first = pieces.Next({});
  if (!first) return first.error();
  ReadAhead::Piece piece = first.value();
  while (piece.bytes.size() < kSheetHeadSize && !piece.last) {
    Result<ReadAhead::Piece> more = pieces.Next(piece.bytes);
    if (!more) return more.error();
    piece = more.value();
  }
  if (piece.bytes.empty()) return Parsed::kRead;
  Result<PartText> decoded = DecodePart(piece.bytes);
  if (!decoded) return decoded.error();
  if (!decoded.value().is_view()) return ParseDecodedWhole(pieces, piece, handler);
  piece.bytes.remove_prefix(static_cast<std::size_t>(decoded.value().text().data() - piece.bytes.data()));
  return parser == SheetParser::kScanner ? ParseWithScanner(pieces, piece, handler)
                                         : ParseWithExpat(pieces, piece, handler);
}

}  // namespace

Result<const SheetEntry*> FindSheetToRead(const Workbook& workbook, std::string_view sheet_name) {
  if (Result<void> checked = CheckSheetName(sheet_name); !checked) return checked.error();
  const SheetEntry* sheet = workbook.FindSheet(sheet_name);
  if (sheet == nullptr) return Error{"sheet " + std::string(sheet_name) + " does not exist"};
  return sheet;
}

Result<void> ReadSheetRowsInto(Workbook& workbook, std::string_view sheet_name, RowSink& sink) {
  return ReadSheetRowsParallel(workbook, sheet_name, sink, DefaultParallelOptions());
}

Result<void> ReadSheetRowsInOrder(Workbook& workbook, std::string_view sheet_name, RowSink& sink) {
  Result<const SheetEntry*> found = FindSheetToRead(workbook, sheet_name);
  if (!found) return std::move(found).error();
  const SheetEntry* sheet = found.value();

  // The scanner reads nearly every sheet; when it gives up, whatever it
  // delivered is forgotten and expat reads the part from its start.
  const Result<void> shared_parts = workbook.LoadSharedParts();
  const CellContext context{&workbook.shared_strings(), &workbook.number_formats()};
  for (SheetParser parser : {SheetParser::kScanner, SheetParser::kExpat}) {
    SheetReader reader(context, shared_parts, sheet_name, sink);
    Result<Parsed> parsed = ParseSheetPart(workbook, sheet->part, reader, parser);
    if (parsed && parsed.value() == Parsed::kGaveUp) {
      sink.Restart();
      continue;
    }
    if (!parsed) reader.Fail(parsed.error().message);
    return reader.Finish();
  }
  return {};
}

}  // namespace workbook
