/*
 * Window-free logic behind the object dialog. Route_Availability_Of starts with every page and
 * frame enabled and switches some off by Surf_Shore and Lwm_Vtp2. Route_Box_Accept validates one
 * box's text and converts it into the attribute record. Route_Box_Stored_Text formats the stored
 * value back, so Escape shows what Accept kept rather than what was typed.
 */
#include "core/route_rules.h"

#include <cmath>

#include "core/file_format.h"
#include "core/numbers.h"

namespace vx {

Route_Availability Route_Availability_Of(int16_t surf_shore, int16_t lwm_vtp2) {
  Route_Availability r;
  // Example: surf_shore 1 with lwm_vtp2 2 leaves Main, Lines and Vtp1. Surf_shore 0 with lwm_vtp2
  // 0 leaves Main and Lwm and hides the VTP layer frame.
  if (surf_shore > 1) {
    r.Pages[Page_Lwm] = r.Pages[Page_Vtp1] = r.Pages[Page_Vtp2] = false;
    r.Fram_Type_Poly = false;
  }
  if (surf_shore == 0) r.Pages[Page_Lines] = false;
  if (surf_shore < 2) {
    // Each of the values 0, 1 and 2 keeps one of the LWM, VTP1 and VTP2 pages; any other value
    // leaves all three.
    switch (lwm_vtp2) {
      case 0:
        r.Pages[Page_Vtp1] = r.Pages[Page_Vtp2] = false;
        r.Fram_Layer_VTP12 = false;
        break;
      case 1: r.Pages[Page_Lwm] = r.Pages[Page_Vtp1] = false; break;
      case 2: r.Pages[Page_Lwm] = r.Pages[Page_Vtp2] = false; break;
      default: break;
    }
  }
  if (surf_shore == 3) r.Chk_FermerLine = false;
  return r;
}

bool Route_Texture_Missing(const T_Obj_Attr& a) {
  // The object uses its own textures when Lwm_Vtp2 is 1, or when it is 2 with Vtp1_Spec_Nor 1.
  const bool own_textures = a.Lwm_Vtp2 == 1 || (a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 1);
  return own_textures && a.Land_Class_Opt == 1 && a.Textures[0].empty();
}

namespace {

// Not below 0, and not above 63 once rounded: 63.4 is taken as 63, 63.5 (64) is not.
bool Layer_Accept(const std::string& text, double& v) {
  std::optional<double> d = Str_To_Dbl(text);
  // The 1e9 bound is tested before rounding. "-0.1" is refused by the < 0 test.
  if (!d || *d < 0 || *d >= 1e9 || Round_Sym(*d) > 63) return false;
  v = *d;
  return true;
}

// A nesting code: five characters (not bytes: accented letters are one) whose third is "_".
bool Nesting_Code_Form(const std::string& text) {
  int chars = 0;
  bool third_is_bar = false;
  for (unsigned char c : text) {
    // "ab_cé" counts as five characters although it is six bytes.
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of the same character
    ++chars;
    if (chars == 3) third_is_bar = c == '_';
  }
  return chars == 5 && third_is_bar;
}

}  // namespace

bool Route_Box_Accept(Route_Box box, const std::string& text, T_Obj_Attr& a, std::string& ref_name) {
  double v = 0;
  switch (box) {
    case Route_Box::Alti: {
      std::optional<double> d = Str_To_Dbl(text);
      // The range is [-9999, 10000). The negated comparison also refuses a NaN result.
      if (!d || !(*d >= -9999 && *d < 10000)) return false;
      a.Alti = *d;
      return true;
    }
    case Route_Box::Alt_Coast: {
      std::optional<double> d = Str_To_Dbl(text);
      // Unlike Alti, both ends of this range are open.
      if (!d || !(*d > -10000 && *d < 10000)) return false;
      a.Alt_Coast = *d;
      return true;
    }
    case Route_Box::Largeur: {
      std::optional<double> d = Str_To_Dbl(text);
      // Only whole numbers from 2 to 255 pass: "1" and "2.5" are refused.
      if (!d || !(*d > 1 && *d <= 255) || *d - std::trunc(*d) != 0) return false;
      a.Largeur = static_cast<int16_t>(*d);
      return true;
    }
    case Route_Box::Layer:
      if (!Layer_Accept(text, v)) return false;
      // The rounded value is stored, so "12.6" becomes 13.
      a.Layer = static_cast<uint8_t>(Round_Sym(v));
      return true;
    case Route_Box::Layer_Vtp2:
      if (!Layer_Accept(text, v)) return false;
      a.Layer_Vtp2 = static_cast<int16_t>(Round_Sym(v));
      return true;
    case Route_Box::Layer_Scasm:
      if (!Layer_Accept(text, v)) return false;
      a.Layer_Scasm = static_cast<int16_t>(Round_Sym(v));
      return true;
    case Route_Box::Imbrication:
      // An empty nesting code is accepted without the form test.
      if (!text.empty() && !Nesting_Code_Form(text)) return false;
      if (!Text_Refused_Char(text).empty()) return false;
      a.Imbrication = text;
      return true;
    case Route_Box::Text_Rt:
      // The project file could not be saved with it.
      if (!Text_Refused_Char(text).empty()) return false;
      a.Text = text;
      return true;
    // The reference name is not checked here; Ref_File_Write checks it when the preset is saved.
    case Route_Box::Text_Ref: ref_name = text; return true;
  }
  return false;
}

std::string Route_Box_Stored_Text(Route_Box box, const T_Obj_Attr& a, const std::string& ref_name) {
  switch (box) {
    case Route_Box::Alti: return Trim_Var(a.Alti);
    case Route_Box::Alt_Coast: return Trim_Var(a.Alt_Coast);
    // The integer fields are cast to int32_t so each one is formatted through the same overload.
    case Route_Box::Largeur: return Trim_Var(static_cast<int32_t>(a.Largeur));
    case Route_Box::Layer: return Trim_Var(static_cast<int32_t>(a.Layer));
    case Route_Box::Layer_Vtp2: return Trim_Var(static_cast<int32_t>(a.Layer_Vtp2));
    case Route_Box::Layer_Scasm: return Trim_Var(static_cast<int32_t>(a.Layer_Scasm));
    case Route_Box::Imbrication: return Trim_Var(a.Imbrication);
    case Route_Box::Text_Rt: return Trim_Var(a.Text);
    case Route_Box::Text_Ref: return Trim_Var(ref_name);
  }
  return {};
}

}  // namespace vx
