// Stand-in for an outside compiler (bglc.exe and the others), copied under the compiler's
// name into a test's program folder. Each run appends its arguments to <own path>.log, one
// per line, and a line "--"; and its name and its number (the runs in its own log so far) to
// "runs.log" beside it, one line "bglc.exe 2" a run: the order in which the tools ran. It then
// writes its output, unless <own path>.mode says "no-output"; a line "exit N" in that file
// gives the exit code; with "empty-output" the output it wrote is cut to nothing (a tool that
// failed and still says success). With a line "copy-input" there, scasm.exe and the compilers write the
// bytes of their source (first argument) as their output, so that a test can read what
// reached each output. With "hang", it hangs once its output is written (a tool waiting on a
// dialog nobody sees), with a child process of its own that hangs too; "<own path>.hung" then
// holds both process ids on its first line and the path of the output it wrote (empty when
// none) on its second. "hang N" hangs on the run numbered N only. With "pause" it says so in
// "<own path>.paused" once its output is written and waits until "<own path>.go" exists (a
// tool that takes its time; a minute at most); with "pause each" it removes both files before it
// goes on, so that the next run pauses too. With "raise N" it ends by signal N once its
// output is written. With "children", it first leaves two processes that hang: a child in its
// group, and a daemon that left it (its own session, its parent gone); "<own path>.children"
// then holds both process ids. With "half-ended" as well, a third hangs half-ended: its first
// thread has ended and another still runs, as a Windows service outliving its server is; it
// shows as a zombie, yet it runs and holds what it has open. Its id is the third on that line.
// The output by name:
//   scasm.exe        "stand-in output of <script>" to its second argument;
//   ResampleV11.exe  the raster named by the control file (first argument), copied to
//                    <DestDir><DestBaseFileName>.tmf;
//   tmfcompress.exe, tmf2bgl.exe  the first argument's bytes copied to the second;
//   any other        "stand-in output of <first argument>" to its last argument.
#include <dirent.h>
#include <pthread.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/proc_stat.h"

namespace {

std::string Base_Name(const std::string& p) {
  std::size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Write_All(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  return static_cast<bool>(out);
}

// The value of "Key = value" in the control text, its double quotes removed.
std::string Control_Value(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + " = ", 0) != 0) continue;
    std::string v = line.substr(key.size() + 3);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

// The file of that name in the folder, matched without regard to case as Windows does.
std::string Find_No_Case(const std::string& dir, const std::string& name) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, name.c_str()) == 0) {
        std::string found = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + e->d_name;
        closedir(d);
        return found;
      }
    closedir(d);
  }
  return dir + "/" + name;
}

void* Hang(void*) {
  for (;;) pause();
}

// A process of its own session whose first thread ends while a second one hangs; back once it
// shows so, with its id (0 when it never does, which the test takes for a failure).
pid_t Leave_Half_Ended() {
  const pid_t half = fork();
  if (half == 0) {
    setsid();
    pthread_t t;
    if (pthread_create(&t, nullptr, Hang, nullptr) != 0) _exit(1);
    // This thread alone, not the process.
    syscall(SYS_exit, 0);
  }
  for (int i = 0; i < 2000; ++i) {
    const vx::test::Proc_Stat st = vx::test::Proc_Stat_Of(half);
    if (st.State == 'Z' && st.Threads > 1) return half;
    usleep(1000);
  }
  return 0;
}

// A child that stays in the tool's group and a daemon that left it, both hanging (and one
// half-ended, with `half_ended`); their ids go to "<self>.children" before the tool goes on.
void Leave_Children(const std::string& self, bool half_ended) {
  const pid_t child = fork();
  if (child == 0)
    for (;;) pause();
  int fds[2];
  if (pipe(fds) != 0) return;
  if (fork() == 0) {
    setsid();
    const pid_t daemon = fork();
    if (daemon == 0)
      for (;;) pause();
    if (write(fds[1], &daemon, sizeof daemon) != sizeof daemon) _exit(1);
    _exit(0);
  }
  pid_t daemon = 0;
  if (read(fds[0], &daemon, sizeof daemon) != sizeof daemon) daemon = 0;
  const pid_t half = half_ended ? Leave_Half_Ended() : 0;
  Write_All(self + ".children.tmp",
            std::to_string(child) + " " + std::to_string(daemon) + (half_ended ? " " + std::to_string(half) : "") + "\n");
  std::rename((self + ".children.tmp").c_str(), (self + ".children").c_str());
}

// The path of the output the run wrote, for the hung one's report.
std::string written;

