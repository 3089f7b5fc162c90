// The ZIP container: the central directory and the inflating of members.
//
// Takes the archive as a source read by position (source.h); gives back the
// members in directory order and, for one member, its bytes inflated piece by
// piece and checked against the declared size and CRC-32. Only the bytes
// needed are read: the end of the archive, its directory, a member's local
// header, and its data in pieces into a reused buffer. A member is never
// inflated whole into memory unless the caller asks for that (Extract);
// declared sizes never size an allocation, and nothing is read outside the
// archive. A source whose bytes turn out to be missing (a file that shrank)
// gives "zip: not a valid zip file"; one that fails to read gives its read
// error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/source.h"
#include "result.h"

namespace container {

// The message for data that is not a ZIP archive, or whose bytes are not all
// there; also what an encrypted package is refused with.
inline constexpr char kNotZipMessage[] = "zip: not a valid zip file";

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;

// The most a Deflate stream can expand: a 258-byte match costs at least two
// bits, so one compressed byte yields at most 1032 bytes (plus the block
// headers of a tiny stream).
inline constexpr uint64_t kMaxDeflateRatio = 1032;

struct Member {
  std::string name;  // as stored in the directory
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
};

// Reads the end-of-central-directory record (and its ZIP64 form) and the
// central directory. Errors: "zip: not a valid zip file", the source's read
// error.
Result<std::vector<Member>> ReadDirectory(const ByteSource& archive);

// Reads one member's bytes in order, inflating as it goes, and checks them
// when they end: a member that inflates to more or fewer bytes than it
// declares, or whose CRC-32 differs, fails.
class MemberReader {
 public:
  // Errors: "zip: unsupported compression algorithm", "zip: not a valid zip
  // file" (a bad local header or data outside the archive), "zip: size
  // mismatch in member NAME" for a size the data could never reach, and the
  // source's read error. The reader keeps the source.
  static Result<MemberReader> Open(std::shared_ptr<const ByteSource> archive, const Member& member);

  MemberReader(MemberReader&&) noexcept;
  MemberReader& operator=(MemberReader&&) noexcept;
  ~MemberReader();

  // Fills `out` with the next bytes, up to `capacity`; 0 once the member has
  // ended and passed its checks. Errors: "flate: corrupt input", "zip: size
  // mismatch in member NAME", "zip: checksum error", and those of reading
  // the source ("zip: not a valid zip file" for bytes no longer there).
  Result<std::size_t> Read(char* out, std::size_t capacity);

  // What can go wrong while reading, as a code.
  enum class Fault : uint8_t { kNone, kCorrupt, kSizeMismatch, kChecksum, kRead };
  // Read without allocating anything, for a reader on a helper thread: sets
  // `got` and gives back kNone, or the fault (then `got` is 0). A fault is
  // final: every later read gives it back again.
  Fault ReadInto(char* out, std::size_t capacity, std::size_t& got);
  // The message Read gives for `fault`.
  std::string Message(Fault fault) const;

  // Reads to the end, checking everything, without keeping the bytes.
  Result<void> Verify();

 private:
  MemberReader() = default;
  struct Inflater;
  Fault ReadPiece(char* out, std::size_t capacity, std::size_t& got);
  Fault Finish();
  std::string SizeMismatch() const;

  std::string name_;
  std::shared_ptr<const ByteSource> source_;
  uint64_t next_ = 0;              // where the data not yet read starts
  uint64_t remaining_ = 0;         // data bytes not yet read
  std::unique_ptr<char[]> input_;  // Deflate data read and not yet inflated
  std::size_t input_capacity_ = 0;
  uint32_t read_failure_ = ByteSource::kDone;  // of a kRead fault
  uint16_t method_ = 0;
  uint32_t expected_crc_ = 0;
  uint64_t expected_size_ = 0;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool ended_ = false;
  Fault fault_ = Fault::kNone;
  std::unique_ptr<Inflater> inflater_;
};

// Inflates one member of `archive` in full (MemberReader's checks and errors).
Result<std::string> Extract(std::shared_ptr<const ByteSource> archive, const Member& member);

}  // namespace container
