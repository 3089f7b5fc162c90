/*
 * Tests the lookup of encoding labels, the decoding of bytes to UTF-8 and the choice of encoding
 * for an XML part. Expected texts are written as code points and encoded by a small encoder here,
 * so that the library's output is not checked against itself. The label list is likewise kept
 * apart from the library's generated table and compared with it in both directions. For parts, the
 * tests look at where the text is stored as well as what it says, because undecoded parts must be
 * views of the caller's bytes.
 */
#include "text/encodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/encodings_data.h"

namespace {

using namespace std::string_view_literals;

// Expects valid code points and does not check for surrogates or values past U+10FFFF. The first
// byte carries the length mark and the top bits, and each later byte carries six more: U+20AC
// becomes 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC.
std::string Utf8(std::u32string_view code_points) {
  std::string out;
  for (const char32_t cp : code_points) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string Decode(std::string_view label, std::string_view bytes) {
  const text::Encoding* encoding = text::FindEncoding(label);
  // An unknown label becomes text that no case expects, so the comparison fails and shows the
  // label instead of a null pointer being followed.
  if (encoding == nullptr) return "<no encoding " + std::string(label) + ">";
  return text::DecodeToUtf8(*encoding, bytes);
}

// The fields are views of string literals, which live for the whole run. Input with a zero byte
// needs the sv suffix, since a view made from a plain pointer ends at the first zero.
struct DecodeCase {
  std::string_view label;
  std::string_view bytes;
  std::u32string_view expected;
};

// Well-formed text of each family, and the malformed input around it: which
// bytes turn into U+FFFD and which are read again after the error.
TEST(DecodeToUtf8, FollowsTheDecodersOfEveryFamily) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x82"
  // followed by "A" would otherwise be one escape. The re-reading can be followed in the gb18030
  // case 81 30 81 41: the four bytes form no character, so 81 alone becomes U+FFFD, 30 is read
  // again as "0", and 81 41 then decodes as U+4E04. In UTF-16BE, D8 00 D8 00 DC 00 gives U+FFFD
  // for the first lead, while the second still pairs up to U+10000.
  const DecodeCase cases[] = {
      // UTF-8: one U+FFFD per maximal bad prefix; the offending byte is re-read.
      {"utf-8", "a\xC3\xA9\xF0\x9F\x98\x80", U"a\u00E9\U0001F600"},
      {"utf-8", "\xEF\xBB\xBFx", U"\uFEFFx"},  // no byte-order mark handling
      {"utf-8", "\xE2\x82", U"\uFFFD"},
      {"utf-8",
       "\xE2\x82"
       "A",
       U"\uFFFDA"},
      {"utf-8", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"utf-8", "\xC0\x80\xF5", U"\uFFFD\uFFFD\uFFFD"},
      // Single-byte tables, including windows-1252's 0x80..0x9F and holes.
      {"windows-1252", "\x80\x81\x9F\xFF", U"\u20AC\u0081\u0178\u00FF"},
      {"iso-8859-1", "\x80\xE9", U"\u20AC\u00E9"},
      {"us-ascii", "\x93x\x94", U"\u201Cx\u201D"},
      {"iso-8859-3", "\xA5", U"\uFFFD"},
      {"windows-874", "\xDB\xA1", U"\uFFFD\u0E01"},
      {"koi8-u", "\xAE\xBE", U"\u045E\u040E"},
      {"ibm866", "\x80\xFF", U"\u0410\u00A0"},
      {"macintosh", "\x80\xF0", U"\u00C4\uF8FF"},
      {"x-mac-cyrillic", "\x80\xFF", U"\u0410\u20AC"},
      {"iso-8859-8-i", "\xE0", U"\u05D0"},
      {"windows-1255", "\xCA", U"\u05BA"},
      {"x-user-defined", "a\x80\xFF", U"a\uF780\uF7FF"},
      // replacement: one U+FFFD for any non-empty input.
      {"iso-2022-kr", "abc\x80", U"\uFFFD"},
      {"hz-gb-2312", "", U""},
      // UTF-16: pairs, lone surrogates, the code unit after a lone lead is re-read.
      {"utf-16le", "A\x00\x3D\xD8\x00\xDE"sv, U"A\U0001F600"},
      {"utf-16be",
       "\x00"
       "A\xD8\x3D\xDE\x00"sv,
       U"A\U0001F600"},
      {"utf-16be",
       "\xD8\x00\x00"
       "A"sv,
       U"\uFFFDA"},
      {"utf-16be", "\xD8\x00\xD8\x00\xDC\x00"sv, U"\uFFFD\U00010000"},
      {"utf-16le",
       "\x00\xDC"
       "A\x00"sv,
       U"\uFFFDA"},
      {"utf-16le",
       "A\x00"
       "B"sv,
       U"A\uFFFD"},
      {"utf-16be", "\xD8\x00\x00"sv, U"\uFFFD"},
      {"utf-16",
       "\xFF\xFE"
       "A\x00"sv,
       U"\uFEFFA"},
      // gb18030 and GBK: two bytes, four-byte ranges and their edges, the
      // 2024 index, and the bytes re-read after a broken four-byte sequence.
      {"gbk", "\x80\xB0\xA1", U"\u20AC\u554A"},
      {"gb18030", "\xA8\xBC\xA6\xD9", U"\u1E3F\uFE10"},
      {"gb18030", "\x81\x30\x81\x30", U"\u0080"},
      {"gb18030", "\x81\x35\xF4\x37", U"\uE7C7"},
      {"gb18030", "\x84\x31\xA4\x39", U"\uFFFF"},
      {"gb18030", "\x84\x31\xA5\x30", U"\uFFFD"},
      {"gb18030", "\x90\x30\x81\x30", U"\U00010000"},
      {"gb18030", "\xE3\x32\x9A\x35", U"\U0010FFFF"},
      {"gb18030", "\xE3\x32\x9A\x36", U"\uFFFD"},
      {"gb18030",
       "\x81\x30\x81"
       "A",
       U"\uFFFD0\u4E04"},
      {"gb18030",
       "\x81\x30"
       "A",
       U"\uFFFD0A"},
      {"gb18030", "\x81\x7F", U"\uFFFD\x7F"},
      {"gb18030", "\xFF\x81", U"\uFFFD\uFFFD"},
      // Big5: two-code-point pointers, beyond U+FFFF, ASCII trail re-read.
      {"big5", "\xA4\x40\xFE\xFE", U"\u4E00\u79D4"},
      {"big5", "\x88\x62\x88\x64\x88\xA3\x88\xA5", U"\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C"},
      {"big5", "\x87\x45", U"\U00027267"},
      {"big5", "\xA4\x30", U"\uFFFD0"},
      {"big5", "\xA1\x7F\x80", U"\uFFFD\x7F\uFFFD"},
      {"big5", "\xA4", U"\uFFFD"},
      // EUC-JP: JIS X 0208, half-width katakana, JIS X 0212.
      {"euc-jp", "\xA4\xA2\x8E\xB1", U"\u3042\uFF71"},
      {"euc-jp", "\x8F\xB0\xA1\x8F\xA2\xAF", U"\u4E02\u02D8"},
      {"euc-jp", "\x8E\xE0", U"\uFFFD"},
      {"euc-jp",
       "\x8F\xA2"
       "A",
       U"\uFFFDA"},
      {"euc-jp",
       "\xA4"
       "A",
       U"\uFFFDA"},
      // ISO-2022-JP: escapes, Roman and katakana sets, and the errors for
      // back-to-back escapes, broken escapes and a cut-off character.
      {"iso-2022-jp", "\x1B$B\x30\x21\x1B(B", U"\u4E9C"},
      {"iso-2022-jp", "\x1B(J\x5C\x7E\x1B(I\x31\x5C", U"\u00A5\u203E\uFF71\uFF9C"},
      {"iso-2022-jp", "\x1B(B\x1B(Ba", U"\uFFFDa"},
      {"iso-2022-jp", "\x1B$A", U"\uFFFD$A"},
      {"iso-2022-jp", "a\x1B$", U"a\uFFFD$"},
      {"iso-2022-jp", "a\x1B", U"a\uFFFD"},
      {"iso-2022-jp", "\x1B$B\x30\x1B(Bx", U"\uFFFDx"},
      {"iso-2022-jp", "\x1B$B\x30", U"\uFFFD"},
      {"iso-2022-jp",
       "\x0E\x80"
       "a",
       U"\uFFFD\uFFFDa"},
      // Shift_JIS: NEC and IBM rows, private use, single bytes.
      {"shift_jis", "\x82\xA0\xB1\x5C", U"\u3042\uFF71\\"},
      {"sjis", "\x87\x40\xFA\x40\xF0\x40\x80\xA0", U"\u2460\u2170\uE000\u0080\uFFFD"},
      {"windows-31j", "\x81\x20", U"\uFFFD "},
      {"shift_jis", "\x81", U"\uFFFD"},
      // EUC-KR.
      {"euc-kr", "\xB0\xA1\x81\x41", U"\uAC00\uAC02"},
      {"euc-kr", "\xC9\xA1\xB0\x30", U"\uFFFD\uFFFD0"},
  };
  // EXPECT rather than ASSERT lets the loop go on, so one run reports each case that differs.
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.label, c.bytes), Utf8(c.expected))
        << c.label << " on " << testing::PrintToString(std::string(c.bytes));
  }
}

