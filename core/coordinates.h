#pragma once
// Latitude and longitude as the user reads and types them (N45:30:12.0000, E5*30.0000'),
// degree differences in metres, and the simulator's 64-bit position values.
#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// Hemisphere letter, degrees ("00" / "000"), minutes "00", seconds "00.0000"; always "."
// as the decimal point so that the text reads back in any locale. Seconds that round up
// to 60.0000 carry into the minutes and the degrees. A value shown as zero takes N (E).
std::string Format_Lat_DMS(double lat);
std::string Format_Lon_DMS(double lon);

// Hemisphere letter, whole degrees, "*", minutes "#0.0000" with the user's separator, "'".
std::string Format_Lat_DM(double lat);
std::string Format_Lon_DM(double lon);

// Reads "N45:30:12.0000" (any digit counts), the letter in either case. Each of the three
// fields must be a number throughout; "." and the user's separator are both decimal points.
// Minutes and seconds are from 0 to less than 60, as in the flight-recorder form; the value,
// rounded to six decimals, is at most 90 / 180 as decimal input is. A letter alone is
// refused, and so is a sign on the degrees: the letter gives the sign.
// On any fault err_flag is 1 and lat / lon keeps its value.
void Parse_Lat_DMS(const std::string& text, double& lat, int16_t& err_flag);
void Parse_Lon_DMS(const std::string& text, double& lon, int16_t& err_flag);

// The fixed-width form of flight-recorder files: DDMMmmmN (8 characters) for a latitude,
// DDDMMmmmE (9) for a longitude: digits only, minutes below 60, within 90 (180) degrees,
// and a last letter N or S (E or W) in either case. nullopt when refused.
std::optional<double> Parse_Igc_Lat(const std::string& text);
std::optional<double> Parse_Igc_Lon(const std::string& text);

// True when the formatters above can show v: its whole minutes fit 32 bits.
bool Degrees_Formattable(double v);

void Lat_Deg_To_Metres(double deg, double& metres);
void Lon_Deg_To_Metres(double lat, double deg, double& metres);

// The simulator's signed 64-bit fixed-point value: high half signed, low half the
// unsigned fraction (2^32 units per whole unit).
void FS64_To_Double(int32_t high, uint32_t low, double& value);
double FS64_To_Lon_Deg(int32_t high, uint32_t low);
double FS64_To_Lat_Deg(int32_t high, uint32_t low);

}  // namespace vx
