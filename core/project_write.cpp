// The project file writer: one function per record. A save writes the text as it is built,
// a piece at a time, to the temporary file that replaces the project file once complete.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"
#include "platform/ui/win_codes.h"

namespace vx {
namespace {

bool French() { return St.Language != "US"; }

bool All_Ascii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::string Object_Where(int32_t i) {
  return (French() ? "Objet " : "Object ") + std::to_string(i) + " (Id " +
         std::to_string(St.Objects[i].Object_Id) + ")";
}

class Project_Writer {
 public:
  // With `out`, the text goes to that file a piece at a time; without, it is held whole.
  Project_Writer(const std::string& target, const std::string& origin, std::time_t date, Atomic_File* out = nullptr,
                 std::function<void(std::uint64_t, std::uint64_t)> written = {})
      : target_(target), origin_(origin), date_(date), paths_(target), out_(out), written_(std::move(written)) {
    t_.reserve(out ? Piece + 4096 : Size_Estimate());
  }
  // A save's writer: its target was looked up once, at the save's start.
  Project_Writer(const Save_Target& target, const std::string& origin, std::time_t date, Atomic_File* out,
                 std::function<void(std::uint64_t, std::uint64_t)> written)
      : target_(target.Named), origin_(origin), date_(date), paths_(target), out_(out), written_(std::move(written)) {
    t_.reserve(Piece + 4096);
  }

  // The three stages between which a save lets pending events run.
  bool Objects_Stage();
  bool Cells_Stage();
  bool Images_Stage();

  std::string& Text() {
    Flush();
    return t_;
  }
  // Writes what is left of the text to `out`: false when a piece could not be written.
  bool Finish() {
    Flush();
    Drain();
    return !write_failed_;
  }
  // A character the file cannot hold, found while writing; empty when none.
  const std::string& Refused_Char() const { return refused_char_; }
  // The mark of what was written (after Finish), and a writer that only makes it.
  std::uint64_t Content_Mark() const { return content_.Value(); }
  void Mark_Only() { mark_only_ = true; }
  const std::string& Problem() const { return problem_; }
  bool Chain_Broken() const { return chain_broken_; }
  bool Text_Too_Long() const { return too_long_; }
  // The first number that cannot be stored; empty when all can.
  const std::string& Number_Refused() const { return number_refused_; }

 private:
  static std::size_t Size_Estimate();
  // What a save holds of the text before writing it.
  static constexpr std::size_t Piece = std::size_t{4} << 20;

