#include "platform/process.h"

#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/process_guard.h"
#include "platform/tool_paths.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string_view>
#include <vector>

extern char** environ;

namespace vx {

namespace {

bool Is_Blank(char c)
{
  return c == ' ' || c == '\t';
}

bool Ends_With_Exe(const std::string& path)
{
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext == ".exe";
}

bool Is_Executable(const std::string& path)
{
  return File_Exists(path) && ::access(path.c_str(), X_OK) == 0;
}

// Something the kernel runs itself: an ELF binary or a script with "#!".
bool Is_Native(const std::string& path)
{
  if (!Is_Executable(path)) return false;
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  std::streamsize n = in.gcount();
  return (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
}

// A Windows program: this layer starts it through wine.
bool Needs_Wine(const std::string& program)
{
  return Ends_With_Exe(program) && File_Exists(program) && !Is_Native(program);
}

// A Windows program copied without its execute bit is still found, for wine to run.
std::string Find_On_Path(const std::string& name, bool accept_exe)
{
  const char* env = std::getenv("PATH");
  if (!env || !*env) return {};
  const std::string path = env;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    pos = end + 1;
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (Is_Executable(candidate) || (accept_exe && Ends_With_Exe(name) && File_Exists(candidate))) {
      return candidate;
    }
  }
  return {};
}

std::string Base_Name(const std::string& path)
{
  const std::size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::function<void()> before_reap;

// Runs argv[0] (a path) without a shell, in `cwd` when it is not empty, and waits for it as a
// job named `title` (Job_Wait): the caller's thread waits as its waiter lets it, and a stop
// kills the program's whole process group.
Run_Result Spawn_Wait(const std::vector<std::string>& args, const std::string& cwd, const std::string& title)
{
  Run_Result result;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Wine takes the program's current folder from PWD when it names the folder it starts in:
  // so it keeps the name it was given rather than the one the links lead to.
  std::vector<std::string> env_text;
  std::vector<char*> env;
  if (!cwd.empty()) {
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "PWD=", 4) != 0) env_text.emplace_back(*e);
    env_text.push_back("PWD=" + cwd);
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
  }

  Job job(title, [&](Job& self) {
    if (self.Stop_Requested()) {
      result.stopped = true;
      return;
    }
    // Under a guard: nothing the tool starts outlives its run, whichever way it ends.
    Guarded_Run run;
    int rc = run.Start(argv[0], argv.data(), cwd.empty() ? environ : env.data(), cwd.empty() ? nullptr : cwd.c_str());
    if (rc != 0) {
      result.error = "cannot start " + args[0] + ": " +
                     (Guard_Program().empty() ? "its guard (vexmoria-guard) is not beside the program"
                                              : std::string(std::strerror(rc)));
      return;
    }
    result.started = true;
    const pid_t pid = run.Guard();
    self.Set_Stopper([pid] { Guard_Stop(pid); });
    // Waited for without reaping: the guard's id stays the program's (no other process can
    // take it) until no stop can use it any more.
    siginfo_t ended{};
    int ended_rc;
    do {
      ended_rc = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
    } while (ended_rc < 0 && errno == EINTR);
    self.Set_Stopper(nullptr);
    // The guard ended once the tool's whole tree had: nothing of the run is left writing.
    if (self.Stop_Requested()) result.stopped = true;
    if (before_reap) before_reap();
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
      result.error = std::string("cannot wait for ") + args[0] + ": " + std::strerror(errno);
      return;
    }
    status = run.Tool_Status(status);
    if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
      result.exit_code = 128 + result.signal;
    }
  });
  Job_Wait(job);
  return result;
}

} // namespace

