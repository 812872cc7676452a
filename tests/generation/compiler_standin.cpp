// Stand-in for an outside compiler (bglc.exe and the others), copied under the compiler's
// name into a test's program folder. Each run appends its arguments to <own path>.log, one
// per line, and a line "--". It then writes "stand-in output of <first argument>" to the
// file named by its last argument, unless <own path>.mode says "no-output"; a line
// "exit N" in that file gives the exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const std::string self = argv[0];
  if (std::FILE* log = std::fopen((self + ".log").c_str(), "ab")) {
    for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
    std::fprintf(log, "--\n");
    std::fclose(log);
  }
  bool write_output = true;
  int exit_code = 0;
  if (std::FILE* mode = std::fopen((self + ".mode").c_str(), "rb")) {
    char line[256];
    while (std::fgets(line, sizeof line, mode)) {
      if (std::strncmp(line, "no-output", 9) == 0) write_output = false;
      if (std::strncmp(line, "exit ", 5) == 0) exit_code = std::atoi(line + 5);
    }
    std::fclose(mode);
  }
  if (write_output && argc > 1) {
    if (std::FILE* out = std::fopen(argv[argc - 1], "wb")) {
      std::fprintf(out, "stand-in output of %s\n", argv[1]);
      std::fclose(out);
    }
  }
  return exit_code;
}