  // Each line is put together in line_ and appended to the text whole; a text longer than
  // what is left of line_ goes straight after what is there.
  void Flush() {
    t_.append(line_, static_cast<std::size_t>(p_ - line_));
    p_ = line_;
  }
  // Hands the text built so far to the file, in the file's code page. Called at line ends,
  // so no character is cut.
  void Drain() {
    // What the project holds, without its first two lines (the date of the save, the file's
    // own name and its origin): the same text gives the same mark.
    if (marked_ < t_.size()) content_.Add(std::string_view(t_).substr(marked_));
    marked_ = 0;
    if (!out_) {
      if (mark_only_) t_.clear();
      return;
    }
    if (!write_failed_ && !t_.empty() && All_Ascii(t_)) {
      // The same bytes in both encodings: written as they stand, without a copy.
      if (!out_->Write(t_, &write_error_)) write_failed_ = true;
    } else if (!write_failed_ && !t_.empty()) {
      std::optional<std::string> bytes = Utf8_To_Cp1252(t_, &refused_char_);
      if (!bytes) {
        Set_Last_Save_Failure({Save_Fault::Not_Representable, 0});
        out_->Abandon();
        write_failed_ = true;
      } else if (!out_->Write(*bytes, &write_error_)) {
        write_failed_ = true;
      }
    }
    written_bytes_ += t_.size();
    if (written_ && !write_failed_) written_(written_bytes_, Size_Estimate());
    t_.clear();
  }
  void Room(std::size_t n) {
    if (static_cast<std::size_t>(line_ + sizeof line_ - p_) < n) Flush();
  }
  void Put(char c) {
    Room(1);
    *p_++ = c;
  }
  void Put(std::string_view s) {
    Room(s.size());
    if (s.size() > sizeof line_) {
      t_.append(s);
      return;
    }
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void End() {
    Put(File_Line_End);
    Flush();
    if ((out_ || mark_only_) && t_.size() >= Piece) Drain();
  }
  void Blanks(std::size_t n) {
    Room(n);
    std::memset(p_, ' ', n);
    p_ += n;
  }
  template <typename T>
  void N(T v) {
    Check_Number(v);
    Room(Num_Max_Len);
    p_ = Num_Put(p_, v);
  }
  // " " + N(v), the way every further number of a line is joined.
  template <typename T>
  void Nj(T v) {
    Put(' ');
    N(v);
  }
  // A value whose text would not read back (too close to the largest double, not a number).
  // Ordinary magnitudes pass at once.
  template <typename T>
  void Check_Number(T v) {
    if constexpr (std::is_floating_point_v<T>)
      if (!(std::fabs(v) < T{1e30}) && !Num_Writable(v) && number_refused_.empty())
        number_refused_ = Num_Refused_Text(static_cast<double>(v));
  }
  // A quoted string; `closed` false leaves the closing quote out (records 0120). where()
  // names the record for the message, built only when the text cannot be stored.
  template <typename Where>
  bool Q(const std::string& s, bool closed, const Where& where) {
    if (s.size() > Project_Text_Max && problem_.empty()) {
      // The reader holds one line at a time, up to a bound: the file must stay readable.
      too_long_ = true;
      problem_ = where() + (French() ? " : " : ": ") + s.substr(0, 60) + "... (" + std::to_string(s.size()) +
                 (French() ? " octets)" : " bytes)");
    }
    // A character the code page lacks is named with its record too, not only by the write.
    if (problem_.empty() && (!Text_Storable(s) || (!All_Ascii(s) && !Cp1252_Holds(s))))
      problem_ = where() + (French() ? " : " : ": ") + s;
    Put('"');
    Put(s);
    if (closed) Put('"');
    return problem_.empty();
  }
  template <typename Where>
  bool Q_Line(std::size_t blanks, const std::string& s, const Where& where) {
    Blanks(blanks);
    bool ok = Q(s, true, where);
    End();
    return ok;
  }

  bool Header();
  void Origin();
  bool Would_Read_As_Utf8();
  void Rec_0010();
  bool Rec_0017_To_0031();
  void Rec_0040();
  void Rec_0060_To_0063();
  bool Rec_0100();
  bool Object_Block(int32_t i);
  bool Object_Vertices(int32_t i);
  bool Rec_0120();
  void Rec_0140();
  void Rec_0150();
  void Class_Cells(const char* code, const Arr1<T_Class_Cell>& cells, int32_t count);
  bool Rec_0180();
  void Rec_0200();

  const std::string& target_;
  const std::string& origin_;
  std::time_t date_;
  Project_Path_Texts paths_;
  std::string t_;
  char line_[1024];
  char* p_ = line_;
  std::string problem_;
  bool chain_broken_ = false;
  bool too_long_ = false;
  std::string number_refused_;
  Atomic_File* out_;
  std::function<void(std::uint64_t, std::uint64_t)> written_;  // bytes so far, bytes expected
  std::uint64_t written_bytes_ = 0;
  Content_Hash content_;
  std::size_t marked_ = 0;  // the header's length in t_, left out of content_
  bool mark_only_ = false;
  bool write_failed_ = false;
  std::string write_error_, refused_char_;
};

std::size_t Project_Writer::Size_Estimate() {
  std::size_t n = 4096;
  n += static_cast<std::size_t>(St.Object_Count) * 240;
  n += static_cast<std::size_t>(St.Points_Used) * 40;
  n += static_cast<std::size_t>(St.Lod_Area_Count) * 160;
  n += static_cast<std::size_t>(St.Excl_Area_Count) * 840;
  n += static_cast<std::size_t>(St.Lod8_Cell_Count + St.LC_Cell_Count + St.WC_Cell_Count) * 40;
  n += static_cast<std::size_t>(St.Image_Count) * 320;
  n += static_cast<std::size_t>(St.Alt_Point_Count) * 48;
  return n;
}

bool Project_Writer::Header() {
  // Paths stand unquoted on these two lines: only a line end would break them.
  for (const std::string* p : {&target_, &origin_})
    if (p->find_first_of("\r\n") != std::string::npos && problem_.empty())
      problem_ = (French() ? "Nom de fichier : " : "File name: ") + *p;
  Put("0000 V4.0  (4.10) ");
  Put(File_Date_Text(date_));
  Put(' ');
  // Nothing reads this path back: a character the file cannot hold becomes "?".
  Put(Cp1252_Or_Question(target_));
  End();
  return problem_.empty();
}

void Project_Writer::Origin() {
  Put("0002         ");
  if (!origin_.empty()) {
    Put(" issu de ");
    Put(Cp1252_Or_Question(origin_));
  }
  // Texts whose Windows-1252 bytes all happen to form UTF-8 ("Ã©" is C3 A9) would read back
  // as other characters ("é"): a no-break space on this line, which nothing reads, keeps the
  // file Windows-1252 to the reader, so that the texts read back as typed.
  if (Would_Read_As_Utf8()) Put("\xC2\xA0");
  End();
}

bool Project_Writer::Would_Read_As_Utf8() {
  Text_Encoding_Scan scan;
  scan.Add("0000");
  bool any = false;
  auto add = [&](const std::string& text) {
    if (All_Ascii(text)) return;
    const std::optional<std::string> bytes = Utf8_To_Cp1252(text);
    if (!bytes) return;  // refused by the write itself
    scan.Add(*bytes);
    scan.Add("\r\n");
    any = true;
  };
  add(Cp1252_Or_Question(target_));
  add(Cp1252_Or_Question(origin_));
  for (const std::string* p : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl})
    add(paths_(*p));
  for (int32_t i = 1; i <= St.Object_Count; ++i) {
    const T_Obj_Attr& a = St.Objects[i].Attr;
    add(a.Text);
    add(a.Imbrication);
    for (const std::string& t : a.Textures) add(paths_(t));
  }
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i) {
    for (const std::string& t : St.Lod_Areas[i].Textures) add(paths_(t));
    add(St.Lod_Areas[i].Texte);
  }
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    const T_Placed_Image& im = St.Images[i];
    if (im.In_Use != 1) continue;
    add(paths_(im.Texture_File));
    for (const std::string& t : im.Season_Textures) add(paths_(t));
  }
  return any && scan.Unchanged();
}

