/*
 * Converts between std::string and QString. To_Q decodes each valid UTF-8 run in one piece and
 * each stray byte as Windows-1252; paths go through Qt's file-name coding instead.
 */
#include "platform/qt/qt_text.h"

#include <QFile>

#include "platform/text_file.h"

namespace vx {

QString To_Q(const std::string& s) {
  QString out;
  out.reserve(static_cast<qsizetype>(s.size()));
  std::size_t run = 0;  // start of the current valid UTF-8 run
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    if (end > run) out += QString::fromUtf8(s.data() + run, static_cast<qsizetype>(end - run));
  };
  while (i < s.size()) {
    std::size_t len = Utf8_Sequence_Length(s, i);
    // A length of 0 marks a byte that starts no valid sequence. For "a", 0xE9, "b", the run "a" is
    // flushed, 0xE9 is converted alone, and the next run starts at "b".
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
