#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Resolves `relative` ('\' or '/' separators) below `base_dir` one component at a
// time, as Windows would find it: an exact name first, else one that differs only in
// ASCII case. Returns the full path with the names as they are on disk.
std::optional<std::string> Find_Case_Insensitive(const std::string& base_dir, const std::string& relative);

// Folder of the running executable, without a trailing '/'.
std::string App_Dir();
// Overrides App_Dir (tests point it at a temporary folder).
void Set_App_Dir(const std::string& dir);

bool Folder_Exists(const std::string& path);
// True for a regular file (or a link to one).
bool File_Exists(const std::string& path);
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool Make_Dirs(const std::string& path);

// Writes `data` to a new file beside `path` and renames it over `path` once it is
// complete on disk. On failure the old file is untouched, the temporary file is gone
// and `error` (when given) says why.
bool Write_File_Atomic(const std::string& path, std::string_view data, std::string* error);

// Writes `data` over `path` in place, without forcing it to disk: for a working file
// that a tool reads straight after and nothing keeps. False, with `error`, when the
// file cannot be written whole.
bool Write_Scratch_File(const std::string& path, std::string_view data, std::string* error);

} // namespace vx