std::vector<std::string> Command_Line_Split(const std::string& cmd_line)
{
  std::vector<std::string> args;
  const std::size_t n = cmd_line.size();
  std::size_t i = 0;

  // The program name: CreateProcess skips leading blanks, and quotes only group.
  while (i < n && Is_Blank(cmd_line[i])) ++i;
  if (i == n) return args;
  const std::size_t start = i;
  std::string program;
  bool in_quotes = false, quoted = false;
  for (; i < n && (in_quotes || !Is_Blank(cmd_line[i])); ++i) {
    if (cmd_line[i] == '"') {
      in_quotes = !in_quotes;
      quoted = true;
    } else {
      program += cmd_line[i];
    }
  }
  // An unquoted path with blanks: Windows tries each longer prefix ending at a blank, in
  // order, and runs the first that names a file.
  if (!quoted && !File_Exists(program)) {
    for (std::size_t end = i; end < n;) {
      std::size_t next = end;
      while (next < n && Is_Blank(cmd_line[next])) ++next;
      while (next < n && !Is_Blank(cmd_line[next]) && cmd_line[next] != '"') ++next;
      if (next < n && cmd_line[next] == '"') break;
      std::string candidate = cmd_line.substr(start, next - start);
      if (File_Exists(candidate)) {
        program = std::move(candidate);
        i = next;
        break;
      }
      end = next;
    }
  }
  args.push_back(program);

  for (;;) {
    while (i < n && Is_Blank(cmd_line[i])) ++i;
    if (i == n) break;
    std::string arg;
    in_quotes = false;
    while (i < n) {
      std::size_t slashes = 0;
      while (i < n && cmd_line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < n && cmd_line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
          ++i;
        } else if (in_quotes && i + 1 < n && cmd_line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          in_quotes = !in_quotes;
          ++i;
        }
        continue;
      }
      arg.append(slashes, '\\');
      if (i == n || (!in_quotes && Is_Blank(cmd_line[i]))) break;
      arg += cmd_line[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string Command_Line_Quote(const std::string& arg)
{
  std::string quoted = "\"";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes escape only a quote: before one they are doubled, and the quote escaped.
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    quoted += c;
    slashes = 0;
  }
  quoted.append(2 * slashes, '\\');  // before the closing quote
  return quoted + "\"";
}

std::string Command_Line_Program(const std::string& program)
{
  // No Windows command line can name a program whose path holds a quote.
  const Tool_Path plain = Plain_Path_For_Tool(program, false, Tool_Role::Program);
  return "\"" + (plain.Ok() ? plain.Path : program) + "\"";
}

namespace {

// Whether `arg` is a path a Windows program must get in Windows form: an existing file or
// folder, or an absolute path.
bool Is_Path_Arg(const std::string& arg)
{
  struct stat st;
  return !arg.empty() && (arg.front() == '/' || ::stat(arg.c_str(), &st) == 0);
}

// A file a tool writes under a plain temporary name, and the name it must take afterwards.
struct Output_Rename {
  std::string Temp, Name;
};

bool Entry_Exists(const std::string& path)
{
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

constexpr std::string_view Output_Temp_Prefix = "vexmoria-out-";

// The temporary outputs in `folder` that a run killed under a tool left ("vexmoria-out-",
// its process id, "-", a number, perhaps an extension): removed once that process is gone.
void Dead_Outputs_Remove(const std::filesystem::path& folder)
{
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(Output_Temp_Prefix)) continue;
    name.remove_prefix(Output_Temp_Prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 ||
        name.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    const long pid = std::strtol(std::string(name.substr(0, dash)).c_str(), nullptr, 10);
    if (pid <= 0 || pid > INT_MAX || !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) continue;
    const std::string path = (folder / e->d_name).string();
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(d);
}

// A file that does not exist yet, named with a name a tool cannot spell: a plain name for it
// in its own folder (so that the rename stays in that folder), keeping its extension when
// that is plain; empty for anything else.
std::string Output_Temp_Name(const std::string& arg)
{
  namespace fs = std::filesystem;
  if (arg.empty() || arg.back() == '/' || Entry_Exists(arg)) return {};
  const fs::path p(arg);
  std::string name = p.filename().string();
  // A plain name too long for a Windows program even through a link takes a temporary name
  // too: one rule for every name a tool cannot be given as it is.
  if (Windows_Name_Spellable(name) && Windows_Path_For_Tool(arg).Ok()) return {};
  std::error_code ec;
  const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::is_directory(parent, ec)) return {};
  // Windows drops trailing dots and blanks: "Demo.bgl." is written as "Demo.bgl".
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return Tool_Output_Temp_Path((parent / name).string());
}

// What a program under wine is handed, each in a form it can spell: its own path (`exe`), its
// current folder (`folder`, empty to keep the caller's) and its path arguments (in place); an
// output it must write under a name it cannot spell is given a plain name (`renames`).
// The first that cannot be given refuses the whole run.
Tool_Path Wine_Handover(const std::string& program, std::vector<std::string>& args, std::string& exe,
                        std::string& folder, std::vector<Output_Rename>& renames)
{
  // The program's own path and its current folder too: a tool may look for its include files
  // beside itself or in the folder it starts in.
  Tool_Path p = Plain_Path_For_Tool(program, true, Tool_Role::Program);
  if (!p.Ok()) return p;
  exe = p.Path;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  p = Plain_Path_For_Tool(cwd, true, Tool_Role::Folder);
  if (!p.Ok()) return p;
  folder = p.Path == cwd ? std::string() : p.Path;
  for (std::string& a : args) {
    if (!Is_Path_Arg(a)) continue;
    // A link can stand only for what exists: an output to be made takes a plain name.
    const std::string temp = Output_Temp_Name(a);
    p = Windows_Path_For_Tool(temp.empty() ? a : temp);
    if (!p.Ok()) {
      if (!temp.empty()) p = Tool_Path{{}, a, p.Why};
      return p;
    }
    if (!temp.empty()) renames.push_back({temp, a});
    a = p.Path;
  }
  return {};
}

// Gives each output written under a temporary name its own name; what cannot be renamed is
// kept, and said.
void Outputs_Rename(const std::vector<Output_Rename>& renames, Run_Result& result)
{
  for (const Output_Rename& r : renames) {
    if (!Entry_Exists(r.Temp)) continue;
    if (::rename(r.Temp.c_str(), r.Name.c_str()) != 0)
      result.unnamed.push_back(r.Temp + " -> " + r.Name + ": " + std::strerror(errno));
  }
}

} // namespace

Tool_Path Arg_For_Windows_Program(const std::string& arg)
{
  if (!Is_Path_Arg(arg)) return Tool_Path{arg, {}, {}};
  return Windows_Path_For_Tool(arg);
}

bool Is_Windows_Program(const std::string& program)
{
  return Needs_Wine(program);
}

bool Wine_On_Path()
{
  return !Find_On_Path("wine", false).empty();
}

void Tool_Outputs_Sweep(const std::string& folder)
{
  Dead_Outputs_Remove(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder));
}

std::string Tool_Output_Temp_Path(const std::string& path)
{
  namespace fs = std::filesystem;
  const fs::path p(path);
  const std::string name = p.filename().string();
  const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  const std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  if (ext.size() > 8 || !Windows_Name_Spellable(ext)) ext.clear();
  Dead_Outputs_Remove(parent);
  static unsigned counter = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string temp = (parent / (std::string(Output_Temp_Prefix) + std::to_string(::getpid()) + "-" +
                                        std::to_string(++counter) + ext)).string();
    if (!Entry_Exists(temp)) return temp;
  }
  return {};
}

