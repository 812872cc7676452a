#include "platform/profile.h"

#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace vx {

namespace {

struct Line {
  std::string text; // without its line end
  std::string end;  // "\r\n", "\n" or "" (last line without one)
};

char Ascii_Lower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Same_Name(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Ascii_Lower(a[i]) != Ascii_Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim_Blanks(std::string_view s)
{
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

enum class Read_Status { Ok, Missing, Failed };

Read_Status Read_Whole_File(const std::string& path, std::string& content)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Read_Status::Missing : Read_Status::Failed;
  return Read_User_File_Within(path, content, File_Bounds::At_Most(Profile_File_Max)) == User_Read::Ok ? Read_Status::Ok
                                                                                              : Read_Status::Failed;
}

// Calls f(text) for each line of content, without its line end or trailing CRs, until f
// returns false.
template <typename F>
void For_Each_Line(std::string_view content, F f)
{
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) nl = content.size();
    std::string_view text = content.substr(pos, nl - pos);
    pos = nl + 1;
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!f(text)) return;
  }
}

bool Is_Line_End(const std::string& end)
{
  return end == "\n" || end == "\r\n";
}

std::vector<Line> Split_Lines(const std::string& content)
{
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = content.substr(pos);
      pos = content.size();
    } else {
      line.text = content.substr(pos, nl - pos);
      line.end = "\n";
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = line.end.empty() ? "\r" : "\r\n";
      while (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Section name when the line is a "[name]" header.
std::optional<std::string_view> Section_Of(std::string_view text)
{
  std::string_view t = Trim_Blanks(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  t.remove_prefix(1);
  std::size_t close = t.find(']');
  if (close != std::string_view::npos) t = t.substr(0, close);
  return Trim_Blanks(t);
}

struct Key_Line {
  std::string_view key;
  std::string_view value;
};

// Key and raw value when the line is "key=value" (comments and other lines give none).
std::optional<Key_Line> Key_Of(std::string_view text)
{
  std::string_view t = Trim_Blanks(text);
  if (t.empty() || t.front() == ';') return std::nullopt;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Key_Line{Trim_Blanks(t.substr(0, eq)), Trim_Blanks(t.substr(eq + 1))};
}

std::string Unquote(std::string_view v)
{
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

bool Has_Line_Break(const std::string& s)
{
  return s.find_first_of("\r\n") != std::string::npos;
}

} // namespace

Profile_File::Profile_File(const std::string& file)
{
  std::string content;
  switch (Read_Whole_File(file, content)) {
    case Read_Status::Ok: text_ = Decode_Settings_Bytes(content); break;
    case Read_Status::Missing: break;
    case Read_Status::Failed: refused_ = true; break;
  }
}

std::string Profile_File::Get(const std::string& section, const std::string& key, const std::string& def,
                              std::size_t buf_size) const
{
  std::string result = def;
  bool in_section = false;
  bool section_seen = false;
  For_Each_Line(text_, [&](std::string_view text) {
    if (std::optional<std::string_view> name = Section_Of(text)) {
      // Only the first section of that name counts.
      if (section_seen) return false;
      in_section = Same_Name(*name, section);
      section_seen = in_section;
      return true;
    }
    if (!in_section) return true;
    std::optional<Key_Line> kl = Key_Of(text);
    if (kl && Same_Name(kl->key, key)) {
      result = Unquote(kl->value);
      return false;
    }
    return true;
  });
  if (buf_size > 0 && result.size() > buf_size - 1) result.resize(buf_size - 1);
  return result;
}

std::string Profile_Get(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& def, std::size_t buf_size)
{
  return Profile_File(file).Get(section, key, def, buf_size);
}

namespace {

bool Key_Storable(const std::string& section, const Profile_Entry& e)
{
  // Such names or values could not be read back as written, and a line break would
  // let the value add lines of its own.
  const std::string& key = e.first;
  return !(section.empty() || key.empty() || Has_Line_Break(section) || Has_Line_Break(key) ||
           Has_Line_Break(e.second) || section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
           key.front() == ';' || key.front() == '[');
}

// Sets one key among `lines`, whose line end is `eol`.
void Set_In_Lines(std::vector<Line>& lines, const std::string& eol, const std::string& section, const std::string& key,
                  const std::string& value)
{
  const std::string new_text = key + "=" + value;
  std::optional<std::size_t> header;
  std::optional<std::size_t> last_key;
  std::optional<std::size_t> last_text;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < lines.size() && !found; ++i) {
    if (std::optional<std::string_view> name = Section_Of(lines[i].text)) {
      if (header) break;
      if (Same_Name(*name, section)) header = i;
      continue;
    }
    if (!header) continue;
    if (!Trim_Blanks(lines[i].text).empty()) last_text = i;
    if (std::optional<Key_Line> kl = Key_Of(lines[i].text)) {
      last_key = i;
      if (Same_Name(kl->key, key)) found = i;
    }
  }

  auto insert_after = [&](std::size_t i, Line line) {
    if (!Is_Line_End(lines[i].end)) lines[i].end = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(line));
  };

  if (found) {
    lines[*found].text = new_text;
  } else if (header) {
    // After the section's keys; in a section of comments only, after those.
    insert_after(last_key ? *last_key : (last_text ? *last_text : *header), Line{new_text, eol});
  } else {
    if (!lines.empty()) {
      if (!Is_Line_End(lines.back().end)) lines.back().end = eol;
      if (!Trim_Blanks(lines.back().text).empty()) lines.push_back(Line{"", eol});
    }
    lines.push_back(Line{"[" + section + "]", eol});
    lines.push_back(Line{new_text, eol});
  }
}

} // namespace

bool Profile_Set(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value)
{
  return Profile_Set_Many(file, section, {{key, value}});
}

namespace {

// This program's writes reach the file in the order they were asked, whichever of them had to
// wait for another program's lock: a key's later value is never replaced by an earlier one.
class Write_Turns {
 public:
  std::uint64_t Take()
  {
    std::lock_guard<std::mutex> g(mutex_);
    return next_++;
  }
  bool Is_Turn(std::uint64_t turn)
  {
    std::lock_guard<std::mutex> g(mutex_);
    return serving_ == turn;
  }
  // Off the window's thread only: the writes before it hold no lock for long.
  void Wait_Turn(std::uint64_t turn)
  {
    std::unique_lock<std::mutex> g(mutex_);
    turned_.wait(g, [&] { return serving_ == turn; });
  }
  void Done()
  {
    std::lock_guard<std::mutex> g(mutex_);
    ++serving_;
    turned_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turned_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

Write_Turns write_turns;

struct Turn_Done {
  ~Turn_Done() { write_turns.Done(); }
};

bool Set_Many_Locked(const std::string& file, const std::string& section, const std::vector<Profile_Entry>& entries);

} // namespace

bool Profile_Set_Many(const std::string& file, const std::string& section, const std::vector<Profile_Entry>& entries)
{
  Set_Last_Save_Failure({});
  for (const Profile_Entry& e : entries)
    if (!Key_Storable(section, e)) return false;

  // Another program may change the file meanwhile: it is read and replaced under one lock,
  // so that neither writes from a text the other has since changed. The caller may be the
  // window's thread: when the lock is not free at once, the wait for it runs in a job.
  const std::uint64_t turn = write_turns.Take();
  if (write_turns.Is_Turn(turn)) {
    Update_Lock lock(file, Lock_Wait::None);
    if (!lock.Busy()) {
      Turn_Done done;
      return Set_Many_Locked(file, section, entries);
    }
  }
  bool written = false;
  Save_Failure failure;
  Job_Run_Wait(std::filesystem::path(file).filename().string(), [&](Job& job) {
    write_turns.Wait_Turn(turn);
    Turn_Done done;
    Update_Lock lock(file, Lock_Wait::Until_Stopped, [&job] { return job.Stop_Requested(); });
    if (lock.Busy()) {
      failure = {Save_Fault::Busy, EWOULDBLOCK};
      return;
    }
    written = Set_Many_Locked(file, section, entries);
    failure = Last_Save_Failure();
  });
  // Told on the caller's thread, where the message about it is shown.
  Set_Last_Save_Failure(failure);
  return written;
}

namespace {

bool Set_Many_Locked(const std::string& file, const std::string& section, const std::vector<Profile_Entry>& entries)
{
  // A file that exists but cannot be read must not be replaced by a new one.
  std::string content;
  Read_Status status = Read_Whole_File(file, content);
  if (status == Read_Status::Failed) return false;
  // A byte-order mark declares UTF-8: it stays, and so does the encoding.
  const bool had_bom = content.starts_with("\xEF\xBB\xBF");
  const bool was_utf8 = had_bom || Is_Utf8_With_Non_Ascii(content);
  std::vector<Line> lines = Split_Lines(Decode_Settings_Bytes(content));

  std::string eol = "\r\n";
  for (const Line& line : lines) {
    if (Is_Line_End(line.end)) {
      eol = line.end;
      break;
    }
  }
  for (const Profile_Entry& e : entries) Set_In_Lines(lines, eol, section, e.first, e.second);

  std::string out = had_bom ? "\xEF\xBB\xBF" : "";
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  // The file keeps its encoding: Windows-1252 as the format's files, unless it already is
  // UTF-8 or holds a character Windows-1252 has not (a path in another script).
  std::optional<std::string> bytes = was_utf8 ? std::nullopt : Utf8_To_Cp1252(out);
  return Write_File_Atomic(file, bytes ? *bytes : out, nullptr);
}

} // namespace

} // namespace vx
