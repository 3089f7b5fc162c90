#include "container/zip.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "container/little_endian.h"

namespace container {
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

// Bytes handed to or taken from the inflater in one call: its counts are
// 32-bit.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// Buffer for members that are only checked, never kept.
constexpr std::size_t kVerifyBufferSize = std::size_t{1} << 18;
// What Extract reserves at most before the bytes arrive, and the least it
// asks the reader for at a time.
constexpr uint64_t kFirstReservation = uint64_t{1} << 20;
constexpr std::size_t kExtractPiece = std::size_t{1} << 16;
// Deflate data read from the source at a time (less for a smaller member).
constexpr std::size_t kInputPiece = std::size_t{1} << 17;

// Little-endian reads at a checked offset.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  uint16_t U16(uint64_t at) const { return LoadU16(bytes_, static_cast<std::size_t>(at)); }
  uint32_t U32(uint64_t at) const { return LoadU32(bytes_, static_cast<std::size_t>(at)); }
  uint64_t U64(uint64_t at) const { return LoadU64(bytes_, static_cast<std::size_t>(at)); }
  std::string_view Slice(uint64_t at, uint64_t length) const { return bytes_.substr(at, length); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

struct DirectoryLocation {
  uint64_t entries;
  uint64_t size;
  uint64_t offset;
};

// Whether the `length` bytes at `offset` lie within the archive.
bool Has(const ByteSource& archive, uint64_t offset, uint64_t length) {
  return offset <= archive.size() && length <= archive.size() - offset;
}

// The message of a failed read of the archive.
std::string ReadFailure(const ByteSource& archive, uint32_t code) {
  return code == ByteSource::kShort ? std::string(kNotZipMessage) : archive.ErrorMessage(code);
}

// Finds the end-of-central-directory record, searching back over a possible
// archive comment, and follows the ZIP64 locator when a field overflows. Only
// the end of the archive is read for it (and a ZIP64 end record).
Result<DirectoryLocation> FindDirectory(const ByteSource& archive) {
  const uint64_t size = archive.size();
  if (size < kEndSize) return Error{kNotZipMessage};
  // The end record, its comment and the locator before it lie in the tail;
  // offsets below are the archive's, `base` being where the tail starts.
  const uint64_t base = size - std::min<uint64_t>(size, kEndSize + kMaxCommentSize + kZip64LocatorSize);
  Result<std::string> tail_bytes = ReadBytes(archive, base, static_cast<std::size_t>(size - base), kNotZipMessage);
  if (!tail_bytes) return std::move(tail_bytes).error();
  const Reader tail(tail_bytes.value());
  uint64_t lowest = size - kEndSize > kMaxCommentSize ? size - kEndSize - kMaxCommentSize : 0;
  uint64_t at = size - kEndSize;
  for (;; --at) {
    if (tail.U32(at - base) == kEndSignature && at + kEndSize + tail.U16(at - base + 20) <= size) break;
    if (at == lowest) return Error{kNotZipMessage};
  }
  DirectoryLocation where{tail.U16(at - base + 10), tail.U32(at - base + 12), tail.U32(at - base + 16)};
  bool overflow = where.entries == 0xFFFF || where.size == 0xFFFFFFFF || where.offset == 0xFFFFFFFF;
  if (overflow && at >= kZip64LocatorSize && tail.U32(at - base - kZip64LocatorSize) == kZip64LocatorSignature) {
    uint64_t record = tail.U64(at - base - kZip64LocatorSize + 8);
    if (!Has(archive, record, kZip64EndSize)) return Error{kNotZipMessage};
    Result<std::string> record_bytes = ReadBytes(archive, record, kZip64EndSize, kNotZipMessage);
    if (!record_bytes) return std::move(record_bytes).error();
    const Reader in(record_bytes.value());
    if (in.U32(0) != kZip64EndSignature) return Error{kNotZipMessage};
    where = DirectoryLocation{in.U64(32), in.U64(40), in.U64(48)};
  }
  if (!Has(archive, where.offset, where.size)) return Error{kNotZipMessage};
  // Each entry takes at least 46 bytes: a count that cannot fit is a lie, and
  // must not size any allocation.
  if (where.entries > where.size / kDirectoryEntrySize) return Error{kNotZipMessage};
  return where;
}

// Replaces saturated 32-bit fields with the values of a ZIP64 extra field.
bool ApplyZip64Extra(std::string_view extra, Member& member) {
  Reader in(extra);
  uint64_t at = 0;
  while (in.Has(at, 4)) {
    uint16_t id = in.U16(at);
    uint16_t length = in.U16(at + 2);
    if (!in.Has(at + 4, length)) return true;
    if (id == kZip64ExtraId) {
      uint64_t field = at + 4;
      uint64_t end = field + length;
      auto take = [&](uint64_t& value) {
        if (value != 0xFFFFFFFF) return true;
        if (field + 8 > end) return false;
        value = in.U64(field);
        field += 8;
        return true;
      };
      return take(member.uncompressed_size) && take(member.compressed_size) && take(member.local_header_offset);
    }
    at += 4 + length;
  }
  return true;
}

}  // namespace

Result<std::vector<Member>> ReadDirectory(const ByteSource& archive) {
  Result<DirectoryLocation> location = FindDirectory(archive);
  if (!location) return std::move(location).error();
  const DirectoryLocation& where = location.value();
  // Within the archive, so no larger than what is really there.
  Result<std::string> directory =
      ReadBytes(archive, where.offset, static_cast<std::size_t>(where.size), kNotZipMessage);
  if (!directory) return std::move(directory).error();
  const Reader in(directory.value());

  std::vector<Member> members;
  members.reserve(where.entries);
  uint64_t at = 0;
  uint64_t end = where.size;
  for (uint64_t i = 0; i < where.entries; ++i) {
    if (at + kDirectoryEntrySize > end || in.U32(at) != kDirectorySignature) return Error{kNotZipMessage};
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
    if (at + kDirectoryEntrySize + variable > end) return Error{kNotZipMessage};
    member.name = std::string(in.Slice(at + kDirectoryEntrySize, name_length));
    if (!ApplyZip64Extra(in.Slice(at + kDirectoryEntrySize + name_length, extra_length), member)) {
      return Error{kNotZipMessage};
    }
    members.push_back(std::move(member));
    at += kDirectoryEntrySize + variable;
  }
  return members;
}

// ISA-L's inflate keeps a large state (its Huffman tables and the 32 KiB
// history); it lives on the heap, once per member read.
struct MemberReader::Inflater {
  inflate_state state;
};

MemberReader::MemberReader(MemberReader&&) noexcept = default;
MemberReader& MemberReader::operator=(MemberReader&&) noexcept = default;
MemberReader::~MemberReader() = default;

Result<MemberReader> MemberReader::Open(std::shared_ptr<const ByteSource> archive, const Member& member) {
  if (member.method != kMethodStored && member.method != kMethodDeflate) {
    return Error{"zip: unsupported compression algorithm"};
  }
  const uint64_t header = member.local_header_offset;
  if (!Has(*archive, header, kLocalHeaderSize)) return Error{kNotZipMessage};
  char local[kLocalHeaderSize];
  if (const uint32_t code = archive->ReadAt(header, local, kLocalHeaderSize); code != ByteSource::kDone) {
    return Error{ReadFailure(*archive, code)};
  }
  const Reader in(std::string_view(local, kLocalHeaderSize));
  if (in.U32(0) != kLocalSignature) return Error{kNotZipMessage};
  uint64_t data = header + kLocalHeaderSize + in.U16(26) + in.U16(28);
  if (!Has(*archive, data, member.compressed_size)) return Error{kNotZipMessage};

  MemberReader reader;
  reader.name_ = member.name;
  reader.source_ = std::move(archive);
  reader.next_ = data;
  reader.remaining_ = member.compressed_size;
  reader.method_ = member.method;
  // Some writers (LibreOffice among them) store an empty member as Deflate
  // with no data at all rather than as an empty Deflate stream. A member that
  // declares no bytes, no checksum and holds nothing is read as empty; any
  // other stream that stops short stays corrupt.
  if (member.method == kMethodDeflate && member.compressed_size == 0 && member.uncompressed_size == 0 &&
      member.crc32 == 0) {
    reader.method_ = kMethodStored;
  }
  reader.expected_crc_ = member.crc32;
  reader.expected_size_ = member.uncompressed_size;
  // The declared size is outside input: one the data cannot reach is refused
  // before anything is read.
  const uint64_t reachable =
      member.method == kMethodStored ? member.compressed_size : member.compressed_size * kMaxDeflateRatio + 64;
  if (member.uncompressed_size > reachable) return Error{reader.SizeMismatch()};
  if (reader.method_ == kMethodDeflate) {
    // The data comes through this buffer piece by piece, read as the
    // inflater needs it (on whichever thread reads the member).
    reader.input_capacity_ = static_cast<std::size_t>(std::min<uint64_t>(member.compressed_size, kInputPiece));
    reader.input_ = std::make_unique_for_overwrite<char[]>(reader.input_capacity_);
    reader.inflater_ = std::make_unique<Inflater>();
    isal_inflate_init(&reader.inflater_->state);
    // Raw Deflate, with the CRC-32 of the output kept as it goes.
    reader.inflater_->state.crc_flag = ISAL_GZIP_NO_HDR;
  }
  return reader;
}

std::string MemberReader::SizeMismatch() const { return "zip: size mismatch in member " + name_; }

std::string MemberReader::Message(Fault fault) const {
  switch (fault) {
    case Fault::kNone:
      break;
    case Fault::kCorrupt:
      return "flate: corrupt input";
    case Fault::kSizeMismatch:
      return SizeMismatch();
    case Fault::kChecksum:
      return "zip: checksum error";
    case Fault::kRead:
      return ReadFailure(*source_, read_failure_);
  }
  return {};
}

MemberReader::Fault MemberReader::Finish() {
  ended_ = true;
  if (produced_ != expected_size_) return Fault::kSizeMismatch;
  if (crc_ != expected_crc_) return Fault::kChecksum;
  return Fault::kNone;
}

Result<std::size_t> MemberReader::Read(char* out, std::size_t capacity) {
  std::size_t got = 0;
  if (Fault fault = ReadInto(out, capacity, got); fault != Fault::kNone) return Error{Message(fault)};
  return got;
}

MemberReader::Fault MemberReader::ReadInto(char* out, std::size_t capacity, std::size_t& got) {
  got = 0;
  // A fault is final: the inflater's state is no longer worth anything, and
  // a later read must not look like a clean end.
  if (fault_ == Fault::kNone) fault_ = ReadPiece(out, capacity, got);
  return fault_;
}

MemberReader::Fault MemberReader::ReadPiece(char* out, std::size_t capacity, std::size_t& got) {
  if (ended_) return Fault::kNone;
  // Never more than the member declares: a longer member fails as soon as it
  // goes past its size, after a one-byte look beyond it.
  const uint64_t left = expected_size_ - produced_;
  std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(capacity, left + 1));
  want = std::min(want, kMaxPiece);
  if (want == 0) return Finish();

