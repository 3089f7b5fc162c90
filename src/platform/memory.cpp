// Large memory blocks, the same on every system but for the advice.
#include <new>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace platform {

void AdviseLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // The whole large pages inside the block: from its first large-page
  // boundary, as many as fit.
  const std::size_t misalignment = reinterpret_cast<uintptr_t>(block) % kLargePageSize;
  const std::size_t skip = misalignment == 0 ? 0 : kLargePageSize - misalignment;
  if (size <= skip) return;
  const std::size_t length = (size - skip) / kLargePageSize * kLargePageSize;
  if (length > 0) ::madvise(static_cast<char*>(block) + skip, length, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

void LargeBlockDeleter::operator()(std::byte* block) const noexcept {
  ::operator delete[](block, std::align_val_t{kLargePageSize});
}

LargeBlock AllocateLargeBlock(std::size_t size) {
  auto* block = static_cast<std::byte*>(::operator new[](size, std::align_val_t{kLargePageSize}));
  AdviseLargePages(block, size);
  return LargeBlock(block);
}

}  // namespace platform
