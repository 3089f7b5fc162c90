// floor WORKBOOK.xlsx [MEMBER]
//
// The least work any converter of the workbook has to do, streaming as the
// tool does: read the file into memory as the tool reads it, inflate the
// sheet member (xl/worksheets/sheet1.xml unless MEMBER names another) piece by
// piece into one small buffer with ISA-L, the inflater the tool uses, and
// touch every byte of each piece once (count the '<'). No whole-sheet buffer
// is made: the memory is the file and one piece. One thread does everything,
// so the floor is the cost of the bytes on one core. Prints the size, the
// count, the time of each step and their sum in milliseconds, and the peak
// memory, one "name value" pair a line:
//
//   sheet_bytes 590484421
//   tags 66396677
//   read_ms 157.255
//   inflate_ms 255.684
//   pass_ms 45.706
//   total_ms 458.644
//   peak_rss_kib 58504
//
// Knows plain ZIP archives only (no ZIP64, which no benchmark workbook needs);
// anything else is refused with a message and status 1, never read out of
// bounds. The inflated size must match the one the directory declares.
#include <isa-l/igzip_lib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr char kDefaultMember[] = "xl/worksheets/sheet1.xml";

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr uint16_t kMethodDeflate = 8;
// A Deflate stream cannot expand beyond this ratio; a larger declared size is
// a damaged archive, not a reason to allocate.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 64;

struct Archive {
  std::string_view bytes;
  bool Has(uint64_t at, uint64_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  uint16_t U16(uint64_t at) const {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  }
  uint32_t U32(uint64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
};

struct Member {
  std::string_view compressed;
  uint64_t size = 0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "floor: %s\n", message.c_str());
  return 1;
}

// Finds `name` through the central directory. False for anything this
// program does not understand.
bool FindMember(const Archive& zip, std::string_view name, Member& found) {
  if (zip.bytes.size() < kEndSize) return false;
  uint64_t lowest = zip.bytes.size() > kEndSize + kMaxCommentSize ? zip.bytes.size() - kEndSize - kMaxCommentSize : 0;
  uint64_t end = zip.bytes.size() - kEndSize;
  while (zip.U32(end) != kEndSignature) {
    if (end == lowest) return false;
    --end;
  }
  uint64_t entries = zip.U16(end + 10);
  uint64_t at = zip.U32(end + 16);
  for (uint64_t i = 0; i < entries; ++i) {
    if (!zip.Has(at, kDirectoryEntrySize) || zip.U32(at) != kDirectorySignature) return false;
    uint16_t method = zip.U16(at + 10);
    uint64_t compressed_size = zip.U32(at + 20);
    uint64_t size = zip.U32(at + 24);
    uint64_t name_length = zip.U16(at + 28);
    uint64_t variable = name_length + zip.U16(at + 30) + zip.U16(at + 32);
    uint64_t header = zip.U32(at + 42);
    if (!zip.Has(at + kDirectoryEntrySize, variable)) return false;
    if (zip.bytes.substr(at + kDirectoryEntrySize, name_length) == name) {
      if (method != kMethodDeflate) return false;
      if (!zip.Has(header, kLocalHeaderSize) || zip.U32(header) != kLocalSignature) return false;
      uint64_t data = header + kLocalHeaderSize + zip.U16(header + 26) + zip.U16(header + 28);
      if (!zip.Has(data, compressed_size)) return false;
      if (size > compressed_size * kMaxDeflateRatio + kDeflateSlack) return false;
      found.compressed = zip.bytes.substr(data, compressed_size);
      found.size = size;
      return true;
    }
    at += kDirectoryEntrySize + variable;
  }
  return false;
}

// The piece the sheet is inflated into, as large as the tool's pieces.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The '<' among `size` bytes: blocks of a fixed 64 bytes, which the compiler
// turns into wide compares at -O2, then the rest one by one.
uint64_t CountTags(const char* p, std::size_t size) {
  constexpr std::size_t kBlock = 64;
  uint64_t count = 0;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    unsigned block = 0;
    for (std::size_t k = 0; k < kBlock; ++k) block += p[i + k] == '<' ? 1u : 0u;
    count += block;
  }
  for (; i < size; ++i) count += p[i] == '<';
  return count;
}

// The whole file in one buffer, read as the tool reads it: one buffer of the
// file's size, filled by the system's reads (not cleared first).
bool ReadFile(const char* path, std::unique_ptr<char[]>& bytes, std::size_t& size) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long end = ok ? std::ftell(file) : -1;
  ok = ok && end >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    size = static_cast<std::size_t>(end);
    bytes.reset(new char[size]);
    ok = std::fread(bytes.get(), 1, size, file) == size;
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Fail("usage: floor WORKBOOK.xlsx [MEMBER]");
  const std::string_view member_name = argc == 3 ? argv[2] : kDefaultMember;

  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<char[]> file;
  std::size_t file_size = 0;
  if (!ReadFile(argv[1], file, file_size)) return Fail(std::string("cannot read ") + argv[1]);
  const std::string_view bytes(file.get(), file_size);
  const auto read = std::chrono::steady_clock::now();

  Member member;
  if (!FindMember(Archive{bytes}, member_name, member)) {
    return Fail(std::string("no readable Deflate member ") + std::string(member_name) + " in " + argv[1]);
  }

  // The state is large (Huffman tables, the 32 KiB history): on the heap.
  std::unique_ptr<inflate_state> state(new inflate_state);
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_DEFLATE;  // raw Deflate, no checksum: the floor checks nothing
  state->next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(member.compressed.data()));
  state->avail_in = static_cast<uint32_t>(member.compressed.size());
  std::unique_ptr<char[]> piece(new char[kPieceSize]);

  // Each piece is inflated, then passed over; the clock is read between the
  // two, a few hundred times in all, which costs nothing next to the work.
  std::chrono::steady_clock::duration inflating{}, passing{};
  uint64_t produced = 0;
  uint64_t tags = 0;  // printed, so the compiler has to keep the loop
  for (;;) {
    const auto before = std::chrono::steady_clock::now();
    state->next_out = reinterpret_cast<uint8_t*>(piece.get());
    state->avail_out = static_cast<uint32_t>(kPieceSize);
    const int status = isal_inflate(state.get());
    const std::size_t got = kPieceSize - state->avail_out;
    const auto inflated = std::chrono::steady_clock::now();
    if (status != ISAL_DECOMP_OK) return Fail("damaged Deflate data");
    tags += CountTags(piece.get(), got);
    passing += std::chrono::steady_clock::now() - inflated;
    inflating += inflated - before;
    produced += got;
    if (state->block_state == ISAL_BLOCK_FINISH) break;
    if (got == 0) return Fail("damaged Deflate data: the stream stops short");
  }
  if (produced != member.size) return Fail("the sheet inflates to another size than declared");

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double read_ms = Milliseconds(read - start);
  const double inflate_ms = Milliseconds(inflating);
  const double pass_ms = Milliseconds(passing);
  std::printf("sheet_bytes %llu\ntags %llu\nread_ms %.3f\ninflate_ms %.3f\npass_ms %.3f\ntotal_ms %.3f\npeak_rss_kib %ld\n",
              static_cast<unsigned long long>(produced), static_cast<unsigned long long>(tags), read_ms, inflate_ms,
              pass_ms, read_ms + inflate_ms + pass_ms, usage.ru_maxrss);
  return 0;
}
