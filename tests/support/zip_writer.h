// Builds ZIP archives in memory for tests, with knobs to damage them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ZipEntry {
  std::string name;
  std::string data;
  uint16_t method = 8;                        // 0 stored, 8 Deflate, anything else written as stored bytes
  std::optional<uint32_t> crc;                // written instead of the real CRC-32
  std::optional<uint64_t> declared_size;      // written instead of the real size
  std::optional<std::string> raw_compressed;  // written instead of the compressed data
  // Sizes and CRC-32 left as zeros in the local header and written after the
  // data in a descriptor (flags 0x0808), as streaming writers do.
  bool data_descriptor = false;
};

inline ZipEntry MakeEntry(std::string name, std::string data, uint16_t method = 8) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  entry.method = method;
  return entry;
}

struct ZipOptions {
  bool zip64 = false;  // write ZIP64 records and extra fields
  std::string prefix;  // bytes before the first local header
  // Extra directory entries, each naming the data of the entry at an index.
  std::vector<std::pair<std::size_t, std::string>> aliases;
};

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

// An archive of the one Deflate member `name` holding `data`, written as
// `change` leaves the entry (a wrong CRC, a lying size, damaged data).
template <class Change>
std::string BuildOneMemberZip(const std::string& name, const std::string& data, Change change) {
  ZipEntry entry = MakeEntry(name, data);
  change(entry);
  return BuildZip({entry});
}

// Raw Deflate of `data` (no zlib header).
std::string Deflate(const std::string& data);

}  // namespace testing_support
