/*
 * Shared helpers for reading and writing the project and reference text files. Character checks go
 * one UTF-8 character at a time: Text_Refused_Char finds the first character a string field cannot
 * hold, and Refused_Char_Text and Refused_Char_Line name it for the user. File_Header_Check judges
 * the first non-empty line of a file's head, and Format_File_Bounds wraps it in a callback that
 * leaves its verdict in the caller's variable. The save helpers write through Write_Text_File and,
 * on failure, turn the refused character or Last_Save_Failure into a numbered message. Every
 * user-facing text is French unless St.Language is "US".
 */
#include "core/file_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/ui/ui.h"

namespace vx {

std::string File_Date_Text(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; each field is zero-padded
  // so every part has a fixed width.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Text_Refused_Bytes is built with an explicit length of 4, so its NUL is searched for as well
// instead of ending the set.
bool Text_Storable(std::string_view s) { return s.find_first_of(Text_Refused_Bytes) == std::string_view::npos; }

bool Cp1252_Holds(std::string_view utf8) { return Utf8_To_Cp1252(utf8).has_value(); }

std::string Text_Refused_Char(std::string_view s) {
  // Each UTF-8 character is tested whole against the code page; a byte for which
  // Utf8_Sequence_Length gives 0 is taken alone and returned at once. For "a\"b" the result is
  // "\"".
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8_Sequence_Length(s, i);
    const std::string_view one = s.substr(i, len == 0 ? 1 : len);
    if (len == 0 || !Text_Storable(one) || !Cp1252_Holds(one)) return std::string(one);
    i += one.size();
  }
  return {};
}

std::string Refused_Char_Text(const std::string& bad) {
  if (bad.empty()) return {};
  const bool fr = St.Language != "US";
  // Tested before the control branch so that CR and LF read as words rather than "U+000D" and
  // "U+000A".
  if (bad == "\r" || bad == "\n") return fr ? "saut de ligne" : "line break";
  char code[16];
  const unsigned char first = static_cast<unsigned char>(bad[0]);
  if (first < 0x80) {
    // Printable ASCII is returned as itself; controls and DEL become a code, e.g. a tab gives
    // "U+0009".
    if (first >= 0x20 && first != 0x7F) return bad;
    std::snprintf(code, sizeof code, "U+%04X", first);
    return code;
  }
  const std::size_t len = Utf8_Sequence_Length(bad, 0);
  // A byte that starts no UTF-8 character: a path named in another code page.
  if (len == 0 || bad.size() == 1) {
    std::snprintf(code, sizeof code, "0x%02X", first);
    return (fr ? "octet " : "byte ") + std::string(code);
  }
  // The code point, so that a character the font may not draw is still found.
  char32_t cp = first & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  // Each continuation byte adds its low 6 bits: "é" (C3 A9) gives (0xC3 & 0x1F) << 6 | (0xA9 &
  // 0x3F) = 0xE9, shown as "é (U+00E9)".
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bad[k]) & 0x3F);
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return bad + " (" + code + ")";
}

std::string Refused_Char_Line(const std::string& bad) {
  return (St.Language != "US" ? "Caractère que le fichier projet ne peut pas contenir : "
                              : "Character the project file cannot hold: ") +
         Refused_Char_Text(bad);
}

std::string Cp1252_Or_Question(std::string_view utf8) {
  // Kept characters stay in UTF-8; only the check is made against Windows-1252. Each piece adds at
  // most its own length, so the reserve covers the result; an invalid byte becomes one "?", and so
  // does a whole multi-byte character the code page lacks.
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = Utf8_Sequence_Length(utf8, i);
    const std::string_view one = utf8.substr(i, len == 0 ? 1 : len);
    if (len != 0 && Cp1252_Holds(one)) out += one;
    else out += '?';
    i += one.size();
  }
  return out;
}

bool File_Version(std::string_view token, double& version) {
  if (token.empty() || token[0] != 'V') return false;
  // At most three characters are read after the "V", so a date written straight after the number,
  // as in "V4.008/07/2003", is cut off and the version is read from "4.0".
  version = Val(token.substr(1, 3));
  return true;
}

