#include "xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Writes every event down in one text, consecutive texts joined, so that two
// parsers that split text differently compare equal. A namespace shows in
// braces before the local name.
class Recorder : public xml::Handler {
 public:
  explicit Recorder(std::string stop_at = "") : stop_at_(std::move(stop_at)) {}
  void StartElement(const xml::Name& name, std::span<const xml::Attribute> attributes) override {
    Flush();
    log_ += "<" + Written(name);
    for (const auto& a : attributes) log_ += " " + Written(a.name) + "=[" + std::string(a.value) + "]";
    log_ += ">";
  }
  void EndElement(const xml::Name& name) override {
    Flush();
    log_ += "</" + Written(name) + ">";
    if (name.local == stop_at_) Stop();
  }
  void Text(std::string_view text) override { text_ += text; }
  std::string log() {
    Flush();
    return log_;
  }

 private:
  static std::string Written(const xml::Name& name) {
    return (name.ns.empty() ? "" : "{" + std::string(name.ns) + "}") + std::string(name.local);
  }
  void Flush() {
    if (!text_.empty()) log_ += "{" + text_ + "}";
    text_.clear();
  }
  std::string stop_at_;
  std::string log_;
  std::string text_;
};

// The same, taking the cells the scanner reads whole through Cell, which
// stands for the events such a cell is made of.
class CellRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  void Cell(const xml::CellElement& cell) {
    ++cells_;
    xml::DeliverCellEvents(*this, cell);
  }
  std::size_t cells() const { return cells_; }

 private:
  std::size_t cells_ = 0;
};

struct Outcome {
  bool gave_up = false;  // scanner only
  bool failed = false;   // expat only
  std::string log;
  std::size_t cells = 0;  // cells read whole (CellRecorder only)
};

Outcome Expat(const std::string& document, xml::NameMode mode = xml::NameMode::kLocalNamesOnly) {
  Recorder recorder("sheetData");
  Result<void> parsed = xml::Parse(document, recorder, mode);
  Outcome outcome;
  outcome.failed = !parsed.ok();
  outcome.log = recorder.log();
  return outcome;
}

// Feeds the document in pieces of `piece` bytes, keeping what the scanner
// leaves, as the sheet reader does; the scanner finds runs of ordinary bytes
// with `Search`.
template <class Search = xml::ByteSearch, class R = Recorder, xml::NameMode kMode = xml::NameMode::kLocalNamesOnly>
Outcome Scan(const std::string& document, std::size_t piece) {
  R recorder("sheetData");
  xml::Scanner<R, Search, kMode> scanner(recorder);
  std::string buffer;
  std::size_t next = 0;
  Outcome outcome;
  for (;;) {
    std::size_t take = std::min(piece, document.size() - next);
    buffer.append(document, next, take);
    next += take;
    std::size_t consumed = 0;
    xml::ScanStatus status = scanner.Scan(buffer, next == document.size(), consumed);
    if (status == xml::ScanStatus::kNeedMore) {
      buffer.erase(0, consumed);
      continue;
    }
    outcome.gave_up = status == xml::ScanStatus::kGiveUp;
    outcome.log = recorder.log();
    if constexpr (std::is_same_v<R, CellRecorder>) outcome.cells = recorder.cells();
    return outcome;
  }
}

const std::vector<std::string> kAccepted = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"urn:x\" "
    "xmlns:r=\"urn:r\"><sheetData><row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
    "s=\"2\"><v>1.5</v></c></row></sheetData><more/></worksheet>",
    "<x:worksheet xmlns:x='urn:x'><x:sheetData><x:row><x:c t='inlineStr'><x:is><x:t xml:space='preserve'> a &amp; "
    "&lt;b&gt; &quot;&apos; &#65;&#x42;&#x1F600; </x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>",
    "<w><!-- a comment --><sheetData><row><c><v>caf\xC3\xA9 \xE2\x82\xAC "
    "\xF0\x9F\x98\x80</v></c></row></sheetData></w>",
    "<w><sheetData><row><c><v>line\r\nbreak\rand\n</v></c></row></sheetData></w>",
    "<w a = \"x&#9;y\tz\r\nq&amp;\" ><sheetData  ><row\n r=\"2\"/><row r=\"3\" ></row ></sheetData></w>",
    "<w><sheetData/></w>",
    "<w/>",
    "  <w>text ]] > ] &gt;</w>  <!-- after -->  ",
    "<?xml version='1.0'?><w><a.b-c_d:e>1</a.b-c_d:e></w>",
    "<w><sheetData></sheetData><after>&bad; <unclosed></w>",
};

