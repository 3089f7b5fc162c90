// A minimal ZIP writer for the part-by-part workbook target: members stored
// uncompressed, with their real CRC-32 and sizes, so that every input packs
// into an archive the reader accepts and the fuzzing reaches the parts.
//
// Takes names and bytes; gives back the archive. Never compresses, never
// writes ZIP64 records (inputs are far below their limits).
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzing {

inline void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

inline std::string BuildStoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  constexpr uint32_t kLocalSignature = 0x04034b50;
  constexpr uint32_t kDirectorySignature = 0x02014b50;
  constexpr uint32_t kEndSignature = 0x06054b50;
  constexpr uint16_t kVersion = 20;
  std::string out;
  std::string directory;
  for (const auto& [name, data] : members) {
    const uint32_t crc = libdeflate_crc32(0, data.data(), data.size());
    const uint64_t offset = out.size();
    PutLittleEndian(out, kLocalSignature, 4);
    PutLittleEndian(out, kVersion, 2);
    PutLittleEndian(out, 0, 2);  // flags
    PutLittleEndian(out, 0, 2);  // method: stored
    PutLittleEndian(out, 0, 4);  // time and date
    PutLittleEndian(out, crc, 4);
    PutLittleEndian(out, data.size(), 4);
    PutLittleEndian(out, data.size(), 4);
    PutLittleEndian(out, name.size(), 2);
    PutLittleEndian(out, 0, 2);  // extra length
    out += name;
    out += data;

    PutLittleEndian(directory, kDirectorySignature, 4);
    PutLittleEndian(directory, kVersion, 2);
    PutLittleEndian(directory, kVersion, 2);
    PutLittleEndian(directory, 0, 2);
    PutLittleEndian(directory, 0, 2);
    PutLittleEndian(directory, 0, 4);
    PutLittleEndian(directory, crc, 4);
    PutLittleEndian(directory, data.size(), 4);
    PutLittleEndian(directory, data.size(), 4);
    PutLittleEndian(directory, name.size(), 2);
    PutLittleEndian(directory, 0, 2);  // extra length
    PutLittleEndian(directory, 0, 2);  // comment length
    PutLittleEndian(directory, 0, 2);  // disk
    PutLittleEndian(directory, 0, 2);  // internal attributes
    PutLittleEndian(directory, 0, 4);  // external attributes
    PutLittleEndian(directory, offset, 4);
    directory += name;
  }
  const uint64_t directory_offset = out.size();
  out += directory;
  PutLittleEndian(out, kEndSignature, 4);
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, members.size(), 2);
  PutLittleEndian(out, members.size(), 2);
  PutLittleEndian(out, directory.size(), 4);
  PutLittleEndian(out, directory_offset, 4);
  PutLittleEndian(out, 0, 2);  // comment length
  return out;
}

}  // namespace fuzzing
