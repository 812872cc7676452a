#pragma once
// Land-class and water-class generators: one raster of class bytes per LOD5 area that holds
// a class cell, optionally merged with the user's general raster of the area, a control file
// for the resampling tool, and the three-tool chain into one BGL per area.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace vx {

struct T_Class_Sample {
  int16_t Col5 = 0, Row5 = 0, Col13In5 = 0, Row13In5 = 0;
  uint8_t Class = 0;
};

// What differs between the two generators.
struct Class_Twin {
  const char* Step;         // its generator, which names it (Gen_Step_Caption)
  const char* Prefix;       // general raster and output name prefix
  const char* Control;      // control file in the Temp folder
  const char* Type_Line;    // raster type line of the control file
  const char* Failure;      // message of a failed tool
};
extern const Class_Twin Land_Twin, Water_Twin;

inline constexpr int32_t Class_Raster_Side = 257;

// The samples of the cells, sorted row by row from north to south, west to east in a row.
std::vector<T_Class_Sample> Class_Samples_Build(const T_Class_Cell* cells, int32_t count);
// "LC_049_015" for the area at Col5 49, Row5 15.
std::string Class_Area_Name(const Class_Twin& twin, int16_t col5, int16_t row5);
// The control file of the area, CR LF after every line. Empty when the resampling tool cannot
// be given the temporary folder; `refused`, when given, then names it.
std::string Resample_Control_Text(const Class_Twin& twin, int16_t col5, int16_t row5,
                                  std::string* refused = nullptr);

// Runs one generator over cells[1..count].
void Class_Generate(const Class_Twin& twin, const T_Class_Cell* cells, int32_t count);

void Land_Classes_Generate();
void Water_Classes_Generate();

}  // namespace vx
