// The fuzz targets' own main where libFuzzer is not at hand (the g++ sanitizer build): it
// runs every seed file, then a fixed number of inputs mutated from them by a fixed random
// source, so every run of CI tries the same inputs. Accepts libFuzzer's form of the
// arguments it uses: -runs=N, -seed=S and the corpus folders or files. An input that ends the
// run (a sanitizer's report, an abort, a crash) is named on the error output: its seed file,
// or the -seed value and its mutation's number, which -runs=number+1 reaches again.
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Called by the sanitizers before they end the process on a report.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

using Bytes = std::vector<uint8_t>;

// The input being run, told on the way out when it ends the process: kept ready as text, as
// a signal handler may only write it.
char Current_Input[1024];
std::size_t Current_Input_Size = 0;

void Current_Input_Tell() {
  if (Current_Input_Size == 0) return;
  const ssize_t written = ::write(STDERR_FILENO, Current_Input, Current_Input_Size);
  (void)written;
  Current_Input_Size = 0;
}

void On_Fatal_Signal(int sig) {
  Current_Input_Tell();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Each sanitizer's runtime may hold its own copy of the death callback (g++ links the
// address and the undefined-behaviour runtimes apart): every loaded one is told.
int Death_Callback_Set(dl_phdr_info* info, size_t, void*) {
  void* lib = ::dlopen(info->dlpi_name[0] != '\0' ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return 0;
  if (auto set = reinterpret_cast<void (*)(void (*)(void))>(::dlsym(lib, "__sanitizer_set_death_callback")))
    set(Current_Input_Tell);
  ::dlclose(lib);
  return 0;
}

void Input_Watch() {
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(Current_Input_Tell);
  ::dl_iterate_phdr(Death_Callback_Set, nullptr);
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction now{};
    // A handler of the sanitizers' own stays: their death callback tells the input.
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL && !(now.sa_flags & SA_SIGINFO))
      ::signal(sig, On_Fatal_Signal);
  }
}

void Current_Input_Set(const std::string& what) {
  const std::string line = "the failing input: " + what + "\n";
  Current_Input_Size = std::min(line.size(), sizeof Current_Input);
  std::memcpy(Current_Input, line.data(), Current_Input_Size);
}

struct Seed {
  std::string Name;
  Bytes Data;
};

bool Read_Seed(const std::filesystem::path& p, std::vector<Seed>& seeds) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  seeds.push_back({p.string(), Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  return true;
}

// As libFuzzer does, an empty input still comes with a valid pointer.
void Run(const Bytes& b, const std::string& what) {
  static const uint8_t none = 0;
  Current_Input_Set(what);
  LLVMFuzzerTestOneInput(b.empty() ? &none : b.data(), b.size());
  Current_Input_Size = 0;
}

Bytes Mutate(const std::vector<Seed>& seeds, std::mt19937_64& rng, std::string& from) {
  const Seed& start = seeds[rng() % seeds.size()];
  from = start.Name;
  Bytes b = start.Data;
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
    switch (rng() % 6) {
      case 0:  // flip a bit
        if (at < b.size()) b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // a byte of an edge value
        if (at < b.size()) b[at] = std::array<uint8_t, 6>{0, 1, 0x7F, 0x80, 0xFF, ' '}[rng() % 6];
        break;
      case 2:  // insert a byte
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
      case 3:  // erase a run
        if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                                   b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + 1 + rng() % 16)));
        break;
      case 4:  // cut the tail
        b.resize(at);
        break;
      default: {  // copy a run of another seed in
        const Bytes& o = seeds[rng() % seeds.size()].Data;
        if (o.empty()) break;
        const size_t from = rng() % o.size(), len = 1 + rng() % std::min<size_t>(64, o.size() - from);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), o.begin() + static_cast<std::ptrdiff_t>(from),
                 o.begin() + static_cast<std::ptrdiff_t>(from + len));
      }
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  Input_Watch();
  long runs = 0;
  uint64_t seed = 1;
  std::vector<Seed> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-runs=", 0) == 0) {
      runs = std::strtol(a.c_str() + 6, nullptr, 10);
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    } else if (a.rfind("-", 0) == 0) {
      continue;  // a libFuzzer option this driver has no use for
    } else if (std::filesystem::is_directory(a)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) Read_Seed(f, seeds);
    } else if (!Read_Seed(a, seeds)) {
      std::fprintf(stderr, "cannot read %s\n", a.c_str());
      return 2;
    }
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seed to start from\n");
    return 2;
  }
  for (const Seed& s : seeds) Run(s.Data, "seed file " + s.Name);
  Run(Bytes{}, "the empty input");
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    std::string from;
    const Bytes b = Mutate(seeds, rng, from);
    Run(b, "-seed=" + std::to_string(seed) + ", mutation " + std::to_string(i) + " (-runs=" + std::to_string(i + 1) +
               " reaches it), made from seed file " + from);
  }
  std::printf("ran %zu seeds and %ld mutated inputs\n", seeds.size() + 1, runs);
  return 0;
}
