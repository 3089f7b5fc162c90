#include "csvout/csv_writer.h"

#include <algorithm>
#include <cstring>

#include "text/byte_search.h"
#include "text/bytes.h"
#include "text/utf8.h"

namespace csvout {
namespace {

constexpr char kSeparator = ',';
constexpr char kLineEnd = '\n';

// Whether `field` holds a byte that makes it quoted wherever it stands: a
// comma, a double quote, a carriage return or a line feed.
bool HasQuotedByte(std::string_view field) {
  const char* const end = field.data() + field.size();
  return text::FindFirstOf<',', '"', '\r', '\n'>(field.data(), end) != end;
}

// Whether the first character of the (non-empty) `field` is white space. A
// malformed leading sequence counts as U+FFFD, which is none.
bool StartsWithWhiteSpace(std::string_view field) {
  const text::Utf8Scalar first = text::DecodeUtf8At(field, 0);
  return first.well_formed && text::IsUnicodeWhiteSpace(first.code_point);
}

}  // namespace

bool NeedsQuoting(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (HasQuotedByte(field)) return true;
  return StartsWithWhiteSpace(field);
}

CsvRowWriter::CsvRowWriter(platform::OutputFile& out_file) : out_file_(out_file) {}

bool CsvRowWriter::HandOver() {
  if (used_ == 0) return true;
  Result<std::size_t> written = out_file_.Write(std::string_view(buffer_, used_));
  if (!written) {
    failed_ = true;
    first_error_ = written.error().message;
    return false;
  }
  if (written.value() < used_) {
    failed_ = true;
    first_error_ = "short write";
    return false;
  }
  // Reset only after a complete write.
  used_ = 0;
  return true;
}

bool CsvRowWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kCsvBufferSize && !HandOver()) return false;
    std::size_t take = std::min(bytes.size(), kCsvBufferSize - used_);
    text::CopyBytes(buffer_ + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
  }
  return true;
}

bool CsvRowWriter::Put(char byte) {
  if (used_ == kCsvBufferSize && !HandOver()) return false;
  buffer_[used_++] = byte;
  return true;
}

Result<void> CsvRowWriter::WriteRow(std::span<const std::string_view> fields) {
  if (failed_) return Error{first_error_};
  bool ok = true;
  for (std::size_t i = 0; ok && i < fields.size(); ++i) {
    std::string_view field = fields[i];
    if (i > 0) ok = Put(kSeparator);
    if (!ok) break;
    if (!NeedsQuoting(field)) {
      ok = Put(field);
      continue;
    }
    ok = Put('"');
    // Copy runs between double quotes whole; each double quote is doubled.
    while (ok) {
      const char* end = field.data() + field.size();
      const char* quote = text::FindFirstOf<'"'>(field.data(), end);
      ok = Put(std::string_view(field.data(), static_cast<std::size_t>(quote - field.data())));
      if (!ok || quote == end) break;
      ok = Put("\"\"");
      field.remove_prefix(static_cast<std::size_t>(quote - field.data()) + 1);
    }
    if (ok) ok = Put('"');
  }
  if (ok) ok = Put(kLineEnd);
  if (!ok) return Error{first_error_};
  return {};
}

Result<void> CsvRowWriter::FlushRows() {
  if (failed_ || !HandOver()) return Error{first_error_};
  return {};
}

Result<platform::OutputFile> OpenOutFile(const std::string& out_file_name) {
  return platform::CreateOutputFile(out_file_name);
}

}  // namespace csvout
