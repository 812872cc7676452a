/*
 * Gives read-only mapped views of whole files, and writes files so that no half-written content
 * stays under the final name. A mapping records the file's identity and can have pages faulted in
 * early or dropped. Output goes through Atomic_File (Begin) or straight into the path
 * (Begin_In_Place). Commit finishes whichever was begun, while Abandon, called by the destructor
 * and after any failed write, undoes it.
 */
#include "imaging/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace vx {

Mapped_File::~Mapped_File() { Close(); }

void Mapped_File::Close() {
  // An empty file leaves map_ null and fd_ at -1, so nothing is unmapped or closed for it.
  if (map_) ::munmap(map_, size_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  identity_ = {};
  map_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

bool Mapped_File::Open(const std::string& path, bool populate) {
  Close();
  int fd = Open_User_File(path);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  if (st.st_size == 0) {  // nothing to map; an empty view
    ::close(fd);
    // A non-null pointer with size 0, so Bytes() gives an empty span while map_ stays null.
    static const uint8_t none = 0;
    data_ = &none;
    return true;
  }
  void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                   MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
  if (m == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // The identity is set only for a mapped file; an empty file keeps the zero identity.
  identity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
               static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
  map_ = m;
  data_ = static_cast<const uint8_t*>(m);
  size_ = static_cast<std::size_t>(st.st_size);
  if (!populate) ::madvise(m, size_, MADV_SEQUENTIAL);
  return true;
}

void Mapped_File::Populate(std::size_t offset, std::size_t length) {
  if (!map_ || offset >= size_) return;
  length = std::min(length, size_ - offset);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start. With 4096-byte pages, offset 5000 and length 100 give a
  // start of 4096 and a span of 1004 bytes.
  const std::size_t start = offset / page * page;
  char* at = static_cast<char*>(map_) + start;
  const std::size_t span = offset + length - start;
#ifdef MADV_POPULATE_READ
  // Where this advice is missing or refused, WILLNEED only asks for read-ahead.
  if (::madvise(at, span, MADV_POPULATE_READ) == 0) return;
#endif
  ::madvise(at, span, MADV_WILLNEED);
}

void Mapped_File::Release(std::size_t offset, std::size_t length) {
  if (!map_ || offset >= size_) return;
  length = std::min(length, size_ - offset);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t start = offset / page * page;
  ::madvise(static_cast<char*>(map_) + start, offset + length - start, MADV_DONTNEED);
}

File_Out::~File_Out() { Abandon(); }

void File_Out::Abandon() {
  // The caller may still want to say why the write failed.
  const int err = errno;
  replaced_.Abandon();
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  fd_ = -1;
  errno = err;
}

bool File_Out::Begin_In_Place(const std::string& path) {
  Abandon();
  written_ = 0;
  path_ = path;
  // Only a plain file of one name is written over; a link (symbolic or hard) is replaced
  // by a new file instead, so that nothing else is ever changed through it.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat st;
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    ::unlink(path.c_str());
    // O_EXCL makes creation fail if something reappears at the name between the unlink and the
    // open.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  return fd_ >= 0;
}

bool File_Out::Begin(const std::string& path) {
  Abandon();
  written_ = 0;
  path_ = path;
  return replaced_.Begin(path, nullptr, Atomic_File::Durability::Unflushed);
}

bool File_Out::Write(const void* data, std::size_t n) {
  if (replaced_.Is_Open()) return replaced_.Write(std::string_view(static_cast<const char*>(data), n), nullptr);
  const char* p = static_cast<const char*>(data);
  while (n > 0 && fd_ >= 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so the loop cannot spin.
    if (w <= 0) {
      Abandon();
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    written_ += static_cast<uint64_t>(w);
  }
  return fd_ >= 0;
}

bool File_Out::Write_V(iovec* v, int count) {
  if (replaced_.Is_Open()) return replaced_.Write_V(v, count, nullptr);
  while (fd_ >= 0) {
    // Empty pieces are skipped first, since a writev of nothing returns 0, which would be read as
    // failure.
    while (count > 0 && v->iov_len == 0) {
      ++v;
      --count;
    }
    if (count == 0) break;
    ssize_t w = ::writev(fd_, v, std::min(count, IOV_MAX));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Abandon();
      return false;
    }
    // Step over what was written; a short write leaves a piece partly done.
    written_ += static_cast<uint64_t>(w);
    auto left = static_cast<std::size_t>(count);
    Iov_Step(v, left, static_cast<std::size_t>(w));
    count = static_cast<int>(left);
  }
  return fd_ >= 0;
}

void Iov_Step(iovec*& v, std::size_t& count, std::size_t done) {
  // Example: with pieces of 4 and 6 bytes and 7 bytes done, the first piece is left behind and the
  // second begins 3 bytes in, with 3 bytes left.
  while (count > 0 && done >= v->iov_len) {
    done -= v->iov_len;
    ++v;
    --count;
  }
  if (count > 0) {
    v->iov_base = static_cast<char*>(v->iov_base) + done;
    v->iov_len -= done;
  }
}

bool File_Out::Commit() {
  if (replaced_.Is_Open()) return replaced_.Commit(nullptr);
  if (fd_ < 0) return false;
  // The file was not truncated when opened, so it is cut to exactly what this writer wrote.
  bool ok = ::ftruncate(fd_, static_cast<off_t>(written_)) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) {
    const int err = errno;
    ::unlink(path_.c_str());
    errno = err;
  }
  return ok;
}

bool File_Write_All(const std::string& path, std::span<const uint8_t> data) {
  File_Out out;
  // Any false step leaves the File_Out begun, and its destructor abandons it.
  return out.Begin(path) && out.Write(data.data(), data.size()) && out.Commit();
}

bool File_Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace vx
