#include "platform/qt/qt_text.h"

#include <QFile>

#include "platform/text_file.h"

namespace vx {
namespace {

// Length of the valid UTF-8 sequence at i, 0 when the byte starts none.
std::size_t Utf8_Sequence(const std::string& s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  // The shared validator settles overlong forms, surrogates and the upper limit.
  return Is_Utf8_With_Non_Ascii(std::string_view(s).substr(i, len)) || len == 1 ? len : 0;
}

}  // namespace

QString To_Q(const std::string& s) {
  QString out;
  out.reserve(static_cast<qsizetype>(s.size()));
  std::size_t run = 0;  // start of the current valid UTF-8 run
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    if (end > run) out += QString::fromUtf8(s.data() + run, static_cast<qsizetype>(end - run));
  };
  while (i < s.size()) {
    std::size_t len = Utf8_Sequence(s, i);
    if (len > 0) {
      i += len;
      continue;
    }
    flush(i);
    out += QString::fromStdString(Cp1252_To_Utf8(std::string_view(s).substr(i, 1)));
    run = ++i;
  }
  flush(i);
  return out;
}

std::string From_Q(const QString& s) { return s.toStdString(); }

QString Path_To_Q(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string Path_From_Q(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace vx
