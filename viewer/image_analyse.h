#pragma once
// What kind of picture a chosen file is; a raw 256 x 256 texture becomes a bitmap with the
// chosen palette, which the window then loads like any other.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tekvue {

// Reads exactly n bytes of an open file at offset; false on an error or an early end.
bool Read_At(int fd, uint64_t offset, void* dst, size_t n);

// Viewer state, one per process.
struct Viewer_State {
  std::string App_Dir;       // program folder, where the palette dialog starts
  std::string Temp_Base;     // folder + "/$TBmp$"; see Temp_File_Name
  int16_t Temp_Counter = 0;  // the window resets it before every analysis
  std::string Palette_Path;  // "" = none chosen
  int16_t Palette_Loaded = 0;
  std::array<uint8_t, 1024> Palette_Table{};  // blue, green, red, 0 per entry
};

// The one spelling of the temporary bitmap's name, for writers and for the clean-up.
std::string Temp_File_Name(const std::string& Temp_Base, int16_t Temp_Counter);

enum Err : int16_t {
  Err_None = 0,
  Err_Bad_Name = 2,
  Err_No_Ext = 3,
  Err_Bad_Bmp_Header = 5,
  Err_Not_Picture = 7,
  Err_No_Palette = 8,
  Err_Short_File = 9,  // a bitmap cut short: the file ends before its pixels do
};

enum Conv : int16_t {
  Conv_None = 0,
  Conv_Bm_File = 2,  // a "BM" file without the BMP ending
  Conv_4444 = 4,
  Conv_555 = 5,
  Conv_565 = 6,
};

struct Analyse_Result {
  int16_t Bit_Depth = 0;  // 1 raw texture; 2 left to the picture loader; 8, 16, 24
  int16_t Err_Code = Err_None;
  int16_t Conv_Kind = Conv_None;
  int16_t Is_256 = 0;
  std::string Out_Path;  // the file the window loads
  int32_t Img_Width = 0;
  int32_t Img_Height = 0;
};

// What the analysis needs of the window: the palette chooser and the palette box.
struct Analyse_Hooks {
  std::function<void(const std::string& Current_Path, std::string& Chosen_Path, int16_t& Cancelled)> Palette_Choose;
  std::function<void(const std::string& Palette_Path)> Palette_Box_Show;
};

Analyse_Result Image_Analyse(const std::string& File_Path, Viewer_State& V, const Analyse_Hooks& Hooks);

// Fills the table from a 768-byte file of red, green, blue triples. false (table
// untouched) when the file cannot be read or is not 768 bytes long.
bool Viewer_Palette_Load(const std::string& Palette_File, std::array<uint8_t, 1024>& Palette_Table);

// The three layouts of the simulator's 16-bit bitmaps.
enum class Pixel16_Layout { L555, L4444, L565 };
Pixel16_Layout Pixel16_Layout_Of(int16_t Is_Bitfields, uint32_t Red_Mask, uint32_t Green_Mask, uint32_t Blue_Mask);

// The common dialog as the palette chooser uses it.
struct Open_File_Request {
  std::string Title;
  std::string Filter;
  std::string Start_Dir;
  std::string Start_Name;
};
struct Palette_Dialog {
  // false when the user cancelled or the dialog failed.
  std::function<bool(const Open_File_Request& Request, std::string& Chosen)> Open_File;
  std::function<void(const std::string& Text)> Message_Box;
};

// Repeats the open-file dialog until a 768-byte palette with a valid name is chosen
// (Cancelled 0) or the user gives up (Cancelled 1).
void Palette_Choose(const std::string& Current_Path, const std::string& App_Dir, const Palette_Dialog& Dlg,
                    std::string& Chosen_Path, int16_t& Cancelled);

}  // namespace tekvue