void Project_Writer::Rec_0010() {
  Put("0010 ");
  for (double v : {St.Map_North_Lat, St.Map_West_Lon, St.Map_South_Lat, St.Map_East_Lon, St.Cal_NW_Lat,
                   St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon, St.Grid_North_Lat, St.Grid_West_Lon,
                   St.Grid_South_Lat, St.Grid_East_Lon})
    Nj(v);
  End();
}

bool Project_Writer::Rec_0017_To_0031() {
  auto where = [] { return std::string(French() ? "Paramètres du projet" : "Project parameters"); };
  Put("0017 ");
  N(St.Use_Raw_Files);
  Nj(St.Reuse_Raw_Files);
  End();
  bool ok = true;
  auto string_record = [&](const char* code, const std::string& s) {
    Put(code);
    Put(' ');
    ok = Q(s, true, where) && ok;
    End();
  };
  string_record("0018", paths_(St.Raw_Dir));
  string_record("0019", paths_(St.Class_Bgl_Dir));
  string_record("0020", paths_(St.Map_Bitmap));
  Put("0021 ");
  N(St.Map_Width);
  Nj(St.Map_Height);
  End();
  string_record("0030", paths_(St.Bgl_Name));
  string_record("0031", paths_(St.Bgl_Name_Excl));
  return ok;
}

void Project_Writer::Rec_0040() {
  Put("0040 ");
  for (int16_t v : {St.NW_Row8, St.NW_Col8, St.SE_Row8, St.SE_Col8, St.NW_Row13, St.NW_Col13, St.SE_Row13,
                    St.SE_Col13, St.Grid_North_Row13, St.Grid_North_Row8, St.Grid_West_Col13,
                    St.Grid_West_Col8, St.Grid_South_Row13, St.Grid_South_Row8, St.Grid_East_Col13,
                    St.Grid_East_Col8})
    Nj(v);
  End();
}

void Project_Writer::Rec_0060_To_0063() {
  Put("0060 ");
  N(St.Cal_NW_X);
  Nj(St.Cal_NW_Y);
  Nj(St.Cal_SE_X);
  Nj(St.Cal_SE_Y);
  Nj(St.Grid_West_X);
  Nj(St.Grid_North_Y);
  Nj(St.Grid_East_X);
  Nj(St.Grid_South_Y);
  End();
  Put("0061 ");
  N(St.Cal_NW_Set);
  Nj(St.Cal_SE_Set);
  End();
  Put("0062 ");
  N(St.Tile_Count);
  Nj(St.Tiles_Down);
  Nj(St.Tiles_Across);
  End();
  Put("0063 ");
  N(St.Alt_Unit);
  Nj(St.Delta_Alt);
  Nj(St.Sim_Target);
  End();
}

