#pragma once
// How the outside tools are given this system's paths. A Windows tool under wine gets the
// Windows form that the prefix's drives give a path, as wine itself maps it; where that form
// holds a name the tool could not spell (it reads paths in its code page, and Windows refuses
// some characters in names), the path reaches it through a link made for the run in a folder
// with a plain name. A command line cannot name a program whose path holds a double quote:
// such a path goes through a link too.
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The Windows form of `path` through the prefix's drives (its dosdevices; wine's own c: and
// z: while the prefix has not been made): the drive whose folder is the longest leading part
// of the path, then the rest with "\". A relative path is taken from the current folder.
// nullopt when no drive reaches it.
std::optional<std::string> Windows_Form(const std::string& path);

// Whether a Windows program can spell one name of a path and open it by that spelling,
// whatever its code page: wine gives it the prefix's code page, which follows the user's
// locale (Windows-1252 for French, 1251 for Russian), and any letter that page lacks becomes
// "?" or a look-alike; only plain ASCII is spelled alike by all. Wine gives no Windows name
// to characters Windows refuses ("*:<>?|\ and controls) nor to a trailing dot or blank.
bool Windows_Name_Spellable(std::string_view name);

struct Tool_Path {
  std::string Path;     // what the program is given
  std::string Refused;  // the path when it cannot be given; empty when it can
  std::string Why;      // and why, in English (for logs)
  bool Ok() const { return Refused.empty(); }
};

// `path` for a Windows program under wine: its Windows form, through a link of this run when
// that form would hold a name the program cannot spell, when no drive reaches it, or when it
// is longer than a Windows program can take (259 characters; a folder leaves room for a name
// after it). A trailing "/" gives a trailing "\".
Tool_Path Windows_Path_For_Tool(const std::string& path);

enum class Tool_Role { Program, Folder };

// `path` itself, or the same file through a link of this run when `path` holds a double
// quote or, with `under_wine`, when its Windows form would hold a name a Windows program
// cannot spell, no drive reaches it or it is too long: for a program to start (linked by its
// folder, so that what lies beside it stays beside it) and for a current folder.
Tool_Path Plain_Path_For_Tool(const std::string& path, bool under_wine, Tool_Role role);

// What keeps wine from running a Windows program with the prefix (Wine_Prefix), as far as
// can be told before it runs. Wine makes a missing prefix folder itself, but not its parents.
struct Wine_Prefix_Fault {
  enum Kind {
    None,
    Relative,             // WINEPREFIX is not an absolute path
    No_Home,              // no WINEPREFIX, and no HOME to find ~/.wine
    Parent_Missing,       // the folder it is to be made in does not exist (Folder)
    Parent_Not_Writable,  // the folder it is to be made in cannot be written (Folder)
    Not_A_Folder,         // it names a file
    Other_User,           // it belongs to another user
    No_Drive,             // it has no drive
  };
  Kind Why = None;
  std::string Folder;  // the folder Parent_Missing and Parent_Not_Writable name
};
Wine_Prefix_Fault Wine_Prefix_Check();

// The same, in English (for the log); empty when nothing is seen against it.
std::string Wine_Prefix_Problem();

// Whether the prefix has the drive `letter` (A to Z, either case), leading to a folder.
bool Prefix_Has_Drive(char letter);

// Removes the links made for the tools (the generation calls it when it ends; what is left
// at exit goes then).
void Tool_Links_Remove();

// Removes the folders of links that ended runs left (a run that was killed): the next start
// calls it.
void Tool_Links_Sweep();

}  // namespace vx
