// make_workbook ROWS OUTPUT.xlsx
//
// Writes a workbook of vehicle part applications for the benchmark: a header
// row and ROWS data rows in columns A to R of the first sheet, laid out the way
// office programs save them (every text a shared string, every cell with its
// reference, rows with spans, styles for the engine size and the date notes).
// The content comes from a fixed seed through our own generator, so the sheet,
// the shared strings and the styles are the same bytes on every machine; only
// the compressed bytes may differ with another libdeflate version.
//
// Applications come in runs of 1 to 15 rows that differ only in the model
// year (consecutive years), and about 30 % of the runs repeat an earlier
// application further down, which is what the folding has to tell apart.
//
// Never reads anything; refuses more rows than a sheet can hold.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/zip_writer.h"

namespace {

// "yearloom" in ASCII: any fixed value works, it only has to stay the same.
constexpr uint64_t kSeed = 0x796561726c6f6f6dULL;

// A sheet holds 1,048,576 rows; row 1 is the header.
constexpr uint64_t kMaxDataRows = 1048575;
// A member past 4 GiB needs ZIP64 records; the largest sheet this program
// can write is far smaller, so this only guards.
constexpr uint64_t kMaxZipSize = 0xFFFFFFFFULL;

// Sizes of the value pools: a few thousand makes, models and part numbers, as
// in a real catalogue, so the shared-string table is not trivially small.
constexpr std::size_t kMakeCount = 2500;
// Pool loops until it holds this many distinct texts, so each count must stay below what its
// generator can spell. The tightest is the engines: 73 sizes times 24 codes give 1752 texts for
// the 400 wanted.
constexpr std::size_t kModelCount = 4000;
constexpr std::size_t kPartCount = 5000;
constexpr std::size_t kDescriptionCount = 3000;
constexpr std::size_t kNoteCount = 1500;
constexpr std::size_t kEngineCount = 400;
constexpr std::size_t kBrandCount = 40;
constexpr std::size_t kEoCount = 1200;

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2025;
// Must stay well below the 46 model years, because Sheet subtracts the run length from the year
// span in unsigned arithmetic.
constexpr uint32_t kMaxRunLength = 15;

// Shares of runs and rows, in percent.
constexpr uint32_t kRepeatPercent = 30;
constexpr uint32_t kEmptyNotePercent = 35;
// Stacked on top of the empty share: of the 100 values drawn for a row's note, 0 to 34 leave it
// empty, 35 to 44 give a date and 45 to 99 give a text.
constexpr uint32_t kDateNotePercent = 10;
constexpr uint32_t kEmptyEoPercent = 75;
constexpr uint32_t kEmptyEngine2Percent = 60;
constexpr uint32_t kEmptyIntakePercent = 20;
constexpr uint32_t kCarbExemptPercent = 20;

// Both limits count code points, as Utf8Length does, not bytes.
constexpr std::size_t kMinDescription = 20;
constexpr std::size_t kMaxDescription = 60;

// Date notes: serial numbers from 2009-07-06 to 2025-12-09.
constexpr uint32_t kFirstDateSerial = 40000;
// The size of the range, not its last value: Below(6000) yields 0 to 5999, so the serials run from
// 40000 to 45999.
constexpr uint32_t kDateSerialRange = 6000;
// Engine sizes in tenths of a litre: 0.8 to 8.0.
constexpr uint32_t kMinEngineTenths = 8;
// 73 steps from 8 include both ends: 8 + 72 = 80 tenths.
constexpr uint32_t kEngineTenthsRange = 73;
constexpr uint32_t kMaxAppNumber = 99999;
constexpr uint32_t kMinAaia = 1000;
constexpr uint32_t kAaiaRange = 999000;

// Styles of xl/styles.xml, by their index in cellXfs.
constexpr int kStyleEngineSize = 1;   // custom "0.0"
// These numbers are positions in the cellXfs list of StylesPart, so reordering that list means
// changing them too. Position 0 is the plain style, which RowWriter leaves unwritten.
constexpr int kStyleDateBuiltin = 2;  // numFmtId 14
constexpr int kStyleDateIso = 3;      // custom "yyyy-mm-dd"

// Average bytes a data row takes in the sheet, for one reservation up front.
constexpr std::size_t kRowBytesEstimate = 700;

// splitmix64: tiny, fast and defined to the bit, so every machine draws the
// same sequence.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // Each call moves the state on by one step, so a value depends on how many draws came before it.
  // Adding, dropping or moving one draw anywhere changes all the content generated after it.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) without the bias of a modulo.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // Below(100) gives 0 to 99, so 30 is met by 0 to 29; 0 is never met and 100 always is.
  bool Percent(uint32_t p) { return Below(100) < p; }
  // The list must not be empty: Below(0) returns 0, and v[0] would then read past the end. Each
  // pick costs exactly one draw.
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<uint32_t>(v.size()))];
  }
  template <class T, std::size_t N>
  const T& Pick(const std::array<T, N>& v) {
    return v[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t state_;
};

// Every text the pools may use, each once. A text enters the shared-string
// table only when a cell first uses it, in order of first use, as office
// programs build the table: uniqueCount never exceeds count.
class SharedStrings {
 public:
  // Gives equal texts the same id. A new text takes the current size of texts_ as its id, which is
  // why texts_ and table_index_ have to grow together, one entry each. Interning alone does not
  // put a text into the file; that takes a call to Use.
  uint32_t Intern(const std::string& text) {
    auto [it, added] = index_.try_emplace(text, static_cast<uint32_t>(texts_.size()));
    if (added) {
      texts_.push_back(text);
      table_index_.push_back(kUnused);
    }
    return it->second;
  }
  // The table index of text `id`, adding it to the table on first use.
  uint32_t Use(uint32_t id) {
    // Counted for every cell, repeated texts included, as this becomes the count attribute of the
    // table.
    ++uses_;
    // If cells use the ids 500, 3 and 500 in turn, they get the table indexes 0, 1 and 0; table_
    // then holds {500, 3}, with three uses and a table size of two.
    if (table_index_[id] == kUnused) {
      table_index_[id] = static_cast<uint32_t>(table_.size());
      table_.push_back(id);
    }
    return table_index_[id];
  }
  uint64_t uses() const { return uses_; }
  std::size_t table_size() const { return table_.size(); }
  // Takes a position in the table, not a text id, and it must be below table_size().
  const std::string& TableText(std::size_t i) const { return texts_[table_[i]]; }

 private:
  // Marks a text that no cell has used yet; it can't be mistaken for a real index until the table
  // holds over four billion texts.
  static constexpr uint32_t kUnused = 0xFFFFFFFF;
  std::vector<std::string> texts_;
  // Indexed by text id, in step with texts_: the text's place in the table, or kUnused.
  std::vector<uint32_t> table_index_;
  std::vector<uint32_t> table_;  // text ids in table order
  std::unordered_map<std::string, uint32_t> index_;
  uint64_t uses_ = 0;
};

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. "Ø 76 mm"
// has 8 bytes but counts as 7, since the second byte of Ø is skipped. The input has to be valid
// UTF-8 for the count to mean anything.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void AppendUint(std::string& out, uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion can't run out of room and its error
  // code needs no check. No terminator is written; the returned end pointer bounds the digits.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Escapes what matters in element content only. Quotes pass unchanged, so the result does not fit
// inside an attribute value. Going byte by byte is fine for UTF-8, because the bytes of a
// multi-byte character are all 0x80 or above and can't match one of the cases.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

// Pick draws from these lists by position, so their order and length are part of the generated
// content: inserting or moving one entry changes the workbook. An entry listed several times is
// drawn that much more often.
const std::array<const char*, 30> kSyllables = {"va",  "lor", "ken", "mar", "tis", "do",  "ra", "vel",  "kor", "an",
                                                "sen", "tro", "bel", "mo",  "ri",  "ga",  "lu", "ster", "ne",  "qua",
                                                "zar", "fi",  "ton", "del", "ha",  "vin", "os", "cor",  "pe",  "dra"};
// Five of the twelve entries are empty, so about 42 % of the generated makes carry no suffix.
const std::array<const char*, 12> kMakeSuffixes = {
    "", "", "", "", "", " Motors", " Auto", " Trucks", " Motor Co.", " Automobile", " Cars", " Industries"};
// MakePools hands these out in order before it generates any name, so all of them are in the pool.
const std::array<const char*, 16> kRealMakes = {
    "Škoda",         "Citroën",    "Honda", "Ford",    "Toyota", "Volkswagen", "Peugeot", "Renault",
    "Mercedes-Benz", "Alfa Romeo", "Dacia", "Hyundai", "Kia",    "Mazda",      "Subaru",  "Opel"};
const std::array<const char*, 20> kRealModels = {
    "Octavia",  "Fabia",   "Accord", "Civic",  "Focus", "Corolla",  "Golf", "Passat",  "208",   "Clio",
    "Berlingo", "C-Class", "Giulia", "Duster", "i30",   "Sportage", "CX-5", "Outback", "Astra", "Mégane"};
const std::array<const char*, 12> kModelSuffixes = {"",       "",     "",        "",    " GT",    " Sport",
                                                    " Wagon", " 4x4", " Hybrid", " XL", " Coupé", " Van"};
const std::array<const char*, 10> kTypes = {"Filter", "Brake Pad", "Spark Plug", "Wiper Blade", "Belt",
                                            "Hose",   "Bearing",   "Gasket",     "Sensor",      "Pump"};
const std::array<const char*, 6> kAppTypes = {"Automotive", "Heavy Duty", "Light Truck",
                                              "Marine",     "Motorcycle", "Powersports"};
const std::array<const char*, 5> kIntakes = {"Naturally aspirated", "Turbocharged", "Supercharged", "Twin-turbo",
                                             "Turbo diesel"};
const std::array<const char*, 24> kEngineCodes = {"TDI",        "TSI",      "HDi",   "i-VTEC", "dCi",      "CRDi",
                                                  "MPI",        "GDI",      "V6",    "V8",     "EcoBoost", "BlueHDi",
                                                  "SkyActiv-G", "Boxer",    "CDTI",  "TFSI",   "D-4D",     "VVT-i",
                                                  "JTD",        "MultiAir", "T-GDi", "FSI",    "SDI",      "e-Hybrid"};
const std::array<const char*, 12> kPartPrefixes = {"FX", "BR", "KT", "SP", "WB", "BL",
                                                   "HS", "BG", "GK", "SN", "PM", "OF"};
const std::array<const char*, 23> kQualifiers = {
    "oil",    "air",        "fuel",      "cabin",     "hydraulic", "transmission", "coolant",    "spin-on",
    "inline", "heavy duty", "premium",   "front",     "rear",      "left",         "right",      "upper",
    "lower",  "ceramic",    "synthetic", "high flow", "OE style",  "long life",    "low profile"};
const std::array<const char*, 25> kNouns = {
    "filter", "element", "cartridge", "pad set",  "rotor",  "gasket",  "hose",    "clamp", "sensor",
    "pump",   "belt",    "tensioner", "bearing",  "seal",   "housing", "bracket", "valve", "plug",
    "coil",   "mount",   "kit",       "assembly", "screen", "cap",     "line"};
const std::array<const char*, 20> kDetails = {
    "with gasket", "incl. O-ring", "10 micron",      "M20x1.5 thread", "3/4-16 UNF", "for AT models", "w/o sensor",
    "2 pcs",       "bypass valve", "anti-drainback", "metal core",     "4 pcs",      "short version", "w/ hardware",
    "silicone",    "OEM quality",  "reinforced",     "vented",         "blue",       "93 mm"};
// The quotes reach the shared strings as they are, since AppendEscaped leaves them alone.
const std::array<const char*, 6> kQuoted = {"\"pollen\"", "5/8\" ID",     "\"Gold\" series",
                                            "3/8\" hose", "\"Eco\" line", "1/2\" drive"};
// Here the byte length and the code point count differ, which is why Description measures with
// Utf8Length.
const std::array<const char*, 12> kNonAscii = {"Ölfilter",     "Bremsbeläge", "Zündkerze",  "filtre à huile",
                                               "– heavy duty", "Ø 76 mm",     "Kühlmittel", "bobine d’allumage",
                                               "für Diesel",   "µ-glass",     "ブレーキ",   "čistič vzduchu"};
// The source of '&' in the descriptions, which has to leave as "&amp;" for the XML to be well
// formed.
const std::array<const char*, 4> kAmpersand = {"A/C & heater", "R&R kit", "seal & gasket", "oil & air"};
// Note compares four of these literally ("Production from", "Up to VIN", "From VIN" and
// "Replaces") to complete them. Rewording one here without changing Note would leave it without
// its number.
const std::array<const char*, 20> kNotePhrases = {"Fits diesel only",
                                                  "Except sport suspension",
                                                  "With 4-wheel drive",
                                                  "Check part number before ordering",
                                                  "Requires adapter, sold separately",
                                                  "Nur Diesel",
                                                  "Sauf version break",
                                                  "Without air conditioning",
                                                  "With towing package",
                                                  "Production from",
                                                  "Up to VIN",
                                                  "From VIN",
                                                  "Left-hand drive",
                                                  "Right-hand drive",
                                                  "Not for California",
                                                  "Canada only",
                                                  "With automatic transmission",
                                                  "Manual transmission",
                                                  "Replaces",
                                                  "Kit includes \"clips\""};

// Handles ASCII letters only; an empty word, or one that starts with a digit or a multi-byte
// character, comes back unchanged.
std::string Capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// Joins between min_syllables and min_syllables + extra syllables: (2, 1) gives two or three, (1,
// 0) exactly one. The length costs a draw even when extra is 0.
std::string SyllableWord(Random& random, uint32_t min_syllables, uint32_t extra) {
  std::string word;
  uint32_t count = min_syllables + random.Below(extra + 1);
  for (uint32_t i = 0; i < count; ++i) word += random.Pick(kSyllables);
  return Capitalised(word);
}

// Draws texts from `make` until `count` distinct ones are interned.
template <class Make>
std::vector<uint32_t> Pool(SharedStrings& strings, std::size_t count, Make make) {
  std::vector<uint32_t> pool;
  // Belongs to this pool alone. A text that another pool has already interned still counts as new
  // here, and the two pools then share its id.
  std::unordered_map<uint32_t, bool> seen;
  // A repeated text is dropped, but its draws are spent. The loop has no other way out, so `make`
  // must be able to produce at least `count` different texts.
  while (pool.size() < count) {
    uint32_t id = strings.Intern(make());
    if (seen.emplace(id, true).second) pool.push_back(id);
  }
  return pool;
}

// Starts from a qualifier and a noun, then appends segments until a random target of 20 to 60 code
// points is reached. The loop refuses a segment that would pass 60, and the filler runs only below
// 20, adding 4 at a time, so it ends at 23 at most. The result therefore lies between 20 and 60.
std::string Description(Random& random) {
  std::string text = Capitalised(random.Pick(kQualifiers)) + " " + random.Pick(kNouns);
  const std::size_t target = kMinDescription + random.Below(kMaxDescription - kMinDescription + 1);
  // A segment that would overflow or repeat is skipped; after a few misses the
  // text is long enough or a short filler closes it.
  constexpr int kAttempts = 8;
  // Misses add up over the whole text and are not reset by a segment that fits, so the loop ends
  // after eight of them even if the target is still far off.
  for (int miss = 0; Utf8Length(text) < target && miss < kAttempts;) {
    uint32_t kind = random.Below(100);
    // The thresholds are cumulative: 84 % details, 5 % quoted, 7 % non-ASCII and 4 % with an
    // ampersand.
    std::string segment = kind < 84   ? random.Pick(kDetails)
                          : kind < 89 ? random.Pick(kQuoted)
                          : kind < 96 ? random.Pick(kNonAscii)
                                      : random.Pick(kAmpersand);
    uint32_t sep = random.Below(100);
    // 15 % commas, 10 % dashes and 75 % plain spaces. This is drawn before the length check, so a
    // refused segment uses up the same draws as an accepted one.
    std::string separator = sep < 15 ? ", " : sep < 25 ? " - " : " ";
    // With 50 code points so far, " - " and the 13 of "short version" would make 66, so that
    // segment is refused. The search looks for the segment anywhere in the text, not just among
    // the segments added before.
    if (Utf8Length(text) + Utf8Length(separator) + Utf8Length(segment) > kMaxDescription ||
        text.find(segment) != std::string::npos) {
      ++miss;
      continue;
    }
    text += separator + segment;
  }
  while (Utf8Length(text) < kMinDescription) text += " kit";
  return text;
}

// Picks a phrase and completes it according to its wording: a date, a VIN start or a part number
// for the phrases that ask for one, and for half of the others a qualifier and a noun, as in "Fits
// diesel only, rear hose".
std::string Note(Random& random) {
  std::string text = random.Pick(kNotePhrases);
  if (text == "Production from") {
    // Below(46) covers the years from kFirstYear to kLastYear, 1980 to 2025; the 46 has to be
    // changed by hand if either constant changes.
    text += " " + std::to_string(1 + random.Below(12)) + "/" + std::to_string(kFirstYear + random.Below(46));
  } else if (text == "Up to VIN" || text == "From VIN") {
    // Two letters and six digits, as in "Ve482910". Each syllable has at least two letters, so the
    // cut yields exactly two.
    text += " " + SyllableWord(random, 1, 0).substr(0, 2) + std::to_string(100000 + random.Below(900000));
  } else if (text == "Replaces") {
    // Shaped like the part numbers of MakePools but drawn on its own, so it need not name a part
    // that is in the pool.
    text += " " + std::string(random.Pick(kPartPrefixes)) + "-" + std::to_string(10000 + random.Below(90000));
  } else if (random.Percent(50)) {
    text += ", " + std::string(random.Pick(kQualifiers)) + " " + random.Pick(kNouns);
  }
  return text;
}

// The optional fields are 64 bits wide so that any 32-bit text id fits beside this -1; Sheet
// writes the cell only when the value is 0 or more.
constexpr int64_t kNone = -1;

// What stays the same through a run of rows. The model year and the note are missing because Sheet
// sets them for each row.
struct Application {
  // Text ids as given by SharedStrings::Intern, not indexes into the shared-string table;
  // RowWriter::Shared translates them when a cell is written.
  uint32_t type, make, model, engine, brand, part, product_no, description, app_type;
  // Plain numbers, written into their cells directly.
  uint32_t app_number, engine_tenths, aaia;
  int64_t engine2, intake, eo;  // kNone: the cell stays empty
  bool carb_exempt;
  // Compares all fields, so two applications are equal only if every cell taken from them would be
  // the same.
  bool operator==(const Application&) const = default;
};

struct Pools {
  std::vector<uint32_t> types, makes, models, engines, brands, app_types, intakes;
  std::vector<std::pair<uint32_t, uint32_t>> parts;  // part number, number without prefix
  std::vector<uint32_t> descriptions, notes, eos;
};

// Interns every text the data rows can use, before the first row is written. It never calls Use,
// so a pool text that no cell picks stays out of the file. The pools share one generator, so their
// order here decides what each of them contains.
Pools MakePools(SharedStrings& strings, Random& random) {
  Pools p;
  // Interns a whole list in its own order, without any draw.
  auto fixed = [&](const auto& list) {
    std::vector<uint32_t> ids;
    for (const char* text : list) ids.push_back(strings.Intern(text));
    return ids;
  };
  p.types = fixed(kTypes);
  p.app_types = fixed(kAppTypes);
  p.intakes = fixed(kIntakes);
  // Captured by reference, so the position is kept between the calls that Pool makes; once the
  // real names are used up, the generated ones follow.
  std::size_t real_make = 0;
  p.makes = Pool(strings, kMakeCount, [&] {
    if (real_make < kRealMakes.size()) return std::string(kRealMakes[real_make++]);
    return SyllableWord(random, 2, 1) + random.Pick(kMakeSuffixes);
  });
  std::size_t real_model = 0;
  p.models = Pool(strings, kModelCount, [&] {
    if (real_model < kRealModels.size()) return std::string(kRealModels[real_model++]);
    std::string name = SyllableWord(random, 2, 1);
    // 15 % of the generated models get a round number from 100 to 900, as in "Marken 300".
    if (random.Percent(15)) name += " " + std::to_string(1 + random.Below(9)) + "00";
    return name + random.Pick(kModelSuffixes);
  });
  p.engines = Pool(strings, kEngineCount, [&] {
    // The size is always written with its decimal here, so 20 tenths give "2.0 TDI", while the
    // number cell of column M shows 2. The two sizes are drawn separately and need not agree
    // within a row.
    uint32_t tenths = kMinEngineTenths + random.Below(kEngineTenthsRange);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + random.Pick(kEngineCodes);
  });
  p.brands =
      Pool(strings, kBrandCount, [&] { return SyllableWord(random, 2, 1) + (random.Percent(30) ? " Parts" : ""); });
  // Only the full part number has to be unique. "FX-12345" and "BR-12345" may both be in the pool,
  // and their digits then share one text id.
  std::unordered_map<std::string, bool> seen_parts;
  while (p.parts.size() < kPartCount) {
    std::string digits = std::to_string(10000 + random.Below(90000));
    std::string part = std::string(random.Pick(kPartPrefixes)) + "-" + digits;
    if (!seen_parts.emplace(part, true).second) continue;
    p.parts.emplace_back(strings.Intern(part), strings.Intern(digits));
  }
  p.descriptions = Pool(strings, kDescriptionCount, [&] { return Description(random); });
  p.notes = Pool(strings, kNoteCount, [&] { return Note(random); });
  // From "D-1-1" to "D-999-99" there are 98,901 texts, ample for the 1200 wanted.
  p.eos = Pool(strings, kEoCount, [&] {
    return "D-" + std::to_string(1 + random.Below(999)) + "-" + std::to_string(1 + random.Below(99));
  });
  return p;
}

// Draws one application field by field; the order of the statements is part of the generated
// content.
Application NewApplication(const Pools& p, Random& random) {
  Application a{};
  a.type = random.Pick(p.types);
  a.make = random.Pick(p.makes);
  a.model = random.Pick(p.models);
  a.engine = random.Pick(p.engines);
  a.brand = random.Pick(p.brands);
  // Part number and bare number come from a single pick, so column H always holds the digits of
  // column G.
  const auto& part = random.Pick(p.parts);
  a.part = part.first;
  a.product_no = part.second;
  a.description = random.Pick(p.descriptions);
  a.app_type = random.Pick(p.app_types);
  a.app_number = 1 + random.Below(kMaxAppNumber);
  a.engine_tenths = kMinEngineTenths + random.Below(kEngineTenthsRange);
  a.aaia = kMinAaia + random.Below(kAaiaRange);
  // A value is drawn only when the cell is not left empty, so the number of draws differs from one
  // application to the next.
  a.engine2 = random.Percent(kEmptyEngine2Percent) ? kNone : int64_t{random.Pick(p.engines)};
  a.intake = random.Percent(kEmptyIntakePercent) ? kNone : int64_t{random.Pick(p.intakes)};
  a.eo = random.Percent(kEmptyEoPercent) ? kNone : int64_t{random.Pick(p.eos)};
  a.carb_exempt = random.Percent(kCarbExemptPercent);
  return a;
}

// Writes the cells of one row; `reference` is the row number as text.
class RowWriter {
 public:
  // Keeps references, so the output string and the string table must outlive the writer. A row is
  // Begin, then its cells from left to right, then End; nothing here checks that order.
  RowWriter(std::string& out, SharedStrings& strings) : out_(out), strings_(strings) {}

  // Stores the row number as text once, since each cell of the row repeats it in its reference.
  void Begin(uint64_t row) {
    reference_.clear();
    AppendUint(reference_, row);
    out_ += "<row r=\"";
    out_ += reference_;
    out_ += "\" spans=\"1:18\">";
  }
  void End() { out_ += "</row>"; }

  // The table index is settled here, at the moment of writing, so the order in which cells are
  // written is the order of the table. The first data row's type comes out as <c r="A2"
  // t="s"><v>18</v></c>, because the header has taken 0 to 17.
  void Shared(char column, uint32_t id) {
    Open(column);
    out_ += " t=\"s\"><v>";
    AppendUint(out_, strings_.Use(id));
    Close();
  }
  void Number(char column, uint64_t value, int style = 0) {
    Open(column);
    // Style 0 is the default of a cell, so its attribute is left out.
    if (style != 0) {
      out_ += " s=\"";
      AppendUint(out_, static_cast<uint64_t>(style));
      out_ += '"';
    }
    out_ += "><v>";
    AppendUint(out_, value);
    Close();
  }
  // A number in tenths, written as an office program writes a double: 2.0 is "2".
  void Tenths(char column, uint32_t tenths, int style) {
    Open(column);
    out_ += " s=\"";
    AppendUint(out_, static_cast<uint64_t>(style));
    out_ += "\"><v>";
    AppendUint(out_, tenths / 10);
    // 25 tenths are written as "2.5", 8 as "0.8" and 20 as "2", without a decimal point.
    if (tenths % 10 != 0) {
      out_ += '.';
      out_ += static_cast<char>('0' + tenths % 10);
    }
    Close();
  }
  void Boolean(char column, bool value) {
    Open(column);
    out_ += " t=\"b\"><v>";
    out_ += value ? '1' : '0';
    Close();
  }

 private:
  // Leaves the start tag unfinished so that the caller can add attributes; the caller then writes
  // "><v>" and the value, and Close ends both elements. The column is a single character, so this
  // reaches no further than Z.
  void Open(char column) {
    out_ += "<c r=\"";
    out_ += column;
    out_ += reference_;
    out_ += '"';
  }
  void Close() { out_ += "</v></c>"; }

  std::string& out_;
  SharedStrings& strings_;
  std::string reference_;
};

// The position in this list is the column: Sheet writes entry 0 to A and entry 17 to R. A change
// here has to be matched by the letters in Sheet, the spans in RowWriter::Begin and the dimension.
const std::array<const char*, 18> kHeader = {"Type",
                                             "Year",
                                             "Make",
                                             "Model",
                                             "Engine Type",
                                             "Brand",
                                             "Part Number",
                                             "Product No Prefix",
                                             "Part Description",
                                             "Notes",
                                             "App Type",
                                             "App Number",
                                             "Engine Size",
                                             "Engine Type 2",
                                             "Engine Intake",
                                             "CARB Exemption",
                                             "AAIA",
                                             "CARB EO Number"};

constexpr char kNamespaceMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Builds the whole sheet in memory: the header, then one run of rows per application until `rows`
// are written. Writing the cells also fills the shared-string table, so the table is complete only
// after this returns.
std::string Sheet(uint64_t rows, const std::vector<uint32_t>& header, const Pools& pools, Random& random,
                  SharedStrings& strings) {
  std::string out;
  // For the largest sheet this asks for about 734 MB at once. It only avoids regrowing the string;
  // longer rows would still fit.
  out.reserve(static_cast<std::size_t>(rows) * kRowBytesEstimate + 4096);
  out += kXmlDeclaration;
  out += "<worksheet xmlns=\"";
  out += kNamespaceMain;
  out += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  out += "<dimension ref=\"A1:R";
  // Counts the header as well, so a workbook with no data rows declares A1:R1.
  AppendUint(out, rows + 1);
  out +=
      "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";

  RowWriter row(out, strings);
  row.Begin(1);
  for (std::size_t c = 0; c < header.size(); ++c) row.Shared(static_cast<char>('A' + c), header[c]);
  row.End();

  // One entry per run, repeats included, so an application that has already come back is more
  // likely to be picked again.
  std::vector<Application> seen;
  uint64_t written = 0;
  while (written < rows) {
    // A repeat never follows its own run directly: that would be one run.
    Application app = !seen.empty() && random.Percent(kRepeatPercent)
                          ? seen[random.Below(static_cast<uint32_t>(seen.size()))]
                          : NewApplication(pools, random);
    // Picking the run just written is replaced by a new application. The second run is therefore
    // always new: with a single entry in `seen`, a repeat could only be that one.
    if (!seen.empty() && app == seen.back()) app = NewApplication(pools, random);
    seen.push_back(app);
    uint32_t length = 1 + random.Below(kMaxRunLength);
    // Cuts the last run to the rows still wanted: with 20 rows asked for and 12 written, a length
    // of 15 becomes 8.
    if (length > rows - written) length = static_cast<uint32_t>(rows - written);
    // Leaves room for the whole run before kLastYear. A run of 15 draws from Below(32), so it
    // starts in 2011 at the latest and ends in 2025; a run of 1 draws from Below(46) and can start
    // in any year.
    int first_year = kFirstYear + static_cast<int>(random.Below(kLastYear - kFirstYear + 2 - length));
    for (uint32_t i = 0; i < length; ++i) {
      // Row 1 is the header and `written` counts from 0, so the first data row is row 2.
      row.Begin(written + 2);
      row.Shared('A', app.type);
      row.Number('B', static_cast<uint64_t>(first_year) + i);
      row.Shared('C', app.make);
      row.Shared('D', app.model);
      row.Shared('E', app.engine);
      row.Shared('F', app.brand);
      row.Shared('G', app.part);
      row.Shared('H', app.product_no);
      row.Shared('I', app.description);
      // Drawn for each row and not kept in the application, so the rows of one run can carry
      // different notes.
      uint32_t note = random.Below(100);
      if (note >= kEmptyNotePercent + kDateNotePercent) {
        row.Shared('J', random.Pick(pools.notes));
      } else if (note >= kEmptyNotePercent) {
        int style = random.Percent(50) ? kStyleDateBuiltin : kStyleDateIso;
        row.Number('J', kFirstDateSerial + random.Below(kDateSerialRange), style);
      }
      row.Shared('K', app.app_type);
      row.Number('L', app.app_number);
      row.Tenths('M', app.engine_tenths, kStyleEngineSize);
      // An empty value writes no cell at all, so a row may have gaps between its references.
      if (app.engine2 >= 0) row.Shared('N', static_cast<uint32_t>(app.engine2));
      if (app.intake >= 0) row.Shared('O', static_cast<uint32_t>(app.intake));
      row.Boolean('P', app.carb_exempt);
      row.Number('Q', app.aaia);
      if (app.eo >= 0) row.Shared('R', static_cast<uint32_t>(app.eo));
      row.End();
      ++written;
    }
  }
  // The page margins have to come after the sheet data, as the schema fixes the order of these
  // elements.
  out +=
      "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
      "header=\"0.3\" footer=\"0.3\"/></worksheet>";
  return out;
}

// Call this only after Sheet: both counts and the order of the texts come from the cells already
// written. The position of an entry here is the index those cells hold.
std::string SharedStringsPart(const SharedStrings& strings) {
  std::string out = kXmlDeclaration;
  out += "<sst xmlns=\"";
  out += kNamespaceMain;
  out += "\" count=\"";
  AppendUint(out, strings.uses());
  out += "\" uniqueCount=\"";
  AppendUint(out, strings.table_size());
  out += "\">";
  for (std::size_t i = 0; i < strings.table_size(); ++i) {
    out += "<si><t>";
    // No generated text begins or ends with a space, so the element needs no xml:space attribute.
    AppendEscaped(out, strings.TableText(i));
    out += "</t></si>";
  }
  out += "</sst>";
  return out;
}

// The four cellXfs entries are, in order, the plain style and the three kStyle constants. The
// formats 164 and 165 are declared here because they are custom, while 14 is built in and needs no
// declaration. The count attributes are fixed text and must be changed along with the lists.
std::string StylesPart() {
  std::string out = kXmlDeclaration;
  out += "<styleSheet xmlns=\"";
  out += kNamespaceMain;
  out +=
      "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
      "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
      "<family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"4\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
      "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
  return out;
}

// The part names here must match the paths under which main adds the entries, with a leading slash
// added. The two .rels files are covered by the default for their extension.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

const char kRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// The sheet is found through r:id="rId1", which kWorkbookRels maps to its file; the two ids have
// to agree.
const char kWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/>"
    "</bookViews><sheets><sheet name=\"Applications\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";

// The targets are relative to the folder of the workbook part, so "styles.xml" means
// xl/styles.xml.
const char kWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

// Accepts only plain decimal digits that fill the whole argument: "", "-5", "+5", " 5" and "12x"
// are refused, as is a number too large for 64 bits. A number that parses but exceeds the limit is
// still stored in `rows`, so use it only when this returns true.
bool ParseRows(const char* text, uint64_t& rows) {
  std::string_view s(text);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), rows);
  return ec == std::errc() && end == s.data() + s.size() && rows <= kMaxDataRows;
}

}  // namespace

