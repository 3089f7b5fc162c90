#include "folding/records.h"

std::array<std::string_view, kAplikace2FieldCount> Aplikace2Fields(const Aplikace2& app) {
  return {app.Type,        app.MinYear,       app.MaxYear,       app.AllYears,
          app.Make,        app.Model,         app.EngineType,    app.Brand,
          app.PartNumber,  app.ProductNoPrefix, app.PartDescription, app.Notes,
          app.AppType,     app.AppNumber,     app.EngineSize,    app.EngineType2,
          app.EngineIntake, app.CarbExemption, app.AAIA,         app.CarbEoNumber};
}

Aplikace MakeApp(std::span<const std::string_view> row) {
  // Missing cells read as empty texts, so a short row never reads past its end.
  auto cell = [&row](std::size_t index) {
    return index < row.size() ? row[index] : std::string_view();
  };
  Aplikace app;
  app.Type = cell(0);
  app.Year = cell(1);
  app.Make = cell(2);
  app.Model = cell(3);
  app.EngineType = cell(4);
  app.Brand = cell(5);
  app.PartNumber = cell(6);
  app.ProductNoPrefix = cell(7);
  app.PartDescription = cell(8);
  app.Notes = cell(9);
  app.AppType = cell(10);
  app.AppNumber = cell(11);
  app.EngineSize = cell(12);
  app.EngineType2 = cell(13);
  app.EngineIntake = cell(14);
  app.CarbExemption = cell(15);
  app.AAIA = cell(16);
  app.CarbEoNumber = cell(17);
  return app;
}
