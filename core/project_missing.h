#pragma once
// Files an opened project names that are not where it says (a renamed folder, a drive not
// mounted, a file moved): the user is told which and may look for it.
#include <functional>
#include <string>

namespace vx {

// Whether a chosen file can stand for the missing one: 0 when it can; else the message
// shown with the file's path before the choice is offered again.
using Missing_File_Check = std::function<int(const std::string& path)>;

// Says that `path` is missing (message 44) and, on Yes, offers a file dialog that starts in
// the nearest folder of its old place that still exists, with its old name. The chosen file
// replaces `path` in every path record of the open project (so that the next save writes
// it) and is returned; empty when the user answered No or cancelled the dialog. Every other
// path under the same old folder that names nothing there is then looked for in the new one
// (Project_Paths_Found_Beside) and taken where it is found, without another question.
std::string Missing_File_Look(const std::string& path, const std::string& filter,
                              const Missing_File_Check& check = {});

// The open project's map and placed textures, each missing one asked for once: the map
// first (left as it is, its open ends as before; a file `map_check` refuses is said and the
// choice offered again), then the textures until the user answers No; the preview of a
// placed texture found is made again.
void Project_Missing_Files_Look(const Missing_File_Check& map_check = {});

}  // namespace vx
