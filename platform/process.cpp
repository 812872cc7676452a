#include "platform/process.h"

#include "platform/files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

// Runs argv[0] (a path) without a shell and waits; with `captured`, collects its stdout.
Run_Result Spawn_Wait(const std::vector<std::string>& args, std::string* captured)
{
  Run_Result result;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captured) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      result.error = std::string("cannot create a pipe: ") + std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return result;
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  }

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captured) ::close(pipe_fds[1]);
  if (rc != 0) {
    if (captured) ::close(pipe_fds[0]);
    result.error = "cannot start " + args[0] + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;

  if (captured) {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      captured->append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
  }

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.error = std::string("cannot wait for ") + args[0] + ": " + std::strerror(errno);
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = 128 + WTERMSIG(status);
  }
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

namespace {

// Whether winepath should see `arg`: an existing file or folder, or an absolute path.
bool Is_Path_Arg(const std::string& arg)
{
  struct stat st;
  return !arg.empty() && (arg.front() == '/' || ::stat(arg.c_str(), &st) == 0);
}

// The path arguments among `args` in the form winepath -w gives, converted in one run of
// winepath (it starts wine, which is slow); the others, or all when winepath is missing or
// fails, unchanged.
std::vector<std::string> Args_For_Windows_Program(std::vector<std::string> args)
{
  std::vector<std::size_t> paths;
  for (std::size_t k = 0; k < args.size(); ++k)
    if (Is_Path_Arg(args[k]) && args[k].find('\n') == std::string::npos) paths.push_back(k);
  if (paths.empty()) return args;
  std::string winepath = Find_On_Path("winepath", false);
  if (winepath.empty()) return args;
  std::vector<std::string> cmd{winepath, "-w"};
  for (std::size_t k : paths) cmd.push_back(args[k]);
  std::string out;
  Run_Result r = Spawn_Wait(cmd, &out);
  if (!r.started || r.exit_code != 0) return args;
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < out.size();) {
    std::size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) nl = out.size();
    std::string line = out.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = nl + 1;
  }
  if (lines.size() != paths.size()) return args;
  for (std::size_t j = 0; j < paths.size(); ++j)
    if (!lines[j].empty()) args[paths[j]] = lines[j];
  return args;
}

} // namespace

std::string Arg_For_Windows_Program(const std::string& arg)
{
  return Args_For_Windows_Program({arg}).front();
}

bool Runs_Under_Wine(const std::string& program)
{
  return Needs_Wine(program) && !Find_On_Path("wine", false).empty();
}

std::string Path_For_Program(const std::string& program, const std::string& path)
{
  return Runs_Under_Wine(program) ? Arg_For_Windows_Program(path) : path;
}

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
    std::string wine = Find_On_Path("wine", false);
    if (wine.empty()) {
      Run_Result r;
      r.error = "cannot start " + program + ": it needs wine, which is not on the PATH";
      return r;
    }
    std::vector<std::string> rest = Args_For_Windows_Program({args.begin() + 1, args.end()});
    std::vector<std::string> wine_args{wine, program};
    wine_args.insert(wine_args.end(), rest.begin(), rest.end());
    return Spawn_Wait(wine_args, nullptr);
  }
  return Spawn_Wait(args, nullptr);
}

} // namespace vx
