// What reading a file by position does the same on every system.
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace platform {

// Resetting the source to kNoFile leaves one owner, so its destructor cannot close the file this
// object now reads.
InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      size_(other.size_),
      in_memory_(other.in_memory_),
      bytes_(std::move(other.bytes_)),
      native_(std::exchange(other.native_, kNoFile)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Self-assignment would otherwise close the very file it is meant to keep.
  if (this != &other) {
    CloseNative(std::exchange(native_, kNoFile));
    path_ = std::move(other.path_);
    size_ = other.size_;
    in_memory_ = other.in_memory_;
    bytes_ = std::move(other.bytes_);
    native_ = std::exchange(other.native_, kNoFile);
  }
  return *this;
}

InputFile::~InputFile() { CloseNative(native_); }

InputFile InputFile::ByPosition(const std::string& path, std::intptr_t native, uint64_t size) {
  InputFile file;
  file.path_ = path;
  file.size_ = size;
  file.native_ = native;
  return file;
}

Result<InputFile> InputFile::Whole(const std::string& path, Result<std::string> bytes) {
  if (!bytes) return std::move(bytes).error();
  InputFile file;
  file.path_ = path;
  file.bytes_ = std::move(bytes).value();
  // Taken from the bytes read, after they have moved in, since a pipe announces no size
  // beforehand.
  file.size_ = file.bytes_.size();
  file.in_memory_ = true;
  return file;
}

uint32_t InputFile::ReadAt(uint64_t offset, char* out, std::size_t n) const {
  // Subtracting after the first test avoids the wraparound that offset + n could suffer. With size
  // 10 and offset 8, n = 2 passes and n = 3 is short.
  if (offset > size_ || n > size_ - offset) return kReadShort;
  if (!in_memory_) return ReadNative(offset, out, n);
  if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
  return kReadDone;
}

}  // namespace platform
