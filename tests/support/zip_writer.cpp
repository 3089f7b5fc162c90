/*
 * Writes a ZIP archive into a string, field by field, following each entry's overrides even where
 * they contradict its data. One pass over the entries appends local headers and data to the output
 * while the central directory grows in a second string; aliases, the directory and the end records
 * follow. Offsets are positions in the output with the prefix counted, so nothing may be inserted
 * ahead of an entry later.
 */
#include "support/zip_writer.h"

#include <libdeflate.h>

#include <stdexcept>

namespace testing_support {
namespace {

// Low byte first, as ZIP requires; bits above the sixteenth are dropped, so 0x12345 is written as
// 45 23.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites two bytes already present; both positions must lie inside the string.
void Set16(std::string& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

}  // namespace

std::string Deflate(const std::string& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // The bound is the largest output possible for this input size, so the buffer is cut to the real
  // length afterwards.
  std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
  std::size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  if (n == 0) throw std::runtime_error("deflate failed");
  out.resize(n);
  return out;
}

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options) {
  std::string out = options.prefix;
  std::string directory;
  std::vector<std::string> records;  // each entry's directory record, name last
  for (const ZipEntry& e : entries) {
    // Raw bytes win over the method. The CRC and size below still come from the entry's data, so
    // replaced bytes can disagree with them.
    std::string compressed = e.raw_compressed ? *e.raw_compressed : (e.method == 8 ? Deflate(e.data) : e.data);
    uint32_t crc = e.crc ? *e.crc : libdeflate_crc32(0, e.data.data(), e.data.size());
    uint64_t size = e.declared_size ? *e.declared_size : e.data.size();
    uint64_t offset = out.size();
    // All ones in a 32-bit field tells the reader to take the value from the ZIP64 extra field
    // instead.
    uint32_t small_size = options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(size);
    uint32_t small_compressed = options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(compressed.size());
    uint32_t small_offset = options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(offset);
    std::string extra;
    if (options.zip64) {
      Put16(extra, 0x0001);
      // The length of three 8-byte values, whose order the format fixes. The field goes into the
      // directory record; the local header declares no extra bytes.
      Put16(extra, 24);
      Put64(extra, size);
      Put64(extra, compressed.size());
      Put64(extra, offset);
    }

    const uint16_t flags = e.data_descriptor ? 0x0808 : 0;
    Put32(out, 0x04034b50);
    Put16(out, options.zip64 ? 45 : 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, e.data_descriptor ? 0 : crc);
    Put32(out, e.data_descriptor ? 0 : small_compressed);
    Put32(out, e.data_descriptor ? 0 : small_size);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += compressed;
    if (e.data_descriptor) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      Put32(out, small_compressed);
      Put32(out, small_size);
    }

    // The record's start is kept so that it can be copied out whole for aliases.
    const std::size_t record_start = directory.size();
    Put32(directory, 0x02014b50);
    Put16(directory, options.zip64 ? 45 : 20);
    Put16(directory, options.zip64 ? 45 : 20);
    Put16(directory, flags);
    Put16(directory, e.method);
    Put16(directory, 0);
    Put16(directory, 0x21);
    Put32(directory, crc);
    Put32(directory, small_compressed);
    Put32(directory, small_size);
    Put16(directory, static_cast<uint32_t>(e.name.size()));
    Put16(directory, static_cast<uint32_t>(extra.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, small_offset);
    directory += e.name;
    directory += extra;
    records.push_back(directory.substr(record_start));
  }
  std::size_t count = entries.size();
  for (const auto& [index, alias] : options.aliases) {
    // The same record under another name: offsets and sizes stay.
    std::string record = records.at(index);
    const std::string& name = entries.at(index).name;
    // The fixed fields take 46 bytes and the name follows, with its length at byte 28. Replacing
    // "a.txt" by "b/long.txt" changes that length from 5 to 10; the extra field moves along behind
    // it.
    record.replace(46, name.size(), alias);
    Set16(record, 28, static_cast<uint32_t>(alias.size()));
    directory += record;
    ++count;
  }
  // Taken before the directory is appended, as this is where it begins.
  uint64_t directory_offset = out.size();
  out += directory;
  if (options.zip64) {
    uint64_t record = out.size();
    Put32(out, 0x06064b50);
    // The record's size without its first 12 bytes: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, directory.size());
    Put64(out, directory_offset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, record);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, options.zip64 ? 0xFFFF : static_cast<uint32_t>(count));
  Put16(out, options.zip64 ? 0xFFFF : static_cast<uint32_t>(count));
  Put32(out, options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directory.size()));
  Put32(out, options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directory_offset));
  Put16(out, 0);
  return out;
}

}  // namespace testing_support
