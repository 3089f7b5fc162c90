// floor WORKBOOK.xlsx [MEMBER]
//
// The least work any converter of the workbook has to do, streaming as the
// tool does: read the file as the tool reads it (by position: the end of the
// archive, its directory, the member's local header, then the member's data
// piece by piece into one reused buffer), inflate the sheet member
// (xl/worksheets/sheet1.xml unless MEMBER names another) piece by piece into
// one small buffer with ISA-L, the inflater the tool uses, and touch every
// byte of each piece once (count the '<'). No whole-sheet or whole-file
// buffer is made. One thread does everything, so the floor is the cost of the
// bytes on one core; read_ms is the time spent reading, in all. Prints the size, the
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
#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
  }
  uint32_t U32(uint64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
};

// The file, read by position as the tool reads it; the time spent reading
// is added up.
struct File {
  int fd = -1;
  uint64_t size = 0;
  std::chrono::steady_clock::duration reading{};

  // The `n` bytes at `at`, read whole; false when they are not all there.
  bool Read(uint64_t at, std::size_t n, char* out) {
    const auto before = std::chrono::steady_clock::now();
    bool ok = at <= size && n <= size - at;
    while (ok && n > 0) {
      const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(at));
      ok = got > 0;
      if (!ok) break;
      out += got;
      at += static_cast<uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    reading += std::chrono::steady_clock::now() - before;
    return ok;
  }
  std::string ReadString(uint64_t at, std::size_t n, bool& ok) {
    std::string bytes(n, '\0');
    ok = Read(at, n, bytes.data());
    return bytes;
  }
};

struct Member {
  uint64_t data = 0;  // where its compressed bytes start in the file
  uint64_t compressed_size = 0;
  uint64_t size = 0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "floor: %s\n", message.c_str());
  return 1;
}

// Finds `name` through the central directory. False for anything this
// program does not understand.
bool FindMember(File& file, std::string_view name, Member& found) {
  if (file.size < kEndSize) return false;
  // The end record lies within the last bytes, behind a comment at most.
  const uint64_t base = file.size > kEndSize + kMaxCommentSize ? file.size - kEndSize - kMaxCommentSize : 0;
  bool ok = false;
  const std::string tail_bytes = file.ReadString(base, static_cast<std::size_t>(file.size - base), ok);
  if (!ok) return false;
  const Archive tail{tail_bytes};
  uint64_t end = tail_bytes.size() - kEndSize;
  while (tail.U32(end) != kEndSignature) {
    if (end == 0) return false;
    --end;
  }
  uint64_t entries = tail.U16(end + 10);
  const std::string directory_bytes = file.ReadString(tail.U32(end + 16), tail.U32(end + 12), ok);
  if (!ok) return false;
  const Archive zip{directory_bytes};
  uint64_t at = 0;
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
      const std::string local_bytes = file.ReadString(header, kLocalHeaderSize, ok);
      const Archive local{local_bytes};
      if (!ok || local.U32(0) != kLocalSignature) return false;
      found.data = header + kLocalHeaderSize + local.U16(26) + local.U16(28);
      found.compressed_size = compressed_size;
      found.size = size;
      if (found.data > file.size || compressed_size > file.size - found.data) return false;
      if (size > compressed_size * kMaxDeflateRatio + kDeflateSlack) return false;
      return true;
    }
    at += kDirectoryEntrySize + variable;
  }
  return false;
}

// The piece the sheet is inflated into, as large as the tool's pieces.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;
// The compressed bytes read at a time, as the tool reads them.
constexpr std::size_t kInputSize = std::size_t{1} << 17;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Fail("usage: floor WORKBOOK.xlsx [MEMBER]");
  const std::string_view member_name = argc == 3 ? argv[2] : kDefaultMember;

  File file;
  const auto start = std::chrono::steady_clock::now();
  file.fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0) return Fail(std::string("cannot open ") + argv[1]);
  file.size = static_cast<uint64_t>(info.st_size);
  file.reading += std::chrono::steady_clock::now() - start;

  Member member;
  if (!FindMember(file, member_name, member)) {
    return Fail(std::string("no readable Deflate member ") + std::string(member_name) + " in " + argv[1]);
  }

  // The state is large (Huffman tables, the 32 KiB history): on the heap.
  std::unique_ptr<inflate_state> state(new inflate_state);
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_DEFLATE;  // raw Deflate, no checksum: the floor checks nothing
  std::unique_ptr<char[]> input(new char[kInputSize]);
  uint64_t next_in = member.data;
  uint64_t remaining_in = member.compressed_size;
  std::unique_ptr<char[]> piece(new char[kPieceSize]);

  // Each piece is inflated, then passed over; the clock is read between the
  // two, a few hundred times in all, which costs nothing next to the work.
  std::chrono::steady_clock::duration inflating{}, passing{};
  uint64_t produced = 0;
  uint64_t tags = 0;  // printed, so the compiler has to keep the loop
  for (;;) {
    state->next_out = reinterpret_cast<uint8_t*>(piece.get());
    state->avail_out = static_cast<uint32_t>(kPieceSize);
    int status = ISAL_DECOMP_OK;
    // Inflating until the piece is full, reading the data as it is needed
    // (the reading is timed apart).
    std::chrono::steady_clock::duration inflated_here{};
    while (state->avail_out > 0 && state->block_state != ISAL_BLOCK_FINISH) {
      if (state->avail_in == 0 && remaining_in > 0) {
        const auto feed = static_cast<std::size_t>(remaining_in < kInputSize ? remaining_in : kInputSize);
        if (!file.Read(next_in, feed, input.get())) return Fail("the file ended before the member's data");
        next_in += feed;
        remaining_in -= feed;
        state->next_in = reinterpret_cast<uint8_t*>(input.get());
        state->avail_in = static_cast<uint32_t>(feed);
      }
      const uint32_t before_in = state->avail_in;
      const uint32_t before_out = state->avail_out;
      const auto before = std::chrono::steady_clock::now();
      status = isal_inflate(state.get());
      inflated_here += std::chrono::steady_clock::now() - before;
      if (status != ISAL_DECOMP_OK) return Fail("damaged Deflate data");
      if (state->avail_in == before_in && state->avail_out == before_out) break;
    }
    const std::size_t got = kPieceSize - state->avail_out;
    const auto inflated = std::chrono::steady_clock::now();
    tags += CountTags(piece.get(), got);
    passing += std::chrono::steady_clock::now() - inflated;
    inflating += inflated_here;
    produced += got;
    if (state->block_state == ISAL_BLOCK_FINISH) break;
    if (got == 0) return Fail("damaged Deflate data: the stream stops short");
  }
  if (produced != member.size) return Fail("the sheet inflates to another size than declared");

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  ::close(file.fd);
  const double read_ms = Milliseconds(file.reading);
  const double inflate_ms = Milliseconds(inflating);
  const double pass_ms = Milliseconds(passing);
  std::printf(
      "sheet_bytes %llu\ntags %llu\nread_ms %.3f\ninflate_ms %.3f\npass_ms %.3f\ntotal_ms %.3f\npeak_rss_kib %ld\n",
      static_cast<unsigned long long>(produced), static_cast<unsigned long long>(tags), read_ms, inflate_ms, pass_ms,
      read_ms + inflate_ms + pass_ms, usage.ru_maxrss);
  return 0;
}
