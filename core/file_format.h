#pragma once
// What the project and reference files share: the line end, the header date, the version
// token, which texts the format can hold, and how their readers and writers report.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vx {

inline constexpr std::string_view File_Line_End = "\r\n";

// The header date: "dd/mm/yyyy hh:mm:ss" in local time. Readers skip it.
std::string File_Date_Text(std::time_t t);

// No line of the format holds this byte (what a crash leaves): its readers refuse the line.
inline constexpr char Line_Damage_Byte = '\0';
// The bytes no string field can hold, for the box checks, the writers and the readers alike:
// a field has no escape, so a double quote ends it and a line end splits the record, and a
// line with the damage byte is refused.
inline constexpr std::string_view Text_Refused_Bytes{"\"\r\n\0", 4};
static_assert(Text_Refused_Bytes.find(Line_Damage_Byte) != std::string_view::npos);
bool Text_Storable(std::string_view s);

// Whether the file's code page, Windows-1252, has every character of a UTF-8 text (a path
// that is not valid UTF-8 has not).
bool Cp1252_Holds(std::string_view utf8);
// The first character of a text that a file's string field cannot hold (a double quote, a
// line break, one that Windows-1252 lacks, a byte that is no UTF-8); "" when there is none.
std::string Text_Refused_Char(std::string_view s);
// How a refused character (Text_Refused_Char's result) is named to the user, in the chosen
// language: itself when it can be seen, "U+0000" for a control, "byte 0x81" for no UTF-8,
// "中 (U+4E2D)" for a character a font may not draw; "line break" for CR and LF.
std::string Refused_Char_Text(const std::string& bad);
// The line that names it in a message: "Caractère que le fichier projet ne peut pas contenir : U+0000".
std::string Refused_Char_Line(const std::string& bad);
// The text with each character Windows-1252 lacks (and each byte that is no UTF-8) as "?":
// for a path written where nothing reads it back.
std::string Cp1252_Or_Question(std::string_view utf8);

// The header token ("V4.0", "V4.008/07/2003", ...): false when it does not begin with "V";
// else the version is the number of the three characters after the "V" (0 when none).
bool File_Version(std::string_view token, double& version);

// The largest file each text format can hold, refused as damaged before it is read. A
// reference file is 11 lines of at most one text or path each; a class list at most 256
// classes of one line. A project has no such bound: it is read a piece at a time, as far as
// its last record. Its lines have one instead, so that a line of junk is not held whole:
// the writer refuses a text longer than Project_Text_Max.
inline constexpr std::size_t Project_Line_Max = std::size_t{4} << 20;
inline constexpr std::size_t Project_Text_Max = Project_Line_Max - 64;
inline constexpr std::uint64_t Ref_File_Max = std::uint64_t{1} << 20;
inline constexpr std::uint64_t Class_List_Max = std::uint64_t{1} << 20;
// The header line holds the file's path: it ends well within this many bytes.
inline constexpr std::size_t File_Head_Size = 64 * 1024;

// What the first bytes of a project or reference file say before the rest is read: the first
// line that is not empty must hold the version token after its record code (a later version
// than max_version is refused as well) and end within `head` unless `head` is the whole file.
enum class Header_Fault { None, Version, Damaged };
Header_Fault File_Header_Check(std::string_view head, bool whole, double max_version);

// The bounds of such a file: max_size and the header check above, whose result is left in
// `fault` (which must outlive the read).
File_Bounds Format_File_Bounds(std::uint64_t max_size, double max_version, Header_Fault& fault);

// A double that a file may carry: one whose 15-digit text reads back as a finite number, so
// that whatever was read can be saved and read again.
bool File_Double_Fits(double v);

// True for a number field that names no finite number in words: "nan", "inf" or "infinity"
// in any letter case, after an optional sign. Val reads such a field as 0; a file reader
// refuses it as damage.
bool Val_Text_Not_Finite(std::string_view s);

// True for a number field that is damage though Val reads a number from it: one with a
// NUL byte (what a crash leaves), the spellings a Windows runtime writes for infinity and
// not-a-number ("1.#INF", "-1.#IND", "1.#QNAN", "-nan(ind)"), or no digit where the number
// begins (an empty field, "-", ".", letters).
bool Number_Field_Damaged(std::string_view s);

// What the project's records can mean, and the generators can write: latitudes within
// +-90, longitudes within +-180, pixel positions within what a bitmap's 32-bit sizes can
// reach, altitudes (metres or feet) below Altitude_Limit either way, widths not negative, and
// map sizes of a bitmap that can exist (none, 0 by 0, before a map is chosen).
inline constexpr double Pixel_Limit = 2147483648.0;
inline constexpr double Altitude_Limit = 100000.0;
bool Latitude_Fits(double v);
bool Longitude_Fits(double v);
inline bool Pixel_Fits(double v) { return v > -Pixel_Limit && v < Pixel_Limit; }
bool Altitude_Fits(double v);
bool Map_Size_Fits(std::int64_t width, std::int64_t height);
// A calibration point is a pixel of the map it was clicked on: within the map's recorded
// size (its far edge included, which the open names), once the map is known.
inline bool Cal_Pixel_Fits(double v, std::int64_t map_size) { return map_size <= 0 || (v >= 0 && v <= map_size); }

// The detail line of message 35 for a failed Write_File_Atomic or Write_Text_File of
// `path`, in the chosen language: the path and why (Last_Save_Failure).
std::string Save_Failure_Text(const std::string& path);

// The detail lines of a message about a folder nothing can be written to: the folder, and
// why in the chosen language, from what is in its place and `err` (the error of the write
// that failed, 0 when unknown).
std::string Folder_Write_Failure_Text(const std::string& folder, int err);

// Writes one of the format's text files (Write_Text_File) and says why when it cannot:
// message 36 with the character Windows-1252 has not, else 35 with Save_Failure_Text.
bool Format_Text_Save(const std::string& path, std::string_view utf8_text);
// The same for a text made piece by piece (each piece whole characters), never held whole.
bool Format_Text_Save_Pieces(const std::string& path,
                             const std::function<bool(const std::function<bool(std::string_view)>&)>& produce);

// Shows numbered message n, with `extra` on a line of its own when not empty, and keeps the
// answer in Msg_Answer.
void File_Msg(int16_t n, const std::string& extra = {});

}  // namespace vx
