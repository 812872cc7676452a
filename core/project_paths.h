#pragma once
// The paths a project file holds, made usable once it is read: a project written on
// Windows names its files on Windows drives, a project may name its map relative to itself.
#include <string>

namespace vx {

// A path as written in a project file, as this system finds it: a Windows drive path
// ("C:\users\...\carte.bmp") through the Wine prefix's drives, "\" and "/" separating,
// each existing folder and file spelled as on disk. Anything else, and a path on a drive
// the prefix does not have, is returned as written (so the file is missing under the
// name the user knows).
std::string Project_Path_Here(const std::string& written);

// Rewrites every path of the project just read (records 0018, 0019, 0020, 0030, 0031, the
// texture slots of the objects and LOD areas, the placed images' textures) with
// Project_Path_Here; a relative map path then names a file beside `project_file`.
void Project_Paths_Resolve(const std::string& project_file);

}  // namespace vx
