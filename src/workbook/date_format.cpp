#include "workbook/date_format.h"

namespace workbook {

// Until dates and times are rendered, every date section keeps the cell text.
bool FormatDateTime(const FormatSection&, double, bool, std::string&) { return false; }

}  // namespace workbook