Header_Fault File_Header_Check(std::string_view head, bool whole, double max_version) {
  // A byte-order mark before the first line is no part of it.
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  for (std::size_t pos = 0;;) {
    const std::size_t nl = head.find('\n', pos);
    // A line counts as ended when its newline lies within the head, or when the head is the whole
    // file, so that its end is the file's end.
    const bool ended = nl != std::string_view::npos || whole;
    std::string_view line = head.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      if (nl == std::string_view::npos) return Header_Fault::Damaged;  // no header within the head
      pos = nl + 1;
      continue;
    }
    // The token is the field that starts after the four-character record code.
    std::string_view token = line.size() > 4 ? line.substr(4) : std::string_view();
    // When the rest is all spaces, find_first_not_of gives npos, which min clamps to the size: the
    // token becomes empty and is refused as a version fault.
    token.remove_prefix(std::min(token.find_first_not_of(' '), token.size()));
    // A token with no space after it runs to the end of the line, since find then returns npos.
    token = token.substr(0, token.find(' '));
    double version = 0;
    // Only the first non-empty line is judged, and its version before its end, so a bad token is
    // reported as Version even in a head that stops mid-line. With max_version 4.0, a blank line
    // followed by a line whose text after the record code is " V4.0 path" and a line end gives
    // None.
    if (!File_Version(token, version) || version > max_version) return Header_Fault::Version;
    return ended ? Header_Fault::None : Header_Fault::Damaged;
  }
}

File_Bounds Format_File_Bounds(std::uint64_t max_size, double max_version, Header_Fault& fault) {
  // Reset first, so a read that never reaches the header check leaves None and not an earlier
  // verdict.
  fault = Header_Fault::None;
  File_Bounds b;
  b.Max_Size = max_size;
  b.Head_Size = File_Head_Size;
  // The lambda holds fault by reference, so the caller's variable must outlive every call of
  // Head_Ok; each call overwrites it.
  b.Head_Ok = [&fault, max_version](std::string_view head, bool whole) {
    fault = File_Header_Check(head, whole, max_version);
    return fault == Header_Fault::None;
  };
  return b;
}

bool Val_Text_Not_Finite(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  // Most fields start with a digit or a point: settled by the first character.
  if (s.size() < 3 || !(s[0] == 'n' || s[0] == 'N' || s[0] == 'i' || s[0] == 'I')) return false;
  auto is = [s](std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if ((s[i] | 0x20) != word[i]) return false;
    return true;
  };
  return is("nan") || is("inf") || is("infinity");
}

bool Number_Field_Damaged(std::string_view s) {
  // The '#' catches runtime spellings such as "1.#INF" and "-1.#IND" before the digit test.
  if (s.find(Line_Damage_Byte) != std::string_view::npos || s.find('#') != std::string_view::npos) return true;
  std::string_view t = s;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (!t.empty() && t[0] == '.') t.remove_prefix(1);
  // After one optional sign and one optional point a digit must follow: ".5" and "+.5" pass, while
  // "-", "." and "-nan(ind)" are damage.
  return t.empty() || t[0] < '0' || t[0] > '9';
}

bool Latitude_Fits(double v) { return v >= -90 && v <= 90; }
bool Longitude_Fits(double v) { return v >= -180 && v <= 180; }
bool Altitude_Fits(double v) { return v > -Altitude_Limit && v < Altitude_Limit; }

bool Map_Size_Fits(std::int64_t width, std::int64_t height) {
  // 0 by 0 is no map yet; any other size needs both sides from 1 to below Pixel_Limit.
  if (width == 0 && height == 0) return true;
  if (width < 1 || height < 1 || width >= Pixel_Limit || height >= Pixel_Limit) return false;
  // The pixels of even a 1-bit bitmap, rows padded to 4 bytes, take at most 4 GB.
  const std::uint64_t row = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  // A width of 33 needs (33 + 31) / 32 * 4 = 8 bytes a row; with both sides below 2^31 a row is at
  // most about 2^28 bytes, so the product stays far inside 64 bits before it is compared with 2^32
  // - 1.
  return row * static_cast<std::uint64_t>(height) <= 0xFFFFFFFFull;
}

bool File_Double_Fits(double v) {
  return std::fabs(v) <= Largest_File_Double;
}

namespace {

std::string Errno_Reason(int err, bool fr) {
  // EEXIST, EISDIR and ENOTEMPTY are read as a folder standing where the temporary file goes; any
  // errno not listed is shown by its number.
  switch (err) {
    case ENOSPC: return fr ? "le disque est plein" : "the disk is full";
    case EDQUOT: return fr ? "le quota du disque est atteint" : "the disk quota is reached";
    case EACCES:
    case EPERM: return fr ? "accès refusé" : "access denied";
    case EROFS: return fr ? "le support est en lecture seule" : "the medium is read-only";
    case ENOENT:
    case ENOTDIR: return fr ? "le dossier n'existe pas" : "the folder does not exist";
    case ENAMETOOLONG: return fr ? "le nom est trop long" : "the name is too long";
    case EIO: return fr ? "erreur d'entrée-sortie" : "input/output error";
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY: return fr ? "un dossier porte le nom du fichier temporaire" : "a folder has the temporary file's name";
    default: return (fr ? "erreur système " : "system error ") + std::to_string(err);
  }
}

}  // namespace

