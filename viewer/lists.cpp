#include "lists.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

namespace tekvue {

Drive_List::Drive_List(QWidget* parent) : QComboBox(parent) {
  Refill();
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!filling_) emit Change();
  });
}

void Drive_List::Refill() {
  QStringList roots{"/"};
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  for (const QStorageInfo& v : volumes)
    if (v.isValid() && v.isReady()) roots << v.rootPath();
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  const QString keep = Drive();
  filling_ = true;
  clear();
  for (const QString& r : roots) addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), r, r);
  const int k = findData(keep);
  if (k >= 0) setCurrentIndex(k);
  filling_ = false;
}

QString Drive_List::Drive() const { return currentData().toString(); }

void Drive_List::Set_Drive(const QString& path) {
  QString root = QStorageInfo(path).rootPath();
  if (root.isEmpty()) root = "/";
  int k = findData(root);
  if (k < 0) {
    filling_ = true;
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), root, root);
    filling_ = false;
    k = count() - 1;
  }
  setCurrentIndex(k);  // fires Change only when the drive differs
}

Dir_List::Dir_List(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item) Set_Path(item->data(Qt::UserRole).toString());
  });
}

bool Dir_List::Set_Path(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QDir d(clean);
  if (!d.exists() || !d.isReadable()) return false;
  // Qt lists a link to a device or a pipe among the folders: keep what really is one.
  QStringList subs;
  for (const QFileInfo& fi : d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    if (fi.isDir()) subs << fi.fileName();

  const bool changed = clean != path_;
  path_ = clean;
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QStringList parts = clean.split('/', Qt::SkipEmptyParts);
  QString at = "/";
  auto* root = new QListWidgetItem(open, "/", this);
  root->setData(Qt::UserRole, at);
  int depth = 0;
  for (const QString& p : parts) {
    at = (at == "/" ? "/" : at + "/") + p;
    ++depth;
    auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + p, this);
    item->setData(Qt::UserRole, at);
  }
  setCurrentRow(count() - 1);
  ++depth;
  for (const QString& s : subs) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + s, this);
    item->setData(Qt::UserRole, (clean == "/" ? "/" : clean + "/") + s);
  }
  if (changed) emit Change();
  return true;
}

File_List::File_List(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_ && row >= 0) emit Click();
  });
}

bool File_List::Set_Path(const QString& path) {
  QDir d(path);
  if (!d.exists() || !d.isReadable()) return false;
  // Regular files only: FIFOs and devices are not pictures and may block a reader.
  // Links to such files are listed by Qt too: keep what resolves to a regular file.
  QStringList files;
  for (const QFileInfo& fi : d.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
    if (fi.isFile()) files << fi.fileName();
  path_ = path;
  filling_ = true;
  clear();
  addItems(files);
  setCurrentRow(-1);
  filling_ = false;
  return true;
}

QString File_List::File_Name() const {
  // The current entry, not the selection: during a mouse press the selection follows
  // only after the current row has changed.
  const QListWidgetItem* item = currentItem();
  return item ? item->text() : QString();
}

void File_List::mousePressEvent(QMouseEvent* e) {
  const int before = currentRow();
  QListWidget::mousePressEvent(e);
  const QListWidgetItem* hit = itemAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && hit && row(hit) == before && currentRow() == before) emit Click();
}

Picture_Box::Picture_Box(int width, int height, QWidget* parent)
    : QFrame(parent), buffer_(width, height, QImage::Format_RGB32) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setFixedSize(width + 2 * frameWidth(), height + 2 * frameWidth());
  Cls();
}

QColor Picture_Box::Back_Color() const { return palette().color(QPalette::Button); }

void Picture_Box::Cls() { buffer_.fill(Back_Color()); }

void Picture_Box::Draw(const QImage& img, const QRect& target) {
  if (img.isNull() || target.isEmpty()) return;
  QPainter p(&buffer_);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(target, img, img.rect());
}

void Picture_Box::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.drawImage(contentsRect().topLeft(), buffer_);
}

void Dbl_Click_Edit::mouseDoubleClickEvent(QMouseEvent* e) {
  QLineEdit::mouseDoubleClickEvent(e);
  emit DblClick();
}

}  // namespace tekvue
