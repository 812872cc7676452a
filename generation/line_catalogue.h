#pragma once
// The line texture catalogue, Resource/OwnLines.txt: one profile section "Texture.<n>" per
// line texture, read value by value as the generators need them.
#include <cstdint>
#include <string>

#include "generation/vtp_source.h"

namespace vx {

// The catalogue's path: App_Dir/Resource/OwnLines.txt.
std::string Own_Lines_File();

// A value of entry n: the profile value (255 characters at most, trimmed), `def` when the
// file, the section or the key is missing. Control characters become blanks.
std::string Own_Line_Value(int16_t n, const std::string& key, const std::string& def);

// The geometry kind of entry n: its "Type", default 2, rounded halves to even.
int16_t Own_Line_Type_Get(int16_t n);

// The first texture file name of entry n ("RiverSu.bmp" when the entry lists none). A name
// holding a double quote cannot be written into a source: message 190, and the default.
std::string Own_Line_First_Texture(int16_t n);

// Stores the first texture name of entry n into the request's Tex_Names[0]; nothing else of
// the request changes.
template <class Texture_Spec>
void Own_Line_Textures_Get(int16_t n, Texture_Spec& spec) {
  spec.Tex_Names[0] = Own_Line_First_Texture(n);
}

// The texture-list entry of line texture n for Flight Simulator 2002: below 4096 the number
// itself with the type line "VTPTextureType 0, 0, 0, 0"; from 4096 the catalogue's names
// (joined by ";"), type, size and effect. A name or effect holding a double quote: message
// 190, and the default for that value.
Vtp_Texture_Out Own_Line_Entry(int16_t n);

// The entry's lines as written into a source's texture list, CR LF after each.
void Own_Line_Entry_Write(std::string& out, int16_t n);

}  // namespace vx