  std::size_t produced = 0;
  if (method_ == kMethodStored) {
    produced = static_cast<std::size_t>(std::min<uint64_t>(want, remaining_));
    if (produced > 0) {
      if (const uint32_t code = source_->ReadAt(next_, out, produced); code != ByteSource::kDone) {
        read_failure_ = code;
        return Fault::kRead;
      }
      next_ += produced;
      remaining_ -= produced;
    }
    crc_ = libdeflate_crc32(crc_, out, produced);
  } else {
    inflate_state& state = inflater_->state;
    state.next_out = reinterpret_cast<uint8_t*>(out);
    state.avail_out = static_cast<uint32_t>(want);
    while (state.avail_out > 0 && state.block_state != ISAL_BLOCK_FINISH) {
      if (state.avail_in == 0 && remaining_ > 0) {
        const auto feed = static_cast<std::size_t>(std::min<uint64_t>(remaining_, input_capacity_));
        if (const uint32_t code = source_->ReadAt(next_, input_.get(), feed); code != ByteSource::kDone) {
          read_failure_ = code;
          return Fault::kRead;
        }
        next_ += feed;
        remaining_ -= feed;
        state.next_in = reinterpret_cast<uint8_t*>(input_.get());
        state.avail_in = static_cast<uint32_t>(feed);
      }
      const uint32_t before_out = state.avail_out;
      const uint32_t before_in = state.avail_in;
      int status = isal_inflate(&state);
      if (status < 0) return Fault::kCorrupt;
      // No progress before the stream's end: the data is cut short.
      if (state.avail_out == before_out && state.avail_in == before_in && state.block_state != ISAL_BLOCK_FINISH) {
        return Fault::kCorrupt;
      }
    }
    produced = want - state.avail_out;
    crc_ = state.crc;
  }
  produced_ += produced;
  if (produced_ > expected_size_) {
    ended_ = true;
    return Fault::kSizeMismatch;
  }
  if (produced == 0) return Finish();
  got = produced;
  return Fault::kNone;
}

