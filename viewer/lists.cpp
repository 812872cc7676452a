/*
 * Implements the viewer's drive, folder and file lists, its picture box and its double-click box.
 * Drive_List offers "/" and every ready mount root. Dir_List shows the open folder's ancestors and
 * then its subfolders, and re-lists itself when an entry is activated. File_List lists regular
 * files by their raw byte names: the shown text comes from Name_Shown, and the bytes are kept in
 * each item's UserRole. Drive_List and File_List set filling_ while code rebuilds them, so their
 * signals report only real choices. Picture_Box draws into a back buffer that each paint event
 * copies to the screen.
 */
#include "lists.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tekvue {

Drive_List::Drive_List(QWidget* parent) : QComboBox(parent) {
  Refill();
  // clear() and addItem() in Refill and Set_Drive also change the index; filling_ keeps those
  // changes from emitting Change.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!filling_) emit Change();
  });
}

void Drive_List::Refill() {
  // "/" is listed even when mountedVolumes leaves it out, and as a prefix of every other root it
  // sorts first.
  QStringList roots{"/"};
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  for (const QStorageInfo& v : volumes)
    if (v.isValid() && v.isReady()) roots << v.rootPath();
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  // The current root is remembered before clear(); if it is no longer mounted, the first entry "/"
  // stays current and no Change is emitted.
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
  // An empty root from an invalid path falls back to "/".
  if (root.isEmpty()) root = "/";
  int k = findData(root);
  // A root mounted since the last Refill is appended quietly, so only the setCurrentIndex below
  // can emit Change.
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
  // Normalised so that comparing it with path_ detects a real move: "/home/a/../b" becomes
  // "/home/b".
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QDir d(clean);
  // Checked before path_ or the items change, so a refused folder leaves the list as it was.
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
  // For "/home/u" this gives "/", then "  home" holding "/home", then "    u" holding "/home/u",
  // indented two spaces per level.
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
  // The open folder itself, the last ancestor, becomes the current row.
  setCurrentRow(count() - 1);
  ++depth;
  for (const QString& s : subs) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + s, this);
    item->setData(Qt::UserRole, (clean == "/" ? "/" : clean + "/") + s);
  }
  // Emitted after the rebuild, so listeners reading Path() see the new folder.
  if (changed) emit Change();
  return true;
}

File_List::File_List(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // clear() and setCurrentRow(-1) in Set_Path give row -1 or run under filling_, so a refill
    // never emits Click.
    if (!filling_ && row >= 0) emit Click();
  });
}

bool File_List::Set_Path(const QString& path) {
  QDir d(path);
  if (!d.exists() || !d.isReadable()) return false;
  // The folder is read as bytes: a name written by a Windows tool in Windows-1252 has no
  // UTF-8 form that leads back to the file.
  struct Entry {
    QString shown;
    std::string bytes;
  };
  std::vector<Entry> files;
  std::error_code ec;
  // Qt's local 8-bit encoding gives the folder's bytes, so the iterator opens it by bytes too.
  const std::filesystem::path folder(QFile::encodeName(path).toStdString());
  // An iterator error ends the listing; names read before it stay listed, and Set_Path still
  // returns true.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Regular files only: FIFOs and devices are not pictures and may block a reader.
    // A link counts by what it resolves to.
    std::error_code kind;
    // is_regular_file follows links; an entry it cannot inspect counts as not regular and is
    // skipped.
    if (!std::filesystem::is_regular_file(it->path(), kind)) continue;
    std::string bytes = it->path().filename().string();
    files.push_back({Name_Shown(bytes), std::move(bytes)});
  }
  std::stable_sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
    const int c = QString::compare(a.shown, b.shown, Qt::CaseInsensitive);
    // Case-blind order of the shown text; names that show alike are ordered by their bytes.
    return c != 0 ? c < 0 : a.bytes < b.bytes;
  });
  path_ = path;
  filling_ = true;
  clear();
  for (const Entry& e : files) {
    auto* item = new QListWidgetItem(e.shown, this);
    // The bytes let File_Name_Bytes reopen the exact file even when the shown text is not its
    // encoding.
    item->setData(Qt::UserRole, QByteArray::fromStdString(e.bytes));
  }
  setCurrentRow(-1);
  filling_ = false;
  return true;
}

