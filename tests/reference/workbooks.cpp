/*
 * Moves the bytes into a shared memory source, which the workbook opener then reads like any
 * other.
 */
#include "reference/workbooks.h"

#include <utility>

#include "container/source.h"

namespace reference {

Result<std::unique_ptr<workbook::Workbook>> OpenWorkbookBytes(std::string bytes) {
  return workbook::OpenWorkbookSource(std::make_shared<const container::MemorySource>(std::move(bytes)));
}

}  // namespace reference
