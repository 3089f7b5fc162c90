/*
 * Builds the file in memory by growing a FAT table and the matching bytes side by side. A sector's
 * number is its index in the table, so chains must be appended in the order in which their bytes
 * are joined at the end: FAT, directory, regular streams, mini FAT, mini stream. The single FAT
 * sector has room for 128 entries, which bounds the size of the file.
 */
#include "support/compound_writer.h"

#include <cstddef>

namespace testing_support {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;

void Put16(std::string& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, std::size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

std::string DirectoryEntry(const std::u16string& name, uint8_t type, uint32_t right, uint32_t child, uint32_t start,
                           uint32_t size) {
  std::string entry(128, '\0');
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) Put16(entry, 2 * i, name[i]);
  // The length counts bytes with the terminator: "Root Entry" has 10 characters and gives 22.
  // Names must have at most 31 units to fit the field.
  Put16(entry, 64, static_cast<uint32_t>(2 * (name.size() + 1)));
  entry[66] = static_cast<char>(type);
  entry[67] = 1;  // black
  // The left sibling is never used; entries hang together by their right links alone.
  Put32(entry, 68, kFree);
  Put32(entry, 72, right);
  Put32(entry, 76, child);
  Put32(entry, 116, start);
  Put32(entry, 120, size);
  return entry;
}

// Appends a chain of `count` sectors to `table` (the FAT or the mini FAT),
// numbered from the table's end; gives back its first sector.
uint32_t AppendChain(std::vector<uint32_t>& table, std::size_t count, bool loop) {
  if (count == 0) return kEnd;
  uint32_t start = static_cast<uint32_t>(table.size());
  for (std::size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    // With 3 sectors and a table of size 5, the entries are 6, 7, kEnd, or 6, 7, 5 when looped.
    table.push_back(last ? (loop ? start : kEnd) : static_cast<uint32_t>(table.size() + 1));
  }
  return start;
}

std::string Padded(std::string bytes, std::size_t unit) {
  // Rounds up to whole units: 513 bytes become 1024 for a unit of 512, and empty input stays
  // empty.
  bytes.resize((bytes.size() + unit - 1) / unit * unit, '\0');
  return bytes;
}

}  // namespace

std::string BuildCompoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams,
                              const CompoundOptions& options) {
  constexpr std::size_t kSector = 512;
  constexpr std::size_t kMiniSector = 64;
  std::vector<uint32_t> fat = {kFatSector};  // sector 0: the FAT
  // A sector holds four 128-byte entries, and the root takes one: 4 streams need 5 entries, so 2
  // sectors.
  std::size_t directory_sectors = (streams.size() + 1 + 3) / 4;
  AppendChain(fat, directory_sectors, false);  // sectors 1 on
  std::string data, mini_data;
  std::vector<uint32_t> mini_fat;
  std::string entries;
  for (std::size_t s = 0; s < streams.size(); ++s) {
    const std::string& bytes = streams[s].second;
    bool loop = options.loop_last_chain && s + 1 == streams.size();
    uint32_t declared = static_cast<uint32_t>(bytes.size()) + (loop ? 1000 : 0);
    uint32_t start;
    // The declared size decides, not the real one, because a reader has only the declared size to
    // choose between FAT and mini FAT. The chain and its bytes still follow the real size.
    if (declared < options.mini_stream_cutoff) {
      start = AppendChain(mini_fat, (bytes.size() + kMiniSector - 1) / kMiniSector, loop);
      mini_data += Padded(bytes, kMiniSector);
    } else {
      start = AppendChain(fat, (bytes.size() + kSector - 1) / kSector, loop);
      data += Padded(bytes, kSector);
    }
    // Entry 0 is the root, so stream `s` is entry s + 1 and its right sibling is s + 2.
    uint32_t right = s + 1 < streams.size() ? static_cast<uint32_t>(s + 2) : kFree;
    entries += DirectoryEntry(streams[s].first, 2, right, kFree, start, declared);
  }
  std::string mini_fat_bytes;
  for (uint32_t next : mini_fat) {
    mini_fat_bytes.append(4, '\0');
    Put32(mini_fat_bytes, mini_fat_bytes.size() - 4, next);
  }
  std::size_t mini_fat_sectors = (mini_fat_bytes.size() + kSector - 1) / kSector;
  // Filling with 0xFF makes each unused slot read as kFree.
  mini_fat_bytes.resize(mini_fat_sectors * kSector, '\xff');
  // Both chains come after those of all the streams, as their bytes do in the file.
  uint32_t mini_fat_start = AppendChain(fat, mini_fat_sectors, false);
  uint32_t mini_stream_start = AppendChain(fat, (mini_data.size() + kSector - 1) / kSector, false);

  std::string directory = DirectoryEntry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, mini_stream_start,
                                         static_cast<uint32_t>(mini_data.size())) +
                          entries;
  directory.resize(directory_sectors * kSector, '\0');
  // Entries left over in the last directory sector are zero except for their three links, which
  // must say "none", as 0 would point at the root.
  for (std::size_t at = (streams.size() + 1) * 128; at + 128 <= directory.size(); at += 128) {
    Put32(directory, at + 68, kFree);
    Put32(directory, at + 72, kFree);
    Put32(directory, at + 76, kFree);
  }
  std::string fat_sector(kSector, '\xff');
  for (std::size_t i = 0; i < fat.size() && i < kSector / 4; ++i) Put32(fat_sector, 4 * i, fat[i]);

  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  Put16(header, 0x18, 0x3E);
  Put16(header, 0x1A, 3);
  Put16(header, 0x1C, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 for 512 bytes, 6 for 64.
  Put16(header, 0x1E, 9);
  Put16(header, 0x20, 6);
  // One FAT sector, then the directory's first sector, which is 1 because the FAT took sector 0.
  Put32(header, 0x2C, 1);
  Put32(header, 0x30, 1);
  Put32(header, 0x38, options.mini_stream_cutoff);
  Put32(header, 0x3C, mini_fat_start);
  Put32(header, 0x40, static_cast<uint32_t>(mini_fat_sectors));
  // There is no DIFAT chain: the header's own 109 slots suffice, the first naming sector 0 as the
  // FAT and the others free.
  Put32(header, 0x44, kEnd);
  Put32(header, 0x4C, 0);
  for (std::size_t i = 1; i < 109; ++i) Put32(header, 0x4C + 4 * i, kFree);
  // Sector n starts at byte 512 * (n + 1), since the header comes before sector 0.
  return header + fat_sector + directory + data + mini_fat_bytes + Padded(mini_data, kSector);
}

}  // namespace testing_support