Result<void> MemberReader::Verify() {
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kVerifyBufferSize);
  for (;;) {
    Result<std::size_t> got = Read(buffer.get(), kVerifyBufferSize);
    if (!got) return std::move(got).error();
    if (got.value() == 0) return {};
  }
}

Result<std::string> Extract(std::shared_ptr<const ByteSource> archive, const Member& member) {
  Result<MemberReader> reader = MemberReader::Open(std::move(archive), member);
  if (!reader) return std::move(reader).error();
  std::string out;
  // Grows with the bytes that really arrive; the declared size only caps the
  // first reservation.
  out.reserve(static_cast<std::size_t>(std::min<uint64_t>(member.uncompressed_size, kFirstReservation)));
  for (;;) {
    if (out.capacity() - out.size() < kExtractPiece)
      out.reserve(std::max(out.capacity() * 2, out.size() + kExtractPiece));
    std::size_t old = out.size();
    out.resize(out.capacity());
    std::size_t got = 0;
    if (const MemberReader::Fault failed = reader.value().ReadInto(out.data() + old, out.size() - old, got);
        failed != MemberReader::Fault::kNone) {
      return Error{reader.value().Message(failed)};
    }
    out.resize(old + got);
    if (got == 0) return out;
  }
}

}  // namespace container
