#pragma once
// The viewer's one window: browse drives, folders and files; a click on a file shows it
// in a 256 x 256 preview with a description of its format.
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "image_analyse.h"
#include "lists.h"
#include "picture_load.h"
#include "platform/run_folder.h"

namespace tekvue {

// The common dialog and the message boxes; tests script them.
struct Form1_Seam {
  std::function<bool(const Open_File_Request& Request, std::string& Chosen)> Open_File;
  std::function<void(const std::string& Text)> Message_Box;
};
Form1_Seam Qt_Seam(QWidget* owner);

// A chosen file analysed and loaded off the window's thread.
struct Load_Job;

class Form1 : public QWidget {
  Q_OBJECT
 public:
  // App_Dir: the program folder (the folder of the executable).
  explicit Form1(const std::string& App_Dir, Form1_Seam Seam = {}, QWidget* parent = nullptr);
  ~Form1() override;

  Drive_List* Drive1;
  Dir_List* Dir1;
  File_List* File1;
  QLabel* Label1;
  Dbl_Click_Edit* DirNomPal;
  QLabel* LRes;
  Picture_Box* Pic;
  QImage WPic;  // a loaded picture at its own size, before it goes into Pic
  // The memory a loaded picture may take; a larger one is said to be too big.
  uint64_t Memory_Budget = Picture_Memory_Budget();

  Viewer_State V;

  void Form_Load();
  void Form_Unload();
  void Drive1_Change();
  void Dir1_Change();
  void File1_Click();
  void DirNomPal_DblClick();

  QColor LRes_Back_Color() const;

  // True while a chosen file is being analysed or loaded.
  bool Loading() const;
  // Called on the loading thread before it starts, with the flag that gives the load up
  // (tests hold a load there).
  std::function<void(const std::atomic<bool>& Stop)> Load_Gate;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Palette_Choose_Hook(const std::string& Current_Path, std::string& Chosen_Path, int16_t& Cancelled);
  void LRes_Set(const QColor& back, const QString* text);
  void Show_Load_Failure(Picture_Load_Result r, QSize size);
  void Show_Analysis_Error(const Analyse_Result& R);
  void Load_Start(const std::string& Full_Path, const Analyse_Result* Analysed);
  // A percentage the load reported, shown while it is the running load's.
  void Load_Progress(unsigned long serial, int percent);
  // The load's end, told on the window's thread.
  void Load_Finish();
  // Gives up a load in progress and waits for its job; nothing of it is shown.
  void Load_Stop();

  Palette_Dialog CM;
  std::function<void(const std::string&)> Message_Box;
  std::unique_ptr<vx::Run_Folder> Temp_Dir;
  std::unique_ptr<Load_Job> Job;
  unsigned long Load_Serial = 0;
};

// QString <-> file-system bytes.
QString Q_Path(const std::string& s);
std::string S_Path(const QString& s);

}  // namespace tekvue
