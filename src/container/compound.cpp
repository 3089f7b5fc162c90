/*
 * Extracts one named stream from a compound file held in memory, returning a copy of its bytes.
 * ReadRootStream sets the order of calls: Load fixes the sector size and gathers the FAT and
 * directory, FindRootStream turns a name into a directory index, and ReadStream follows that
 * entry's chain. Chain does the walking for the directory, the mini FAT and the streams, with a
 * table of links and a fetch function that suit the sector kind. Small streams live in 64-byte
 * pieces of the mini stream, which is loaded when the first of them is read.
 */
#include "container/compound.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "container/little_endian.h"

namespace container {
namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirectoryEntrySize = 128;
// These numbers fill the header from 0x4C to its end: 76 + 109 * 4 = 512.
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr uint16_t kMiniSectorShift = 6;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint8_t kStreamObject = 2;

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {}

  // Reads the header and the FAT; false when the file is not a readable
  // compound file.
  bool Load() {
    if (bytes_.size() < kHeaderSize) return false;
    uint16_t major = LoadU16(bytes_, 0x1A);
    uint16_t shift = LoadU16(bytes_, 0x1E);
    if (LoadU16(bytes_, 0x1C) != 0xFFFE) return false;
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return false;
    sector_size_ = std::size_t{1} << shift;
    // Mini sectors are always 64 bytes (a shift of 6); any other shift is a
    // damaged header, and must not reach a shift operation.
    if (LoadU16(bytes_, 0x20) != kMiniSectorShift) return false;
    mini_sector_size_ = std::size_t{1} << kMiniSectorShift;
    // Rounded up, so a partial last sector counts: 1300 bytes with 512-byte sectors give (788 +
    // 511) / 512 = 2. This is only a ceiling for counts and walks; Sector still refuses a sector
    // that is not wholly there.
    sector_count_ = (bytes_.size() - kHeaderSize + sector_size_ - 1) / sector_size_;
    mini_cutoff_ = LoadU32(bytes_, 0x38);

    // The DIFAT: 109 FAT sector numbers in the header, then a chain of DIFAT
    // sectors, each ending with the number of the next.
    std::vector<uint32_t> fat_sectors;
    uint32_t fat_count = LoadU32(bytes_, 0x2C);
    // Must come before the loops below, which collect numbers until they reach this count.
    if (fat_count > sector_count_) return false;
    for (std::size_t i = 0; i < kHeaderDifatEntries && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(LoadU32(bytes_, 0x4C + 4 * i));
    }
    uint32_t difat = LoadU32(bytes_, 0x44);
    // The last four-byte slot is the link, so a 512-byte sector holds 127 FAT sector numbers.
    std::size_t per_sector = sector_size_ / 4 - 1;
    // Skipped when the header held them all. With a count of 200, the header gives 109 and one
    // DIFAT sector the other 91.
    for (std::size_t steps = 0; fat_sectors.size() < fat_count; ++steps) {
      if (difat > kMaxRegularSector || steps > sector_count_) return false;
      std::optional<std::string_view> sector = Sector(difat);
      if (!sector) return false;
      for (std::size_t i = 0; i < per_sector && fat_sectors.size() < fat_count; ++i) {
        fat_sectors.push_back(LoadU32(*sector, 4 * i));
      }
      difat = LoadU32(*sector, 4 * per_sector);
    }
    // The FAT sectors are joined in DIFAT order, so that fat_[n] is the sector that follows sector
    // n in its chain.
    fat_.reserve(fat_sectors.size() * (sector_size_ / 4));
    for (uint32_t number : fat_sectors) {
      std::optional<std::string_view> sector = Sector(number);
      if (!sector) return false;
      for (std::size_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(LoadU32(*sector, 4 * i));
    }

    // No length is taken from the header, so the chain runs to its end marker.
    std::optional<std::string> directory = Chain(LoadU32(bytes_, 0x30), fat_, [this](uint32_t n) { return Sector(n); },
                                                 SIZE_MAX, sector_count_);
    if (!directory) return false;
    directory_ = std::move(*directory);
    // Entry 0, the root, must be there: FindRootStream and LoadMiniStream read it without
    // checking.
    if (directory_.size() < kDirectoryEntrySize) return false;
    return true;
  }

  // The index of the root storage's child stream called `name`, if any.
  std::optional<std::size_t> FindRootStream(std::u16string_view name) const {
    std::size_t entries = directory_.size() / kDirectoryEntrySize;
    // Offset 76 holds the root's child; 68 and 72 hold an entry's two siblings. The walk visits
    // siblings without relying on their sort order, and never descends into a child storage.
    std::vector<uint32_t> pending = {LoadU32(directory_, 76)};
    std::size_t visited = 0;
    while (!pending.empty()) {
      uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoStream) continue;
      // More visits than entries means that some entry was reached twice, so a looping tree ends
      // here: with 4 entries, the fifth visit gives up.
      if (id >= entries || ++visited > entries) return std::nullopt;
      std::string_view entry = std::string_view(directory_).substr(id * kDirectoryEntrySize, kDirectoryEntrySize);
      if (Name(entry) == name && static_cast<uint8_t>(entry[66]) == kStreamObject) return id;
      pending.push_back(LoadU32(entry, 68));
      pending.push_back(LoadU32(entry, 72));
    }
    return std::nullopt;
  }

