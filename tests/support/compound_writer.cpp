/*
 * Lays out a compound file in memory as a header, one FAT sector, the directory and then the
 * stream data. The FAT vector grows by one entry for each sector laid out, so its size is always
 * the number of the next sector; chains and start sectors are derived from it. Sectors must
 * therefore be added to the FAT in the order in which their bytes are finally joined.
 */
#include "support/compound_writer.h"

namespace testing_support {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;

// Writes the low byte first, as the format is little-endian. The string must already reach past
// the bytes written.
void Put16(std::string& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& out, std::size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

// Builds one 128-byte directory entry. The name is UTF-16 and its length field counts bytes
// including the terminating null, so "Root Entry" gives 22. The left sibling is always free, which
// leaves the right links to join the streams.
std::string DirectoryEntry(const std::u16string& name, uint8_t type, uint32_t right, uint32_t child,
                           uint32_t start, uint32_t size) {
  std::string entry(128, '\0');
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) Put16(entry, 2 * i, name[i]);
  Put16(entry, 64, static_cast<uint32_t>(2 * (name.size() + 1)));
  entry[66] = static_cast<char>(type);
  entry[67] = 1;  // black
  Put32(entry, 68, kFree);
  Put32(entry, 72, right);
  Put32(entry, 76, child);
  Put32(entry, 116, start);
  Put32(entry, 120, size);
  return entry;
}

}  // namespace

std::string BuildCompoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams,
                              const CompoundOptions& options) {
  constexpr std::size_t kSector = 512;
  std::vector<uint32_t> fat = {kFatSector};  // sector 0: the FAT
  // Four entries fit in a sector and the root takes one, rounded up: three streams need one
  // sector, four need two.
  std::size_t directory_sectors = (streams.size() + 1 + 3) / 4;
  for (std::size_t i = 0; i < directory_sectors; ++i) {
    fat.push_back(i + 1 == directory_sectors ? kEnd : static_cast<uint32_t>(fat.size() + 1));
  }
  std::string directory = DirectoryEntry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, kEnd, 0);
  std::string data;
  for (std::size_t s = 0; s < streams.size(); ++s) {
    const std::string& bytes = streams[s].second;
    std::size_t sectors = (bytes.size() + kSector - 1) / kSector;
    uint32_t start = sectors == 0 ? kEnd : static_cast<uint32_t>(fat.size());
    for (std::size_t i = 0; i < sectors; ++i) {
      bool last = i + 1 == sectors;
      uint32_t next = last ? kEnd : static_cast<uint32_t>(fat.size() + 1);
      // The final link returns to the stream's first sector instead of ending the chain; a stream
      // of one sector points to itself.
      if (last && options.loop_last_chain && s + 1 == streams.size()) next = start;
      fat.push_back(next);
    }
    std::string padded = bytes;
    padded.resize(sectors * kSector, '\0');
    data += padded;
    // Entry 0 is the root, so stream s is entry s + 1 and its right sibling s + 2. Three streams
    // form the list 1, 2, 3, entered through the root's child link.
    uint32_t right = s + 1 < streams.size() ? static_cast<uint32_t>(s + 2) : kFree;
    uint32_t declared = static_cast<uint32_t>(bytes.size());
    if (options.loop_last_chain && s + 1 == streams.size()) declared += 1000;
    directory += DirectoryEntry(streams[s].first, 2, right, kFree, start, declared);
  }
  directory.resize(directory_sectors * kSector, '\0');
  // Unused entries need explicit free links, since a zero would refer to entry 0, the root.
  for (std::size_t at = (streams.size() + 1) * 128; at + 128 <= directory.size(); at += 128) {
    Put32(directory, at + 68, kFree);
    Put32(directory, at + 72, kFree);
    Put32(directory, at + 76, kFree);
  }
  std::string fat_sector(kSector, '\xff');
  // One FAT sector has room for 128 entries, so FAT, directory and data together must stay within
  // 128 sectors. Slots left over keep the 0xFF fill, which reads as free.
  for (std::size_t i = 0; i < fat.size() && i < kSector / 4; ++i) Put32(fat_sector, 4 * i, fat[i]);

  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  Put16(header, 0x18, 0x3E);
  Put16(header, 0x1A, 3);
  Put16(header, 0x1C, 0xFFFE);
  Put16(header, 0x1E, 9);
  Put16(header, 0x20, 6);
  Put32(header, 0x2C, 1);
  Put32(header, 0x30, 1);
  Put32(header, 0x38, options.mini_stream_cutoff);
  Put32(header, 0x3C, kEnd);
  Put32(header, 0x44, kEnd);
  Put32(header, 0x4C, 0);
  for (std::size_t i = 1; i < 109; ++i) Put32(header, 0x4C + 4 * i, kFree);
  return header + fat_sector + directory + data;
}

}  // namespace testing_support
