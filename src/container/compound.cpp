#include "container/compound.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "container/little_endian.h"

namespace container {
namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr uint16_t kMiniSectorShift = 6;
constexpr std::size_t kMiniSectorSize = std::size_t{1} << kMiniSectorShift;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint8_t kStreamObject = 2;

// The caps that keep memory and time bounded whatever the file claims. A file
// beyond one of them is taken as damaged, which gives the same refusal as a
// legacy workbook; an encrypted package is far below all of them (a
// directory and a mini stream of a few KiB), and only its own structures are
// ever walked, never the large encrypted stream.
//
// DIFAT sectors: the FAT sectors they list are checked, and their numbers
// kept, so that finding the FAT sector of any sector costs one read. 4096
// DIFAT sectors list the FAT of a file of 34 GB with 512-byte sectors (and
// far more with 4096-byte ones); their numbers take 16 KiB.
constexpr std::size_t kMaxDifatSectors = 4096;
// Chains that are read by position (the directory, the mini FAT, the mini
// stream) have their sector numbers kept; each is at most this many sectors
// long (2 MiB with 512-byte sectors, 16 MiB with 4096-byte ones).
constexpr std::size_t kMaxIndexedSectors = 4096;

// How a step went: the bytes are there and sound; the file is not a readable
// compound file; or reading the source failed (its code is kept).
enum class Status { kOk, kDamaged, kFailed };

class CompoundFile {
 public:
  explicit CompoundFile(const ByteSource& source) : source_(source) {}

  // The system's message for the read that failed.
  std::string ErrorMessage() const { return source_.ErrorMessage(error_code_); }

  // Reads and checks the header and the DIFAT, then indexes the directory's
  // chain.
  Status Load() {
    header_.resize(kHeaderSize);
    if (Status s = Fetch(0, header_.data(), kHeaderSize); s != Status::kOk) return s;
    uint16_t major = LoadU16(header_, 0x1A);
    uint16_t shift = LoadU16(header_, 0x1E);
    if (LoadU16(header_, 0x1C) != 0xFFFE) return Status::kDamaged;
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return Status::kDamaged;
    sector_size_ = std::size_t{1} << shift;
    // Mini sectors are always 64 bytes (a shift of 6); any other shift is a
    // damaged header, and must not reach a shift operation.
    if (LoadU16(header_, 0x20) != kMiniSectorShift) return Status::kDamaged;
    sector_count_ = (source_.size() - kHeaderSize + sector_size_ - 1) / sector_size_;
    mini_cutoff_ = LoadU32(header_, 0x38);
    fat_sectors_ = LoadU32(header_, 0x2C);
    if (fat_sectors_ > sector_count_) return Status::kDamaged;
    if (Status s = LoadDifat(); s != Status::kOk) return s;

    if (Status s = IndexChain(LoadU32(header_, 0x30), UINT64_MAX, directory_); s != Status::kOk) return s;
    directory_entries_ = directory_.size() * (sector_size_ / kDirectoryEntrySize);
    if (directory_entries_ == 0) return Status::kDamaged;
    return Status::kOk;
  }

  // The id of the root storage's child stream called `name`; nothing in `id`
  // when there is none.
  Status FindRootStream(std::u16string_view name, std::optional<uint32_t>& id) {
    std::string entry;
    if (Status s = Entry(0, entry); s != Status::kOk) return s;
    std::vector<uint32_t> pending = {LoadU32(entry, 76)};
    std::size_t visited = 0;
    while (!pending.empty()) {
      uint32_t current = pending.back();
      pending.pop_back();
      if (current == kNoStream) continue;
      if (current >= directory_entries_ || ++visited > directory_entries_) return Status::kOk;
      if (Status s = Entry(current, entry); s != Status::kOk) return s;
      if (Name(entry) == name && static_cast<uint8_t>(entry[66]) == kStreamObject) {
        id = current;
        return Status::kOk;
      }
      pending.push_back(LoadU32(entry, 68));
      pending.push_back(LoadU32(entry, 72));
    }
    return Status::kOk;
  }

  // The size and the first `n` bytes of the stream of directory entry `id`.
  Status ReadStream(uint32_t id, std::size_t n, StreamStart& stream) {
    std::string entry;
    if (Status s = Entry(id, entry); s != Status::kOk) return s;
    stream.size = EntrySize(entry);
    if (stream.size > source_.size()) return Status::kDamaged;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(stream.size, n));
    std::string& data = stream.bytes;
    data.clear();
    uint32_t current = LoadU32(entry, 116);
    if (stream.size < mini_cutoff_) {
      if (Status s = LoadMiniStream(); s != Status::kOk) return s;
      for (std::size_t steps = 0; current != kEndOfChain && data.size() < want; ++steps) {
        if (steps >= mini_sectors_ || current >= mini_fat_entries_ || current >= mini_sectors_) {
          return Status::kDamaged;
        }
        if (Status s = Append(MiniSectorOffset(current), kMiniSectorSize, want, data); s != Status::kOk) return s;
        if (data.size() < want) {
          if (Status s = MiniFatEntry(current, current); s != Status::kOk) return s;
        }
      }
    } else {
      for (std::size_t steps = 0; current != kEndOfChain && data.size() < want; ++steps) {
        if (steps >= sector_count_ || current >= fat_entries()) return Status::kDamaged;
        std::optional<uint64_t> offset = SectorOffset(current);
        if (!offset) return Status::kDamaged;
        if (Status s = Append(*offset, sector_size_, want, data); s != Status::kOk) return s;
        if (data.size() < want) {
          if (Status s = FatEntry(current, current); s != Status::kOk) return s;
        }
      }
    }
    return data.size() < want ? Status::kDamaged : Status::kOk;
  }