QString File_List::File_Name() const {
  // The current entry, not the selection: during a mouse press the selection follows
  // only after the current row has changed.
  const QListWidgetItem* item = currentItem();
  // The shown text, which a Windows-1252 name only displays; File_Name_Bytes gives the name to
  // open.
  return item ? item->text() : QString();
}

std::string File_List::File_Name_Bytes() const {
  const QListWidgetItem* item = currentItem();
  return item ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

QString Name_Shown(const std::string& bytes) {
  const QByteArray b = QByteArray::fromStdString(bytes);
  // A stateless decoder, so hasError concerns this name alone.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString as_utf8 = utf8.decode(b);
  if (!utf8.hasError()) return as_utf8;
  // Not UTF-8: the Windows code page, as the Windows tools write names.
  static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  QString out;
  out.reserve(b.size());
  for (char c : b) {
    const auto u = static_cast<unsigned char>(c);
    // One character per byte: bytes 0x80 to 0x9F go through the table at u - 0x80, and every other
    // byte keeps its own value as the code point, e.g. 0xE9 becomes U+00E9.
    out += QChar(u >= 0x80 && u < 0xA0 ? high[u - 0x80] : static_cast<char16_t>(u));
  }
  return out;
}

void File_List::mousePressEvent(QMouseEvent* e) {
  // A press on the current row leaves currentRowChanged silent, so Click is emitted here. A press
  // that changes the row is excluded, because the signal has already fired.
  const int before = currentRow();
  QListWidget::mousePressEvent(e);
  const QListWidgetItem* hit = itemAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && hit && row(hit) == before && currentRow() == before) emit Click();
}

Picture_Box::Picture_Box(int width, int height, QWidget* parent)
    : QFrame(parent), buffer_(width, height, QImage::Format_RGB32) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  // The frame adds frameWidth on each side: 256 wide with a 2-pixel frame gives 260.
  setFixedSize(width + 2 * frameWidth(), height + 2 * frameWidth());
  Cls();
}

QColor Picture_Box::Back_Color() const { return palette().color(QPalette::Button); }

void Picture_Box::Cls() { buffer_.fill(Back_Color()); }

void Picture_Box::Draw(const QImage& img, const QRect& target) {
  if (img.isNull() || target.isEmpty()) return;
  QPainter p(&buffer_);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // When both sides of the picture fit, the painter scales without smoothing, which keeps the
  // nearest pixel.
  if (target.width() >= img.width() && target.height() >= img.height()) {
    p.drawImage(target, img, img.rect());
    return;
  }
  // Reduced pixel by pixel: the painter would first convert the whole picture, several
  // times the memory a large indexed one takes.
  QImage small(target.size(), QImage::Format_RGB32);
  // Source pixels per target pixel; each target pixel samples the source at its centre. Reducing
  // 1000 wide to 250 gives sx 4, so x 0 reads column 2 and x 1 reads column 6, clamped to the last
  // column.
  const double sx = static_cast<double>(img.width()) / target.width();
  const double sy = static_cast<double>(img.height()) / target.height();
  for (int y = 0; y < target.height(); ++y) {
    const int from_y = std::min(static_cast<int>((y + 0.5) * sy), img.height() - 1);
    auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
    for (int x = 0; x < target.width(); ++x)
      line[x] = img.pixel(std::min(static_cast<int>((x + 0.5) * sx), img.width() - 1), from_y);
  }
  p.drawImage(target.topLeft(), small);
}

void Picture_Box::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  // Drawn inside the contents rect, so the sunken frame stays visible.
  p.drawImage(contentsRect().topLeft(), buffer_);
}

void Dbl_Click_Edit::mouseDoubleClickEvent(QMouseEvent* e) {
  QLineEdit::mouseDoubleClickEvent(e);
  emit DblClick();
}

void Dbl_Click_Edit::keyPressEvent(QKeyEvent* e) {
  // The keypad modifier is masked, so keypad Enter counts as plain; with Shift or Ctrl the key
  // goes to QLineEdit.
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    emit DblClick();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace tekvue
