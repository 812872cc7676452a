#pragma once

#include <optional>
#include <string>

namespace vx {

// Read-only access to the registry of the Wine prefix where a simulator is installed.

enum class Reg_Root { Local_Machine, Current_User };

// String value (plain, expandable, or their hex forms) of `value_name` ("" is the
// key's default value) under `key_path` ("Software\\Maker\\Product", backslashes),
// names compared without regard to case. A 32-bit program on a 64-bit prefix sees
// "Software\\Wow6432Node\\..." first, as Windows redirects it. nullopt when the
// prefix, file, key or value is missing, or the value is not a string.
std::optional<std::string> Registry_Read_String(Reg_Root root, const std::string& key_path,
                                                const std::string& value_name);

// $WINEPREFIX, else $HOME/.wine; no trailing '/'.
std::string Wine_Prefix();

// "C:\\Games\\FS2002\\" -> "<prefix>/dosdevices/c:/Games/FS2002/", each existing
// component spelled as on disk. Anything that is not a drive path, or names a drive
// the prefix does not have, is returned unchanged.
std::string Windows_Path_To_Linux(const std::string& win_path);

// "C:\\..." or "C:/..." (or "C:" alone): a path on a Windows drive.
bool Is_Windows_Drive_Path(const std::string& path);

// As Windows_Path_To_Linux, but below the drive's own folder rather than its link
// ("<prefix>/drive_c/...", "/home/..." for Z:): the path a Linux program shows and
// keeps. nullopt for anything that is not a drive path or names a drive the prefix
// does not have.
std::optional<std::string> Windows_Path_To_Linux_Folder(const std::string& win_path);

} // namespace vx
