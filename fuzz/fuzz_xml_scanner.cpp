// Fuzz target: the sheet scanner against expat, its reference.
//
// Input: a piece-size byte (the document reaches the scanner in pieces of 1
// to 128 bytes, or whole when the top bit is set), a stop byte (the handler
// stops at that element start, 0 for never), then the document. The scanner
// reads it twice, once taking cells whole; both readings must end alike, and
// whenever they do not give up, expat must accept the document too and
// deliver the same events (adjacent texts joined) up to the same point:
// anything else traps. The same again with namespaces resolved, as every
// part but the sheets is read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml.h"
#include "xml/xml_scanner.h"

namespace {

constexpr uint8_t kWholeBit = 0x80;
constexpr uint8_t kPieceBits = 0x7F;

// Writes the events as one text, a line each, so that two runs compare as
// strings. Texts are joined until the next element event, since the two
// parsers cut character data in different places.
class Recorder : public xml::Handler {
 public:
  explicit Recorder(std::size_t stop_at) : stop_at_(stop_at) {}

  void StartElement(const xml::Name& name, std::span<const xml::Attribute> attributes) override {
    FlushText();
    log_ += "S " + std::string(name.ns) + "|" + std::string(name.local);
    for (const xml::Attribute& a : attributes) {
      log_ += " " + std::string(a.name.ns) + "|" + std::string(a.name.local) + "=[" + std::string(a.value) + "]";
    }
    log_ += "\n";
    if (++starts_ == stop_at_) Stop();
  }
  void EndElement(const xml::Name& name) override {
    FlushText();
    log_ += "E " + std::string(name.ns) + "|" + std::string(name.local) + "\n";
  }
  void Text(std::string_view text) override { text_.append(text); }

  const std::string& Log() {
    FlushText();
    return log_;
  }

 private:
  void FlushText() {
    if (text_.empty()) return;
    log_ += "T [" + text_ + "]\n";
    text_.clear();
  }

  std::size_t stop_at_;
  std::size_t starts_ = 0;
  std::string log_;
  std::string text_;
};

// The same, taking the cells the scanner reads whole in one call, which it
// hands on as the events they stand for.
class CellRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  void Cell(const xml::CellElement& cell) { xml::DeliverCellEvents(*this, cell); }
};

// Fed the way the sheet reader feeds it: what a call leaves unconsumed stays
// at the front and the next piece goes in behind it.
template <class R, xml::NameMode kMode = xml::NameMode::kLocalNamesOnly>
xml::ScanStatus ScanInPieces(std::string_view document, bool whole, std::size_t piece, R& recorder) {
  xml::Scanner<R, xml::ByteSearch, kMode> scanner(recorder);
  std::string buffer;
  std::size_t offset = 0;
  for (;;) {
    const std::size_t take = whole ? document.size() - offset : std::min(piece, document.size() - offset);
    buffer.append(document.substr(offset, take));
    offset += take;
    const bool last = offset == document.size();
    std::size_t consumed = 0;
    const xml::ScanStatus status = scanner.Scan(buffer, last, consumed);
    if (status != xml::ScanStatus::kNeedMore) return status;
    if (last) __builtin_trap();  // the whole document is in: more can never come
    if (consumed > buffer.size()) __builtin_trap();
    buffer.erase(0, consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool whole = (data[0] & kWholeBit) != 0;
  const std::size_t piece = static_cast<std::size_t>(data[0] & kPieceBits) + 1;
  const std::size_t stop_at = data[1];
  const std::string_view document(reinterpret_cast<const char*>(data + 2), size - 2);

  // With namespaces resolved, as the other parts are read: whenever the
  // scanner does not give up, expat gives the same events.
  Recorder scanned_names(stop_at);
  const xml::ScanStatus names_status =
      ScanInPieces<Recorder, xml::NameMode::kNamespaces>(document, whole, piece, scanned_names);
  if (names_status != xml::ScanStatus::kGiveUp) {
    Recorder parsed(stop_at);
    Result<void> reference = xml::Parse(document, parsed, xml::NameMode::kNamespaces);
    if (!reference) __builtin_trap();  // the scanner accepted what expat refuses
    if (scanned_names.Log() != parsed.Log()) __builtin_trap();
    if ((names_status == xml::ScanStatus::kStopped) != parsed.stopped()) __builtin_trap();
  }

  // Local names only, as sheets are read: event by event, and with the cells
  // of the common form taken whole, the same outcome either way.
  Recorder scanned(stop_at);
  const xml::ScanStatus status = ScanInPieces(document, whole, piece, scanned);
  CellRecorder scanned_cells(stop_at);
  if (ScanInPieces(document, whole, piece, scanned_cells) != status) __builtin_trap();
  if (status == xml::ScanStatus::kGiveUp) return 0;

  Recorder parsed(stop_at);
  Result<void> reference = xml::Parse(document, parsed, xml::NameMode::kLocalNamesOnly);
  if (!reference) __builtin_trap();  // the scanner accepted what expat refuses
  if (scanned.Log() != parsed.Log()) __builtin_trap();
  if (scanned_cells.Log() != parsed.Log()) __builtin_trap();
  if ((status == xml::ScanStatus::kStopped) != parsed.stopped()) __builtin_trap();
  return 0;
}
