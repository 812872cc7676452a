// Writes its current folder and arguments, each followed by a zero byte, to the file
// named by VX_ARGV_OUT; exits with VX_EXIT_CODE, or raises VX_RAISE_SIGNAL.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  const char* out_path = std::getenv("VX_ARGV_OUT");
  if (!out_path) return 100;
  std::FILE* out = std::fopen(out_path, "wb");
  if (!out) return 101;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return 102;
  std::fputs(cwd, out);
  std::fputc('\0', out);
  for (int i = 1; i < argc; ++i) {
    std::fputs(argv[i], out);
    std::fputc('\0', out);
  }
  if (std::fclose(out) != 0) return 103;
  if (const char* sig = std::getenv("VX_RAISE_SIGNAL")) std::raise(std::atoi(sig));
  const char* code = std::getenv("VX_EXIT_CODE");
  return code ? std::atoi(code) : 0;
}
