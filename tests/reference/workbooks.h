// A workbook opened from bytes in memory, for tests and fuzz targets: the
// tool opens its workbook from a file (workbook::OpenWorkbook), read by
// position.
#pragma once

#include <memory>
#include <string>

#include "result.h"
#include "workbook/package.h"

namespace reference {

// Opens a workbook from the file's bytes, which it keeps (the same errors as
// workbook::OpenWorkbookSource).
Result<std::unique_ptr<workbook::Workbook>> OpenWorkbookBytes(std::string bytes);

}  // namespace reference
