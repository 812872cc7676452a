/*
 * Lists mount points, without pseudo file systems, for the drive combo, and fills the folder list
 * with the open folder's parents above it and its subfolders below, each item holding its full
 * path (UserRole) and bare name (Name_Role). Set_Path settles on an existing folder and refills;
 * keys and typed letters move through the items by those two roles.
 */
#include "platform/qt/file_lists.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>

namespace vx {
namespace {

// The folder's own name, which typed letters are matched against.
constexpr int Name_Role = Qt::UserRole + 1;

// Always holds "/"; duplicates are dropped and the list sorted.
QStringList Mount_Points() {
  QStringList out{"/"};
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid() || !s.isReady()) continue;
    QString root = s.rootPath();
    // Pseudo file systems are not places where a user keeps maps.
    QByteArray type = s.fileSystemType();
    if (type == "proc" || type == "sysfs" || type == "devpts" || type == "cgroup" || type == "cgroup2" ||
        type == "tmpfs" || type == "devtmpfs" || type == "mqueue" || type == "overlay" || type == "securityfs" ||
        type == "debugfs" || type == "tracefs" || type == "pstore" || type == "bpf" || type == "fusectl" ||
        type == "configfs" || type == "hugetlbfs" || type == "binfmt_misc" || type == "autofs")
      continue;
    if (!out.contains(root)) out << root;
  }
  out.sort();
  return out;
}

// The root is special: "/" + "/" would match nothing; elsewhere "/mnt/a" must not hold "/mnt/ab".
bool Is_Under(const QString& path, const QString& root) {
  if (root == "/") return path.startsWith('/');
  return path == root || path.startsWith(root + "/");
}

}  // namespace

// For /mnt/data/maps with mounts / and /mnt/data, "/" (size 1) gives way to "/mnt/data" (size 9).
QString Mount_Point_Of(const QString& path) {
  QString best = "/";
  for (const QString& m : Mount_Points())
    if (Is_Under(path, m) && m.size() > best.size()) best = m;
  return best;
}

Drive_List::Drive_List(QWidget* parent) : QComboBox(parent) {
  Refresh();
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit Change(); });
}

// Blocked so that a refill raises no Change; the shown mount point stays when still listed, else
// the first is shown.
void Drive_List::Refresh() {
  QSignalBlocker block(this);
  QString keep = Drive();
  clear();
  for (const QString& m : Mount_Points()) addItem(m, m);
  int i = findData(keep);
  setCurrentIndex(i >= 0 ? i : 0);
}

void Drive_List::Set_Drive_Of(const QString& path) {
  QString m = Mount_Point_Of(path);
  int i = findData(m);
  // A mount point the list lacks is appended so it can be selected.
  if (i < 0) {
    addItem(m, m);
    i = count() - 1;
  }
  setCurrentIndex(i);
}

Dir_List::Dir_List(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { Set_Path(item->data(Qt::UserRole).toString()); });
}

void Dir_List::Open_Current() {
  if (QListWidgetItem* item = currentItem()) Set_Path(item->data(Qt::UserRole).toString());
}

void Dir_List::Go_Up() {
  if (path_ == "/") return;
  const QString from = path_;
  Set_Path(QFileInfo(path_).absolutePath());
  // The folder just left stays highlighted: Enter goes back into it.
  for (int i = 0; i < count(); ++i)
    if (item(i)->data(Qt::UserRole).toString() == from) setCurrentRow(i);
}

void Dir_List::keyPressEvent(QKeyEvent* e) {
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
    Open_Current();
    return;
  }
  if ((e->key() == Qt::Key_Backspace && plain) || (e->key() == Qt::Key_Up && e->modifiers() == Qt::AltModifier)) {
    Go_Up();
    return;
  }
  QListWidget::keyPressEvent(e);
}

void Dir_List::keyboardSearch(const QString& search) {
  if (search.isEmpty() || count() == 0) {
    typed_.clear();
    return;
  }
  // A pause longer than the platform's keyboard input interval starts a new search.
  if (!typed_at_.isValid() || typed_at_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
  typed_at_.start();
  typed_ += search;
  // One letter typed again and again steps through the folders that begin with it.
  const bool same_letter = typed_.count(typed_.front()) == typed_.size();
  const QString key = same_letter ? typed_.left(1) : typed_;
  const int from = std::max(0, currentRow()) + (same_letter ? 1 : 0);
  for (int k = 0; k < count(); ++k) {
    const int i = (from + k) % count();
    if (item(i)->data(Name_Role).toString().startsWith(key, Qt::CaseInsensitive)) {
      setCurrentRow(i);
      scrollToItem(item(i));
      return;
    }
  }
}

void Dir_List::Set_Path(const QString& folder) {
  QString f = QDir::cleanPath(folder.isEmpty() ? QDir::currentPath() : folder);
  while (!QFileInfo(f).isDir() && f != "/") f = QFileInfo(f).absolutePath();
  // The same folder is refilled, showing changes on disk, without raising Change.
  if (f == path_) {
    Fill();
    return;
  }
  path_ = f;
  Fill();
  emit Change();
}

void Dir_List::Fill() {
  clear();
  // Parents from the root down to the open folder, then its subfolders, indented as a tree.
  QStringList chain;
  // Collected upward until "/" or an empty path and prepended, so the root comes first; each level
  // indents two spaces more.
  for (QString p = path_;; p = QFileInfo(p).absolutePath()) {
    chain.prepend(p);
    if (p == "/" || p.isEmpty()) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    QString name = p == "/" ? QStringLiteral("/") : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + "[" + name + "]", this);
    item->setData(Qt::UserRole, p);
    item->setData(Name_Role, name);
    ++depth;
  }
  // The open folder, last of the chain, is highlighted; its subfolders follow, one level deeper.
  setCurrentRow(count() - 1);
  QDir dir(path_);
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub, this);
    item->setData(Qt::UserRole, dir.filePath(sub));
    item->setData(Name_Role, sub);
  }
}

}  // namespace vx
