#pragma once
// The class lists of the cell and object dialogs: Resource/LC.txt (land classes with the
// number of their default texture) and Resource/WC.txt (water classes). One class per line:
// columns 1 to 3 the class, column 4 a separator, columns 5 to 7 the texture number, from
// column 8 on a description.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace vx {

// Which lines a dialog takes from LC.txt.
enum class Class_Line_Rule {
  Below_254,    // the object dialog: lines whose class is 254 or more are skipped
  Not_Text_254, // the LOD-area dialog: lines whose first three characters are "254" are skipped
  All_Lines,    // the land-class and water-class cell dialogs
};

// How a list line becomes its list item.
enum class Class_Item_Form {
  Class_And_Description,  // columns 1 to 3, one blank, column 8 to the end
  Whole_Line,             // WC.txt: the line unchanged
};

struct Class_List {
  bool File_Found = false;  // the file exists (even when it gave too few entries)
  bool Usable = false;      // two entries or more: the list is offered
  std::vector<T_LC_Entry> Entries;  // empty unless Usable
  std::vector<std::string> Items;   // one per entry, same index
  int32_t Lines_Refused = 0;        // lines whose numbers do not fit a byte
};

// A three-column number field: blanks ignored, an optional sign, then digits up to the
// first character that cannot continue them; no digits read as 0.
int32_t Class_Field_Value(std::string_view field);

// Reads a class list file. Empty lines are passed over. A line whose class or texture
// number lies outside 0..255 cannot be stored in the table and is left out (counted in
// Lines_Refused), never stored wrapped. Fewer than two entries leave the list unusable.
Class_List Class_List_Read(const std::string& path, Class_Line_Rule rule, Class_Item_Form form);

// The program's two files.
std::string LC_File_Path();  // App_Dir/Resource/LC.txt
std::string WC_File_Path();  // App_Dir/Resource/WC.txt
// The simulator's texture folder (Fs_Dir & "Scenedb/world/Texture", found case-insensitively);
// "" when it does not exist.
std::string Sim_Texture_Dir();
// The default texture of land class texture number n: "007b2su1.bmp" in the texture folder.
std::string LC_Texture_File(const std::string& texture_dir, uint8_t tex_number);
// The default texture of water class c: "005b2wa1.bmp".
std::string WC_Texture_File(const std::string& texture_dir, uint8_t water_class);

// Loads LC.txt by rule into the state block (LC_Table, LC_Table_Last, LC_File_Found,
// LC_Tex_Dir_Found) and returns the list items for the dialog's list(s).
std::vector<std::string> LC_Table_Load(Class_Line_Rule rule);
// Loads WC.txt into WC_Table, WC_Table_Last, WC_File_Found, WC_Tex_Dir_Found.
std::vector<std::string> WC_Table_Load();

}  // namespace vx
