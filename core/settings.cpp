#include "core/settings.h"

#include <filesystem>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace vx {
namespace {

Recent_Caption_Sink caption_sink;

void Show_Caption(int i, const std::string& text) {
  if (caption_sink) caption_sink(i, text);
}

int16_t Number_Of(const std::string& text) {
  int16_t v = 0;
  return Val_To_I16(text, v) ? v : 0;
}

// The settings file whose failed write was reported: one box per file and run is enough,
// as every later setting would fail the same way.
std::string failed_ini_reported;

bool Settings_Write(const std::vector<Profile_Entry>& entries);

}  // namespace

void Set_Recent_Caption_Sink(Recent_Caption_Sink sink) { caption_sink = std::move(sink); }

// Values are not cut at 255 characters: Linux paths can be longer.
std::string Setting_Read(const std::string& key, const std::string& def) {
  return Trim(Profile_Get(St.Ini_File, Settings_Section, key, def, 0));
}

bool Setting_Write(const std::string& key, const std::string& value) {
  return Settings_Write({{key, value}});
}

namespace {
// Several keys in one replacement of the file, as Setting_Write.
bool Settings_Write(const std::vector<Profile_Entry>& entries) {
  if (Profile_Set_Many(St.Ini_File, Settings_Section, entries)) return true;
  if (failed_ini_reported != St.Ini_File) {
    failed_ini_reported = St.Ini_File;
    Msg_Extra(msg::Save_Failed, Save_Failure_Text(St.Ini_File));
  }
  return false;
}
}  // namespace

void Settings_Read() {
  // One read of the file for all keys.
  const Profile_File ini(St.Ini_File);
  // A value holding a character the project reader refuses would end in a project that no
  // longer opens (the simulator folder names textures): refused, naming it, and the default
  // taken. Other values are file names, where only the damage byte cannot stand.
  auto read = [&ini](const std::string& key, const std::string& def, bool project_text = false) {
    std::string v = Trim(ini.Get(Settings_Section, key, def, 0));
    const std::size_t at =
        project_text ? v.find_first_of(Text_Refused_Bytes) : v.find(Line_Damage_Byte);
    if (at == std::string::npos) return v;
    File_Msg(msg::File_Damaged, St.Ini_File + "\r\n" + key + (St.Language != "US" ? " : " : ": ") +
                                    Refused_Char_Line(v.substr(at, 1)));
    return def;
  };
  // First, so that a refusal below speaks the user's language.
  St.Language = read("Language", "FR");
  for (int i = 1; i <= 4; ++i) {
    St.Recent_Projects[static_cast<std::size_t>(i - 1)] = read("DerApt" + std::to_string(i), "");
    Show_Caption(i - 1, St.Recent_Projects[static_cast<std::size_t>(i - 1)]);
  }
  St.First_Run_Done = Number_Of(read("Fl1Fois", "0"));
  St.Fs_Dir = read("DirFS", "", true);
  if (!St.Fs_Dir.empty() && !Folder_Exists(St.Fs_Dir)) St.Fs_Dir.clear();
  St.Last_Ref_File = read("DerRefLu", "");
  St.Show_Vtp1_Lines = Number_Of(read("ShowVTP1L", "0"));

  std::string path;
  int16_t version = 0;
  FS_Path_From_Registry(path, version);
  if (St.Fs_Dir.empty() && version != 0) {
    St.Fs_Dir = path;
    Setting_Write("DirFS", St.Fs_Dir);
  }
}

void MRU_Update(const std::string& path, int16_t mode) {
  auto& r = St.Recent_Projects;
  // Linux file names are case-sensitive: paths compare exactly.
  int p = 0;
  for (int i = 1; i <= 4; ++i)
    if (r[static_cast<std::size_t>(i - 1)] == path) {
      p = i;
      break;
    }
  auto at = [&](int pos) -> std::string& { return r[static_cast<std::size_t>(pos - 1)]; };
  auto close_gap = [&](int from) {
    for (int k = from; k < 4; ++k) at(k) = at(k + 1);
    at(4).clear();
  };
  if (mode == 2) {
    if (p == 0) return;
    close_gap(p);
  } else {
    if (p == 1) return;
    if (p >= 2) close_gap(p);
    for (int k = 3; k >= 1; --k) at(k + 1) = at(k);
    at(1) = path;
  }
  // The whole list in one write: a program killed meanwhile leaves it before or after.
  std::vector<Profile_Entry> keys;
  for (int i = 1; i <= 4; ++i) keys.emplace_back("DerApt" + std::to_string(i), at(i));
  Settings_Write(keys);
  for (int i = 1; i <= 4; ++i) Show_Caption(i - 1, at(i));
}

void Reg_Read_String(Reg_Root root, const std::string& key_path, const std::string& value_name,
                     std::string& result) {
  result.clear();
  std::optional<std::string> v = Registry_Read_String(root, key_path, value_name);
  if (!v) return;
  std::string s = *v;
  // A stored terminating zero is not part of the text.
  if (!s.empty() && s.back() == '\0') s.pop_back();
  result = s + "\\";
}

void FS_Path_From_Registry(std::string& fs_path, int16_t& version) {
  version = 0;
  fs_path.clear();
  struct Install {
    const char* key;
    const char* value;
    int16_t version;
  };
  static const Install installs[] = {
      {"SoftWare\\Microsoft\\Microsoft GAMES\\Flight Simulator\\8.0", "EXE Path", 2},
      {"SoftWare\\Microsoft\\Microsoft GAMES\\Flight Simulator\\7.0", "path", 1},
  };
  for (const Install& in : installs) {
    std::string win;
    Reg_Read_String(Reg_Root::Local_Machine, in.key, in.value, win);
    if (win.empty()) continue;
    std::string dir = Windows_Path_To_Linux(win);
    if (dir.empty()) continue;
    // Show the real folder rather than its path through the prefix's drive links.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(dir, ec);
    if (!ec) dir = real.string();
    if (dir.back() != '/') dir.push_back('/');
    if (Find_Case_Insensitive(dir, "Scenery") && Folder_Exists(*Find_Case_Insensitive(dir, "Scenery"))) {
      fs_path = dir;
      version = in.version;
      return;
    }
  }
}

}  // namespace vx