// Returns 2 for wrong arguments and 1 when building or writing the archive fails.
int main(int argc, char** argv) {
  uint64_t rows = 0;
  if (argc != 3 || !ParseRows(argv[1], rows)) {
    std::fprintf(stderr, "usage: make_workbook ROWS OUTPUT.xlsx   (ROWS from 0 to %llu)\n",
                 static_cast<unsigned long long>(kMaxDataRows));
    return 2;
  }

  Random random(kSeed);
  SharedStrings strings;
  std::vector<uint32_t> header;
  // Interned first, so the titles have the ids 0 to 17; they enter the table when Sheet writes row
  // 1.
  for (const char* title : kHeader) header.push_back(strings.Intern(title));
  Pools pools = MakePools(strings, random);

  // Has to run before SharedStringsPart below, although the sheet is the last entry of the
  // archive.
  std::string sheet = Sheet(rows, header, pools, random, strings);

  // The project's one ZIP writer: Deflate at libdeflate's level 6 (what
  // zlib-based writers use by default, so the sheet inflates like the files
  // users have), fixed time stamps, so the archive is the same from run to run.
  const std::size_t sheet_size = sheet.size();
  std::vector<testing_support::ZipEntry> entries;
  entries.push_back(testing_support::MakeEntry("[Content_Types].xml", kContentTypes));
  entries.push_back(testing_support::MakeEntry("_rels/.rels", kRootRels));
  entries.push_back(testing_support::MakeEntry("xl/workbook.xml", kWorkbook));
  entries.push_back(testing_support::MakeEntry("xl/_rels/workbook.xml.rels", kWorkbookRels));
  entries.push_back(testing_support::MakeEntry("xl/styles.xml", StylesPart()));
  entries.push_back(testing_support::MakeEntry("xl/sharedStrings.xml", SharedStringsPart(strings)));
  entries.push_back(testing_support::MakeEntry("xl/worksheets/sheet1.xml", std::move(sheet)));
  testing_support::ZipOptions options;
  options.zip64 = sheet_size > kMaxZipSize;
  std::string archive;
  // The output file is not opened until the archive is complete, so a failure here leaves an
  // existing file untouched.
  try {
    archive = testing_support::BuildZip(entries, options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_workbook: %s\n", failure.what());
    return 1;
  }
  // The parts are no longer needed once the archive is built; the sheet among them can be hundreds
  // of megabytes.
  entries.clear();

  std::FILE* file = std::fopen(argv[2], "wb");
  if (!file) {
    std::fprintf(stderr, "make_workbook: cannot create %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  bool written = std::fwrite(archive.data(), 1, archive.size(), file) == archive.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result matters too, as buffered bytes may fail to reach the disk only at that point.
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "make_workbook: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %llu data rows, sheet %zu bytes, %zu shared strings, archive %zu bytes\n", argv[2],
              static_cast<unsigned long long>(rows), sheet_size, strings.table_size(), archive.size());
  return 0;
}