// Appends the run to its own log and to "runs.log" beside it; the run's number.
int Log_Run(const std::string& self, int argc, char** argv) {
  if (std::FILE* log = std::fopen((self + ".log").c_str(), "ab")) {
    for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
    std::fprintf(log, "--\n");
    std::fclose(log);
  }
  int run = 0;
  std::istringstream lines(Read_All(self + ".log"));
  for (std::string line; std::getline(lines, line);) run += line == "--";
  const std::size_t s = self.find_last_of('/');
  const std::string folder = s == std::string::npos ? std::string() : self.substr(0, s + 1);
  if (std::FILE* runs = std::fopen((folder + "runs.log").c_str(), "ab")) {
    std::fprintf(runs, "%s %d\n", Base_Name(self).c_str(), run);
    std::fclose(runs);
  }
  return run;
}

// What the tool does once its output is written: hang, end by a signal, or exit.
int After_Output(const std::string& self, bool hang, bool wait_go, bool each, int raise_signal, int exit_code, bool children,
                 bool half_ended) {
  if (children) Leave_Children(self, half_ended);
  if (raise_signal != 0) std::raise(raise_signal);
  if (wait_go) {
    Write_All(self + ".paused.tmp", std::to_string(getpid()) + "\n");
    std::rename((self + ".paused.tmp").c_str(), (self + ".paused").c_str());
    for (int i = 0; i < 12000 && access((self + ".go").c_str(), F_OK) != 0; ++i) usleep(5000);
    if (each) {
      std::remove((self + ".paused").c_str());
      std::remove((self + ".go").c_str());
    }
  }
  if (!hang) return exit_code;
  const pid_t child = fork();
  if (child == 0)
    for (;;) pause();
  // Written whole under another name first: a test reads it as soon as it exists.
  Write_All(self + ".hung.tmp", std::to_string(getpid()) + " " + std::to_string(child) + "\n" + written + "\n");
  std::rename((self + ".hung.tmp").c_str(), (self + ".hung").c_str());
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = argv[0];
  const int run = Log_Run(self, argc, argv);
  bool write_output = true, copy_input = false, hang = false, wait_go = false, each = false, children = false,
       half_ended = false, empty_output = false;
  int exit_code = 0, raise_signal = 0;
  if (std::FILE* mode = std::fopen((self + ".mode").c_str(), "rb")) {
    char line[256];
    while (std::fgets(line, sizeof line, mode)) {
      if (std::strncmp(line, "no-output", 9) == 0) write_output = false;
      if (std::strncmp(line, "exit ", 5) == 0) exit_code = std::atoi(line + 5);
      if (std::strncmp(line, "copy-input", 10) == 0) copy_input = true;
      if (std::strncmp(line, "empty-output", 12) == 0) empty_output = true;
      // "hang" alone on every run, "hang N" on run N only.
      if (std::strncmp(line, "hang", 4) == 0) hang = line[4] != ' ' || std::atoi(line + 5) == run;
      if (std::strncmp(line, "children", 8) == 0) children = true;
      if (std::strncmp(line, "half-ended", 10) == 0) half_ended = true;
      if (std::strncmp(line, "pause", 5) == 0) {
        wait_go = true;
        each = std::strncmp(line + 5, " each", 5) == 0;
      }
      if (std::strncmp(line, "raise ", 6) == 0) raise_signal = std::atoi(line + 6);
    }
    std::fclose(mode);
  }
  if (!write_output || argc < 2) return After_Output(self, hang, wait_go, each, raise_signal, exit_code, children, half_ended);
  const std::string name = Base_Name(self);
  if (name == "scasm.exe") {
    if (argc > 2 && Write_All(argv[2], copy_input ? Read_All(argv[1]) : std::string("stand-in output of ") + argv[1] + "\n"))
      written = argv[2];
  } else if (name == "ResampleV11.exe") {
    const std::string control = Read_All(argv[1]);
    const std::string raster = Read_All(Find_No_Case(Control_Value(control, "SourceDir"),
                                                     Control_Value(control, "SourceFile")));
    const std::string out = Control_Value(control, "DestDir") + Control_Value(control, "DestBaseFileName") + ".tmf";
    if (Write_All(out, raster)) written = out;
  } else if (name == "tmfcompress.exe" || name == "tmf2bgl.exe") {
    if (argc > 2 && Write_All(argv[2], Read_All(argv[1]))) written = argv[2];
  } else if (copy_input) {
    if (Write_All(argv[argc - 1], Read_All(argv[1]))) written = argv[argc - 1];
  } else if (std::FILE* out = std::fopen(argv[argc - 1], "wb")) {
    std::fprintf(out, "stand-in output of %s\n", argv[1]);
    if (std::fclose(out) == 0) written = argv[argc - 1];
  }
  if (empty_output && !written.empty()) Write_All(written, "");
  return After_Output(self, hang, wait_go, each, raise_signal, exit_code, children, half_ended);
}
