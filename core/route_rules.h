#pragma once
// The rules of the object attribute dialog that need no window: which pages and frames an
// object's kind makes available, when OK needs a texture name, and what each text box
// accepts and stores.
#include <array>
#include <cstdint>
#include <string>

#include "core/records.h"

namespace vx {

// Pages of the object dialog, in tab order.
enum Route_Page : int { Page_Main = 0, Page_Lines = 1, Page_Lwm = 2, Page_Vtp1 = 3, Page_Vtp2 = 4 };

struct Route_Availability {
  std::array<bool, 5> Pages{true, true, true, true, true};
  bool Fram_Type_Poly = true;    // shown
  bool Fram_Layer_VTP12 = true;  // shown
  bool Chk_FermerLine = true;    // available; a coastline also clears Fermer_Line
  friend bool operator==(const Route_Availability&, const Route_Availability&) = default;
};

Route_Availability Route_Availability_Of(int16_t surf_shore, int16_t lwm_vtp2);

// OK's test: a VTP2 polygon, or a normal VTP1 polygon, that uses other textures must name
// its first texture.
bool Route_Texture_Missing(const T_Obj_Attr& a);

// The nine text boxes of the object dialog.
enum class Route_Box { Alti, Alt_Coast, Largeur, Layer, Layer_Vtp2, Layer_Scasm, Imbrication, Text_Rt, Text_Ref };

// Validates the (already trimmed) text of a box. On acceptance the converted value is
// written into attr (or ref_name for Text_Ref) and true returned; on refusal nothing
// changes. Numbers are read with the user's decimal separator (and "."). The object's text
// and nesting code are refused when they hold a character the project file cannot hold.
bool Route_Box_Accept(Route_Box box, const std::string& text, T_Obj_Attr& attr, std::string& ref_name);

// The stored value of a box as Escape shows it again.
std::string Route_Box_Stored_Text(Route_Box box, const T_Obj_Attr& attr, const std::string& ref_name);

}  // namespace vx
