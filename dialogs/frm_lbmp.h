#pragma once
// The texture finder: drive, folder and file lists with a 256 x 256 preview of the clicked
// file. It talks to its caller only through the LBmp_* values of the state block: the
// caller sets LBmp_Result to 1 (and may set LBmp_Folder); OK sets it to 0 and leaves the
// chosen file in LBmp_File and its picture size in LBmp_Width and LBmp_Height.
#include <QDialog>
#include <QImage>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace vx {

class Drive_List;
class Dir_List;
class Picture_Box;

class Frm_LBmp : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_LBmp(QWidget* parent = nullptr);
  ~Frm_LBmp() override;

  Drive_List* Drive1;
  Dir_List* Dir1;
  QListWidget* File1;
  Picture_Box* Pic;
  QImage WPic;
  QLabel* LRes;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;

  void Form_Load();
  void Form_Unload();
  void Drive1_Change();
  void Dir1_Change();
  void File1_Click();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();

  void done(int r) override;

 private:
  void Not_A_Picture();
  bool loading_ = false;
  bool shown_ = false;  // the file selected last is shown in the preview
  bool error_shown_ = false;  // the label holds the red error line
  bool unloaded_ = false;
};

// The folder the finder opens in: LBmp_Folder when it still exists, else the open project's
// folder, else the simulator's folder when one is installed, else the program folder.
std::string LBmp_Start_Folder();

// The names of the regular files of folder, sorted by name (case ignored), hidden files and
// the saves' lock files left out.
QStringList Folder_File_Names(const QString& folder);

void Register_Frm_LBmp();

}  // namespace vx
