#pragma once
// Files an opened project names that are not where it says (a renamed folder, a drive not
// mounted, a file moved): the user is told which and may look for it.
#include <string>

namespace vx {

// Says that `path` is missing (message 44) and, on Yes, offers a file dialog that starts in
// the nearest folder of its old place that still exists, with its old name. The chosen file
// replaces `path` in every path record of the open project (so that the next save writes
// it) and is returned; empty when the user answered No or cancelled the dialog.
std::string Missing_File_Look(const std::string& path, const std::string& filter);

// The open project's map and placed textures, each missing one asked for once: the map
// first (left as it is, its open ends as before), then the textures until the user answers
// No; the preview of a placed texture found is made again.
void Project_Missing_Files_Look();

}  // namespace vx
