// Where an archive's bytes come from: memory, or a file read by position.
//
// The archive is read where and when its bytes are needed (the directory,
// a member's local header, its data piece by piece into a reused buffer), so
// a large workbook is never held whole in memory. Sources are read by several
// threads at once (a member inflated ahead on a helper thread while the main
// thread reads other parts) and never allocate while reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "result.h"

namespace container {

class ByteSource {
 public:
  // What ReadAt gives back besides a system error code.
  static constexpr uint32_t kDone = platform::InputFile::kReadDone;
  static constexpr uint32_t kShort = platform::InputFile::kReadShort;  // the bytes are not there

  virtual ~ByteSource() = default;
  // The number of bytes, fixed when the source was made.
  virtual uint64_t size() const = 0;
  // Reads the `n` bytes at `offset` into `out`: kDone, kShort when they reach
  // past the end (or a file has shrunk since it was opened), or the system's
  // error code.
  virtual uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const = 0;
  // The message for a system error code of ReadAt: "read <path>: <reason>".
  virtual std::string ErrorMessage(uint32_t code) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const override;
  std::string ErrorMessage(uint32_t code) const override;

 private:
  std::string bytes_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::InputFile file) : file_(std::move(file)) {}
  uint64_t size() const override { return file_.size(); }
  uint32_t ReadAt(uint64_t offset, char* out, std::size_t n) const override { return file_.ReadAt(offset, out, n); }
  std::string ErrorMessage(uint32_t code) const override { return file_.ReadError(code); }

 private:
  platform::InputFile file_;
};

// The `n` bytes at `offset`. Errors: `short_message` when they are not all
// there, the source's message for a system error.
Result<std::string> ReadBytes(const ByteSource& source, uint64_t offset, std::size_t n, std::string_view short_message);

}  // namespace container
