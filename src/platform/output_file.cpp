// What writing a file does alike on both systems: moving and closing the
// system's file. Creating and writing it are each system's own.
#include <utility>

#include "platform/platform.h"

namespace platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, kNoFile)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    native_ = std::exchange(other.native_, kNoFile);
  }
  return *this;
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() { CloseNative(std::exchange(native_, kNoFile)); }

}  // namespace platform
