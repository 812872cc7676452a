#pragma once
// Files around the outside tools: their outputs are read whole and copied, and stale
// intermediates are deleted before a run.
#include <optional>
#include <string>

namespace vx {

// The whole file as bytes; nothing when it cannot be read.
std::optional<std::string> Read_File_Bytes(const std::string& path);
// Deletes the file when it exists; true when it is gone afterwards. A folder is never
// removed (false).
bool Delete_If_Exists(const std::string& path);
// Whether the folder of an output file exists; its folder is taken at the last "/" ("\\" is
// a character of a name, as the tools write it, unless the path begins with a drive letter),
// and a bare name lies in the current folder.
// A copy into a folder that is not there must fail, never make a file named after the whole path.
bool Output_Folder_Exists(const std::string& path);
// A Windows-style command line of the program and its arguments, each between double
// quotes by the Windows rules, so that every path comes back whole (blanks, quotes, a
// trailing backslash).
std::string Quoted_Command(const std::string& program, std::initializer_list<std::string> args);

}  // namespace vx
