// A whole file in memory, for tests: the tool itself reads its workbook by
// position (platform::InputFile) and never holds it whole.
#pragma once

#include <string>

#include "result.h"

namespace reference {

// The bytes of the file at `path`, read through platform::InputFile (by
// position, or whole at opening for a pipe). Errors: "open <path>: <reason>"
// and "read <path>: <reason>", with `path` exactly as given.
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace reference
