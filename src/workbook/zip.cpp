/*
 * Lists the members of a ZIP archive held in memory and unpacks one of them on request.
 * ReadDirectory has FindDirectory locate and bound the central directory, then walks its entries
 * and lets ApplyZip64Extra widen saturated sizes and offsets. Extract takes such a Member back
 * together with the same archive, because the member's offset counts from that archive's start.
 * Nothing is kept between the two calls, and a failure at any step comes back as an Error.
 */
#include "workbook/zip.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

namespace zip {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;

const char kNotZip[] = "zip: not a valid zip file";

// Little-endian reads at a checked offset.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // Subtracts instead of adding so that a huge length cannot wrap: with 100 bytes, offset 90 and
  // length 2^64-1, the sum would wrap to 89 and pass, while the compare with the 10 bytes left
  // fails.
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // The reads do no bounds check of their own, so callers establish the range first. The bytes 50
  // 4B give 0x4B50.
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
  uint32_t U32(uint64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  uint64_t U64(uint64_t at) const { return U32(at) | static_cast<uint64_t>(U32(at + 4)) << 32; }
  std::string_view Slice(uint64_t at, uint64_t length) const { return bytes_.substr(at, length); }
  std::size_t size() const { return bytes_.size(); }

 private:
  // Plain char may be signed: without the cast a byte such as 0x80 would extend to 0xFFFFFF80 and
  // spoil the higher bits of the joined value.
  uint32_t Byte(uint64_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view bytes_;
};

struct DirectoryLocation {
  uint64_t entries;
  uint64_t size;
  uint64_t offset;
};

// Finds the end-of-central-directory record, searching back over a possible
// archive comment, and follows the ZIP64 locator when a field overflows.
Result<DirectoryLocation> FindDirectory(const Reader& in) {
  if (in.size() < kEndSize) return Error{kNotZip};
  // The comment length is a 16-bit field, which bounds the search. For 100000 bytes it starts at
  // 99978 and goes down to 34443; a short archive is searched down to 0.
  std::size_t lowest = in.size() - kEndSize > kMaxCommentSize ? in.size() - kEndSize - kMaxCommentSize : 0;
  std::size_t at = in.size() - kEndSize;
  for (;; --at) {
    // The signature can also occur by chance inside a comment, so the comment length found with it
    // must fit in the archive too. Bytes left over after the comment are tolerated.
    if (in.U32(at) == kEndSignature && at + kEndSize + in.U16(at + 20) <= in.size()) break;
    // Tested before the decrement, since `at` is unsigned and would wrap below 0.
    if (at == lowest) return Error{kNotZip};
  }
  DirectoryLocation where{in.U16(at + 10), in.U32(at + 12), in.U32(at + 16)};
  bool overflow = where.entries == 0xFFFF || where.size == 0xFFFFFFFF || where.offset == 0xFFFFFFFF;
  // Without a locator the saturated values are taken literally, as in an archive that really has
  // 65535 entries. The test on `at` keeps the subtraction from wrapping.
  if (overflow && at >= kZip64LocatorSize && in.U32(at - kZip64LocatorSize) == kZip64LocatorSignature) {
    uint64_t record = in.U64(at - kZip64LocatorSize + 8);
    if (!in.Has(record, kZip64EndSize) || in.U32(record) != kZip64EndSignature) return Error{kNotZip};
    where = DirectoryLocation{in.U64(record + 32), in.U64(record + 40), in.U64(record + 48)};
  }
  // ReadDirectory relies on this: every read it makes below offset + size is inside the archive.
  if (!in.Has(where.offset, where.size)) return Error{kNotZip};
  // Each entry takes at least 46 bytes: a count that cannot fit is a lie, and
  // must not size any allocation.
  if (where.entries > where.size / kDirectoryEntrySize) return Error{kNotZip};
  return where;
}

// Replaces saturated 32-bit fields with the values of a ZIP64 extra field.
bool ApplyZip64Extra(std::string_view extra, Member& member) {
  Reader in(extra);
  uint64_t at = 0;
  while (in.Has(at, 4)) {
    uint16_t id = in.U16(at);
    uint16_t length = in.U16(at + 2);
    // A block that claims more than is left ends the walk without an error, and the member keeps
    // its 32-bit values.
    if (!in.Has(at + 4, length)) return true;
    if (id == kZip64ExtraId) {
      uint64_t field = at + 4;
      uint64_t end = field + length;
      // The block holds 8-byte values only for the saturated fields, so `field` advances only when
      // one is taken. With a 16-byte block and only the compressed size and the offset saturated,
      // they come from bytes 0 to 7 and 8 to 15. A block too short for a saturated field fails.
      auto take = [&](uint64_t& value) {
        if (value != 0xFFFFFFFF) return true;
        if (field + 8 > end) return false;
        value = in.U64(field);
        field += 8;
        return true;
      };
      // The order of the calls is the order of the values in the block and must not change.
      return take(member.uncompressed_size) && take(member.compressed_size) &&
             take(member.local_header_offset);
    }
    at += 4 + length;
  }
  return true;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

Result<std::vector<Member>> ReadDirectory(std::string_view archive) {
  Reader in(archive);
  Result<DirectoryLocation> location = FindDirectory(in);
  if (!location) return std::move(location).error();
  const DirectoryLocation& where = location.value();

  std::vector<Member> members;
  // FindDirectory has limited the count to size / 46, so the reservation stays in proportion to
  // the archive.
  members.reserve(where.entries);
  uint64_t at = where.offset;
  uint64_t end = where.offset + where.size;
  for (uint64_t i = 0; i < where.entries; ++i) {
    if (at + kDirectoryEntrySize > end || in.U32(at) != kDirectorySignature) return Error{kNotZip};
    Member member;
    member.flags = in.U16(at + 8);
    member.method = in.U16(at + 10);
    member.crc32 = in.U32(at + 16);
    member.compressed_size = in.U32(at + 20);
    member.uncompressed_size = in.U32(at + 24);
    uint16_t name_length = in.U16(at + 28);
    uint16_t extra_length = in.U16(at + 30);
    uint16_t comment_length = in.U16(at + 32);
    member.local_header_offset = in.U32(at + 42);
    uint64_t variable = static_cast<uint64_t>(name_length) + extra_length + comment_length;
    // Checked before the name and extra field are sliced. A name of 8 bytes and an extra field of
    // 20 put the next entry 74 bytes further on.
    if (at + kDirectoryEntrySize + variable > end) return Error{kNotZip};
    member.name = std::string(in.Slice(at + kDirectoryEntrySize, name_length));
    if (!ApplyZip64Extra(in.Slice(at + kDirectoryEntrySize + name_length, extra_length), member)) {
      return Error{kNotZip};
    }
    members.push_back(std::move(member));
    at += kDirectoryEntrySize + variable;
  }
  return members;
}

Result<std::string> Extract(std::string_view archive, const Member& member) {
  if (member.method != kMethodStored && member.method != kMethodDeflate) {
    return Error{"zip: unsupported compression algorithm"};
  }
  Reader in(archive);
  uint64_t header = member.local_header_offset;
  if (!in.Has(header, kLocalHeaderSize) || in.U32(header) != kLocalSignature) return Error{kNotZip};
  // The local header has its own name and extra lengths, which can differ from the directory's, so
  // the data is found with these. With lengths 8 and 0 it starts 38 bytes after the header.
  uint64_t data = header + kLocalHeaderSize + in.U16(header + 26) + in.U16(header + 28);
  if (!in.Has(data, member.compressed_size)) return Error{kNotZip};
  std::string_view compressed = in.Slice(data, member.compressed_size);

  const std::string size_mismatch = "zip: size mismatch in member " + member.name;
  std::string out;
  if (member.method == kMethodStored) {
    if (member.uncompressed_size != member.compressed_size) return Error{size_mismatch};
    out.assign(compressed);
  } else {
    // The declared size is outside input: a size the data cannot reach is
    // refused before anything is allocated for it.
    if (member.uncompressed_size > compressed.size() * kMaxDeflateRatio + 64) return Error{size_mismatch};
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return Error{"flate: out of memory"};
    out.resize(member.uncompressed_size);
    std::size_t produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress(
        inflater.get(), compressed.data(), compressed.size(), out.data(), out.size(), &produced);
    // The buffer has exactly the declared size: running out of space means the stream holds more
    // than declared, and a smaller `produced` below means it holds less.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return Error{size_mismatch};
    if (result != LIBDEFLATE_SUCCESS) return Error{"flate: corrupt input"};
    if (produced != out.size()) return Error{size_mismatch};
  }
  // Covers both methods, as the checksum is of the unpacked bytes.
  if (libdeflate_crc32(0, out.data(), out.size()) != member.crc32) return Error{"zip: checksum error"};
  return out;
}

}  // namespace zip
