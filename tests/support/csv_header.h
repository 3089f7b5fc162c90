// The header line of every CSV file the tool writes, spelled out once for the
// tests that compare whole files.
#pragma once

#include <string>

namespace testing_support {

inline const std::string kCsvHeader =
    "Type,MinYear,MaxYear,AllYears,Make,Model,engine_type,brand,part_num,product_no_prefix,part_description,"
    "notes,app_type,app_number,engine_size,engine_type2,engine_intake,carb_exemption,aaia,carb_eo_number\n";

}  // namespace testing_support
