#pragma once
// Small routines shared by the whole program: file names and paths, running an outside
// program, the folder picker, the map bitmap check and one drawn segment.
#include <cstdint>
#include <string>

#include "platform/run_folder.h"
#include "platform/ui/picture.h"

namespace vx {

int16_t File_Name_Valid(const std::string& name);
// Why File_Name_Valid refuses name, in the chosen language: the characters it does not take
// (each named once), or the rule the name breaks. "" when it takes the name.
std::string File_Name_Fault(const std::string& name);
// Splits at the last "/" or "\\". Outputs change only when err_flag is 0.
void Path_Split(const std::string& full_path, std::string& folder, std::string& file_name, uint8_t& err_flag);
// Splits at the first "."; the extension in upper case.
void File_Ext_Split(const std::string& file_name, std::string& base_name, std::string& ext);

// The box Run_And_Wait shows for a program that cannot be started.
void Run_Failed_Box(const std::string& cmd_line);
// Starts the command line and waits for it to end. false (after a message) when the program
// could not be started (in the chosen language). exit_code, when given, receives the program's exit code.
bool Run_And_Wait(const std::string& cmd_line, int16_t show_state, int* exit_code = nullptr);
// Whether the last Run_And_Wait said (message 290) that an output of its program was kept
// under its temporary name: the caller then shows nothing more about that output.
bool Last_Run_Output_Unnamed();

// Shows the folder picker on `folder`; folder receives the picker's folder also on cancel.
void Folder_Pick(int16_t& cancelled, std::string& folder);

// err_flag 0 when the file starts with "BM" and has 8 or 24 bits per pixel.
void Bmp_Is_8_Or_24(const std::string& path, uint8_t& err_flag);

// Draws pts[1]..pts[2] (1-based, index 0 unused) and restores the grid colour, width 1, solid.
void Pic_Polyline_Segment(Picture& pic, const Point32 pts[3], int32_t color, int16_t width, int16_t style);

// Folder names the program builds on App_Dir; one builder each, so every caller agrees.
std::string Resource_Dir();        // App_Dir/Resource
std::string Temp_Dir();            // App_Dir/Temp, or this run's folder in it (Temp_Run)
std::string App_Path(const std::string& name);   // App_Dir/name
std::string Temp_Path(const std::string& name);  // Temp_Dir/name

// This run's own folder in App_Dir/Temp ("run-" + process id), which Temp_Dir names while
// the object lives, so that whatever a run leaves there can be told from what another
// running instance has, and removed by the next start when the run dies. Made at start-up
// once no other instance runs: it first removes the folders of ended runs and the fixed
// temporary bitmaps ("$...bmp") that builds without run folders left in Temp itself, and
// the folders of links for the outside tools that a killed generation left. At its end the
// folder goes with everything in it.
class Temp_Run {
 public:
  explicit Temp_Run(const std::string& app_dir);
  ~Temp_Run();
  Temp_Run(const Temp_Run&) = delete;
  Temp_Run& operator=(const Temp_Run&) = delete;

 private:
  Run_Folder folder_;
};

}  // namespace vx
