#pragma once
// A run folder made with another start's sweep between each two of its steps. The calls that
// make, lock and name a folder (mkdir, flock, rename, renameat2) are taken over in the test
// program and, while Step_Watch is set, run it before doing their work: whatever the order of
// the steps, every state the folder passes through meets a sweep, in every run of the test.
// Include from one source file of a test program only (it defines those calls).
#include <dlfcn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace vx::test {

inline std::function<void(const char* call)> Step_Watch;
inline bool In_Step_Watch = false;
inline int Steps_Watched = 0;

inline void Step(const char* call) {
  if (!Step_Watch || In_Step_Watch) return;
  In_Step_Watch = true;
  ++Steps_Watched;
  Step_Watch(call);
  In_Step_Watch = false;
}

template <typename F>
F Real_Call(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Makes a Folder(parent, prefix) with sweep(parent, prefix) before each of its steps, puts a
// file in it and sweeps once more. Returns whether the folder it got is there with its file;
// `sweeps` tells how many sweeps ran while it was made.
template <typename Folder, typename Sweep>
bool Folder_Kept_Through_Sweeps(const std::string& parent, const std::string& prefix, Sweep sweep, int& sweeps) {
  std::filesystem::create_directories(parent);
  Steps_Watched = 0;
  Step_Watch = [&](const char*) { sweep(parent, prefix); };
  Folder run(parent, prefix);
  Step_Watch = nullptr;
  sweeps = Steps_Watched;
  if (run.Path().empty()) return false;
  const std::string file = run.Path() + "/$$$_0_0.bmp";
  if (!(std::ofstream(file) << "tile")) return false;
  sweep(parent, prefix);
  std::error_code ec;
  return std::filesystem::exists(file, ec);
}

// A sweep has opened the lock file of a run that ends before the sweep tries the lock, and a
// new run of the same process has put its folder under the same name in the meantime: the new
// run's folder must stay. Returns whether it did.
template <typename Folder, typename Sweep>
bool New_Run_Under_An_Ended_Runs_Name_Kept(const std::string& parent, const std::string& prefix, Sweep sweep) {
  std::filesystem::create_directories(parent);
  auto first = std::make_unique<Folder>(parent, prefix);
  std::unique_ptr<Folder> second;
  const std::string name = first->Path();
  if (name.empty()) return false;
  // The sweep's try of the lock is its only flock: the first run ends and the second begins
  // just before it.
  Step_Watch = [&](const char* call) {
    if (std::string(call) != "flock" || !first) return;
    first.reset();
    second = std::make_unique<Folder>(parent, prefix);
  };
  sweep(parent, prefix);
  Step_Watch = nullptr;
  if (!second || second->Path() != name) return false;  // the case did not arise
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

}  // namespace vx::test

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  vx::test::Step("mkdir");
  static const auto real = vx::test::Real_Call<int (*)(const char*, mode_t)>("mkdir");
  return real(path, mode);
}

extern "C" int flock(int fd, int operation) noexcept {
  vx::test::Step("flock");
  static const auto real = vx::test::Real_Call<int (*)(int, int)>("flock");
  return real(fd, operation);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  vx::test::Step("rename");
  static const auto real = vx::test::Real_Call<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) noexcept {
  vx::test::Step("renameat2");
  static const auto real = vx::test::Real_Call<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return real(from_dir, from, to_dir, to, flags);
}
