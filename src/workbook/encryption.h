// What a workbook file that is a compound file (container/compound.h) is
// refused with: an encrypted package, whose password the tool does not have,
// or anything else, such as a legacy binary workbook.
#pragma once

#include <string>
#include <string_view>

namespace workbook {

// The message a compound file is refused with: "zip: not a valid zip file"
// for a package with agile (4.4) or standard (2, 3 or 4 with minor 2)
// encryption; "unsupported workbook file format" for everything else (no or a
// short EncryptionInfo stream, other versions, an unreadable description, a
// damaged compound file).
std::string CompoundFileError(std::string_view bytes);

}  // namespace workbook
