#include "core/messages.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "core/numbers.h"
#include "core/state.h"
#include "platform/profile.h"
#include "platform/ui/ui.h"

namespace vx {

int16_t Msg_Style = 0;
int16_t Msg_Buttons = 0;
std::string Msg_Text;

namespace {
int16_t Entry_Number(const std::string& s) {
  int16_t v = 0;
  return Val_To_I16(s, v) ? v : 0;
}

// The message file as last read, kept while the file on disk is the same one with the same
// size and times: reading and decoding it for every message made a run of refused files
// spend most of its time there.
struct Message_File_Cache {
  std::mutex lock;
  std::string path;
  struct stat id {};
  std::unique_ptr<Profile_File> file;
};

bool Same_Stat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string Message_Entry(const std::string& key) {
  static Message_File_Cache cache;
  std::lock_guard<std::mutex> hold(cache.lock);
  struct stat now {};
  // A file that cannot be looked at is read as before, every time.
  if (::stat(St.Msg_File.c_str(), &now) != 0) return Profile_Get(St.Msg_File, "ERR", key, "48 00 ????", 256);
  if (!cache.file || cache.path != St.Msg_File || !Same_Stat(cache.id, now)) {
    cache.file = std::make_unique<Profile_File>(St.Msg_File);
    cache.path = St.Msg_File;
    cache.id = now;
  }
  return cache.file->Get("ERR", key, "48 00 ????", 256);
}
}  // namespace

void Msg_Lookup(int16_t n, int32_t& key_no, std::string& title) {
  key_no = n;
  if (St.Language == "US") key_no = n + 500;
  char key[16];
  std::snprintf(key, sizeof key, "%05d", static_cast<int>(key_no));
  std::string entry = Trim(Message_Entry(key));
  Msg_Style = Entry_Number(entry.substr(0, 2));
  Msg_Buttons = entry.size() > 3 ? Entry_Number(entry.substr(3, 2)) : 0;
  // Entries shorter than the "SS BB " head have no text.
  Msg_Text = entry.size() > 6 ? entry.substr(6) : std::string();
  title = St.Language == "US" ? "Error !!" : "Erreur !!";
  if (Msg_Style == 64) title = "Information";
  if (Msg_Style == 32) title = "Question ?";
}

std::string Msg_Prompt(int16_t n, std::string& title, int& flags) {
  int32_t key_no = 0;
  Msg_Lookup(n, key_no, title);
  flags = Msg_Style + Msg_Buttons;
  return "(" + std::to_string(key_no) + ") " + Trim(Msg_Text);
}

int16_t Msg(int16_t n) {
  std::string title;
  int flags = 0;
  std::string prompt = Msg_Prompt(n, title, flags);
  return static_cast<int16_t>(Ui().Message_Box(prompt, flags, title));
}

void Msg_Extra(int16_t n, const std::string& extra) {
  std::string title;
  int flags = 0;
  std::string prompt = Msg_Prompt(n, title, flags);
  Ui().Message_Box(prompt + "\r\n" + extra, flags, title);
}

}  // namespace vx