const std::vector<std::string> kRefusedOrLeftToExpat = {
    "",
    "   ",
    "<w>",
    "<w></x>",
    "<w><a></w>",
    "<w a=\"1\" a=\"2\"/>",
    "<w a=\"1\"b=\"2\"/>",
    "<w a=1/>",
    "<w a=\"<\"/>",
    "<w>&bad;</w>",
    "<w>&#0;</w>",
    "<w>&#xD800;</w>",
    "<w>&#X41;</w>",
    "<w>a ]]> b</w>",
    "<w>\x01</w>",
    "<w>\xC3</w>",
    "<w>\xED\xA0\x80</w>",
    "<w>\xEF\xBF\xBE</w>",
    "<w>\xC0\x80</w>",
    "<w><!-- a -- b --></w>",
    "<w><!-- a --->",
    "<w><![CDATA[x]]></w>",
    "<!DOCTYPE w><w/>",
    "<?pi x?><w/>",
    " <?xml version=\"1.0\"?><w/>",
    "<?xml version=\"1.1\"?><w/>",
    "<?xml encoding=\"UTF-8\"?><w/>",
    "<w/><x/>",
    "<w/>junk",
    "text<w/>",
    "<\xC3\xA9/>",
    "<1w/>",
    "< w/>",
    "<w / >",
    "<w></w >x",
    // Cells the fast path looks at, then leaves to the general path, with
    // room behind them for it to look.
    "<w><row><c r=\"A1\" r=\"A2\"/></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A<1\"><v>1</v></c></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A1\"><v>1</v></d></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A1\" t=\"s\"/ ></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A1\" t=\"s\"><v>a ]]> b</v></c></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A1\"><v>\x01</v></c></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<w><row><c r=\"A1\"t=\"s\"><v>1</v></c></row><pad a=\"0123456789012345678901234567890123456789\"/></w>",
    "<c r=\"A1\"/><c r=\"A2\"/><pad a=\"0123456789012345678901234567890123456789\"/>",
};

TEST(XmlScannerTest, AgreesWithExpatPieceByPiece) {
  for (const std::string& document : kAccepted) {
    Outcome reference = Expat(document);
    ASSERT_FALSE(reference.failed) << document;
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, document.size() + 1}) {
      Outcome scanned = Scan(document, piece);
      EXPECT_FALSE(scanned.gave_up) << document << " in pieces of " << piece;
      EXPECT_EQ(scanned.log, reference.log) << document << " in pieces of " << piece;
      Outcome whole_cells = Scan<xml::ByteSearch, CellRecorder>(document, piece);
      EXPECT_FALSE(whole_cells.gave_up) << document << " in pieces of " << piece;
      EXPECT_EQ(whole_cells.log, reference.log) << document << " in pieces of " << piece;
    }
  }
}

TEST(XmlScannerTest, LeavesEverythingElseToExpat) {
  for (const std::string& document : kRefusedOrLeftToExpat) {
    Outcome reference = Expat(document);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, document.size() + 1}) {
      for (const Outcome& scanned : {Scan(document, piece), Scan<xml::ByteSearch, CellRecorder>(document, piece)}) {
        // Whatever it accepts must be what expat delivers; here it gives up.
        EXPECT_TRUE(scanned.gave_up) << document << " in pieces of " << piece;
        if (!scanned.gave_up) {
          EXPECT_FALSE(reference.failed) << document;
          EXPECT_EQ(scanned.log, reference.log) << document;
        }
      }
    }
  }
}