 private:
  // Reads `n` bytes at `offset`; bytes the file does not have are damage.
  Status Fetch(uint64_t offset, char* out, std::size_t n) {
    if (offset > source_.size() || n > source_.size() - offset) return Status::kDamaged;
    uint32_t code = source_.ReadAt(offset, out, n);
    if (code == ByteSource::kDone) return Status::kOk;
    if (code == ByteSource::kShort) return Status::kDamaged;
    error_code_ = code;
    return Status::kFailed;
  }

  Status FetchU32(uint64_t offset, uint32_t& value) {
    char bytes[4];
    if (Status s = Fetch(offset, bytes, sizeof bytes); s != Status::kOk) return s;
    value = LoadU32(std::string_view(bytes, sizeof bytes), 0);
    return Status::kOk;
  }

  // Appends the bytes of the sector at `offset` (of `size` bytes) that the
  // stream still needs to reach `want`.
  Status Append(uint64_t offset, std::size_t size, std::size_t want, std::string& data) {
    std::size_t take = std::min(size, want - data.size());
    std::size_t at = data.size();
    data.resize(at + take);
    return Fetch(offset, data.data() + at, take);
  }

  // Where regular sector `number` starts, when it is one and the whole of it
  // is in the file.
  std::optional<uint64_t> SectorOffset(uint32_t number) const {
    if (number > kMaxRegularSector) return std::nullopt;
    uint64_t offset = kHeaderSize + uint64_t{number} * sector_size_;
    if (offset + sector_size_ > source_.size()) return std::nullopt;
    return offset;
  }

  std::size_t entries_per_sector() const { return sector_size_ / 4; }
  uint64_t fat_entries() const { return uint64_t{fat_sectors_} * entries_per_sector(); }

  // The DIFAT: 109 FAT sector numbers in the header, then a chain of DIFAT
  // sectors, each ending with the number of the next. Every FAT sector it
  // lists must be in the file, as for a FAT read whole, but only the DIFAT
  // sectors' numbers are kept: the FAT itself is read a sector at a time, as
  // chains reach it.
  Status LoadDifat() {
    for (std::size_t i = 0; i < kHeaderDifatEntries && i < fat_sectors_; ++i) {
      if (!SectorOffset(LoadU32(header_, 0x4C + 4 * i))) return Status::kDamaged;
    }
    uint64_t listed = std::min<uint64_t>(fat_sectors_, kHeaderDifatEntries);
    uint32_t difat = LoadU32(header_, 0x44);
    const std::size_t per_sector = entries_per_sector() - 1;
    std::string sector(sector_size_, '\0');
    for (std::size_t steps = 0; listed < fat_sectors_; ++steps) {
      if (difat > kMaxRegularSector || steps > sector_count_) return Status::kDamaged;
      if (difat_.size() >= kMaxDifatSectors) return Status::kDamaged;
      std::optional<uint64_t> offset = SectorOffset(difat);
      if (!offset) return Status::kDamaged;
      if (Status s = Fetch(*offset, sector.data(), sector_size_); s != Status::kOk) return s;
      difat_.push_back(difat);
      for (std::size_t i = 0; i < per_sector && listed < fat_sectors_; ++i, ++listed) {
        if (!SectorOffset(LoadU32(sector, 4 * i))) return Status::kDamaged;
      }
      difat = LoadU32(sector, 4 * per_sector);
    }
    return Status::kOk;
  }

  // The FAT entry of regular sector `sector` (below fat_entries()), through a
  // cache of the last FAT sector read: chains mostly run through one FAT
  // sector after another.
  Status FatEntry(uint32_t sector, uint32_t& next) {
    uint64_t index = sector / entries_per_sector();
    if (index != cached_fat_index_) {
      uint32_t number = 0;
      if (index < kHeaderDifatEntries) {
        number = LoadU32(header_, 0x4C + 4 * index);
      } else {
        const std::size_t per_sector = entries_per_sector() - 1;
        std::optional<uint64_t> difat = SectorOffset(difat_[(index - kHeaderDifatEntries) / per_sector]);
        if (!difat) return Status::kDamaged;
        uint64_t at = *difat + 4 * ((index - kHeaderDifatEntries) % per_sector);
        if (Status s = FetchU32(at, number); s != Status::kOk) return s;
      }
      std::optional<uint64_t> offset = SectorOffset(number);
      if (!offset) return Status::kDamaged;
      cached_fat_.resize(sector_size_);
      cached_fat_index_ = UINT64_MAX;
      if (Status s = Fetch(*offset, cached_fat_.data(), sector_size_); s != Status::kOk) return s;
      cached_fat_index_ = index;
    }
    next = LoadU32(cached_fat_, 4 * (sector % entries_per_sector()));
    return Status::kOk;
  }