// Malformed input of any kind ends, and its text stays within a few bytes per
// input byte, for every encoding.
TEST(DecodeToUtf8, BoundedOnArbitraryBytes) {
  // The table has a row per label, so an encoding with several labels is tried several times on
  // the same bytes.
  std::vector<const text::Encoding*> encodings;
  for (const auto& label : text::encodings_data::kLabels) encodings.push_back(label.encoding);
  // A fixed start value gives the same inputs on each run, so a failure can be repeated. The
  // arithmetic is unsigned and wraps by definition.
  uint32_t state = 12345;
  const auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 63, so empty input and sequences cut off at the end both come up.
    std::string bytes(next() % 64, '\0');
    // The low bits of such a generator repeat after short cycles; the shift takes better mixed
    // ones.
    for (char& b : bytes) b = static_cast<char>(next() >> 16);
    for (const auto* encoding : encodings) {
      const std::string text = text::DecodeToUtf8(*encoding, bytes);
      // One bad byte can become U+FFFD, which is three bytes of UTF-8, hence the factor. The extra
      // 3 leaves room for one more such character: 10 input bytes may give at most 33. The content
      // is not checked here.
      EXPECT_LE(text.size(), 3 * bytes.size() + 3) << encoding->name;
    }
  }
}

// Every label of the web's list, by the encoding it names.
const std::pair<std::string_view, std::string_view> kLabelsByEncoding[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual"},
    {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030"},
    {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {"UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {"x-user-defined", "x-user-defined"},
};

// Changes ASCII letters alone and does not depend on the locale; digits and punctuation in the
// labels stay as they are.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

TEST(FindEncoding, EveryLabelResolvesWithWhiteSpaceAndCaseIgnored) {
  // Gathers the labels while they are tried, for the comparison with the generated table at the
  // end.
  std::set<std::string_view> expected;
  for (const auto& [name, labels] : kLabelsByEncoding) {
    std::string_view rest = labels;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view label = rest.substr(0, space);
      // The last label has no space after it, so the rest must be emptied explicitly. npos + 1
      // wraps to 0, and substr(0) would return the same text again and never end the loop.
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      expected.insert(label);
      // For "latin1" these are the label itself, "LATIN1", and "LATIN1" between white space of the
      // five kinds that are to be ignored.
      for (const std::string& spelled : {std::string(label), Upper(label), " \t\n\f\r" + Upper(label) + "\r\n "}) {
        const text::Encoding* encoding = text::FindEncoding(spelled);
        // Must stop the test here, because the next line reads through the pointer.
        ASSERT_NE(encoding, nullptr) << testing::PrintToString(spelled);
        EXPECT_EQ(encoding->name, name) << spelled;
      }
    }
  }
  // The generated table holds exactly these labels and no others.
  std::set<std::string_view> generated;
  for (const auto& label : text::encodings_data::kLabels) generated.insert(label.label);
  EXPECT_EQ(generated, expected);
  // A set merges repeated labels, so equal sets alone would not reveal a label listed twice in the
  // table; the row count does.
  EXPECT_EQ(text::encodings_data::kLabels.size(), expected.size());
}

TEST(FindEncoding, RefusesWhatIsNoLabel) {
  // Near misses, each for its own reason. A vertical tab and a no-break space are not white space
  // that may be trimmed. The Kelvin sign (E2 84 AA) turns into "k" under Unicode case folding, so
  // it catches a comparison that folds more than ASCII. A trailing zero byte belongs to the label,
  // two labels in one are none, and the last entry is 40 characters long, more than any label in
  // the list above.
  for (const std::string_view label : {""sv, " \t"sv, "utf-9"sv, "utf8\v"sv, "\xC2\xA0utf-8"sv, "\xE2\x84\xAAoi8-r"sv,
                                       "utf-8\0"sv, "latin1 latin1"sv, "iso-8859-1iso-8859-1iso-8859-1iso-8859-1"sv}) {
    EXPECT_EQ(text::FindEncoding(label), nullptr) << testing::PrintToString(std::string(label));
  }
}

// Returns a copy, because the text may be held by the local part, which ends with this function.
// Errors come back as marked text, so a case that should succeed shows the message when it fails.
std::string PartTextOf(std::string_view raw) {
  auto part = text::DecodePart(raw);
  if (!part.ok()) return "<error " + part.error().message + ">";
  return std::string(part.value().text());
}

TEST(DecodePart, ByteOrderMarksAndDeclarations) {
  // Each pair is the raw part and its expected text. The spelling of the label matters: under
  // "UTF-8" in any letter case the bytes pass unchanged, even a stray E9, while "utf8" goes
  // through the decoder and FF becomes EF BF BD. The unknown label "foo" in the last cases acts as
  // a probe: it would be an error if the declaration were honoured, so unchanged text shows that
  // it was not, be it for a leading space, another target name, a missing end or an unquoted
  // version.
  const std::pair<std::string_view, std::string_view> cases[] = {
      // The mark wins over the declaration.
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xC3\xA9</a>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xC3\xA9</a>"},
      {"\xFF\xFE<\x00"
       "a\x00/\x00>\x00"sv,
       "<a/>"},
      {"\xFE\xFF\x00<\x00"
       "a\x00/\x00>"sv,
       "<a/>"},
      {"\xFF\xFE<\x00?\x00x\x00m\x00l\x00 \x00"sv, "<?xml "},
      // A declared encoding decodes the whole part, declaration included.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x80</a>",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xC3\xA9\xE2\x82\xAC</a>"},
      {"<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><a>\xE9</a>",
       "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><a>\xC3\xA9</a>"},
      {"<?xml version='1.0' encoding='Shift_JIS'?><t>\x82\xA0</t>",
       "<?xml version='1.0' encoding='Shift_JIS'?><t>\xE3\x81\x82</t>"},
      {"<?xml\n\tencoding = \" latin1 \"\n?>\xE9", "<?xml\n\tencoding = \" latin1 \"\n?>\xC3\xA9"},
      {"<?xml version=\"1.0\" encoding=\"utf8\"?>\xFF", "<?xml version=\"1.0\" encoding=\"utf8\"?>\xEF\xBF\xBD"},
      // UTF-8 in any letter case, no declaration, or no usable one: unchanged.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\xE9", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\xE9"},
      {"<?xml version=\"1.0\" encoding='uTf-8'?>\xE9", "<?xml version=\"1.0\" encoding='uTf-8'?>\xE9"},
      {"<a>\xE9</a>", "<a>\xE9</a>"},
      {"", ""},
      {" <?xml version=\"1.0\" encoding=\"foo\"?>", " <?xml version=\"1.0\" encoding=\"foo\"?>"},
      {"<?xml-stylesheet encoding=\"foo\"?>", "<?xml-stylesheet encoding=\"foo\"?>"},
      {"<?xml version=\"1.0\" encoding=\"foo\"", "<?xml version=\"1.0\" encoding=\"foo\""},
      {"<?xml version=1.0 encoding=\"foo\"?>", "<?xml version=1.0 encoding=\"foo\"?>"},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(PartTextOf(raw), expected) << testing::PrintToString(std::string(raw));
  }
}

TEST(DecodePart, UndecodedPartsAreViewsOfTheRawBytes) {
  const std::string plain = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>";
  auto part = text::DecodePart(plain);
  ASSERT_TRUE(part.ok());
  // Compares addresses, not characters: equal text in another place would mean that the part was
  // copied. The raw string must therefore outlive the part.
  EXPECT_EQ(part.value().text().data(), plain.data());

  const std::string marked = "\xEF\xBB\xBF<a/>";
  auto unmarked = text::DecodePart(marked);
  ASSERT_TRUE(unmarked.ok());
  // The mark is skipped by starting the view three bytes in, again without a copy.
  EXPECT_EQ(unmarked.value().text().data(), marked.data() + 3);
}

TEST(DecodePart, DecodedTextSurvivesMoves) {
  const std::string raw = "<?xml encoding='l1'?>\xE9";
  auto part = text::DecodePart(raw);
  ASSERT_TRUE(part.ok());
  // Kept for its address alone; its characters are not read after the moves.
  const std::string_view before = part.value().text();
  text::PartText moved = std::move(part).value();
  // A second move, so that both taking the value out of the result and moving the part itself are
  // covered.
  text::PartText again = std::move(moved);
  // The decoded text must stay at one address while its owner moves, or views taken earlier would
  // dangle. A std::string that keeps short text inside itself would not promise this.
  EXPECT_EQ(again.text().data(), before.data());
  EXPECT_EQ(again.text(), "<?xml encoding='l1'?>\xC3\xA9");
}

// The declaration is looked for near the start only, and never beyond the
// bytes given: every cut-off declaration is plain UTF-8.
TEST(DecodePart, DeclarationScanStaysNearTheStart) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"foo\"?>";
  // Stops one short of the full length, because the complete declaration names an unknown encoding
  // and would be an error.
  for (std::size_t length = 0; length < declaration.size(); ++length) {
    const std::string cut = declaration.substr(0, length);  // its own allocation, so overreads show
    EXPECT_EQ(PartTextOf(cut), cut);
  }
  // The thousand blanks push the encoding far from the start. Had it been found, "foo" would have
  // produced an error text instead of the unchanged part.
  const std::string far = "<?xml version=\"1.0\"" + std::string(1000, ' ') + "encoding=\"foo\"?><a/>";
  EXPECT_EQ(PartTextOf(far), far);
}

TEST(DecodePart, UnknownLabelsAreQuotedTheWayGoQuotesThem) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"foo", "\"foo\""},
      {"utf-9", "\"utf-9\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {"\x01\x1F\x7F", "\"\\x01\\x1f\\x7f\""},
      {"x\xFF\xE2\x82", "\"x\\xff\\xe2\\x82\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD\""},
      {"\xC2\xA0\xC2\x85\xC2\xAD\xE2\x80\xA8\xEE\x80\x80", "\"\\u00a0\\u0085\\u00ad\\u2028\\ue000\""},
      {"\xF3\xA0\x80\x81\xF4\x8F\xBF\xBF", "\"\\U000e0001\\U0010ffff\""},
  };
  for (const auto& [label, quoted] : cases) {
    // Single quotes enclose the label because one of the cases contains a double quote, which
    // would end the value early; none contains a single quote.
    const std::string raw = "<?xml version=\"1.0\" encoding='" + std::string(label) + "'?><a/>";
    auto part = text::DecodePart(raw);
    ASSERT_FALSE(part.ok()) << quoted;
    // The message holds the quoted label twice, once for the part being opened and once for the
    // reason.
    EXPECT_EQ(part.error().message,
              "xml: opening charset " + std::string(quoted) + ": unsupported charset: " + std::string(quoted));
  }
}

}  // namespace
