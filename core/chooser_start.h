#pragma once
// Where the file and folder choosers open: at the field's own file or folder, else in the
// folder the user chose from last this run, else beside the project, else in the home
// folder; never in the program folder, which holds no work of the user's.
#include <string>

namespace vx {

// `field`: the path the field holds (a file or a folder; relative to the project's folder
// when relative), or "". Always an existing folder.
std::string Chooser_Start(const std::string& field);
// Remembers the folder of a path just chosen (a folder is taken itself); "" forgets it.
void Chooser_Used(const std::string& path);
// The folder remembered, "" when none.
std::string Chooser_Last_Folder();

}  // namespace vx
