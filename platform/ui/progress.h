#pragma once
// The progress controls a long operation fills on its owner window: the frame
// Fram_Creat_2500 with its labels LTex2500 (what is done), LPourCent (percentage) and
// LNbTex (item number). The main window and the project dialog both carry them.
#include <string>

namespace vx {

class Progress_Owner {
 public:
  virtual ~Progress_Owner() = default;
  virtual void Set_Frame_Visible(bool visible) = 0;   // Fram_Creat_2500
  virtual void Set_Title(const std::string& text) = 0;    // LTex2500
  virtual void Set_Percent(const std::string& text) = 0;  // LPourCent
  virtual void Set_Count(const std::string& text) = 0;    // LNbTex
  virtual void Repaint() = 0;                              // the owner repaints at once
  // The user asked the operation to stop (the frame's Cancel): an operation that can stop
  // looks at it as often as it reports, and ends at once.
  virtual bool Stop_Asked() { return false; }
};

// The main window's progress frame, for operations that always report there (saving,
// tile loading). Without a main window the reports go nowhere.
Progress_Owner& Main_Progress();
Progress_Owner* Set_Main_Progress(Progress_Owner* owner);

}  // namespace vx
