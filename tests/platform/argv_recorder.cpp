// Writes its current folder and arguments, each followed by a zero byte, to the file
// named by VX_ARGV_OUT; exits with VX_EXIT_CODE, or raises VX_RAISE_SIGNAL. As a tool
// under wine: VX_WRITE_ARG=n writes "output" to its n-th argument (a path on drive Z:), and
// VX_MAKE_DIR names a folder it makes, with a file in it, while it runs. With VX_ARGV_PWD, the
// folder written is $PWD.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
  const char* out_path = std::getenv("VX_ARGV_OUT");
  if (!out_path) return 100;
  std::FILE* out = std::fopen(out_path, "wb");
  if (!out) return 101;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return 102;
  // The folder by the name it was given (wine's way) rather than the one links lead to.
  const char* pwd = std::getenv("VX_ARGV_PWD") ? std::getenv("PWD") : nullptr;
  std::fputs(pwd ? pwd : cwd, out);
  std::fputc('\0', out);
  for (int i = 1; i < argc; ++i) {
    std::fputs(argv[i], out);
    std::fputc('\0', out);
  }
  if (std::fclose(out) != 0) return 103;
  if (const char* n = std::getenv("VX_WRITE_ARG")) {
    const int k = std::atoi(n);
    if (k < 1 || k >= argc) return 104;
    std::string path = argv[k];
    if (path.rfind("Z:\\", 0) != 0) return 105;
    path = path.substr(2);
    for (char& c : path) c = c == '\\' ? '/' : c;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 106;
    std::fputs("output", f);
    if (std::fclose(f) != 0) return 107;
  }
  if (const char* d = std::getenv("VX_MAKE_DIR")) {
    if (::mkdir(d, 0700) != 0) return 108;
    std::FILE* f = std::fopen((std::string(d) + "/inside").c_str(), "wb");
    if (!f) return 109;
    std::fclose(f);
  }
  if (const char* sig = std::getenv("VX_RAISE_SIGNAL")) std::raise(std::atoi(sig));
  const char* code = std::getenv("VX_EXIT_CODE");
  return code ? std::atoi(code) : 0;
}
