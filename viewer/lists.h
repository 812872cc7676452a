#pragma once
// Drive, folder and file lists and the picture box of the viewer window. On Linux the
// "drives" are the file-system roots and mount points.
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <string>

namespace tekvue {

class Drive_List : public QComboBox {
  Q_OBJECT
 public:
  explicit Drive_List(QWidget* parent = nullptr);
  QString Drive() const;  // root path of the current entry
  // Selects the mount point that holds `path`; fires Change when the drive differs.
  void Set_Drive(const QString& path);
  void Refill();
 signals:
  void Change();

 private:
  bool filling_ = false;
};

// The open folder's ancestors from "/" down, then its subfolders; a double-click or Enter
// opens the entry.
class Dir_List : public QListWidget {
  Q_OBJECT
 public:
  explicit Dir_List(QWidget* parent = nullptr);
  QString Path() const { return path_; }
  // false (nothing changed) for a folder that does not exist or cannot be listed.
  // Fires Change when the folder differs, as a user's choice does.
  bool Set_Path(const QString& path);
 signals:
  void Change();

 private:
  QString path_;
};

// Files of one folder. Click fires when the selection changes, and for a press on the
// entry already selected (to analyse a file again, e.g. after a cancelled palette).
class File_List : public QListWidget {
  Q_OBJECT
 public:
  explicit File_List(QWidget* parent = nullptr);
  QString Path() const { return path_; }
  bool Set_Path(const QString& path);
  QString File_Name() const;  // "" when none is selected
  // The selected file's name as the file system holds it, which File_Name() may only show.
  std::string File_Name_Bytes() const;
 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QString path_;
  bool filling_ = false;
};

// A file name's bytes as shown: UTF-8, or else Windows-1252.
QString Name_Shown(const std::string& bytes);

// Picture box with a back buffer that keeps what is drawn into it.
class Picture_Box : public QFrame {
  Q_OBJECT
 public:
  Picture_Box(int width, int height, QWidget* parent = nullptr);
  void Cls();
  // Nearest-pixel scaling (the COLORONCOLOR stretch), no smoothing.
  void Draw(const QImage& img, const QRect& target);
  const QImage& Buffer() const { return buffer_; }
  QColor Back_Color() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage buffer_;
};

// A read-only box that a double-click opens, or Enter or Space from the keyboard.
class Dbl_Click_Edit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
 signals:
  void DblClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace tekvue