bool Runs_Under_Wine(const std::string& program)
{
  return Needs_Wine(program) && !Find_On_Path("wine", false).empty();
}

Tool_Path Path_For_Program(const std::string& program, const std::string& path)
{
  return Runs_Under_Wine(program) ? Windows_Path_For_Tool(path) : Tool_Path{path, {}, {}};
}

Tool_Path Tool_Paths_Refusal(const std::string& program, const std::vector<std::string>& paths)
{
  if (!Runs_Under_Wine(program)) {
    Tool_Path p = Plain_Path_For_Tool(program, false, Tool_Role::Program);
    return p.Ok() ? Tool_Path{} : p;
  }
  std::vector<std::string> args;
  for (const std::string& path : paths)
    if (!path.empty()) args.push_back(path);
  std::string exe, folder;
  std::vector<Output_Rename> renames;
  return Wine_Handover(program, args, exe, folder, renames);
}

void Set_Before_Reap(std::function<void()> hook) { before_reap = std::move(hook); }

Run_Result Process_Run_Wait(const std::string& cmd_line)
{
  std::vector<std::string> args = Command_Line_Split(cmd_line);
  if (args.empty() || args[0].empty()) {
    Run_Result r;
    r.error = "empty command line";
    return r;
  }

  std::string program = args[0];
  if (program.find('/') == std::string::npos) {
    program = Find_On_Path(args[0], true);
    if (program.empty()) {
      Run_Result r;
      r.error = "program not found on the PATH: " + args[0];
      return r;
    }
  }
  args[0] = program;

  if (Needs_Wine(program)) {
    Run_Result refused;
    std::string wine = Find_On_Path("wine", false);
    if (wine.empty()) {
      refused.error = "cannot start " + program + ": it needs wine, which is not on the PATH";
      return refused;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::string exe, folder;
    std::vector<Output_Rename> renames;
    const Tool_Path handed = Wine_Handover(program, rest, exe, folder, renames);
    if (!handed.Ok()) {
      refused.error = handed.Why;
      return refused;
    }
    std::vector<std::string> wine_args{wine, exe};
    wine_args.insert(wine_args.end(), rest.begin(), rest.end());
    Run_Result result = Spawn_Wait(wine_args, folder, Base_Name(program));
    if (result.stopped) {
      // What a stopped tool wrote is partial: it never takes the output's name.
      for (const Output_Rename& r : renames) ::unlink(r.Temp.c_str());
    } else {
      Outputs_Rename(renames, result);
    }
    return result;
  }
  return Spawn_Wait(args, {}, Base_Name(program));
}

} // namespace vx
