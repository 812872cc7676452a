#pragma once
// Reference files (*.Ref): a named preset of the attributes of a line or polygon.
#include <ctime>
#include <string>

#include "core/file_format.h"
#include "core/records.h"

namespace vx {

// Fills Attr_Edit and Ref_Name from the file and remembers it as the last reference
// (Last_Ref_File, setting "DerRefLu"). A missing file changes nothing silently; a file that
// is not a reference, is truncated or holds numbers that do not fit changes nothing either,
// after a numbered message.
void Read_Ref_File(const std::string& Path);

// Reads a reference file without showing anything or changing the working record:
// None with attr and name filled; Version when it is no reference file; Damaged when it is
// truncated, cannot be read or holds numbers that do not fit their fields.
enum class Ref_Fault { None, Version, Damaged };

// Its size limit and header check (File_Header_Check), whose result goes to `fault`.
File_Bounds Ref_File_Bounds(Header_Fault& fault);
Ref_Fault Ref_File_Parse(const std::string& path, T_Obj_Attr& attr, std::string& name);

// Writes attr as a version 4.0 reference named ref_name (trimmed) and dated save_date,
// replacing path only once the new file is complete. false after a numbered message when
// a text cannot be stored in the format or the file cannot be written.
bool Ref_File_Write(const std::string& path, const T_Obj_Attr& attr, const std::string& ref_name,
                    std::time_t save_date);

}  // namespace vx
