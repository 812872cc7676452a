/*
 * Reads the land-class and water-class list files into byte tables for the state block and into
 * list items for the dialogs, and finds the simulator's default texture files. Class_List_Read
 * cuts fixed columns from each line, reads them with Class_Field_Value, filters lines by the
 * dialog's rule and refuses numbers that do not fit a byte. LC_Table_Load and WC_Table_Load move
 * the entries into the state block and hand the items back to the dialog.
 */
#include "core/class_lists.h"

#include <cstdio>

#include "core/file_format.h"
#include "core/state.h"
#include "core/text_records.h"
#include "core/utils.h"
#include "platform/files.h"

namespace vx {

int32_t Class_Field_Value(std::string_view field) {
  int32_t v = 0;
  bool negative = false, sign_seen = false, digit_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    // A sign counts only once and only before any digit, so "5-3" stops at the '-' and gives 5,
    // and "- 7" gives -7 because blanks are skipped.
    if (!digit_seen && !sign_seen && (c == '-' || c == '+')) {
      sign_seen = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') break;
    digit_seen = true;
    v = v * 10 + (c - '0');
    // Stopping here keeps v far below the int32 limit.
    if (v > 99999) break;  // a field is three characters; longer text is no class anyway
  }
  return negative ? -v : v;
}

namespace {

// Columns are 1-based, and substr stops at the line's end. A line "12" asked for columns 5 to 7
// gives "", which reads as 0.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t count) {
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

bool Line_Taken(std::string_view line, Class_Line_Rule rule, int32_t cls) {
  switch (rule) {
    case Class_Line_Rule::Below_254: return cls <= 253;
    // This compares text, not value, so " 25" or "025" are taken even where the value rule would
    // differ.
    case Class_Line_Rule::Not_Text_254: return Columns(line, 1, 3) != "254";
    case Class_Line_Rule::All_Lines: return true;
  }
  return true;
}

bool Fits_Byte(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

Class_List Class_List_Read(const std::string& path, Class_Line_Rule rule, Class_Item_Form form) {
  Class_List out;
  if (!File_Exists(path)) return out;
  out.File_Found = true;
  Text_File f;
  // A file that exists but cannot be opened returns File_Found true and Usable false.
  if (f.Open_Within(path, File_Bounds::At_Most(Class_List_Max)) != User_Read::Ok) return out;
  std::string_view line;
  while (f.Read_Line(line)) {
    if (line.empty()) continue;
    const int32_t cls = Class_Field_Value(Columns(line, 1, 3));
    if (!Line_Taken(line, rule, cls)) continue;
    // Whole lines carry no texture number, so 0 stands in and always passes the byte test.
    const int32_t tex = form == Class_Item_Form::Whole_Line ? 0 : Class_Field_Value(Columns(line, 5, 3));
    if (!Fits_Byte(cls) || !Fits_Byte(tex)) {
      ++out.Lines_Refused;
      continue;
    }
    out.Entries.push_back({static_cast<uint8_t>(cls), static_cast<uint8_t>(tex)});
    if (form == Class_Item_Form::Whole_Line) {
      out.Items.emplace_back(line);
    } else {
      std::string item(Columns(line, 1, 3));
      item += ' ';
      // The item is columns 1 to 3, one blank, then everything from column 8 on. A line of seven
      // characters or fewer gives only the class and the blank.
      if (line.size() >= 8) item += line.substr(7);
      out.Items.push_back(std::move(item));
    }
  }
  // File_Found stays true here, so a caller can tell "too few entries" from "no file".
  out.Usable = out.Entries.size() >= 2;
  if (!out.Usable) {
    out.Entries.clear();
    out.Items.clear();
  }
  return out;
}

std::string LC_File_Path() { return Resource_Dir() + "/LC.txt"; }
std::string WC_File_Path() { return Resource_Dir() + "/WC.txt"; }

std::string Sim_Texture_Dir() {
  if (St.Fs_Dir.empty()) return {};
  std::optional<std::string> dir = Find_Case_Insensitive(St.Fs_Dir, "Scenedb/world/Texture");
  if (!dir || !Folder_Exists(*dir)) return {};
  return *dir;
}

namespace {
std::string Three_Digits(uint8_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(n));
  return buf;
}
}  // namespace

std::string LC_Texture_File(const std::string& texture_dir, uint8_t tex_number) {
  std::string name = Three_Digits(tex_number) + "b2su1.bmp";
  std::optional<std::string> found = Find_Case_Insensitive(texture_dir, name);
  // When no case-insensitive match exists, the plain joined path is returned, and it may not
  // exist.
  return found ? *found : texture_dir + "/" + name;
}

std::string WC_Texture_File(const std::string& texture_dir, uint8_t water_class) {
  std::string name = Three_Digits(water_class) + "b2wa1.bmp";
  std::optional<std::string> found = Find_Case_Insensitive(texture_dir, name);
  return found ? *found : texture_dir + "/" + name;
}

std::vector<std::string> LC_Table_Load(Class_Line_Rule rule) {
  St.LC_Table_Last = 0;
  St.LC_Tex_Dir_Found = Sim_Texture_Dir().empty() ? 0 : 1;
  Class_List list = Class_List_Read(LC_File_Path(), rule, Class_Item_Form::Class_And_Description);
  St.LC_File_Found = list.Usable ? 1 : 0;
  St.LC_Table = std::move(list.Entries);
  // The index of the last entry, counting from 0: 40 entries give 39. An unusable list leaves the
  // table empty and this at 0.
  St.LC_Table_Last = list.Usable ? static_cast<int16_t>(St.LC_Table.size() - 1) : 0;
  return std::move(list.Items);
}

std::vector<std::string> WC_Table_Load() {
  St.WC_Table_Last = 0;
  St.WC_Tex_Dir_Found = Sim_Texture_Dir().empty() ? 0 : 1;
  Class_List list = Class_List_Read(WC_File_Path(), Class_Line_Rule::All_Lines, Class_Item_Form::Whole_Line);
  St.WC_File_Found = list.Usable ? 1 : 0;
  St.WC_Table.clear();
  // Only the class byte is kept, because whole-line entries have no texture number.
  for (const T_LC_Entry& e : list.Entries) St.WC_Table.push_back(e.Class);
  St.WC_Table_Last = list.Usable ? static_cast<int16_t>(St.WC_Table.size() - 1) : 0;
  return std::move(list.Items);
}

}  // namespace vx