bool Project_Writer::Object_Vertices(int32_t i) {
  const T_Object& o = St.Objects[i];
  if (o.Point_Count == 0) return true;
  // At most Point_Count steps, every index a used slot, Last_Point reached at the last step
  // and not before: anything else is a broken chain (a cycle included).
  const int32_t slots = std::min(St.Points_Used, St.Points.Allocated());
  int32_t p = o.First_Point;
  for (int32_t k = 1; k <= o.Point_Count; ++k) {
    if (o.Point_Count > slots || p < 1 || p > slots || ((p == o.Last_Point) != (k == o.Point_Count))) {
      chain_broken_ = true;
      problem_ = Object_Where(i) + (French() ? " : chaîne de points rompue" : ": broken point chain");
      return false;
    }
    const T_Point& pt = St.Points[p];
    Blanks(6);
    N(pt.X);
    Nj(pt.Y);
    End();
    p = pt.Next;
  }
  return true;
}

bool Project_Writer::Object_Block(int32_t i) {
  const T_Object& o = St.Objects[i];
  const T_Obj_Attr& a = o.Attr;
  if (o.Point_Count < 0) {
    chain_broken_ = true;
    problem_ = Object_Where(i) + (French() ? " : chaîne de points rompue" : ": broken point chain");
    return false;
  }
  auto where = [i] { return Object_Where(i); };
  bool ok = Q_Line(6, a.Text, where);
  ok = Q_Line(6, a.Imbrication, where) && ok;
  Blanks(6);
  N(o.Object_Id);
  Nj(o.Point_Count);
  Nj(a.Alti);
  Nj(a.Attrib);
  Nj(a.Land_On_Right);
  Nj(a.Line_Texture);
  Nj(a.Largeur);
  Nj(a.Surf_Shore);
  Nj(a.Fermer_Line);
  Nj(a.Layer);
  Nj(a.Linked_Image);
  Nj(a.Lwm_Vtp2);
  Nj(a.Land_Class_Opt);
  Nj(a.Land_Class);
  Nj(a.Layer_Vtp2);
  Nj(a.Alt_Coast);
  Nj(a.Line_Night);
  Nj(a.Drive_Right);
  Nj(a.Layer_Scasm);
  Nj(a.Vtp1_Line);
  Nj(a.Effil_Deb);
  Nj(a.Effil_Fin);
  Nj(a.Vtp1_Spec_Nor);
  Nj(a.Flip_Vtp1_Texture);
  End();
  for (const std::string& tex : a.Textures) ok = Q_Line(5, paths_(tex), where) && ok;
  return ok && Object_Vertices(i);
}

bool Project_Writer::Rec_0100() {
  Put("0100 ");
  N(St.Object_Count);
  Nj(St.Object_Id_Counter);
  Nj(St.Points_Used);
  End();
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    if (!Object_Block(i)) return false;
  return true;
}

bool Project_Writer::Rec_0120() {
  Put("0120 ");
  N(St.Lod_Area_Count);
  End();
  bool ok = true;
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i) {
    const T_Lod_Area& a = St.Lod_Areas[i];
    auto where = [i] { return (French() ? "Zone LOD " : "LOD area ") + std::to_string(i); };
    Blanks(6);
    N(a.Alti);
    Nj(a.Attrib);
    Nj(a.Key.Col13);
    Nj(a.Key.Row13);
    Nj(a.Key.Col8);
    Nj(a.Key.Row8);
    Nj(a.Fill_1x1);
    Nj(a.Invert_Mask);
    Nj(a.Invert_Mask_Value);
    Nj(a.Custom);
    Nj(a.Land_Class_Opt);
    Nj(a.Land_Class);
    Nj(a.Layer);
    End();
    for (const std::string& tex : a.Textures) {
      Blanks(5);
      ok = Q(paths_(tex), false, where) && ok;
      End();
    }
    Blanks(5);
    ok = Q(a.Texte, false, where) && ok;
    End();
  }
  return ok;
}

void Project_Writer::Rec_0140() {
  Put("0140 ");
  N(St.Excl_Area_Count);
  End();
  for (int32_t i = 1; i <= St.Excl_Area_Count; ++i) {
    const T_Excl_Area& a = St.Excl_Areas[i];
    Blanks(6);
    N(a.Key.Col8);
    Nj(a.Key.Row8);
    Nj(a.Key.Col13);
    Nj(a.Key.Row13);
    End();
    for (uint8_t layer : a.Excl_Layer) {
      Blanks(5);
      N(layer);
      End();
    }
  }
}

