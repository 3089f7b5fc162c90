#include "workbook/encryption.h"

#include <cstdint>
#include <optional>
#include <span>

#include "container/compound.h"
#include "container/little_endian.h"
#include "container/zip.h"
#include "xml/xml.h"

namespace workbook {
namespace {

constexpr std::u16string_view kEncryptionInfoName = u"EncryptionInfo";

// An encrypted package is refused as data that is no ZIP archive.
const char* const kEncrypted = container::kNotZipMessage;
const char kUnsupported[] = "unsupported workbook file format";

constexpr std::string_view kEncryptionNamespace = "http://schemas.microsoft.com/office/2006/encryption";

// Notes whether the root element is the agile encryption description.
class EncryptionRoot : public xml::Handler {
 public:
  void StartElement(const xml::Name& name, std::span<const xml::Attribute>) override {
    if (!seen_root_) found_ = name.local == "encryption" && name.ns == kEncryptionNamespace;
    seen_root_ = true;
  }
  void EndElement(const xml::Name&) override {}
  void Text(std::string_view) override {}
  bool found() const { return found_; }

 private:
  bool seen_root_ = false;
  bool found_ = false;
};

// Whether the encryption description after the version can be read: the XML
// of agile encryption, the header and verifier of standard encryption.
bool DescriptionReadable(std::string_view info, bool agile) {
  if (agile) {
    if (info.size() < 8) return false;
    EncryptionRoot root;
    return xml::Parse(info.substr(8), root, xml::NameMode::kNamespaces).ok() && root.found();
  }
  constexpr std::size_t kMinHeaderSize = 32;  // flags to CSP name
  constexpr std::size_t kVerifierSize = 40;   // salt size, salt, verifier, hash size
  if (info.size() < 12) return false;
  uint64_t header_size = container::LoadU32(info, 8);
  return header_size >= kMinHeaderSize && 12 + header_size + kVerifierSize <= info.size();
}

}  // namespace

std::string CompoundFileError(const container::ByteSource& source) {
  // The version first: only agile and standard encryption need more of the
  // stream.
  Result<std::optional<container::StreamStart>> head = container::ReadRootStream(source, kEncryptionInfoName, 4);
  if (!head) return head.error().message;
  if (!head.value() || head.value()->bytes.size() < 4) return kUnsupported;
  const std::string& version = head.value()->bytes;
  uint16_t major = container::LoadU16(version, 0);
  uint16_t minor = container::LoadU16(version, 2);
  bool agile = major == 4 && minor == 4;
  bool standard = (major == 2 || major == 3 || major == 4) && minor == 2;
  if (!agile && !standard) return kUnsupported;
  if (head.value()->size > kMaxEncryptionInfoSize) return kUnsupported;

  Result<std::optional<container::StreamStart>> info =
      container::ReadRootStream(source, kEncryptionInfoName, static_cast<std::size_t>(head.value()->size));
  if (!info) return info.error().message;
  if (!info.value() || !DescriptionReadable(info.value()->bytes, agile)) return kUnsupported;
  return kEncrypted;
}

}  // namespace workbook