  // The whole stream of directory entry `id`, or nothing when it cannot be read.
  std::optional<std::string> ReadStream(std::size_t id) {
    std::string_view entry = std::string_view(directory_).substr(id * kDirectoryEntrySize, kDirectoryEntrySize);
    uint64_t size = LoadU64(entry, 120);
    // With 512-byte sectors only the low half counts: 0x0000000100000200 is read as 512 bytes.
    if (sector_size_ == 512) size &= 0xFFFFFFFF;
    if (size > bytes_.size()) return std::nullopt;
    uint32_t start = LoadU32(entry, 116);
    std::optional<std::string> data;
    // The cutoff itself belongs to the regular sectors: if it is 4096, a stream of 4095 bytes is
    // in the mini stream and one of 4096 is not.
    if (size < mini_cutoff_) {
      if (!LoadMiniStream()) return std::nullopt;
      data = Chain(start, mini_fat_, [this](uint32_t n) { return MiniSector(n); }, size,
                   mini_stream_.size() / mini_sector_size_);
    } else {
      data = Chain(start, fat_, [this](uint32_t n) { return Sector(n); }, size, sector_count_);
    }
    // Chain gives whole sectors and may end early. A 1000-byte stream in mini sectors arrives as
    // 16 * 64 = 1024 bytes and is cut back; fewer than 1000 is a failure.
    if (!data || data->size() < size) return std::nullopt;
    data->resize(size);
    return data;
  }

 private:
  std::optional<std::string_view> Sector(uint32_t number) const {
    if (number > kMaxRegularSector) return std::nullopt;
    // Widened first, because a large sector number times the sector size does not fit in 32 bits.
    uint64_t offset = kHeaderSize + uint64_t{number} * sector_size_;
    if (offset + sector_size_ > bytes_.size()) return std::nullopt;
    return bytes_.substr(offset, sector_size_);
  }

  std::optional<std::string_view> MiniSector(uint32_t number) const {
    uint64_t offset = uint64_t{number} * mini_sector_size_;
    if (offset + mini_sector_size_ > mini_stream_.size()) return std::nullopt;
    return std::string_view(mini_stream_).substr(offset, mini_sector_size_);
  }

  // Follows a sector chain from `start`, collecting at most `limit` bytes. A
  // chain visiting more sectors than exist is a loop, so the bytes collected
  // never exceed the size of the file.
  template <class Fetch>
  std::optional<std::string> Chain(uint32_t start, const std::vector<uint32_t>& table, Fetch fetch,
                                   std::size_t limit, std::size_t sectors) const {
    std::string data;
    uint32_t current = start;
    // The limit is tested before each fetch, so the result can pass it by less than one sector,
    // and links after that point are not examined.
    for (std::size_t steps = 0; current != kEndOfChain && data.size() < limit; ++steps) {
      if (steps >= sectors || current >= table.size()) return std::nullopt;
      std::optional<std::string_view> sector = fetch(current);
      if (!sector) return std::nullopt;
      data.append(*sector);
      current = table[current];
    }
    return data;
  }

  // The mini stream is itself a chain of regular sectors, with its start and size in the root
  // entry. The flag is set last, so only a complete load is reused.
  bool LoadMiniStream() {
    if (mini_loaded_) return true;
    std::optional<std::string> mini_fat =
        Chain(LoadU32(bytes_, 0x3C), fat_, [this](uint32_t n) { return Sector(n); }, SIZE_MAX, sector_count_);
    if (!mini_fat) return false;
    for (std::size_t i = 0; i + 4 <= mini_fat->size(); i += 4) mini_fat_.push_back(LoadU32(*mini_fat, i));
    std::string_view root = std::string_view(directory_).substr(0, kDirectoryEntrySize);
    uint64_t size = LoadU64(root, 120);
    if (sector_size_ == 512) size &= 0xFFFFFFFF;
    if (size > bytes_.size()) return false;
    // Not trimmed to the size; MiniSector checks against the bytes actually collected.
    std::optional<std::string> stream = Chain(LoadU32(root, 116), fat_, [this](uint32_t n) { return Sector(n); }, size, sector_count_);
    if (!stream) return false;
    mini_stream_ = std::move(*stream);
    mini_loaded_ = true;
    return true;
  }

  // The stored length is in bytes and capped at the 64-byte name field. A four-letter name with
  // its terminator has length 10, and the loop stops at the zero unit at offset 8.
  static std::u16string Name(std::string_view entry) {
    std::size_t length = std::min<std::size_t>(LoadU16(entry, 64), 64);
    std::u16string name;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      char16_t c = LoadU16(entry, i);
      if (c == 0) break;
      name.push_back(c);
    }
    return name;
  }

  // A view only: the caller's bytes must outlive this object.
  std::string_view bytes_;
  std::size_t sector_size_ = 512;
  std::size_t mini_sector_size_ = 64;
  std::size_t sector_count_ = 0;
  uint32_t mini_cutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::string directory_;
  bool mini_loaded_ = false;
  std::vector<uint32_t> mini_fat_;
  std::string mini_stream_;
};

}  // namespace

// Input shorter than the signature, even empty, gives a shorter slice and compares unequal.
bool IsCompoundFile(std::string_view bytes) { return bytes.substr(0, kSignature.size()) == kSignature; }

std::optional<std::string> ReadRootStream(std::string_view bytes, std::u16string_view name) {
  CompoundFile file(bytes);
  if (!file.Load()) return std::nullopt;
  std::optional<std::size_t> id = file.FindRootStream(name);
  if (!id) return std::nullopt;
  return file.ReadStream(*id);
}

}  // namespace container