void Project_Writer::Rec_0150() {
  Put("0150 ");
  N(St.Lod8_Cell_Count);
  End();
  for (int32_t i = 1; i <= St.Lod8_Cell_Count; ++i) {
    const T_Lod8_Cell& c = St.Lod8_Cells[i];
    Blanks(6);
    N(c.Alti);
    Nj(c.Attrib);
    Nj(c.Col8);
    Nj(c.Row8);
    End();
  }
}

void Project_Writer::Class_Cells(const char* code, const Arr1<T_Class_Cell>& cells, int32_t count) {
  Put(code);
  Put(' ');
  N(count);
  End();
  for (int32_t i = 1; i <= count; ++i) {
    const T_Class_Cell& c = cells[i];
    Blanks(5);
    N(c.Key.Col8);
    Nj(c.Key.Row8);
    Nj(c.Key.Col13);
    Nj(c.Key.Row13);
    Nj(c.Class);
    End();
  }
}

bool Project_Writer::Rec_0180() {
  int32_t live = 0;
  for (int32_t i = 1; i <= St.Image_Count; ++i) live += St.Images[i].In_Use == 1;
  Put("0180 ");
  N(live);
  End();
  bool ok = true;
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    const T_Placed_Image& im = St.Images[i];
    if (im.In_Use != 1) continue;
    auto where = [&im] { return (French() ? "Texture placée " : "Placed texture ") + std::to_string(im.Image_Id); };
    ok = Q_Line(6, paths_(im.Texture_File), where) && ok;
    for (const std::string& s : im.Season_Textures) ok = Q_Line(6, paths_(s), where) && ok;
    Blanks(6);
    N(im.Image_Id);
    Nj(im.X1);
    Nj(im.Y1);
    Nj(im.X2);
    Nj(im.Y2);
    Nj(im.Bmp_Width);
    Nj(im.Bmp_Height);
    End();
  }
  return ok;
}

void Project_Writer::Rec_0200() {
  int32_t live = 0;
  for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) live += St.Alt_Points[i].In_Use == 1;
  Put("0200 ");
  N(St.Mesh_Lod);
  Nj(St.Mesh_Confirmed);
  Nj(live);
  End();
  for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) {
    const T_Alt_Point& p = St.Alt_Points[i];
    if (p.In_Use != 1) continue;
    Blanks(5);
    N(p.Alt);
    Nj(p.X);
    Nj(p.Y);
    End();
  }
}

bool Project_Writer::Objects_Stage() {
  bool ok = Header();
  Origin();
  Flush();
  marked_ = t_.size();
  Rec_0010();
  ok = Rec_0017_To_0031() && ok;
  Rec_0040();
  Rec_0060_To_0063();
  return ok && Rec_0100();
}

bool Project_Writer::Cells_Stage() {
  bool ok = Rec_0120();
  Rec_0140();
  Rec_0150();
  Class_Cells("0160", St.LC_Cells, St.LC_Cell_Count);
  Class_Cells("0170", St.WC_Cells, St.WC_Cell_Count);
  return ok;
}

bool Project_Writer::Images_Stage() {
  bool ok = Rec_0180();
  Rec_0200();
  Put("End");
  End();
  return ok;
}

}  // namespace

File_Stamp& Project_File_Stamp() {
  static File_Stamp stamp;
  return stamp;
}

bool Project_File_Text(const std::string& target, const std::string& origin, std::time_t save_date,
                       std::string& text, std::string& problem) {
  Project_Writer w(target, origin, save_date);
  bool ok = w.Objects_Stage() && w.Cells_Stage() && w.Images_Stage();
  problem = w.Problem();
  if (ok && !w.Number_Refused().empty()) {
    ok = false;
    problem = w.Number_Refused();
  }
  text = ok ? std::move(w.Text()) : std::string();
  return ok;
}

