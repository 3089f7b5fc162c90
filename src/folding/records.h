// The input and output records and the mapping of one data row's texts to an
// input record.
//
// Fields are views of texts that the records' maker keeps alive for as long
// as it needs the records (AllYears, made by the folding, is the record's
// own); a record is made once and never changed. Nothing here parses, trims
// or compares a field.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace folding {

// One data row of the input sheet: one part application for one model year,
// filled by position from columns A to R.
struct Aplikace {
  std::string_view Type;             // A
  std::string_view Year;             // B
  std::string_view Make;             // C
  std::string_view Model;            // D
  std::string_view EngineType;       // E
  std::string_view Brand;            // F
  std::string_view PartNumber;       // G
  std::string_view ProductNoPrefix;  // H
  std::string_view PartDescription;  // I
  std::string_view Notes;            // J
  std::string_view AppType;          // K
  std::string_view AppNumber;        // L
  std::string_view EngineSize;       // M
  std::string_view EngineType2;      // N
  std::string_view EngineIntake;     // O
  std::string_view CarbExemption;    // P
  std::string_view AAIA;             // Q
  std::string_view CarbEoNumber;     // R, empty when the row stops before it
};

// One output record: one group of consecutive input records with their years
// folded. Declaration order is the column order of the output file.
struct Aplikace2 {
  std::string_view Type;
  std::string_view MinYear;
  std::string_view MaxYear;
  std::string AllYears;
  std::string_view Make;
  std::string_view Model;
  std::string_view EngineType;
  std::string_view Brand;
  std::string_view PartNumber;
  std::string_view ProductNoPrefix;
  std::string_view PartDescription;
  std::string_view Notes;
  std::string_view AppType;
  std::string_view AppNumber;
  std::string_view EngineSize;
  std::string_view EngineType2;
  std::string_view EngineIntake;
  std::string_view CarbExemption;
  std::string_view AAIA;
  std::string_view CarbEoNumber;
};

// The columns of a data row that the input record takes: A to R.
inline constexpr std::size_t kRecordColumns = 18;
inline constexpr std::size_t kAplikace2FieldCount = 20;

// The column names of the output file, in column order.
inline constexpr std::array<std::string_view, kAplikace2FieldCount> kAplikace2ColumnNames = {
    "Type",        "MinYear",      "MaxYear",           "AllYears",         "Make",  "Model",         "engine_type",
    "brand",       "part_num",     "product_no_prefix", "part_description", "notes", "app_type",      "app_number",
    "engine_size", "engine_type2", "engine_intake",     "carb_exemption",   "aaia",  "carb_eo_number"};

// The twenty field texts of `app` in column order.
std::array<std::string_view, kAplikace2FieldCount> Aplikace2Fields(const Aplikace2& app);

// Makes the record of one data row: cells 0 to 16 give Type to AAIA, cell 17
// (column R) gives CarbEoNumber, cells from 18 on are ignored. A row shorter
// than 18 cells (a blank row included) reads its missing cells as empty texts.
Aplikace MakeApp(std::span<const std::string_view> row);

}  // namespace folding
