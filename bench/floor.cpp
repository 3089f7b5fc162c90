// floor WORKBOOK.xlsx [MEMBER]
//
// The least work any converter of the workbook has to do: inflate the sheet
// member (xl/worksheets/sheet1.xml unless MEMBER names another) in one call
// into one buffer, as the tool does, then touch every byte of it once (count
// the '<'). Prints the size, the count, the time of each step and their sum in
// milliseconds, and the peak memory, one "name value" pair a line:
//
//   sheet_bytes 655340798
//   tags 21345678
//   inflate_ms 812.345
//   pass_ms 41.002
//   total_ms 853.347
//   peak_rss_kib 725432
//
// Reading the archive file is left out of the times: it comes from the page
// cache in a benchmark and is small next to the inflated sheet. Knows plain
// ZIP archives only (no ZIP64, which no generated workbook needs); anything
// else is refused with a message and status 1, never read out of bounds.
#include <libdeflate.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Fail("usage: floor WORKBOOK.xlsx [MEMBER]");
  const std::string_view member_name = argc == 3 ? argv[2] : kDefaultMember;

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) return Fail(std::string("cannot open ") + argv[1]);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return Fail(std::string("cannot read ") + argv[1]);

  Member member;
  if (!FindMember(Archive{bytes}, member_name, member)) {
    return Fail(std::string("no readable Deflate member ") + std::string(member_name) + " in " + argv[1]);
  }

  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return Fail("cannot allocate the decompressor");
  // Not cleared first: the inflating writes every byte, and clearing would be
  // a pass the floor does not need.
  std::unique_ptr<char[]> sheet(new char[member.size]);
  std::size_t produced = 0;
  libdeflate_result result = libdeflate_deflate_decompress(inflater.get(), member.compressed.data(),
                                                           member.compressed.size(), sheet.get(), member.size,
                                                           &produced);
  const auto inflated = std::chrono::steady_clock::now();
  if (result != LIBDEFLATE_SUCCESS || produced != member.size) return Fail("damaged Deflate data");

  // The count is printed, so the compiler has to keep the loop.
  uint64_t tags = 0;
  const char* p = sheet.get();
  for (std::size_t i = 0; i < produced; ++i) tags += p[i] == '<';
  const auto passed = std::chrono::steady_clock::now();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double inflate_ms = Milliseconds(inflated - start);
  const double pass_ms = Milliseconds(passed - inflated);
  std::printf("sheet_bytes %zu\ntags %llu\ninflate_ms %.3f\npass_ms %.3f\ntotal_ms %.3f\npeak_rss_kib %ld\n", produced,
              static_cast<unsigned long long>(tags), inflate_ms, pass_ms, inflate_ms + pass_ms, usage.ru_maxrss);
  return 0;
}