namespace {

// What a path record names: a file the project reads, a file the generation writes, or a
// folder.
enum class Path_Kind { Input, Output, Folder };

// Calls fn(value, field name in the chosen language, kind) for every path the project file
// holds, in the file's order; stops at the first call that returns true.
template <typename Fn>
bool Any_Path_Field(Fn&& fn) {
  const bool fr = French();
  auto texture = [fr](std::size_t k) { return std::string(fr ? ", texture " : ", texture ") + std::to_string(k + 1); };
  if (fn(St.Raw_Dir, fr ? "Répertoire des LC et WC Raw" : "LC and WC Raw directory", Path_Kind::Folder) ||
      fn(St.Class_Bgl_Dir, fr ? "Répertoire des Bgls LC et WC" : "LC and WC Bgl directory", Path_Kind::Folder) ||
      fn(St.Map_Bitmap, fr ? "Carte" : "Map", Path_Kind::Input) ||
      fn(St.Bgl_Name, fr ? "Nom bgl" : "Bgl name", Path_Kind::Output) ||
      fn(St.Bgl_Name_Excl, fr ? "Nom bgl d'exclusion" : "Exclusion bgl name", Path_Kind::Output))
    return true;
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::size_t k = 0; k < St.Objects[i].Attr.Textures.size(); ++k)
      if (fn(St.Objects[i].Attr.Textures[k], Object_Where(i) + texture(k), Path_Kind::Input)) return true;
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::size_t k = 0; k < St.Lod_Areas[i].Textures.size(); ++k)
      if (fn(St.Lod_Areas[i].Textures[k], (fr ? "Zone LOD " : "LOD area ") + std::to_string(i) + texture(k),
             Path_Kind::Input))
        return true;
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    const T_Placed_Image& im = St.Images[i];
    if (im.In_Use != 1) continue;
    const std::string name = (fr ? "Texture placée " : "Placed texture ") + std::to_string(im.Image_Id);
    if (fn(im.Texture_File, name, Path_Kind::Input)) return true;
    for (std::size_t k = 0; k < im.Season_Textures.size(); ++k)
      if (fn(im.Season_Textures[k], name + (fr ? ", saison " : ", season ") + std::to_string(k + 1), Path_Kind::Input))
        return true;
  }
  return false;
}

