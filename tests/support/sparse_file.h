#pragma once
// A large input that takes no room on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vx::test {

// `text` followed by `zeros` zero bytes that take no room on disk.
inline void Sparse_File(const std::string& path, const std::string& text, off_t zeros) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(text.size()) + zeros), 0);
  ::close(fd);
}

}  // namespace vx::test
