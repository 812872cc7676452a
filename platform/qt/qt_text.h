#pragma once
// Text crosses into widgets here. Our strings are UTF-8 (files are converted where they are
// read); paths are the file system's bytes and go through Qt's file-name coding.
#include <QString>
#include <string>

namespace vx {

// UTF-8 text to a QString. A byte that is not part of a valid UTF-8 sequence is taken
// as Windows-1252 on its own, so one stray byte never garbles the rest of the text.
QString To_Q(const std::string& s);
std::string From_Q(const QString& s);

// File names: the file system's bytes to display text and back (QFile::decodeName/encodeName).
QString Path_To_Q(const std::string& path);
std::string Path_From_Q(const QString& path);

}  // namespace vx