// With namespaces, the scanner takes one default namespace declared on the
// root and the "xml" prefix on attributes, and gives the names expat gives;
// every other declaration or prefix it leaves to expat.
TEST(XmlScannerTest, NamespacesAsExpatGivesThem) {
  using xml::NameMode;
  const std::string accepted[] = {
      "<?xml version=\"1.0\"?>\n<sst xmlns=\"urn:main\" count=\"2\"><si><t>a</t></si><si><r><t xml:space=\"preserve\"> "
      "b "
      "</t></r></si></sst>",
      "<sst count=\"1\"><si><t>no namespace</t></si></sst>",
      "<sst xmlns=\"\"><si/></sst>",
      "<sst a=\"1\" xmlns=\"urn:&amp;\" b=\"2\"><c xml:lang=\"en\" xml=\"x\" lang=\"y\">&lt;</c></sst>",
  };
  for (const std::string& document : accepted) {
    Outcome reference = Expat(document, NameMode::kNamespaces);
    ASSERT_FALSE(reference.failed) << document;
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, document.size() + 1}) {
      Outcome scanned = Scan<xml::ByteSearch, Recorder, NameMode::kNamespaces>(document, piece);
      EXPECT_FALSE(scanned.gave_up) << document << " in pieces of " << piece;
      EXPECT_EQ(scanned.log, reference.log) << document << " in pieces of " << piece;
    }
  }
  const std::string left_to_expat[] = {
      "<x:sst xmlns:x=\"urn:main\"/>",
      "<sst xmlns=\"urn:main\" xmlns:x=\"urn:x\"/>",
      "<sst xmlns=\"urn:main\"><si xmlns=\"urn:other\"/></sst>",
      "<sst xmlns=\"urn:main\"><si x:a=\"1\"/></sst>",
      "<sst xmlns=\"urn:main\"><x:si/></sst>",
      "<sst xmlns=\"urn:a\" xmlns=\"urn:b\"/>",
      "<sst xmlns=\"http://www.w3.org/XML/1998/namespace\"/>",
      "<sst xmlns=\"http://www.w3.org/2000/xmlns/\"/>",
      "<sst xml:space=\"preserve\" xml:space=\"default\"/>",
      "<sst xml:1a=\"x\"/>",
      "<sst xml:-a=\"x\"/>",
      "<xml:sst/>",
      "<sst><c r=\"A1\" t=\"s\"><v>0</v></c><pad a=\"0123456789012345678901234567890123456789\"/></sst>",
  };
  for (const std::string& document : left_to_expat) {
    // Cells are never read whole with namespaces: the last one is read, or
    // given up on, event by event.
    const bool cell = document.find("<c ") != std::string::npos;
    Outcome scanned = Scan<xml::ByteSearch, CellRecorder, NameMode::kNamespaces>(document, document.size() + 1);
    if (cell) {
      EXPECT_EQ(scanned.log, Expat(document, NameMode::kNamespaces).log);
      EXPECT_EQ(scanned.cells, 0u);
    } else {
      EXPECT_TRUE(scanned.gave_up) << document;
    }
  }
}

