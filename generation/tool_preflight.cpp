#include "generation/tool_preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/gen_state.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/tool_paths.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The base of the output names: Bgl_Name without its four-character extension.
std::string Output_Base() { return St.Bgl_Name.size() > 4 ? St.Bgl_Name.substr(0, St.Bgl_Name.size() - 4) : St.Bgl_Name; }

// The folder of a file name: up to its last "/" (on Linux "\" is a character of a name);
// the current folder for a bare name.
std::string Folder_Of(const std::string& path) {
  const std::size_t sep = path.rfind('/');
  if (sep == std::string::npos) return ".";
  return sep == 0 ? std::string("/") : path.substr(0, sep);
}

// The class cells of one kind, when the generation writes them.
bool Classes_Written(const T_Class_Cell* cells, int32_t count) {
  for (int32_t i = 1; i <= count; ++i)
    if (cells[i].Class != Class_None) return true;
  return false;
}

void Class_Outputs(const Class_Twin& twin, const T_Class_Cell* cells, int32_t count, std::vector<std::string>& out) {
  if (count <= 0 || Trim(St.Class_Bgl_Dir).empty() || !Classes_Written(cells, count)) return;
  for (const T_Class_Sample& s : Class_Samples_Build(cells, count)) {
    const std::string name = St.Class_Bgl_Dir + "/" + Class_Area_Name(twin, s.Col5, s.Row5) + ".bgl";
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
}

bool Any_Class_Written() {
  return (St.LC_Cell_Count > 0 && Classes_Written(&St.LC_Cells[0], St.LC_Cell_Count)) ||
         (St.WC_Cell_Count > 0 && Classes_Written(&St.WC_Cells[0], St.WC_Cell_Count));
}

// The folders the generation writes in: the program folder (the tools' sources), its
// temporary folder, the outputs' folders and, when classes are written, the class folder.
std::vector<std::string> Written_Folders() {
  std::vector<std::string> folders{St.App_Dir, Temp_Dir(), Folder_Of(St.Bgl_Name), Folder_Of(St.Bgl_Name_Excl)};
  if (!Trim(St.Class_Bgl_Dir).empty() && Any_Class_Written()) folders.push_back(St.Class_Bgl_Dir);
  std::vector<std::string> unique;
  for (const std::string& f : folders)
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  return unique;
}

bool Is_Folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether this user can make files in the folder (a read-only mount, its rights).
bool Folder_Writable(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The longest name the folder's file system takes (bytes).
std::size_t Name_Max(const std::string& folder) {
  errno = 0;
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : NAME_MAX;
}

// "X:" at the start, as a Windows path (absolute or relative to that drive) begins.
bool Starts_With_Drive(const std::string& p) {
  return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// Night lights to compile: scasm.exe runs.
bool Night_Lights_Written() {
  for (int32_t i = 2; i <= St.Object_Count; ++i) {
    const T_Object& o = St.Objects[i];
    if (o.Attr.Surf_Shore != 0 && o.Attr.Line_Night != 0 && o.Point_Count >= 2 && Object_Generable(o)) return true;
  }
  return false;
}

// The tools this generation runs that are not in the program folder: bglc.exe always,
// scasm.exe for night lights, the three class tools for class cells.
std::vector<std::string> Tools_Missing() {
  std::vector<std::string> missing;
  const bool classes = Any_Class_Written(), lights = Night_Lights_Written();
  for (const std::string& tool : Tool_Names()) {
    const bool needed = tool == "bglc.exe" || (tool == "scasm.exe" ? lights : classes);
    struct stat st;
    if (needed && (::stat(App_Path(tool).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) missing.push_back(tool);
  }
  return missing;
}

// The cause Wine_Prefix_Check found, in the chosen language.
std::string Prefix_Cause(const Wine_Prefix_Fault& f) {
  const bool en = St.Language == "US";
  switch (f.Why) {
    case Wine_Prefix_Fault::None: break;
    case Wine_Prefix_Fault::Relative:
      return en ? "WINEPREFIX is not an absolute path: it must begin with /."
                : "WINEPREFIX n'est pas un chemin absolu : il doit commencer par /.";
    case Wine_Prefix_Fault::No_Home:
      return en ? "Neither WINEPREFIX nor HOME is set: the prefix ~/.wine cannot be found."
                : "Ni WINEPREFIX ni HOME ne sont définis : le préfixe ~/.wine est introuvable.";
    case Wine_Prefix_Fault::Parent_Missing:
      return (en ? "The folder it is to be made in does not exist: "
                 : "Le dossier où il doit être créé n'existe pas : ") +
             f.Folder;
    case Wine_Prefix_Fault::Parent_Not_Writable:
      return (en ? "The folder it is to be made in cannot be written: "
                 : "Le dossier où il doit être créé n'est pas accessible en écriture : ") +
             f.Folder;
    case Wine_Prefix_Fault::Not_A_Folder:
      return en ? "It is a file, not a folder." : "C'est un fichier, pas un dossier.";
    case Wine_Prefix_Fault::Other_User:
      return en ? "It belongs to another user." : "Il appartient à un autre utilisateur.";
    case Wine_Prefix_Fault::No_Drive:
      return en ? "It has no drive: its dosdevices folder holds no drive letter."
                : "Il n'a aucun lecteur : son dossier dosdevices ne contient aucune lettre de lecteur.";
  }
  return {};
}

bool Any_Tool_Under_Wine() {
  for (const std::string& tool : Tool_Names())
    if (Runs_Under_Wine(App_Path(tool))) return true;
  return false;
}

bool Has_Extension(const std::string& path, std::string_view ext) {
  const std::string name = fs::path(path).filename().string();
  if (name.size() <= ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = name[name.size() - ext.size() + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ext[i]) return false;
  }
  return true;
}

// What stands at `path` when it is not of the kind written there ("" when nothing stands there
// or one of its own): a file with the extension `ext` (any file when empty), or with
// `follow_links` a link to one (or to such a name, not made yet).
std::string Place_Not_Own(const std::string& path, std::string_view ext, bool follow_links) {
  struct stat st;
  // A folder that cannot be read or reached is said by the folder checks.
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    const std::optional<std::string> target = Resolve_Final_Links(path);
    if (!target) return path + " -> ?";
    struct stat t;
    const bool there = ::lstat(target->c_str(), &t) == 0;
    if (!follow_links || (there && !S_ISREG(t.st_mode)) || !Has_Extension(*target, ext)) return path + " -> " + *target;
    return {};
  }
  if (!S_ISREG(st.st_mode) || (!ext.empty() && !Has_Extension(path, ext))) return path;
  return {};
}

// The work files of the generators: the sources and the night-light script in the program
// folder, the class rasters' files in its Temp.
std::vector<std::string> Work_Files() {
  std::vector<std::string> files;
  for (const char* name : {"Vexmoria$_Excl.ASM", "Vexmoria$_Remesh_LWM.asm", "Vexmoria$_Poly_LWM.asm",
                           "Vexmoria$_Lines.ASM", "Vexmoria$_VTP1.ASM", "Vexmoria$_VTP2.ASM", "Vexmoria$_VTP1Line.ASM",
                           "TmpRt.Sca", "Tmp.Bgl"})
    files.push_back(App_Path(name));
  for (const char* name : {"FicRaw.Raw", "FicTemp.Tmf", "Compress.Tmf", Land_Twin.Control, Water_Twin.Control,
                           "landclass.tmf", "LWCcompress.tmf"})
    files.push_back(Temp_Path(name));
  return files;
}

// The general rasters of the class areas written, where they are read or merged into.
void General_Rasters(const Class_Twin& twin, const T_Class_Cell* cells, int32_t count, std::vector<std::string>& out) {
  if (count <= 0 || St.Raw_Dir.empty() || !Classes_Written(cells, count)) return;
  for (const T_Class_Sample& s : Class_Samples_Build(cells, count)) {
    const std::string name = Class_Area_Name(twin, s.Col5, s.Row5) + ".Raw";
    const std::optional<std::string> found = Find_Case_Insensitive(St.Raw_Dir, name);
    const std::string path = found ? *found : St.Raw_Dir + "/" + name;
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  }
}

}  // namespace

std::vector<std::string> Places_Not_Own(const std::vector<std::string>& outputs) {
  std::vector<std::string> places = Generation_Output_Names(), found;
  for (const std::string& o : outputs)
    if (std::find(places.begin(), places.end(), o) == places.end()) places.push_back(o);
  auto add = [&found](std::string what) {
    if (!what.empty() && std::find(found.begin(), found.end(), what) == found.end()) found.push_back(std::move(what));
  };
  for (const std::string& p : places) add(Place_Not_Own(p, ".bgl", true));
  for (const std::string& p : Work_Files()) add(Place_Not_Own(p, "", false));
  if (St.Use_Raw_Files != 0 || St.Reuse_Raw_Files != 0) {
    std::vector<std::string> rasters;
    if (St.LC_Cell_Count > 0) General_Rasters(Land_Twin, &St.LC_Cells[0], St.LC_Cell_Count, rasters);
    if (St.WC_Cell_Count > 0) General_Rasters(Water_Twin, &St.WC_Cells[0], St.WC_Cell_Count, rasters);
    for (const std::string& p : rasters) add(Place_Not_Own(p, ".raw", true));
  }
  return found;
}

const std::vector<std::string>& Tool_Names() {
  static const std::vector<std::string> names{"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe",
                                              "tmf2bgl.exe"};
  return names;
}

std::vector<std::string> Generation_Output_Names() {
  std::vector<std::string> out{St.Bgl_Name_Excl};
  const std::string base = Output_Base();
  for (const char* suffix : {"_2", "_3", "_5", "_7", "_8", "_9", "_9001"}) out.push_back(base + suffix + ".bgl");
  if (St.LC_Cell_Count > 0) Class_Outputs(Land_Twin, &St.LC_Cells[0], St.LC_Cell_Count, out);
  if (St.WC_Cell_Count > 0) Class_Outputs(Water_Twin, &St.WC_Cells[0], St.WC_Cell_Count, out);
  return out;
}

Preflight_Refusal Tool_Preflight() {
  // No tools yet (the usual first run): nothing else matters until they are there.
  if (const std::vector<std::string> missing = Tools_Missing(); !missing.empty()) {
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    return {msg::Tools_Missing, St.App_Dir + "\r\n" + names};
  }
  // Windows tools without wine: nothing else matters until it is there.
  for (const std::string& tool : Tool_Names()) {
    const std::string path = App_Path(tool);
    if (Is_Windows_Program(path) && !Wine_On_Path()) return {msg::Tools_Need_Wine, path};
  }
  const bool wine = Any_Tool_Under_Wine();
  if (wine) {
    if (const Wine_Prefix_Fault f = Wine_Prefix_Check(); f.Why != Wine_Prefix_Fault::None)
      return {msg::Wine_Prefix_Unusable, Wine_Prefix() + "\r\n" + Prefix_Cause(f)};
  }
  // A project made on Windows keeps its paths with a drive letter: no Linux folder answers,
  // and wine takes even "Q:name" for a drive.
  for (const std::string* path : {&St.Bgl_Name, &St.Bgl_Name_Excl, &St.Class_Bgl_Dir}) {
    if (!Starts_With_Drive(*path)) continue;
    if (path == &St.Class_Bgl_Dir && !Any_Class_Written()) continue;
    // Native tools: no folder has that name. Under wine: a drive of the prefix may reach it.
    const bool reached = !wine || Prefix_Has_Drive((*path)[0]);
    return {static_cast<int16_t>(reached ? msg::Path_Windows_Form : msg::Path_No_Drive), *path};
  }
  Make_Dirs(Temp_Dir());  // the program's own, made when missing
  for (const std::string& folder : Written_Folders()) {
    if (!Is_Folder(folder)) return {msg::Output_Folder_Missing, folder};
    if (!Folder_Writable(folder)) return {msg::Output_Folder_Read_Only, folder};
  }
  std::vector<std::string> outputs = Generation_Output_Names();
  for (const std::string& out : outputs) {
    struct stat st;
    // Never removed to make room: a folder is the user's.
    if (::lstat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {msg::Output_Is_Folder, out};
  }
  for (const std::string& out : outputs) {
    const std::string name = fs::path(out).filename().string();
    if (name.size() > Name_Max(Folder_Of(out))) return {msg::Output_Name_Too_Long, out};
  }
  return {};
}

void Output_Folders_Sweep(const std::vector<std::string>& previous) {
  std::vector<std::string> folders{Folder_Of(St.Bgl_Name), Folder_Of(St.Bgl_Name_Excl)};
  if (!Trim(St.Class_Bgl_Dir).empty()) folders.push_back(St.Class_Bgl_Dir);
  // A tool writes beside the file an output's link leads to: a killed run left its file there.
  for (const std::string& out : previous)
    if (const std::optional<std::string> target = Resolve_Final_Links(out)) folders.push_back(Folder_Of(*target));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& f : folders) Tool_Outputs_Sweep(f);
}

}  // namespace vx
