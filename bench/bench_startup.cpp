// Start-up to the first frame: Vexmoria opening the demo project from its command line,
// beside a bare Qt main window with a menu and a label (the in-run baseline). Each start is
// a fresh process on Qt's offscreen platform that ends at its first painted frame; for
// Vexmoria, the first frame painted once the command-line project is open and its map shown
// (the window itself has drawn a frame before the open began).
//
// BM_Startup_Ratio reports the processes' CPU and wall time and peak memory, with ratios;
// BM_Startup_Instructions counts instructions under callgrind (repeatable on a loaded
// machine) when valgrind is on the PATH.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A program folder of its own (a copy of the program with its resources, and settings
// that skip the first-run dialog), a copy of the demo project and a runtime folder for the
// single-instance lock, so that no other Vexmoria running for the user stops the runs.
struct Startup_Folder {
  std::string root, program, project;
  Startup_Folder() {
    std::string tmpl = (fs::temp_directory_path() / "vx_startup_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    root = made ? made : tmpl;
    const fs::path bin = fs::path(VX_STARTUP_PROGRAM).parent_path();
    fs::create_directories(root + "/app");
    fs::copy(bin / "Resource", root + "/app/Resource", fs::copy_options::recursive);
    fs::copy_file(bin / "Fs5.pal", root + "/app/Fs5.pal");
    fs::copy_file(VX_STARTUP_PROGRAM, root + "/app/vexmoria");
    std::ofstream(root + "/app/Resource/Vexmoria.Ini") << "[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n";
    fs::create_directories(root + "/demo");
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      fs::copy_file(fs::path(VX_STARTUP_DEMO) / f, root + "/demo/" + f);
    fs::create_directories(root + "/run");
    chmod((root + "/run").c_str(), 0700);
    fs::create_directories(root + "/wine");  // an empty prefix: no simulator in the registry
    program = root + "/app/vexmoria";
    project = root + "/demo/Demo.LWM";
  }
  ~Startup_Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Startup_Folder& Folder() {
  static Startup_Folder folder;
  return folder;
}

struct Run {
  bool ok = false;
  double cpu_s = 0;   // user + system
  double wall_s = 0;
  double peak_mib = 0;
  std::string error;
};

// Runs argv to its end (at most 120 s) with the measurement environment.
Run Run_Process(const std::vector<std::string>& argv) {
  const Startup_Folder& f = Folder();
  auto replaced = [](const std::string& v) {
    for (const char* name : {"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "WINEPREFIX=", "VEXMORIA_QUIT_AFTER_FIRST_FRAME="})
      if (v.rfind(name, 0) == 0) return true;
    return false;
  };
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env_text.push_back(*e);
  env_text.push_back("QT_QPA_PLATFORM=offscreen");
  env_text.push_back("XDG_RUNTIME_DIR=" + f.root + "/run");
  env_text.push_back("WINEPREFIX=" + f.root + "/wine");
  env_text.push_back("VEXMORIA_QUIT_AFTER_FIRST_FRAME=1");
  std::vector<char*> envp, args;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (std::string& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Qt's notes about the offscreen platform are not the benchmark's output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  Run r;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.error = "cannot start " + argv[0];
    return r;
  }
  int status = 0;
  rusage use{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &use);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &use);
      r.error = argv[0] + " did not reach its first frame";
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    r.error = argv[0] + " ended with a failure";
    return r;
  }
  r.ok = true;
  r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_s = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  r.peak_mib = static_cast<double>(use.ru_maxrss) / 1024.0;
  return r;
}

std::vector<std::string> Bare_Command() { return {VX_STARTUP_BARE}; }
std::vector<std::string> Vexmoria_Command() { return {Folder().program, Folder().project}; }

void BM_Startup_Ratio(benchmark::State& state) {
  double cpu_bare = 0, cpu_vx = 0, wall_bare = 0, wall_vx = 0, mem_bare = 0, mem_vx = 0;
  int64_t n = 0;
  for (auto _ : state) {
    // Side by side in every iteration, so that the machine's load falls on both alike.
    const Run bare = Run_Process(Bare_Command());
    const Run vx = Run_Process(Vexmoria_Command());
    if (!bare.ok || !vx.ok) {
      state.SkipWithError((bare.ok ? vx.error : bare.error).c_str());
      return;
    }
    state.SetIterationTime(vx.cpu_s);
    cpu_bare += bare.cpu_s;
    cpu_vx += vx.cpu_s;
    wall_bare += bare.wall_s;
    wall_vx += vx.wall_s;
    mem_bare = std::max(mem_bare, bare.peak_mib);
    mem_vx = std::max(mem_vx, vx.peak_mib);
    ++n;
  }
  if (n == 0) return;
  state.counters["bare_cpu_ms"] = 1000 * cpu_bare / static_cast<double>(n);
  state.counters["cpu_ratio"] = cpu_bare > 0 ? cpu_vx / cpu_bare : 0;
  state.counters["bare_wall_ms"] = 1000 * wall_bare / static_cast<double>(n);
  state.counters["wall_ms"] = 1000 * wall_vx / static_cast<double>(n);
  state.counters["bare_peak_MiB"] = mem_bare;
  state.counters["peak_MiB"] = mem_vx;
  state.counters["peak_ratio"] = mem_bare > 0 ? mem_vx / mem_bare : 0;
}
BENCHMARK(BM_Startup_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The "summary:" (or "totals:") line of a callgrind output file: instructions executed.
double Callgrind_Total(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  double total = 0;
  while (std::getline(in, line))
    for (const char* key : {"summary:", "totals:"})
      if (line.rfind(key, 0) == 0) total = std::strtod(line.c_str() + std::strlen(key), nullptr);
  return total;
}

void BM_Startup_Instructions(benchmark::State& state) {
  const std::string valgrind = "/usr/bin/valgrind";
  if (access(valgrind.c_str(), X_OK) != 0) {
    state.SkipWithError("valgrind is not installed: no instruction counts");
    return;
  }
  double bare = 0, vx = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const std::string out = Folder().root + (k == 0 ? "/callgrind.bare" : "/callgrind.vexmoria");
      std::vector<std::string> cmd = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out};
      for (const std::string& a : k == 0 ? Bare_Command() : Vexmoria_Command()) cmd.push_back(a);
      const Run r = Run_Process(cmd);
      if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
      }
      (k == 0 ? bare : vx) = Callgrind_Total(out);
    }
  }
  if (bare <= 0 || vx <= 0) {
    state.SkipWithError("no callgrind totals");
    return;
  }
  state.counters["bare_Minstr"] = bare / 1e6;
  state.counters["Minstr"] = vx / 1e6;
  state.counters["instr_ratio"] = vx / bare;
}
BENCHMARK(BM_Startup_Instructions)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
