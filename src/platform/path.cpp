#include "platform/path.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"

namespace platform {
namespace {

// The length of the volume at the start of a Windows path, which the lexical
// steps must never touch: a drive ("C:"), a UNC share ("\\server\share"), or
// a device path ("\\?\C:", "\\.\pipe", "\\?\UNC\server\share"). Either
// slash counts as a separator. 0 when the path has no volume.
std::size_t VolumeLength(std::string_view path) {
  auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 2 && path[1] == ':' && text::IsAsciiLetter(path[0])) return 2;
  if (path.size() < 3 || !is_separator(path[0]) || !is_separator(path[1]) || is_separator(path[2])) return 0;
  // Ends the element that starts at `from`; the whole path when none ends.
  auto element_end = [&](std::size_t from) {
    while (from < path.size() && !is_separator(path[from])) ++from;
    return from;
  };
  std::size_t end;
  if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
    end = element_end(4);
    std::string_view first = path.substr(4, end - 4);
    if (first.size() == 3 && text::AsciiLower(first[0]) == 'u' && text::AsciiLower(first[1]) == 'n' &&
        text::AsciiLower(first[2]) == 'c' && end < path.size()) {
      end = element_end(element_end(end + 1) + 1);  // server, then share
    }
  } else {
    end = element_end(2);                               // server
    if (end < path.size()) end = element_end(end + 1);  // share
  }
  return std::min(end, path.size());
}

}  // namespace

std::string CleanPath(std::string_view path, char separator) {
  auto is_separator = [separator](char c) { return c == '/' || c == separator; };
  if (path.empty()) return ".";
  // Only Windows paths have volumes; they are kept as written, but for their
  // separators, and the rest is cleaned as if it stood alone.
  std::string cleaned;
  if (separator == '\\') {
    const std::size_t volume = VolumeLength(path);
    cleaned.assign(path.substr(0, volume));
    std::replace(cleaned.begin(), cleaned.end(), '/', '\\');
    path.remove_prefix(volume);
    // A UNC or device volume is always followed by the root.
    if (volume > 2 && path.empty()) return cleaned + separator;
  }
  bool rooted = !path.empty() && is_separator(path.front());
  std::vector<std::string_view> elements;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    std::string_view element = path.substr(start, i - start);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  if (rooted) cleaned.push_back(separator);
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) cleaned.push_back(separator);
    cleaned.append(elements[k]);
  }
  if (elements.empty() && !rooted) cleaned.push_back('.');
  return cleaned;
}

}  // namespace platform
