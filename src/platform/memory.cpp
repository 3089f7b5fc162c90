// Large memory blocks, the same on every system but for the advice.
#include <new>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace platform {

void AdviseLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (begin + kLargePageSize - 1) & ~(kLargePageSize - 1);
  const uintptr_t last = (begin + size) & ~(kLargePageSize - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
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
