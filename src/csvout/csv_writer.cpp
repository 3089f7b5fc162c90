#include "csvout/csv_writer.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define YEARLOOM_CSV_SSE2 1
#endif

#include "text/bytes.h"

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

// The bytes that make a field quoted wherever they stand.
constexpr std::array<bool, 256> kQuotedBytes = [] {
  std::array<bool, 256> bytes{};
  for (char c : {',', '"', '\r', '\n'}) bytes[static_cast<unsigned char>(c)] = true;
  return bytes;
}();

// Whether `field` holds one of kQuotedBytes: sixteen bytes at a time with
// SSE2 (part of every x86-64 processor), the rest one at a time.
bool HasQuotedByte(std::string_view field) {
  const char* p = field.data();
  const char* const end = p + field.size();
#ifdef YEARLOOM_CSV_SSE2
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote)),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return), _mm_cmpeq_epi8(bytes, line_feed)));
    if (_mm_movemask_epi8(found) != 0) return true;
  }
#endif
  for (; p != end; ++p) {
    if (kQuotedBytes[static_cast<unsigned char>(*p)]) return true;
  }
  return false;
}

}  // namespace

bool NeedsQuoting(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (HasQuotedByte(field)) return true;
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
      const char* quote = text::FindByte(field.data(), end, '"');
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