  // Follows a chain of regular sectors from `start`, keeping the number of
  // each, until it ends or `limit` sectors are kept. A chain visiting more
  // sectors than the file has is a loop.
  Status IndexChain(uint32_t start, uint64_t limit, std::vector<uint32_t>& sectors) {
    uint32_t current = start;
    for (std::size_t steps = 0; current != kEndOfChain && sectors.size() < limit; ++steps) {
      if (steps >= sector_count_ || current >= fat_entries() || !SectorOffset(current)) return Status::kDamaged;
      if (sectors.size() >= kMaxIndexedSectors) return Status::kDamaged;
      sectors.push_back(current);
      if (Status s = FatEntry(current, current); s != Status::kOk) return s;
    }
    return Status::kOk;
  }

  // The 128 bytes of directory entry `id` (below directory_entries_).
  Status Entry(uint32_t id, std::string& entry) {
    uint64_t at = uint64_t{id} * kDirectoryEntrySize;
    std::optional<uint64_t> offset = SectorOffset(directory_[at / sector_size_]);
    if (!offset) return Status::kDamaged;
    entry.resize(kDirectoryEntrySize);
    return Fetch(*offset + at % sector_size_, entry.data(), kDirectoryEntrySize);
  }

  uint64_t EntrySize(std::string_view entry) const {
    uint64_t size = LoadU64(entry, 120);
    if (sector_size_ == 512) size &= 0xFFFFFFFF;
    return size;
  }

  // Indexes the mini FAT's chain and the mini stream's (the root entry's
  // stream, as far as its size reaches).
  Status LoadMiniStream() {
    if (mini_loaded_) return Status::kOk;
    if (Status s = IndexChain(LoadU32(header_, 0x3C), UINT64_MAX, mini_fat_); s != Status::kOk) return s;
    std::string root;
    if (Status s = Entry(0, root); s != Status::kOk) return s;
    uint64_t size = EntrySize(root);
    if (size > source_.size()) return Status::kDamaged;
    uint64_t sectors = (size + sector_size_ - 1) / sector_size_;
    if (Status s = IndexChain(LoadU32(root, 116), sectors, mini_stream_); s != Status::kOk) return s;
    mini_fat_entries_ = mini_fat_.size() * entries_per_sector();
    mini_sectors_ = mini_stream_.size() * (sector_size_ / kMiniSectorSize);
    mini_loaded_ = true;
    return Status::kOk;
  }

  // Where mini sector `number` (below mini_sectors_) is in the file.
  uint64_t MiniSectorOffset(uint32_t number) const {
    uint64_t at = uint64_t{number} * kMiniSectorSize;
    return kHeaderSize + uint64_t{mini_stream_[at / sector_size_]} * sector_size_ + at % sector_size_;
  }

  // The mini FAT entry of mini sector `number` (below mini_fat_entries_).
  Status MiniFatEntry(uint32_t number, uint32_t& next) {
    uint64_t sector = kHeaderSize + uint64_t{mini_fat_[number / entries_per_sector()]} * sector_size_;
    return FetchU32(sector + 4 * (number % entries_per_sector()), next);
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

  const ByteSource& source_;
  uint32_t error_code_ = 0;
  std::string header_;
  std::size_t sector_size_ = 512;
  uint64_t sector_count_ = 0;
  uint32_t mini_cutoff_ = 4096;
  uint32_t fat_sectors_ = 0;
  std::vector<uint32_t> difat_;
  uint64_t cached_fat_index_ = UINT64_MAX;
  std::string cached_fat_;
  std::vector<uint32_t> directory_;
  uint64_t directory_entries_ = 0;
  bool mini_loaded_ = false;
  std::vector<uint32_t> mini_fat_;
  std::vector<uint32_t> mini_stream_;
  uint64_t mini_fat_entries_ = 0;
  uint64_t mini_sectors_ = 0;
};

}  // namespace

bool IsCompoundFile(std::string_view head) { return head.substr(0, kSignature.size()) == kSignature; }

Result<std::optional<StreamStart>> ReadRootStream(const ByteSource& source, std::u16string_view name, std::size_t n) {
  CompoundFile file(source);
  std::optional<uint32_t> id;
  StreamStart stream;
  Status status = file.Load();
  if (status == Status::kOk) status = file.FindRootStream(name, id);
  if (status == Status::kOk && id) status = file.ReadStream(*id, n, stream);
  if (status == Status::kFailed) return Error{file.ErrorMessage()};
  if (status == Status::kDamaged || !id) return std::optional<StreamStart>();
  return std::optional<StreamStart>(std::move(stream));
}

}  // namespace container
