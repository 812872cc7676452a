// The fuzz targets' own main where libFuzzer is not at hand (the g++ sanitizer build): it
// runs every seed file, then a fixed number of inputs mutated from them by a fixed random
// source, so every run of CI tries the same inputs. Accepts libFuzzer's form of the
// arguments it uses: -runs=N, -seed=S and the corpus folders or files.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

bool Read_Seed(const std::filesystem::path& p, std::vector<Bytes>& seeds) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// As libFuzzer does, an empty input still comes with a valid pointer.
void Run(const Bytes& b) {
  static const uint8_t none = 0;
  LLVMFuzzerTestOneInput(b.empty() ? &none : b.data(), b.size());
}

Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937_64& rng) {
  Bytes b = seeds[rng() % seeds.size()];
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
        const Bytes& o = seeds[rng() % seeds.size()];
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
  long runs = 0;
  uint64_t seed = 1;
  std::vector<Bytes> seeds;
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
  for (const Bytes& b : seeds) Run(b);
  Run(Bytes{});
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) Run(Mutate(seeds, rng));
  std::printf("ran %zu seeds and %ld mutated inputs\n", seeds.size() + 1, runs);
  return 0;
}
