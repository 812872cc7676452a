/*
 * Test helpers for temporary folders, whole-file text and environment variables. Temp_Dir makes a
 * unique folder with mkdtemp and removes it recursively when it goes. Write_Text and Read_Text
 * move raw bytes. Scoped_Env restores a variable's earlier value, or its absence, on destruction.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vx::test {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class Temp_Dir {
public:
  Temp_Dir()
  {
    std::string tmpl = "/tmp/vx-platform-XXXXXX";
    // mkdtemp fills in the six X's in place, so the buffer must be writable. On failure it throws
    // before path_ is set.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~Temp_Dir()
  {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

inline void Write_Text(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // In a void helper, ASSERT returns only from this function, not from the calling test.
  ASSERT_TRUE(out.good()) << path;
}

inline std::string Read_Text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets or unsets an environment variable for the life of the object.
class Scoped_Env {
public:
  Scoped_Env(const char* name, const char* value) : name_(name)
  {
    // The old value is read before anything is set, so an unset variable stays distinct from an
    // empty one.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Scoped_Env()
  {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  Scoped_Env(const Scoped_Env&) = delete;
  Scoped_Env& operator=(const Scoped_Env&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

} // namespace vx::test