// Cells of every form near the one the scanner reads whole, each inside a
// row with room behind it: with cells taken whole or not, the events are
// expat's; the forms the fast path is meant for are taken whole, the others
// are read event by event.
TEST(XmlScannerTest, CellsReadWholeAgreeWithExpat) {
  struct Case {
    std::string cell;
    bool whole;
  };
  const Case cases[] = {
      {"<c r=\"A1\" t=\"s\"><v>0</v></c>", true},
      {"<c r=\"B1\" s=\"2\"><v>1.5</v></c>", true},
      {"<c t=\"str\" s=\"0\" r=\"D1\"><v>a b\tc\nd > e</v></c>", true},
      {"<c r=\"C1\"/>", true},
      {"<c/>", true},
      {"<c></c>", true},
      {"<c r=\"E1\"><v></v></c>", true},
      {"<c r=\"F1\" t=\"s\" s=\"1\"></c>", true},
      {"<c r=\"G1\" t=\"x'y\" s=\"\"><v>1</v></c>", true},
      {"<c r=\"XFD1048576\" s=\"12345\" t=\"s\"><v>1</v></c>", true},  // the longest tag read whole
      {"<c r=\"XFD1048576\" s=\"123456\" t=\"s\"><v>1</v></c>", false},
      {"<c r='A1'><v>1</v></c>", false},
      {"<c r=\"A1\" ><v>1</v></c>", false},
      {"<c r=\"A1\"  t=\"s\"><v>1</v></c>", false},
      {"<c\tr=\"A1\"/>", false},
      {"<c r=\"A1\" cm=\"1\"><v>1</v></c>", false},
      {"<c r=\"A1\" t=\"a>b\"><v>1</v></c>", false},
      {"<c r=\"A&amp;1\"><v>1</v></c>", false},
      {"<c r=\"A1\" t=\"s\" s=\"12345678901234567890\"><v>1</v></c>", false},
      {"<c r=\"A1\"><v>1&amp;2</v></c>", false},
      {"<c r=\"A1\"><v>a]b</v></c>", false},
      {"<c r=\"A1\"><v>caf\xC3\xA9</v></c>", false},
      {"<c r=\"A1\"><v>1\r\n2</v></c>", false},
      {"<c r=\"A1\"><f>1+1</f><v>2</v></c>", false},
      {"<c r=\"A1\"><v>1</v><extLst/></c>", false},
      {"<c r=\"A1\"><v>1</v></c >", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>", true},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t></t></is></c>", true},
      {"<c t=\"inlineStr\"><is><t>a b\tc > d</t></is></c>", true},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t/></is></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x</t></is></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><r><t>x</t></r></is></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t><rPh><t>y</t></rPh></is></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x&amp;y</t></is></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is ></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is><v>1</v></c>", false},
      {"<c r=\"A1\" t=\"inlineStr\"><is><tt>x</tt></is></c>", false},
      {"<x:c r=\"A1\"/>", false},
      {"<cc r=\"A1\"/>", false},
  };
  for (const Case& c : cases) {
    const std::string document = "<w xmlns:x=\"urn:x\"><sheetData><row r=\"1\">" + c.cell +
                                 "</row></sheetData><pad a=\"0123456789012345678901234567890123456789\"/></w>";
    Outcome reference = Expat(document);
    ASSERT_FALSE(reference.failed) << document;
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{50}, document.size() + 1}) {
      Outcome wide = Scan<xml::ByteSearch, CellRecorder>(document, piece);
      Outcome portable = Scan<xml::PortableSearch, CellRecorder>(document, piece);
      EXPECT_FALSE(wide.gave_up) << document << " in pieces of " << piece;
      EXPECT_EQ(wide.log, reference.log) << document << " in pieces of " << piece;
      EXPECT_EQ(portable.log, reference.log) << document << " in pieces of " << piece;
      EXPECT_EQ(wide.cells, portable.cells) << document << " in pieces of " << piece;
    }
    const std::size_t whole = Scan<xml::ByteSearch, CellRecorder>(document, document.size() + 1).cells;
    EXPECT_EQ(whole, c.whole ? 1u : 0u) << document;
  }
}

