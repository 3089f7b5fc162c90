#include "folding/records.h"

namespace folding {

std::array<std::string_view, kAplikace2FieldCount> Aplikace2Fields(const Aplikace2& app) {
  return {app.Type,
          app.MinYear,
          app.MaxYear,
          app.AllYears,
          app.Make,
          app.Model,
          app.EngineType,
          app.Brand,
          app.PartNumber,
          app.ProductNoPrefix,
          app.PartDescription,
          app.Notes,
          app.AppType,
          app.AppNumber,
          app.EngineSize,
          app.EngineType2,
          app.EngineIntake,
          app.CarbExemption,
          app.AAIA,
          app.CarbEoNumber};
}

Aplikace MakeApp(std::span<const std::string_view> row) {
  // Missing cells read as empty texts, so a short row never reads past its end.
  auto cell = [&row](std::size_t index) { return index < row.size() ? row[index] : std::string_view(); };
  // Built whole: a record zeroed first and then filled would be written
  // twice.
  return Aplikace{cell(0), cell(1),  cell(2),  cell(3),  cell(4),  cell(5),  cell(6),  cell(7),  cell(8),
                  cell(9), cell(10), cell(11), cell(12), cell(13), cell(14), cell(15), cell(16), cell(17)};
}

}  // namespace folding
