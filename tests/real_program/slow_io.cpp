// A slow disk for the files of one name, loaded into the real program with LD_PRELOAD: each
// read of such a file (read, pread, and the page-ins a mapping of it is asked for) waits as
// a slow disk would, a fixed time per call plus a time per byte. It holds while a given file
// exists, and says when it first slowed a call by creating another, so that a test knows the
// program is in the step that reads those files. Set by the environment:
//   VX_SLOW_PATH     a pattern (fnmatch) of the paths opened whose reads are slowed;
//   VX_SLOW_CALL_MS  milliseconds each call waits;
//   VX_SLOW_RATE     bytes a second it reads besides (0 or unset: no wait per byte);
//   VX_SLOW_WHILE    the slow-down holds while this file exists;
//   VX_SLOW_BLOCK    set: each call slowed waits besides until that file is gone;
//   VX_SLOW_SIGNAL   created at the first call slowed;
//   VX_SLOW_LAST     holds when the last call slowed ended (CLOCK_MONOTONIC, nanoseconds);
//   VX_SLOW_OPENS    gets a line for each open of such a file.
// A stream (fopen, std::ifstream) of such a file waits once, at its open.
// Files opened for writing only, and every file of another name, are left alone.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

extern "C" {

enum { Fd_Max = 1 << 16, Region_Max = 64 };

static std::atomic<unsigned char> slow_fd[Fd_Max];
static std::atomic<int> signalled;

struct Region {
  uintptr_t At, Len;
};
static struct Region regions[Region_Max];
static pthread_mutex_t regions_lock = PTHREAD_MUTEX_INITIALIZER;

#define REAL(name) real_##name
#define RESOLVE(name)                                                   \
  do {                                                                  \
    if (!REAL(name)) REAL(name) = reinterpret_cast<decltype(REAL(name))>(dlsym(RTLD_NEXT, #name)); \
  } while (0)

static int (*real_open)(const char*, int, ...);
static int (*real_open64)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);
static int (*real_close)(int);
static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_pread)(int, void*, size_t, off_t);
static ssize_t (*real_pread64)(int, void*, size_t, off_t);
static ssize_t (*real_readv)(int, const struct iovec*, int);
static ssize_t (*real_preadv)(int, const struct iovec*, int, off_t);
static ssize_t (*real_preadv64)(int, const struct iovec*, int, off_t);
static void* (*real_mmap)(void*, size_t, int, int, int, off_t);
static void* (*real_mmap64)(void*, size_t, int, int, int, off_t);
static int (*real_munmap)(void*, size_t);
static int (*real_madvise)(void*, size_t, int);

static int Matches(const char* path, int flags) {
  const char* pattern = getenv("VX_SLOW_PATH");
  if (!pattern || !*pattern || !path) return 0;
  if ((flags & O_ACCMODE) == O_WRONLY) return 0;
  return fnmatch(pattern, path, 0) == 0;
}

static void Opened(int fd, const char* path, int flags) {
  const int matches = Matches(path, flags);
  if (fd >= 0 && fd < Fd_Max) slow_fd[fd].store(static_cast<unsigned char>(matches));
  const char* opens = getenv("VX_SLOW_OPENS");
  if (fd < 0 || !matches || !opens) return;
  const int saved = errno;
  RESOLVE(open);
  RESOLVE(close);
  const int log = real_open(opens, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log >= 0) {
    if (write(log, "open\n", 5) != 5) {
    }
    real_close(log);
  }
  errno = saved;
}

static int Is_Slow(int fd) { return fd >= 0 && fd < Fd_Max && slow_fd[fd].load(); }

static int last_fd = -1;
static pthread_once_t last_once = PTHREAD_ONCE_INIT;

static void Last_Open() {
  const char* last = getenv("VX_SLOW_LAST");
  RESOLVE(open);
  if (last) last_fd = real_open(last, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// After a call slowed: when it ended, in place of the time before.
static void Ended() {
  const int saved = errno;
  pthread_once(&last_once, Last_Open);
  if (last_fd < 0) {
    errno = saved;
    return;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char text[32];
  const int n = snprintf(text, sizeof text, "%020lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  if (pwrite(last_fd, text, (size_t)n, 0) != n) {
  }
  errno = saved;
}

// Waits as the slow disk would for a call of `bytes`, while the slow-down holds: true when
// it did (Ended() goes after the call).
static bool Slow(size_t bytes) {
  const char* hold = getenv("VX_SLOW_WHILE");
  if (!hold || access(hold, F_OK) != 0) return false;
  const char* signal = getenv("VX_SLOW_SIGNAL");
  if (signal && !signalled.exchange(1)) {
    RESOLVE(open);
    RESOLVE(close);
    const int fd = real_open(signal, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) real_close(fd);
  }
  if (getenv("VX_SLOW_BLOCK")) {
    struct timespec step = {0, 2000000};
    while (access(hold, F_OK) == 0) nanosleep(&step, NULL);
  }
  const char* ms_text = getenv("VX_SLOW_CALL_MS");
  const char* rate_text = getenv("VX_SLOW_RATE");
  const double rate = rate_text ? atof(rate_text) : 0;
  double seconds = (ms_text ? atof(ms_text) : 0) / 1000.0;
  if (rate > 0) seconds += (double)bytes / rate;
  struct timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
  while (seconds > 0 && nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
  return true;
}

static size_t Iov_Bytes(const struct iovec* iov, int n) {
  size_t bytes = 0;
  for (int i = 0; i < n; ++i) bytes += iov[i].iov_len;
  return bytes;
}

static mode_t Mode_Of(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = Mode_Of(flags, ap);
  va_end(ap);
  RESOLVE(open);
  const int fd = real_open(path, flags, mode);
  Opened(fd, path, flags);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = Mode_Of(flags, ap);
  va_end(ap);
  RESOLVE(open64);
  const int fd = real_open64(path, flags, mode);
  Opened(fd, path, flags);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = Mode_Of(flags, ap);
  va_end(ap);
  RESOLVE(openat);
  const int fd = real_openat(dir, path, flags, mode);
  Opened(fd, path, flags);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = Mode_Of(flags, ap);
  va_end(ap);
  RESOLVE(openat64);
  const int fd = real_openat64(dir, path, flags, mode);
  Opened(fd, path, flags);
  return fd;
}

// The checked entries that _FORTIFY_SOURCE builds call.
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int dir, const char* path, int flags) { return openat(dir, path, flags); }
int __openat64_2(int dir, const char* path, int flags) { return openat64(dir, path, flags); }

// A stream's reads go through the C library's own calls, which no preloaded library sees: a
// stream of such a file (an std::ifstream's) waits once, at its open, as a slow disk would for
// its first call.
static FILE* (*real_fopen)(const char*, const char*);
static FILE* (*real_fopen64)(const char*, const char*);

static FILE* Stream_Opened(FILE* f, const char* path, const char* mode) {
  if (!f) return f;
  const int flags = mode[0] == 'r' && !strchr(mode, '+') ? O_RDONLY : mode[0] == 'r' ? O_RDWR : O_WRONLY;
  Opened(fileno(f), path, flags);
  if (Matches(path, flags)) {
    Slow(0);
    Ended();
  }
  return f;
}

FILE* fopen(const char* path, const char* mode) {
  RESOLVE(fopen);
  return Stream_Opened(real_fopen(path, mode), path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  RESOLVE(fopen64);
  return Stream_Opened(real_fopen64(path, mode), path, mode);
}

int close(int fd) {
  RESOLVE(close);
  if (fd >= 0 && fd < Fd_Max) slow_fd[fd].store(0);
  return real_close(fd);
}

ssize_t read(int fd, void* buf, size_t n) {
  RESOLVE(read);
  const bool slowed = Is_Slow(fd) && Slow(n);
  const ssize_t got = real_read(fd, buf, n);
  if (slowed) Ended();
  return got;
}
ssize_t __read_chk(int fd, void* buf, size_t n, size_t buflen) {
  (void)buflen;
  return read(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  RESOLVE(pread);
  const bool slowed = Is_Slow(fd) && Slow(n);
  const ssize_t got = real_pread(fd, buf, n, at);
  if (slowed) Ended();
  return got;
}
ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
  RESOLVE(pread64);
  const bool slowed = Is_Slow(fd) && Slow(n);
  const ssize_t got = real_pread64(fd, buf, n, at);
  if (slowed) Ended();
  return got;
}
ssize_t __pread_chk(int fd, void* buf, size_t n, off_t at, size_t buflen) {
  (void)buflen;
  return pread(fd, buf, n, at);
}
ssize_t __pread64_chk(int fd, void* buf, size_t n, off_t at, size_t buflen) {
  (void)buflen;
  return pread64(fd, buf, n, at);
}

ssize_t readv(int fd, const struct iovec* iov, int n) {
  RESOLVE(readv);
  const bool slowed = Is_Slow(fd) && Slow(Iov_Bytes(iov, n));
  const ssize_t got = real_readv(fd, iov, n);
  if (slowed) Ended();
  return got;
}
ssize_t preadv(int fd, const struct iovec* iov, int n, off_t at) {
  RESOLVE(preadv);
  const bool slowed = Is_Slow(fd) && Slow(Iov_Bytes(iov, n));
  const ssize_t got = real_preadv(fd, iov, n, at);
  if (slowed) Ended();
  return got;
}
ssize_t preadv64(int fd, const struct iovec* iov, int n, off_t at) {
  RESOLVE(preadv64);
  const bool slowed = Is_Slow(fd) && Slow(Iov_Bytes(iov, n));
  const ssize_t got = real_preadv64(fd, iov, n, at);
  if (slowed) Ended();
  return got;
}

static void Mapped(void* at, size_t len, int fd) {
  if (at == MAP_FAILED || !Is_Slow(fd)) return;
  pthread_mutex_lock(&regions_lock);
  for (int i = 0; i < Region_Max; ++i)
    if (regions[i].Len == 0) {
      regions[i].At = (uintptr_t)at;
      regions[i].Len = len;
      break;
    }
  pthread_mutex_unlock(&regions_lock);
}

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) noexcept {
  RESOLVE(mmap);
  void* at = real_mmap(addr, len, prot, flags, fd, off);
  Mapped(at, len, fd);
  return at;
}
void* mmap64(void* addr, size_t len, int prot, int flags, int fd, off_t off) noexcept {
  RESOLVE(mmap64);
  void* at = real_mmap64(addr, len, prot, flags, fd, off);
  Mapped(at, len, fd);
  return at;
}

int munmap(void* addr, size_t len) noexcept {
  RESOLVE(munmap);
  pthread_mutex_lock(&regions_lock);
  for (int i = 0; i < Region_Max; ++i)
    if (regions[i].Len != 0 && regions[i].At == (uintptr_t)addr) regions[i].Len = 0;
  pthread_mutex_unlock(&regions_lock);
  return real_munmap(addr, len);
}

// The page-ins a mapping of a slow file is asked for ahead of use.
int madvise(void* addr, size_t len, int advice) noexcept {
  RESOLVE(madvise);
  if (advice == MADV_POPULATE_READ || advice == MADV_WILLNEED) {
    int slow = 0;
    const uintptr_t a = (uintptr_t)addr;
    pthread_mutex_lock(&regions_lock);
    for (int i = 0; i < Region_Max && !slow; ++i)
      slow = regions[i].Len != 0 && a < regions[i].At + regions[i].Len && regions[i].At < a + len;
    pthread_mutex_unlock(&regions_lock);
    if (slow && Slow(len)) {
      const int got = real_madvise(addr, len, advice);
      Ended();
      return got;
    }
  }
  return real_madvise(addr, len, advice);
}

}  // extern "C"
