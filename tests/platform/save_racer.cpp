// Saves one file over and over, as a second copy of the program would, for the tests of
// racing writers. Each line of its output tells what one save reported.
//   save_racer file <path> <tag> <count>     whole files, each naming its writer and number
//   save_racer setting <path> <tag> <count>  one key per save, in section "Racing"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

// A text that tells whether it arrived whole: its first and last lines carry the same
// writer, number and length.
std::string Save_Text(const std::string& tag, int seq)
{
  const std::string id = tag + " " + std::to_string(seq);
  std::string body((static_cast<std::size_t>(seq) * 7919u) % 40000u + 1000u, static_cast<char>('a' + seq % 26));
  const std::string head = "begin " + id + " " + std::to_string(body.size()) + "\n";
  return head + body + "\nend " + id + "\n";
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 5) return 2;
  const std::string mode = argv[1], path = argv[2], tag = argv[3];
  const int count = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i) {
    bool ok = false;
    if (mode == "file") ok = vx::Write_File_Atomic(path, Save_Text(tag, i), nullptr);
    else ok = vx::Profile_Set(path, "Racing", tag + std::to_string(i), "v" + std::to_string(i));
    std::printf("%s %d %s\n", tag.c_str(), i, ok ? "ok" : "failed");
  }
  return 0;
}
