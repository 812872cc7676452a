#pragma once
// The paths a project file holds, made usable once it is read and written back in the same
// form: a project written on Windows names its files on Windows drives, and a project names
// the files of its own folder relative to that folder, so that the folder can be moved.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/atomic_file.h"

namespace vx {

// A path as written in a project file, as this system finds it: a Windows drive path
// ("C:\users\...\carte.bmp") through the Wine prefix's drives, "\" and "/" separating,
// each existing folder and file spelled as on disk. Anything else, and a path on a drive
// the prefix does not have, is returned as written (so the file is missing under the
// name the user knows).
std::string Project_Path_Here(const std::string& written);

// Rewrites every path of the project just read from `project_file` (records 0018, 0019,
// 0020, 0030, 0031, the texture slots of the objects and LOD areas, the placed images'
// textures): a drive path with Project_Path_Here, a relative one below the project file's
// folder (never the current folder), found as Windows would find it. The texts of the
// relative ones are kept for the saves of this project.
// A project opened through a link to its file has the real file's folder as its own.
void Project_Paths_Resolve(const std::string& project_file);

// The path Project_Paths_Resolve(project_file) makes of one path as written in that file.
std::string Project_Path_Read(const std::string& project_file, const std::string& written);

// A path typed into a dialog of the open project: a relative one names a file below the
// project file's folder, as the project's own relative paths do, and is written back as
// typed while the project stays in that folder. Returns the path as the program uses it.
// With no project file yet, or for an absolute path, the path as Project_Path_Here gives it.
std::string Project_Path_Typed(const std::string& typed);

// The project's folder may have been renamed or moved since it was read (its folder is held
// open): each path that was read relative is then taken again from the folder's new place,
// in the open project and for its saves. true when the folder had moved.
bool Project_Paths_Follow();

// The header of a project file names the file as it was saved ("0000 V4.0  (4.10) <date>
// <path>"): that path, or "" when the line holds none.
std::string Header_Saved_Path(const std::string& header_line);

// A project opened from another folder than the one its header says it was saved in (a copy,
// a folder moved or renamed): each path under that old folder is taken under the project's
// own, a file it reads where it is there (or in neither place), every output and folder
// always, so that a copy never writes into the original's folder. Says so once (message
// 370). Returns how many paths were taken.
int Project_Paths_From_Saved_Folder(const std::string& saved_as, const std::string& project_file);

// The user found `was` at `found`: every other path under the same old folder (the folders
// the two names share at their ends left out) that names nothing there and names something
// under the new one is taken there, outputs and folders included. Returns how many.
int Project_Paths_Found_Beside(const std::string& was, const std::string& found);

// Before a plain save: when the project's folder was renamed or moved since it was read and
// its old place is gone, names the new place and offers to save there (message 372); Yes
// makes the file of the same name there the project's file. false when the save goes no
// further.
bool Project_File_Follow_Folder();

// Where a save writes, looked up once at its start and carried through it: the path as the
// user named it, made absolute, the file a link there leads to, their folders, and the
// stamp of the project's file as this program last read or wrote it.
struct Save_Target {
  std::string Named;         // as given: the header and the messages say it so
  std::string Path;          // absolute
  std::string File;          // Path with its final links followed (Path when none can be)
  std::string Named_Folder;  // Path's folder
  std::string File_Folder;   // File's folder, as named
  std::string Real_Folder;   // File's folder as it really is (links in it followed)
  File_Stamp Seen;
};
Save_Target Save_Target_Of(const std::string& target, const File_Stamp& seen = {});

// The texts a project file `target` stores for the paths of the open project. A path that
// was read relative is written as it came while `target` lies in the folder it was read
// from; elsewhere it is written relative to target's folder, with "../" steps where needed,
// so that the copy names the same files and stays movable with them; where the file is gone
// and the text as read names one from target's folder, that text. Folders are taken as
// they really are (a ".." after a link leads above the link's target). A path on another
// file system than target's folder is written in full. Every other path inside target's
// folder (chosen in a dialog, found again, read in full) is written relative to it, so that
// the folder can be moved or copied whole; any other is written as it is. A link to a file as target counts in the folder
// of the file it leads to.
class Project_Path_Texts {
 public:
  explicit Project_Path_Texts(const std::string& target);
  explicit Project_Path_Texts(const Save_Target& target);
  std::string operator()(const std::string& path) const;
  // Whether `path` was read relative to a folder that is gone (removed, or moved where it
  // cannot be followed): what it named there cannot be told any more.
  bool Read_From_Gone_Folder(const std::string& path) const;

 private:
  std::string Text_Elsewhere(const std::string& path, const std::string& read) const;
  std::string Text_Inside(const std::string& path) const;

  std::string folder_;  // target's real folder, absolute
  std::string named_folder_;  // target's folder as named, absolute
  bool same_folder_ = false;
  bool has_device_ = false;
  std::uint64_t device_ = 0;  // the file system of folder_
  // Many objects share a texture: each path is worked out once per save.
  mutable std::unordered_map<std::string, std::string> made_;
};

}  // namespace vx
