#include "csvout/csv_writer.h"

#include <cstdint>
#include <cstring>

namespace csvout {
namespace {

constexpr char kSeparator = ',';
constexpr char kLineEnd = '\n';
constexpr char32_t kReplacement = 0xFFFD;

// Decodes the first character of `text` as UTF-8; a malformed sequence
// (bad lead byte, missing or bad continuation, overlong form, surrogate,
// beyond U+10FFFF) gives U+FFFD.
char32_t FirstCharacter(std::string_view text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  if (b[0] < 0x80) return b[0];
  int length;
  char32_t code;
  char32_t minimum;
  if ((b[0] & 0xE0) == 0xC0) {
    length = 2, code = b[0] & 0x1F, minimum = 0x80;
  } else if ((b[0] & 0xF0) == 0xE0) {
    length = 3, code = b[0] & 0x0F, minimum = 0x800;
  } else if ((b[0] & 0xF8) == 0xF0) {
    length = 4, code = b[0] & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (n < static_cast<std::size_t>(length)) return kReplacement;
  for (int i = 1; i < length; ++i) {
    if ((b[i] & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (b[i] & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  return code;
}

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

bool NeedsQuoting(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return IsWhiteSpace(FirstCharacter(field));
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
  used_ = 0;
  return true;
}

bool CsvRowWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kCsvBufferSize && !HandOver()) return false;
    std::size_t take = std::min(bytes.size(), kCsvBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), take);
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
      std::size_t quote = field.find('"');
      ok = Put(field.substr(0, quote));
      if (!ok || quote == std::string_view::npos) break;
      ok = Put("\"\"");
      field.remove_prefix(quote + 1);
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

Result<void> WriteAppsCsv(std::span<const Aplikace2> apps2, platform::OutputFile& out_file) {
  return WriteAppsCsv<std::span<const Aplikace2>>(apps2, out_file);
}

}  // namespace csvout
