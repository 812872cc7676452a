#pragma once
// What the generation needs of the main window: its end-of-edit check, the map redraw, the
// generation button, the progress frame Fram_Compile with its labels LCompileNom and
// LCompile, and the map picture for the debug drawings. The main window implements it;
// tests script it. Message boxes and the screen pointer go through the Ui() seam.
#include <string>

#include "platform/ui/picture.h"

namespace vx {

class Generation_Port {
 public:
  virtual ~Generation_Port() = default;

  // Ends the current edit mode and checks the polygons linked to placed images: shows
  // message 130 and sets St.Objects_Outside_Image to 1 when a vertex lies outside its
  // image, else sets it to 0.
  virtual void Edit_Leave() = 0;
  // Redraws the map view (with the hourglass, default pointer at its end).
  virtual void Map_Redraw() = 0;

  // The toolbar button Cmd_API; disabled while a generation runs.
  virtual void Set_Generate_Enabled(bool enabled) = 0;
  virtual void Show_Compile_Frame(bool visible) = 0;                // Fram_Compile
  virtual void Set_Compile_Name(const std::string& caption) = 0;    // LCompileNom
  virtual void Set_Compile_Step(const std::string& caption) = 0;    // LCompile
  // Repaints the main window at once, so that captions set just before a long step show.
  virtual void Refresh() = 0;
  // The end of a generation, after the frame is hidden: one message (Msg number `message`
  // followed by `text`) saying what was written, what failed, or that it was stopped. A run
  // without a window says nothing.
  virtual void Show_End(int message, const std::string& text) {
    (void)message;
    (void)text;
  }

  // The map picture Pic and the map-pixel to picture conversion, for the drawings that
  // Show_Vtp1_Lines asks for.
  virtual void Img_To_Screen(double x, double y, double& sx, double& sy) = 0;
  virtual Picture& Pic() = 0;
  virtual void Pic_Refresh() = 0;
};

// The port the generation steps report to: the one Generation_Command was given while it
// runs, else the one installed here (tests, benchmarks), else one that shows nothing.
Generation_Port& Gen_Port();
// Installs port (not owned); nullptr restores the silent one. Returns the previous one.
Generation_Port* Set_Gen_Port(Generation_Port* port);

// Installs a port for the lifetime of the object.
class Gen_Port_Scope {
 public:
  explicit Gen_Port_Scope(Generation_Port& port) : previous_(Set_Gen_Port(&port)) {}
  ~Gen_Port_Scope() { Set_Gen_Port(previous_); }
  Gen_Port_Scope(const Gen_Port_Scope&) = delete;
  Gen_Port_Scope& operator=(const Gen_Port_Scope&) = delete;

 private:
  Generation_Port* previous_;
};

}  // namespace vx
