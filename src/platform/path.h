// The path grammar of the two systems, applied lexically: nothing here asks
// the file system anything.
//
// Takes a path as the user wrote it; gives back its cleaned form. Windows
// volumes (drives, UNC shares, device paths) are kept as written but for
// their separators and never climbed above.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Cleans a path lexically: repeated separators collapsed, "." and ".."
// elements resolved, "/" turned into `separator` (both count as separators
// when `separator` is a backslash, which also marks a Windows path with a
// volume). An empty path becomes ".".
std::string CleanPath(std::string_view path, char separator);

}  // namespace platform
