#pragma once
// The line-texture catalogue Resource/OwnLines.txt as the object dialog lists it: sections
// "[Texture.nnnn]" (number in columns 10 to 13, an optional "//" name from column 15 on),
// each with "Type=", "Size=", "Textures=" and an optional "Effect=" line, in that order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace vx {

struct Own_Lines_Catalogue {
  bool Found = false;              // the file exists
  std::vector<T_Own_Line> Entries; // in file order
  int32_t Entries_Refused = 0;     // entries whose Type or Size does not fit a byte
};

// Reads the catalogue. Empty lines and "//" lines are passed over anywhere. A key missing
// where it is due ends the catalogue at the entries read before that section. An entry
// whose Type or Size lies outside 0..255 is left out (never stored wrapped) and reading
// goes on.
Own_Lines_Catalogue Own_Lines_Read(const std::string& path);

// The list text: number on four digits, a blank, "Y " or two blanks, "(" type ")" and name.
std::string Own_Line_Item(const T_Own_Line& e);

// The texture file that previews entry n: the "Textures" value of section "Texture." & n,
// split at "|" into at most six names; the fourth when it is given, else the first.
// "" when the entry has no textures.
std::string Own_Line_Preview_Name(const std::string& catalogue_path, int16_t n);

std::string Own_Lines_File_Path();  // App_Dir/Resource/OwnLines.txt

}  // namespace vx