std::string Save_Failure_Text(const std::string& path) {
  const bool fr = St.Language != "US";
  // Reports whatever Last_Save_Failure holds when called, so it belongs right after the failed
  // write; Errno is used only for Create_Temp, Write and Replace.
  const Save_Failure f = Last_Save_Failure();
  std::string why;
  switch (f.Fault) {
    case Save_Fault::None: break;
    case Save_Fault::Link_Unresolved: why = fr ? "le lien ne peut pas être suivi" : "the link cannot be followed"; break;
    case Save_Fault::Dangling_Link: why = fr ? "le lien ne mène à aucun fichier" : "the link leads to no file"; break;
    case Save_Fault::Not_Regular: why = fr ? "ce n'est pas un fichier ordinaire" : "it is not a plain file"; break;
    case Save_Fault::Busy: why = fr ? "un autre enregistrement de ce fichier est en cours" : "another save of this file is running"; break;
    case Save_Fault::Create_Temp:
      why = (fr ? "le fichier temporaire ne peut pas être créé : " : "the temporary file cannot be created: ") +
            Errno_Reason(f.Errno, fr);
      break;
    case Save_Fault::Read_Only:
      why = fr ? "le fichier est en lecture seule : rien n'a été modifié" : "the file is read-only: nothing was changed";
      break;
    case Save_Fault::Not_Representable:
      why = fr ? "un caractère ne peut pas être écrit dans ce fichier" : "a character cannot be written to this file";
      break;
    case Save_Fault::Write:
    case Save_Fault::Replace: why = Errno_Reason(f.Errno, fr); break;
  }
  // With no known fault the detail is the path alone; otherwise the reason follows on its own
  // line.
  return why.empty() ? path : path + "\r\n" + why;
}

std::string Folder_Write_Failure_Text(const std::string& folder, int err) {
  const bool fr = St.Language != "US";
  auto reason = [fr](int e) {
    // An error of 0 gives the plain "the write failed" rather than "system error 0".
    return e != 0 ? Errno_Reason(e, fr) : std::string(fr ? "l'écriture a échoué" : "the write failed");
  };
  struct stat st, lst;
  std::string why;
  // Tried in order: a link whose target is missing, something in the folder's place that is not a
  // directory, a missing folder, and last an existing folder, where only err can explain.
  if (::lstat(folder.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && ::stat(folder.c_str(), &st) != 0) {
    why = fr ? "le lien ne mène à aucun dossier" : "the link leads to no folder";
  } else if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    why = fr ? "un fichier porte le nom de ce dossier" : "a file has this folder's name";
  } else if (::stat(folder.c_str(), &st) != 0) {
    // Missing: why it cannot be made.
    const int made = ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
    why = reason(made == 0 ? err : made);
  } else {
    why = reason(err);
  }
  return folder + "\r\n" + why;
}

bool Format_Text_Save(const std::string& path, std::string_view utf8_text) {
  std::string refused_char;
  if (Write_Text_File(path, utf8_text, nullptr, &refused_char)) return true;
  // A non-empty refused_char means the text held a character the file cannot store and is shown
  // raw; otherwise the write itself failed and Save_Failure_Text explains it.
  if (!refused_char.empty()) Msg_Extra(msg::Text_Not_Storable, refused_char);
  else Msg_Extra(msg::Save_Failed, Save_Failure_Text(path));
  return false;
}

bool Format_Text_Save_Pieces(const std::string& path,
                             const std::function<bool(const std::function<bool(std::string_view)>&)>& produce) {
  std::string refused_char;
  if (Write_Text_File_Pieces(path, produce, nullptr, &refused_char)) return true;
  if (!refused_char.empty()) Msg_Extra(msg::Text_Not_Storable, refused_char);
  else Msg_Extra(msg::Save_Failed, Save_Failure_Text(path));
  return false;
}

void File_Msg(int16_t n, const std::string& extra) {
  std::string title;
  int flags = 0;
  // Msg_Prompt fills title and flags for message n; the box's result is narrowed to int16_t and
  // kept in St.Msg_Answer for the caller.
  std::string prompt = Msg_Prompt(n, title, flags);
  if (!extra.empty()) prompt += "\r\n" + extra;
  St.Msg_Answer = static_cast<int16_t>(Ui().Message_Box(prompt, flags, title));
}

}  // namespace vx
