/*
 * Checks and explains short file names, splits paths and extensions, runs an outside program,
 * opens the folder picker, checks a bitmap header, draws one segment and names the program's
 * folders. File_Name_Valid and File_Name_Fault test the same allowed-character set and the same
 * name rules; the second says, in the chosen language, why a name fails. Run_And_Wait resets and
 * then sets the flag that Last_Run_Output_Unnamed reports, so the flag only ever describes the
 * latest call. Temp_Run sets the run name that Temp_Dir and Temp_Path read, so they name the run
 * folder while a Temp_Run lives and plain App_Dir/Temp otherwise.
 */
#include "core/utils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "platform/tool_paths.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {
// Characters are compared after Upper, so letters of either case pass; in File_Name_Fault a
// character of more than one byte is always refused.
const char kAllowed[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.!#$%&'()-~{}";
}  // namespace

// Returns 1 for a base of at least one allowed character that does not begin or end with a blank,
// one dot and an extension of 1 to 3 characters, 0 otherwise. Example: "MAP.BGL" has its dot at 3,
// so p is 4 and size 7 is within 4 < size <= 7, giving 1; "MAP.TEXT" has size 8 and is refused.
int16_t File_Name_Valid(const std::string& name) {
  if (name.empty() || name[0] == ' ') return 0;
  // A NUL byte is refused explicitly, because strchr finds the terminator when searching for '\0'.
  for (char c : Upper(name))
    if (c == 0 || !std::strchr(kAllowed, c)) return 0;
  std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0) return 0;
  std::size_t p = dot + 1;  // 1-based position of the dot
  // The first test refuses an extension longer than 3 characters; the second refuses a dot with
  // nothing after it.
  if (name.size() > p + 3 || name.size() <= p) return 0;
  if (name[dot - 1] == ' ') return 0;
  if (name.find('.', dot + 1) != std::string::npos) return 0;
  return 1;
}

// Any language other than "US" gets French. All refused characters are reported together; after
// that, only the first broken structure rule in this order is reported.
std::string File_Name_Fault(const std::string& name) {
  const bool fr = St.Language != "US";
  if (name.empty()) return fr ? "Le nom est vide." : "The name is empty.";
  std::vector<std::string> refused;
  for (std::size_t i = 0; i < name.size();) {
    // Steps over whole UTF-8 sequences so that a multi-byte character is named as one character. A
    // length of 0 is taken as one byte, so the loop always advances.
    const std::size_t len = Utf8_Sequence_Length(name, i);
    const std::string one = name.substr(i, len == 0 ? 1 : len);
    i += one.size();
    // Only a one-byte character can be allowed; a longer one gets c == 0 and is reported as
    // refused.
    const char c = one.size() == 1 ? Upper(one)[0] : '\0';
    if (c != 0 && std::strchr(kAllowed, c)) continue;
    const std::string named = Refused_Char_Text(one);
    // Each refused character is named once; "A##.TXT" reports "#" a single time.
    if (std::find(refused.begin(), refused.end(), named) == refused.end()) refused.push_back(named);
  }
  if (!refused.empty()) {
    std::string out = fr ? "Caractères refusés : " : "Characters refused: ";
    for (std::size_t k = 0; k < refused.size(); ++k) out += (k == 0 ? "" : "  ") + refused[k];
    return out;
  }
  if (name[0] == ' ') return fr ? "Le nom commence par une espace." : "The name begins with a blank.";
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return fr ? "Le nom n'a pas d'extension." : "The name has no extension.";
  if (dot == 0) return fr ? "Le nom n'a rien avant son point." : "The name has nothing before its dot.";
  if (name.find('.', dot + 1) != std::string::npos) return fr ? "Le nom a plus d'un point." : "The name has more than one dot.";
  if (name[dot - 1] == ' ') return fr ? "Le nom a une espace avant son point." : "The name has a blank before its dot.";
  // Only allowed one-byte characters reach this point, so bytes equal characters. Example: in
  // "A.BCDE" the dot is at 1 and the size is 6, so ext is 4 and the name is too long.
  const std::size_t ext = name.size() - dot - 1;
  if (ext == 0) return fr ? "Le point du nom n'est suivi de rien." : "The name's dot is followed by nothing.";
  if (ext > 3) return fr ? "L'extension du nom a plus de 3 caractères." : "The name's extension is longer than 3 characters.";
  return {};
}

// err_flag is 1 for an empty path, a path ending in a separator, a single leading "\" (so "\A.TXT"
// is refused while "/A.TXT" gives folder "/"), or a name that File_Name_Valid refuses. With no
// separator, the folder is empty.
void Path_Split(const std::string& full_path, std::string& folder, std::string& file_name, uint8_t& err_flag) {
  err_flag = 0;
  std::string s = Trim(full_path);
  if (s.empty()) {
    err_flag = 1;
    return;
  }
  // "\" separates as on Windows (paths of projects written there); "/" too.
  std::size_t p = s.find_last_of("/\\");
  if (p != std::string::npos && (p + 1 == s.size() || (p == 0 && s[0] == '\\'))) {
    err_flag = 1;
    return;
  }
  std::string dir, name;
  if (p == std::string::npos) {
    name = s;
  } else {
    // A Linux absolute path may begin with "/": its folder is the root itself.
    dir = p == 0 ? std::string("/") : s.substr(0, p);
    name = s.substr(p + 1);
  }
  if (File_Name_Valid(name) == 0) {
    err_flag = 1;
    return;
  }
  folder = dir;
  file_name = name;
}