// Whether `path` (absolute) names something of its kind: an input file that exists, an
// output or a folder whose folder exists (the generation makes the rest).
bool Names_Something(std::string path, Path_Kind kind) {
  struct stat st{};
  if (kind == Path_Kind::Input) return ::stat(path.c_str(), &st) == 0;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash != std::string::npos && Folder_Exists(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool Path_Not_Storable(const Save_Target& target, std::string& where, std::string& path) {
  const Project_Path_Texts texts(target);
  return Any_Path_Field([&](const std::string& value, const std::string& name, Path_Kind) {
    if (value.empty()) return false;
    const std::string p = texts(value);
    if (Cp1252_Holds(p)) return false;
    where = name;
    path = p;
    return true;
  });
}

std::vector<std::string> Paths_Lost(const Save_Target& target) {
  const Project_Path_Texts texts(target);
  const std::string& folder = target.File_Folder;
  std::vector<std::string> lost;
  // No folder, no copy: the write itself says so.
  if (!Folder_Exists(folder)) return lost;
  std::unordered_set<std::string> seen;
  Any_Path_Field([&](const std::string& value, const std::string& name, Path_Kind kind) {
    if (value.empty() || Is_Windows_Drive_Path(value) || !seen.insert(value).second) return false;
    const std::string text = texts(value);
    const std::string there = text.front() == '/' ? text : Path_Below(folder, text);
    if (Names_Something(there, kind)) return false;
    // What already named nothing is no loss of this copy's making; but where the project's
    // folder is gone, what its relative paths named cannot be told, and is said.
    if (texts.Read_From_Gone_Folder(value) || Names_Something(Absolute_Path(value), kind))
      lost.push_back(name + (French() ? " : " : ": ") + text);
    return false;
  });
  return lost;
}

}  // namespace

bool Project_Path_Not_Storable(const std::string& target, std::string& where, std::string& path) {
  return Path_Not_Storable(Save_Target_Of(target), where, path);
}

std::vector<std::string> Project_Paths_Lost(const std::string& target) {
  return Paths_Lost(Save_Target_Of(target));
}


namespace {

// The frame's texts while a save runs: the bytes written so far, or the wait for another
// program's save.
std::string Saved_Bytes_Text(std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f %s", mb, French() ? "Mo" : "MB");
  std::string text = buf;
  if (French()) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string Percent_Text(std::uint64_t bytes, std::uint64_t expected) {
  const std::uint64_t pct = expected ? std::min<std::uint64_t>(99, bytes * 100 / expected) : 0;
  return std::to_string(pct) + "%";
}

// What the commit job ended with.
enum class Commit_Step { Committed, Failed, Changed, Lock_Refused, Stopped };

}  // namespace

std::string Save_Waiting_Text() {
  return French() ? "Attente d'un autre programme" : "Waiting for another program";
}

bool Project_Save(int16_t Mode, const std::string& Path) {
  if (St.Project_Is_Open == 0) return false;
  // Its folder renamed, its old place gone: the user may save it at the new place.
  if (Mode != 1 && !Project_File_Follow_Folder()) return false;
  const std::string target = Mode == 1 ? Path : St.Project_File;
  // One file has many spellings ("./", a linked folder): what counts is the file itself.
  if (Mode == 1 && (target == St.Project_File || Same_File(target, St.Project_File))) {
    St.Msg_Answer = Msg(msg::Save_As_Same_File);
    return false;
  }
  // Its folder may have been renamed since the project was read: its files are there now.
  Project_Paths_Follow();
  const std::string origin = Mode == 1 ? St.Project_File : std::string();
  // The project's own file may have been saved by another program since this one read or
  // wrote it: the save asks before replacing what that program wrote.
  const bool own_file = Mode != 1;
  // Where the file goes is looked up once; every step below works from it.
  Save_Target to = Save_Target_Of(target, Project_File_Stamp());
  // A path the file cannot hold would not lead back to its file: the file has to move.
  if (std::string where, bad_path; Path_Not_Storable(to, where, bad_path)) {
    Msg_Extra(msg::Path_Not_Storable, where + (French() ? " : " : ": ") + bad_path);
    return false;
  }
  // A copy elsewhere may lose files its origin names: say which before it is written.
  if (Mode == 1) {
    const std::vector<std::string> lost = Paths_Lost(to);
    if (!lost.empty()) {
      std::string list;
      const std::size_t shown = std::min<std::size_t>(lost.size(), 12);
      for (std::size_t i = 0; i < shown; ++i) list += (i ? "\r\n" : "") + lost[i];
      if (shown < lost.size()) list += "\r\n... (" + std::to_string(lost.size()) + ")";
      File_Msg(msg::Paths_Lost, list);
      if (St.Msg_Answer != IDOK) return false;
    }
  }

  bool started = false, built = false, written = false, chain_broken = false, too_long = false;
  bool unchanged = true;
  File_Stamp now;
  std::uint64_t mark = 0;
  std::string problem, error, refused_char, number_refused;
  const std::time_t date = std::time(nullptr);
  Save_Failure failure;
  Atomic_File out;
  const std::string title = St.Language == "US" ? "Save" : "Enregistrement";
  {
    Long_Operation busy;
    Hourglass hourglass;
    Progress_Owner& progress = Main_Progress();
    progress.Set_Title(title);
    progress.Set_Percent("0%");
    progress.Set_Count("");
    progress.Set_Frame_Visible(true);
    progress.Repaint();

    // The look at the file (its whole bytes read again) and the writing wait on the disk:
    // they run as a job, the window painting meanwhile and taking no input, so that the
    // project it reads cannot change under it.
    Job_Run_Wait("Save", [&](Job& job) {
      Progress_Owner& report = job.Feedback();
      report.Set_Title(title);
      report.Set_Percent("0%");
      if (own_file && !File_Unchanged(to.Path, to.Seen, &now)) unchanged = false;
      started = out.Begin(target, &error);
      if (started) {
        Project_Writer w(to, origin, date, &out, [&report](std::uint64_t bytes, std::uint64_t expected) {
          report.Set_Percent(Percent_Text(bytes, expected));
          report.Set_Count(Saved_Bytes_Text(bytes));
        });
        built = w.Objects_Stage() && w.Cells_Stage() && w.Images_Stage();
        number_refused = w.Number_Refused();
        if (built && number_refused.empty()) written = w.Finish();
        mark = w.Content_Mark();
        refused_char = w.Refused_Char();
        problem = w.Problem();
        chain_broken = w.Chain_Broken();
        too_long = w.Text_Too_Long();
      }
      if (!written) out.Abandon();
      failure = Last_Save_Failure();
    });
    // Why the file could not be written is said on this thread.
    Set_Last_Save_Failure(failure);
    progress.Set_Frame_Visible(false);
  }
  if (!started) {
    Msg_Extra(msg::Save_Failed, Save_Failure_Text(target));
    return false;
  }
  if (!built && too_long) {
    Msg_Extra(msg::Text_Too_Long, problem);
    return false;
  }
  if (!built && !chain_broken) {
    Msg_Extra(msg::Text_Not_Storable, problem);
    return false;
  }
  if (!built) {
    Msg_Extra(msg::Save_Failed, target + "\r\n" + problem);
    return false;
  }
  if (!number_refused.empty()) {
    Msg_Extra(msg::Number_Not_Storable, target + "\r\n" + number_refused);
    return false;
  }
  if (!written && !refused_char.empty()) {
    Msg_Extra(msg::Text_Not_Storable, refused_char);
    return false;
  }
  if (!written) {
    Msg_Extra(msg::Save_Failed, Save_Failure_Text(target));
    return false;
  }
  // Whether a file another program wrote may be replaced: what is no plain file the commit
  // itself refuses, with its own message.
  auto replace_confirmed = [&](const File_Stamp& found) {
    if (found.Exists && File_Exists(to.Path)) {
      File_Msg(msg::Changed_Elsewhere, target);
      if (St.Msg_Answer != IDYES) return false;
    }
    to.Seen = found;
    return true;
  };
  if (own_file && !unchanged && !replace_confirmed(now)) return false;

  // Another program may have saved the file while this one wrote its copy. Every save of
  // the file holds its lock from this last look through its rename, so no other save comes
  // in between; the user is asked without it, so as not to hold the other program up. The
  // wait for the lock is a job like the writing: Annuler ends it with nothing written.
  File_Stamp stamp;
  bool committed = false, lockless = false;
  for (;;) {
    Commit_Step step = Commit_Step::Failed;
    File_Stamp found;
    {
      Long_Operation busy;
      Hourglass hourglass;
      Progress_Owner& progress = Main_Progress();
      progress.Set_Frame_Visible(true);
      progress.Repaint();
      Job_Run_Wait("Save", [&](Job& job) {
        Progress_Owner& report = job.Feedback();
        report.Set_Title(title);
        if (!lockless) {
          const auto got = out.Lock_Target([&job] { return job.Stop_Requested(); },
                                           [&report] {
                                             report.Set_Title(Save_Waiting_Text());
                                             report.Set_Count("");
                                           });
          if (got == Atomic_File::Lock_Result::Stopped) {
            step = Commit_Step::Stopped;
            return;
          }
          if (got == Atomic_File::Lock_Result::Refused) {
            step = Commit_Step::Lock_Refused;
            return;
          }
        }
        if (own_file && !File_Unchanged(to.Path, to.Seen, &found)) {
          out.Unlock_Target();
          step = Commit_Step::Changed;
          return;
        }
        // Flushing to the disk waits as long as the writing, in the same frame.
        report.Set_Title(title);
        committed = out.Commit(&error, &stamp);
        step = committed ? Commit_Step::Committed : Commit_Step::Failed;
        failure = Last_Save_Failure();
      });
      Set_Last_Save_Failure(failure);
      progress.Set_Frame_Visible(false);
    }
    if (step == Commit_Step::Stopped) {
      out.Abandon();
      return false;
    }
    if (step == Commit_Step::Lock_Refused) {
      // Without its lock another program's save may come between this look and the rename:
      // the user decides, knowing which lock and why.
      File_Msg(msg::Save_Lock_Unusable, out.Lock_Problem());
      if (St.Msg_Answer != IDYES) {
        out.Abandon();
        return false;
      }
      lockless = true;
      continue;
    }
    if (step == Commit_Step::Changed) {
      if (!replace_confirmed(found)) return false;
      continue;
    }
    break;
  }
  if (!committed) {
    Msg_Extra(msg::Save_Failed, Save_Failure_Text(target));
    return false;
  }
  if (own_file) {
    Project_File_Stamp() = stamp;
    Project_Saved_Mark() = mark;
  }
  St.Save_Date = date;
  return true;
}

std::optional<std::uint64_t>& Project_Saved_Mark() {
  static std::optional<std::uint64_t> mark;
  return mark;
}

std::optional<std::uint64_t> Project_Content_Mark_Here() {
  if (St.Project_File.empty()) return std::nullopt;
  Project_Writer w(St.Project_File, std::string(), std::time_t{0});
  w.Mark_Only();
  const bool ok = w.Objects_Stage() && w.Cells_Stage() && w.Images_Stage();
  if (!ok || !w.Number_Refused().empty()) return std::nullopt;
  w.Finish();
  return w.Content_Mark();
}

std::optional<std::uint64_t> Project_Content_Mark() {
  if (St.Project_Is_Open == 0) return std::nullopt;
  std::optional<std::uint64_t> mark;
  // The text of a large project takes a while: built off the window's thread.
  Job_Run_Wait("Save", [&mark](Job&) { mark = Project_Content_Mark_Here(); });
  return mark;
}

bool Project_Changed_Since_Saved() {
  const std::optional<std::uint64_t>& saved = Project_Saved_Mark();
  if (!saved) return true;
  const std::optional<std::uint64_t> now = Project_Content_Mark();
  return !now || *now != *saved;
}

}  // namespace vx
