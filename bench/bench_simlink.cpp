// Round trips of the simulator link over the real transport: one 4-byte read per batch, the
// stand-in peer answering from a thread. Reports the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "simlink/fsuipc.h"
#include "simlink/fsuipc_peer.h"
#include "simlink/ipc_linux.h"

namespace {

void BM_Link_Round_Trip(benchmark::State& state) {
  // mkdtemp fills in the XXXXXX in place, so tmpl becomes the path of the created folder; the
  // socket lives beneath it and the whole folder is removed at the end.
  char tmpl[] = "/tmp/vx_link_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = std::string(tmpl) + "/sock";
  vx::Fsuipc_Peer peer;
  vx::Peer_Server server(peer, dir, vx::Ipc_Window_Fsuipc);
  vx::Linux_Ipc_Transport transport(dir);
  // Set_Ipc_Transport hands back the transport it replaces, which is put back once the run is
  // over.
  vx::Ipc_Transport* previous = vx::Set_Ipc_Transport(&transport);
  int32_t result = 0;
  if (!server.Start() || !vx::Ipc_Open(0, result)) {
    state.SkipWithError("the link did not open");
  } else {
    std::vector<double> us;
    // Iterations(10000) fixes max_iterations, so this reserve keeps push_back from reallocating
    // inside the timed loop.
    us.reserve(static_cast<std::size_t>(state.max_iterations));
    uint32_t v = 0;
    for (auto _ : state) {
      // Each sample covers the read request and the Ipc_Process that completes it.
      const auto t0 = std::chrono::steady_clock::now();
      vx::Ipc_Read(vx::Offset_Fsuipc_Version, 4, &v, result);
      if (!vx::Ipc_Process(result)) state.SkipWithError("a round trip failed");
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      benchmark::DoNotOptimize(v);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
      // Percentiles by index into the sorted samples: with 10000 samples, the median is us[5000]
      // and p99 is us[9900].
      state.counters["median_us"] = us[us.size() / 2];
      state.counters["p99_us"] = us[us.size() * 99 / 100];
    }
  }
  // Teardown runs whether or not the link opened.
  vx::Ipc_Close();
  vx::Ipc_Reset();
  vx::Set_Ipc_Transport(previous);
  server.Stop();
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_Link_Round_Trip)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
