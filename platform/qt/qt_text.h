#pragma once
// Text crosses into widgets here: our strings are bytes, UTF-8 for our own files, and files
// written by the Windows program are Windows-1252.
#include <QString>
#include <string>

namespace vx {

QString To_Q(const std::string& s);
std::string From_Q(const QString& s);

}  // namespace vx
