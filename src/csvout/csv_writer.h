// CSV output: the exact bytes of the output file.
//
// Takes the folded records and an open output file; writes a header row and
// one row per record through a 4096-byte buffer, comma-separated, each row
// ended by a line feed, fields quoted only where NeedsQuoting says so. Never
// reads the file back, never closes it, and stops at the first failed write.
#pragma once

#include <concepts>
#include <cstddef>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folding/records.h"
#include "platform/platform.h"
#include "result.h"

namespace csvout {

// Size of the writer's buffer: the file sees about one write per this many
// bytes of output.
inline constexpr std::size_t kCsvBufferSize = 4096;

// Opens (creating or emptying) the output file at `out_file_name`.
// Error: "open <path>: <reason>", the reason "is a directory" for a directory.
Result<platform::OutputFile> OpenOutFile(const std::string& out_file_name);

// Writes the header row and one row for every record of `apps2` (a
// folding::RecordList, as the folding keeps them, or any other range of
// records), then hands the buffer's rest to the file. Gives back the first
// error met: "write <path>: <reason>" or "short write".
template <std::ranges::input_range Records>
requires std::same_as<std::ranges::range_value_t<Records>, folding::Aplikace2> Result<void> WriteAppsCsv(
    const Records& apps2, platform::OutputFile& out_file);

// True when `field` must be written between double quotes: it is the two
// characters backslash and full stop, holds a comma, double quote, carriage
// return or line feed, or begins with a character of the Unicode White_Space
// set. The empty field is never quoted.
bool NeedsQuoting(std::string_view field);

// Encodes rows into a fixed buffer and hands it to the file as it fills. The
// first failed hand-over is kept: from then on every call gives it back and
// writes nothing.
class CsvRowWriter {
 public:
  explicit CsvRowWriter(platform::OutputFile& out_file);

  Result<void> WriteRow(std::span<const std::string_view> fields);
  Result<void> FlushRows();

 private:
  // Appends bytes to the buffer, handing full buffers to the file.
  bool Put(std::string_view bytes);
  bool Put(char byte);
  bool HandOver();

  platform::OutputFile& out_file_;
  char buffer_[kCsvBufferSize];
  std::size_t used_ = 0;
  bool failed_ = false;
  std::string first_error_;
};

template <std::ranges::input_range Records>
requires std::same_as<std::ranges::range_value_t<Records>, folding::Aplikace2> Result<void> WriteAppsCsv(
    const Records& apps2, platform::OutputFile& out_file) {
  CsvRowWriter writer(out_file);
  if (Result<void> header = writer.WriteRow(folding::kAplikace2ColumnNames); !header) return header;
  for (const folding::Aplikace2& app : apps2) {
    auto fields = folding::Aplikace2Fields(app);
    if (Result<void> row = writer.WriteRow(fields); !row) return row;
  }
  return writer.FlushRows();
}

}  // namespace csvout
