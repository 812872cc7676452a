/*
 * Reads and writes reference presets. A preset is stored as a header line with a version, three
 * quoted lines (name, text, nesting code), one line of numbers and six quoted texture lines.
 * Read_Ref parses that record for both readers: Ref_File_Parse returns the fault without side
 * effects, while Read_Ref_File turns each fault into a message and, only on success, copies the
 * record into St.Attr_Edit and St.Ref_Name and remembers the path. The Field helpers take the next
 * field of the current line from St.Field_Buf, so they must be called after Line_Read_Next and in
 * file order. Ref_File_Write builds the whole text in memory and checks every text and number
 * before anything is saved.
 */
#include "core/ref_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <type_traits>


#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/text_records.h"
#include "platform/files.h"

namespace vx {
namespace {

// "nan" or "inf" is no number a file may carry, whatever the field's type.
bool Field(double& out) {
  Line_Next_Field();
  // out is written even when the check fails; the callers then drop the whole record, since they
  // parse into locals.
  out = Val(St.Field_Buf);
  return File_Double_Fits(out) && !Val_Text_Not_Finite(St.Field_Buf);
}
bool Field(int16_t& out) {
  Line_Next_Field();
  return Val_To_I16(St.Field_Buf, out) && !Val_Text_Not_Finite(St.Field_Buf);
}
bool Field(uint8_t& out) {
  Line_Next_Field();
  return Val_To_U8(St.Field_Buf, out) && !Val_Text_Not_Finite(St.Field_Buf);
}
template <typename... T>
bool Fields(T&... out) {
  // The && fold stops at the first field that fails, so the fields after it are not read and keep
  // their earlier values.
  return (Field(out) && ...);
}

bool Quoted_Line(Text_File& f, std::string& out) {
  // Reads a whole new line and takes its first quoted field; it fails only when no line is left.
  if (!Line_Read_Next(f)) return false;
  Line_Next_Quoted_Field();
  out = St.Field_Buf;
  return true;
}

// Reads the record after the header into a and name; nothing of the state block but the
// parser's buffers changes. A text holding a character the project file refuses would be
// put into every object made from the preset: the preset is damaged, `refused` names it.
Ref_Fault Read_Ref(Text_File& f, T_Obj_Attr& a, std::string& name, std::string* refused = nullptr) {
  // The first line is the header, and its first field is the version that decides which numbers
  // follow.
  if (!Line_Read_Next(f)) return Ref_Fault::Damaged;
  Line_Next_Field();
  double version = 0;
  if (!File_Version(St.Field_Buf, version)) return Ref_Fault::Version;
  if (!Quoted_Line(f, name) || !Quoted_Line(f, a.Text) || !Quoted_Line(f, a.Imbrication)) return Ref_Fault::Damaged;
  if (!Line_Read_Next(f)) return Ref_Fault::Damaged;
  // These are the thirteen numbers that every version carries, in file order.
  bool ok = Fields(a.Alti, a.Attrib, a.Land_On_Right, a.Line_Texture, a.Largeur, a.Surf_Shore, a.Fermer_Line,
                   a.Layer, a.Linked_Image, a.Lwm_Vtp2, a.Land_Class_Opt, a.Land_Class, a.Layer_Vtp2);
  // The defaults are set before the version-dependent reads so that an older file keeps them. For
  // example, a V2.2 file reads Alt_Coast but keeps Line_Night 0, Drive_Right 1, Layer_Scasm 16 and
  // Flip_Vtp1_Texture 1.
  a.Alt_Coast = 0;
  a.Line_Night = 0;
  a.Drive_Right = 1;
  a.Layer_Scasm = 16;
  a.Vtp1_Line = a.Effil_Deb = a.Effil_Fin = a.Vtp1_Spec_Nor = 0;
  a.Flip_Vtp1_Texture = 1;
  // Each version appends to the same line: 13 numbers, then 14 from 2.2, 17 from 3.0 and 22 from
  // 4.0.
  if (ok && version >= 2.2) ok = Field(a.Alt_Coast);
  if (ok && version >= 3.0) ok = Fields(a.Line_Night, a.Drive_Right, a.Layer_Scasm);
  if (ok && version >= 4.0) ok = Fields(a.Vtp1_Line, a.Effil_Deb, a.Effil_Fin, a.Vtp1_Spec_Nor, a.Flip_Vtp1_Texture);
  if (!ok) return Ref_Fault::Damaged;
  // The six textures come after the numbers, one quoted line each.
  for (std::string& tex : a.Textures)
    if (!Quoted_Line(f, tex)) return Ref_Fault::Damaged;
  // The nine texts are checked only after the whole record has been read, and the first refused
  // one is the one reported.
  for (const std::string* s : {&name, &a.Text, &a.Imbrication, &a.Textures[0], &a.Textures[1], &a.Textures[2],
                               &a.Textures[3], &a.Textures[4], &a.Textures[5]}) {
    const std::string bad = Text_Refused_Char(*s);
    if (bad.empty()) continue;
    if (refused) *refused = bad;
    return Ref_Fault::Damaged;
  }
  return Ref_Fault::None;
}

}  // namespace

File_Bounds Ref_File_Bounds(Header_Fault& fault) {
  // The reader takes any version.
  return Format_File_Bounds(Ref_File_Max, std::numeric_limits<double>::infinity(), fault);
}

Ref_Fault Ref_File_Parse(const std::string& path, T_Obj_Attr& attr, std::string& name) {
  Text_File f;
  Header_Fault head = Header_Fault::None;
  // A header refused for its version gives Version. Any other open failure (unreadable, too large,
  // another header fault) gives Damaged.
  if (f.Open_Within(path, Ref_File_Bounds(head)) != User_Read::Ok)
    return head == Header_Fault::Version ? Ref_Fault::Version : Ref_Fault::Damaged;
  T_Obj_Attr a;
  std::string n;
  // Parsing into locals leaves attr and name untouched on any fault.
  Ref_Fault fault = Read_Ref(f, a, n);
  if (fault == Ref_Fault::None) {
    attr = std::move(a);
    name = std::move(n);
  }
  return fault;
}

void Read_Ref_File(const std::string& Path) {
  // Only a file that is not there (nor a link to one) passes in silence: a pipe, a folder,
  // a device or a loop of links is no reference either, as a damaged file is not.
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
  Text_File f;
  Header_Fault head = Header_Fault::None;
  switch (f.Open_Within(Path, Ref_File_Bounds(head))) {
    case User_Read::Ok: break;
    case User_Read::Unreadable:
      // The second stat separates a regular file that cannot be read from a folder, device or
      // other non-file, which is reported as damaged.
      File_Msg(::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? msg::File_Unreadable : msg::File_Damaged, Path);
      return;
    case User_Read::Too_Large: File_Msg(msg::File_Damaged, Path); return;
    case User_Read::Head_Refused:
      if (head == Header_Fault::Version) File_Msg(msg::Bad_Version);
      else File_Msg(msg::File_Damaged, Path);
      return;
  }
  T_Obj_Attr a;
  std::string name, refused;
  switch (Read_Ref(f, a, name, &refused)) {
    case Ref_Fault::Version: File_Msg(msg::Bad_Version); return;
    case Ref_Fault::Damaged:
      File_Msg(msg::File_Damaged, refused.empty() ? Path : Path + "\r\n" + Refused_Char_Line(refused));
      return;
    case Ref_Fault::None: break;
  }
  // The working record, the setting and Last_Ref_File change only after the whole file has been
  // accepted.
  St.Attr_Edit = std::move(a);
  St.Ref_Name = std::move(name);
  Setting_Write("DerRefLu", Path);
  St.Last_Ref_File = Path;
}

bool Ref_File_Write(const std::string& path, const T_Obj_Attr& attr, const std::string& ref_name,
                    std::time_t save_date) {
  const std::string name = Trim(ref_name);
  // All nine texts must pass Text_Storable; the first one that fails is named and nothing is
  // written.
  for (const std::string* s : {&name, &attr.Text, &attr.Imbrication, &attr.Textures[0], &attr.Textures[1],
                               &attr.Textures[2], &attr.Textures[3], &attr.Textures[4], &attr.Textures[5]}) {
    if (!Text_Storable(*s)) {
      Msg_Extra(msg::Text_Not_Storable, *s);
      return false;
    }
  }
  // A texture path the file cannot hold would not lead back to its file: the file has to move.
  for (std::size_t k = 0; k < attr.Textures.size(); ++k) {
    if (Cp1252_Holds(attr.Textures[k])) continue;
    Msg_Extra(msg::Path_Not_Storable,
              "Texture " + std::to_string(k + 1) + (St.Language == "US" ? ": " : " : ") + attr.Textures[k]);
    return false;
  }
  // The header always says V4.0, so a reader expects all 22 numbers on the next line.
  std::string t = "0000 V4.0" + File_Date_Text(save_date);
  t += File_Line_End;
  for (const std::string* s : {&name, &attr.Text, &attr.Imbrication}) {
    t += "      \"" + *s + "\"";
    t += File_Line_End;
  }
  t += "      ";
  const T_Obj_Attr& a = attr;
  std::string number_refused;
  // For floating values, only the first one that cannot be written is kept for the message. Each
  // value is still appended so the line stays complete, and integers need no check.
  auto n = [&t, &number_refused](auto v) {
    if constexpr (std::is_floating_point_v<decltype(v)>)
      if (!Num_Writable(v) && number_refused.empty()) number_refused = Num_Refused_Text(static_cast<double>(v));
    t += ' ';
    Num_Append(t, v);
  };
  // The order must match Read_Ref: the thirteen base fields, then Alt_Coast, the three 3.0 fields
  // and the five 4.0 fields.
  n(a.Alti);
  n(a.Attrib);
  n(a.Land_On_Right);
  n(a.Line_Texture);
  n(a.Largeur);
  n(a.Surf_Shore);
  n(a.Fermer_Line);
  n(a.Layer);
  n(a.Linked_Image);
  n(a.Lwm_Vtp2);
  n(a.Land_Class_Opt);
  n(a.Land_Class);
  n(a.Layer_Vtp2);
  n(a.Alt_Coast);
  n(a.Line_Night);
  n(a.Drive_Right);
  n(a.Layer_Scasm);
  n(a.Vtp1_Line);
  n(a.Effil_Deb);
  n(a.Effil_Fin);
  n(a.Vtp1_Spec_Nor);
  n(a.Flip_Vtp1_Texture);
  t += File_Line_End;
  for (const std::string& tex : a.Textures) {
    t += "     \"" + tex + "\"";
    t += File_Line_End;
  }
  // The refusal is tested only after the text is built, but before Format_Text_Save, so the file
  // on disk is left as it was.
  if (!number_refused.empty()) {
    Msg_Extra(msg::Number_Not_Storable, path + "\r\n" + number_refused);
    return false;
  }
  return Format_Text_Save(path, t);
}

}  // namespace vx
