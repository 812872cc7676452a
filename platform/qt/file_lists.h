#pragma once
// Drive and folder lists. On Linux the "drives" are the file-system roots and mount points;
// the folder list shows the open folder with its parents above it and its subfolders below.
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QString>

class QKeyEvent;

namespace vx {

class Drive_List : public QComboBox {
  Q_OBJECT
 public:
  explicit Drive_List(QWidget* parent = nullptr);
  // The mount point shown.
  QString Drive() const { return currentData().toString(); }
  // Selects the mount point that holds path (the longest matching one). Raises Change
  // when the selection moves.
  void Set_Drive_Of(const QString& path);
  void Refresh();

 signals:
  void Change();
};

class Dir_List : public QListWidget {
  Q_OBJECT
 public:
  explicit Dir_List(QWidget* parent = nullptr);
  QString Path() const { return path_; }
  // Opens folder (the nearest existing parent when it is gone). Raises Change when the
  // open folder changes.
  void Set_Path(const QString& folder);
  // The keyboard's double-click: opens the highlighted folder; and the way up.
  void Open_Current();
  void Go_Up();

 signals:
  void Change();

 protected:
  // Enter opens the highlighted folder; Backspace or Alt+Up opens the parent.
  void keyPressEvent(QKeyEvent* e) override;
  // Typed letters find a folder by its name: the entries are shown indented and bracketed.
  void keyboardSearch(const QString& search) override;

 private:
  void Fill();
  QString path_;
  QString typed_;
  QElapsedTimer typed_at_;
};

// The mount point that holds path: the longest mount-point prefix, "/" at worst.
QString Mount_Point_Of(const QString& path);

}  // namespace vx