// Documents whose texts and attribute values are longer than one wide
// compare, with each kind of byte the scanner must stop at placed at every
// offset of a run: the wide and the portable search must stop at the same
// places, and both agree with expat.
TEST(XmlScannerTest, WideAndPortableSearchesAgree) {
  const std::string stops[] = {"&amp;", "&#x41;", "\xC3\xA9", "\xF0\x9F\x98\x80", "\r\n", "\r", "]", "]]", "\t", "\n",
                               "'",     "\"",     "&lt;"};
  std::vector<std::string> documents;
  for (const std::string& stop : stops) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text = std::string(at, 'a') + stop + std::string(37 - at % 37, 'b');
      std::string value = text;
      // In a value the quote that delimits it may not stand as it is.
      for (char& c : value) {
        if (c == '"') c = 'q';
      }
      documents.push_back("<w><sheetData><row r=\"1\" spans=\"" + value + "\"><c><v>" + text +
                          "</v></c></row></sheetData></w>");
    }
  }
  for (const std::string& document : documents) {
    Outcome reference = Expat(document);
    ASSERT_FALSE(reference.failed) << document;
    for (std::size_t piece : {std::size_t{5}, std::size_t{16}, std::size_t{17}, document.size() + 1}) {
      Outcome wide = Scan<xml::ByteSearch>(document, piece);
      Outcome portable = Scan<xml::PortableSearch>(document, piece);
      EXPECT_FALSE(wide.gave_up) << document;
      EXPECT_FALSE(portable.gave_up) << document;
      EXPECT_EQ(wide.log, reference.log) << document << " in pieces of " << piece;
      EXPECT_EQ(portable.log, reference.log) << document << " in pieces of " << piece;
      Outcome wide_cells = Scan<xml::ByteSearch, CellRecorder>(document, piece);
      Outcome portable_cells = Scan<xml::PortableSearch, CellRecorder>(document, piece);
      EXPECT_EQ(wide_cells.log, reference.log) << document << " in pieces of " << piece;
      EXPECT_EQ(portable_cells.log, reference.log) << document << " in pieces of " << piece;
      EXPECT_EQ(wide_cells.cells, portable_cells.cells) << document << " in pieces of " << piece;
    }
  }
  // And the documents the scanner leaves to expat, in both forms.
  for (const std::string& document : kRefusedOrLeftToExpat) {
    const std::string padded = document.empty() ? document : document + std::string(40, ' ');
    EXPECT_EQ(Scan<xml::ByteSearch>(padded, 7).gave_up, Scan<xml::PortableSearch>(padded, 7).gave_up) << document;
  }
}

}  // namespace

namespace {

// A stretch read inside known open elements gives the events the whole
// document gives for it, closes those elements by their names, and tells
// where it ended.
TEST(XmlScannerTest, ContinuesAStretchInsideOpenElements) {
  const std::string head = "<?xml version=\"1.0\"?><x:ws><d>";
  const std::string stretch = "<row r=\"2\"><c><v>1</v></c></row>\n";
  const std::string rest = "<row r=\"3\"/></d><after/></x:ws>";
  const std::string_view inside[] = {"x:ws", "d"};
  const std::string_view elsewhere[] = {"x:ws", "row"};

  CellRecorder whole;
  xml::Scanner<CellRecorder> all(whole);
  std::size_t consumed = 0;
  ASSERT_EQ(all.Scan(head + stretch + rest, true, consumed), xml::ScanStatus::kDone);

  CellRecorder first;
  xml::Scanner<CellRecorder> before(first);
  ASSERT_EQ(before.Scan(head, false, consumed), xml::ScanStatus::kNeedMore);
  EXPECT_EQ(consumed, head.size());
  EXPECT_TRUE(before.InsideExactly(inside));

  CellRecorder second;
  xml::Scanner<CellRecorder> middle(second);
  middle.ContinueInside(inside);
  ASSERT_EQ(middle.Scan(stretch, false, consumed), xml::ScanStatus::kNeedMore);
  EXPECT_EQ(consumed, stretch.size());
  EXPECT_TRUE(middle.InsideExactly(inside));
  EXPECT_FALSE(middle.InsideExactly(elsewhere));
  EXPECT_FALSE(middle.InsideExactly(std::span<const std::string_view>(inside, 1)));

  CellRecorder third;
  xml::Scanner<CellRecorder> after(third);
  after.ContinueInside(inside);
  ASSERT_EQ(after.Scan(rest, true, consumed), xml::ScanStatus::kDone);
  EXPECT_TRUE(after.InsideExactly({}));
  EXPECT_EQ(first.log() + second.log() + third.log(), whole.log());

  // A stretch that ends inside a row is inside more than the elements given.
  CellRecorder cut;
  xml::Scanner<CellRecorder> open(cut);
  open.ContinueInside(inside);
  ASSERT_EQ(open.Scan("<row r=\"2\"><c>", false, consumed), xml::ScanStatus::kNeedMore);
  EXPECT_FALSE(open.InsideExactly(inside));
  // A declaration is no longer allowed: the stretch is past the start.
  CellRecorder late;
  xml::Scanner<CellRecorder> declared(late);
  declared.ContinueInside(inside);
  EXPECT_EQ(declared.Scan("<?xml version=\"1.0\"?>", false, consumed), xml::ScanStatus::kGiveUp);
}

}  // namespace