// Splits at the first dot, so "A.B.C" gives base "A" and extension "B.C". The base keeps its case;
// with no dot, the extension is empty.
void File_Ext_Split(const std::string& file_name, std::string& base_name, std::string& ext) {
  std::size_t dot = file_name.find('.');
  if (dot == std::string::npos) {
    base_name = file_name;
    ext.clear();
    return;
  }
  base_name = file_name.substr(0, dot);
  ext = Upper(file_name.substr(dot + 1));
}

namespace {
// Written only by Run_And_Wait and read only by Last_Run_Output_Unnamed.
bool last_run_unnamed = false;
}  // namespace

bool Last_Run_Output_Unnamed() { return last_run_unnamed; }

void Run_Failed_Box(const std::string& cmd_line) {
  const char* text = St.Language == "US" ? "General error while running the process: "
                                         : "Erreur générale d'exécution du processus : ";
  Ui().Message_Box(text + cmd_line, MB_ICONINFORMATION | MB_OK, "Vexmoria");
}

bool Run_And_Wait(const std::string& cmd_line, int16_t /*show_state: the programs run without a window*/,
                  int* exit_code) {
  // Reset first, so a program that fails to start reports no unnamed output.
  last_run_unnamed = false;
  Run_Result r = Process_Run_Wait(cmd_line);
  if (!r.started) {
    Run_Failed_Box(cmd_line);
    return false;
  }
  // One message for each output that was kept under its temporary name.
  for (const std::string& unnamed : r.unnamed) Msg_Extra(msg::Output_Not_Renamed, unnamed);
  last_run_unnamed = !r.unnamed.empty();
  // exit_code is written only when the program started.
  if (exit_code) *exit_code = r.exit_code;
  return true;
}

// The folder reaches the "Frm_Dir" dialog through St.Dir_Path. If Show_Dialog returns false, that
// counts as a cancel; either way the folder is read back from St.Dir_Path.
void Folder_Pick(int16_t& cancelled, std::string& folder) {
  St.Dir_Path = folder;
  cancelled = 0;
  if (!Show_Dialog("Frm_Dir")) St.Dir_Cancelled = 1;
  cancelled = St.Dir_Cancelled;
  folder = St.Dir_Path;
}

// Reads the 14-byte file header and the 40-byte info header. Bytes 28 and 29 hold the
// little-endian bit count, so 0x18, 0x00 gives 24.
void Bmp_Is_8_Or_24(const std::string& path, uint8_t& err_flag) {
  err_flag = 0;
  unsigned char head[54];
  int fd = Open_User_File(path);
  bool whole = fd >= 0 && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  if (fd >= 0) ::close(fd);
  if (!whole) {
    err_flag = 1;  // unreadable or too short for its two headers
    return;
  }
  if (head[0] != 'B' || head[1] != 'M') {
    err_flag = 1;
    return;
  }
  unsigned bits = head[28] | (head[29] << 8);
  if (bits != 8 && bits != 24) err_flag = 1;
}

// Only pts[1] and pts[2] are joined. Afterwards pic is left in the grid colour, width 1 and solid
// style, which later drawing starts from.
void Pic_Polyline_Segment(Picture& pic, const Point32 pts[3], int32_t color, int16_t width, int16_t style) {
  pic.Set_Draw_Width(width);
  pic.Set_Fore_Color(color);
  pic.Set_Draw_Style(style);
  pic.Polyline(&pts[1], 2);
  pic.Set_Fore_Color(St.Grid_Colour);
  pic.Set_Draw_Width(1);
  pic.Set_Draw_Style(Draw_Style_Solid);
}

namespace {
std::string temp_run_name;  // this run's folder in App_Dir/Temp; empty: none

// The program's fixed temporary bitmaps in App_Dir/Temp itself, as builds without run
// folders left them: tiles "$$$_..." and pictures "$Tex$", "$BmpIma$" and the like.
void Old_Temp_Bitmaps_Remove(const std::string& temp) {
  // Removes only regular files (lstat does not follow links) whose name has more than 5
  // characters, starts with '$' and ends in ".BMP" in any case. "." and ".." fail the '$' test.
  DIR* d = ::opendir(temp.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const std::string path = temp + "/" + name;
    struct stat st;
    if (name.size() > 5 && name.front() == '$' && Upper(name.substr(name.size() - 4)) == ".BMP" &&
        ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::unlink(path.c_str());
  }
  ::closedir(d);
}

// App_Dir/Temp, rid of those bitmaps before the run folders are swept.
std::string Temp_Of(const std::string& app_dir) {
  // Called from Temp_Run's initializer, so the old bitmaps are removed before the Run_Folder is
  // built on this folder.
  const std::string temp = app_dir + "/Temp";
  Old_Temp_Bitmaps_Remove(temp);
  return temp;
}
}  // namespace

// folder_ is built in the initializer before its name is recorded, and the tool links are swept
// only after that.
Temp_Run::Temp_Run(const std::string& app_dir) : folder_(Temp_Of(app_dir), "run-") {
  temp_run_name = folder_.Name();
  Tool_Links_Sweep();  // a killed generation's links for the outside tools
}

// Clearing the name sends Temp_Dir back to App_Dir/Temp itself.
Temp_Run::~Temp_Run() { temp_run_name.clear(); }

std::string Resource_Dir() { return St.App_Dir + "/Resource"; }
// Example: while the run folder is named "run-42", Temp_Path("X.BMP") gives
// App_Dir/Temp/run-42/X.BMP.
std::string Temp_Dir() { return St.App_Dir + "/Temp" + (temp_run_name.empty() ? "" : "/" + temp_run_name); }
std::string App_Path(const std::string& name) { return St.App_Dir + "/" + name; }
std::string Temp_Path(const std::string& name) { return Temp_Dir() + "/" + name; }

}  // namespace vx
