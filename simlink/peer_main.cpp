// vexmoria-fsuipc-peer: plays the simulator's side of the link so that the link window can
// be tried by hand without a simulator.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "simlink/fsuipc_peer.h"
#include "simlink/ipc_linux.h"

namespace {

// Set by the SIGINT and SIGTERM handlers and polled by main's pause loop.
volatile std::sig_atomic_t stop_requested = 0;

void Usage() {
  std::fprintf(stderr,
               "usage: vexmoria-fsuipc-peer [--dir DIR] [--fs98main] [--fsuipc-version HEX] [--fs-version HEX]\n"
               "                            [--delay MS] [--line LAT1 LON1 LAT2 LON2 STEPS] [--track FILE]\n"
               "  --track FILE: one \"latitude longitude\" pair per line, in degrees\n");
}

// The whole string must parse: "12abc" and "" fail, and so do leading spaces followed by nothing.
bool Number(const char* s, double& v) {
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end != s && *end == '\0';
}

bool Hex(const char* s, int32_t& v) {
  char* end = nullptr;
  unsigned long u = std::strtoul(s, &end, 16);
  v = static_cast<int32_t>(static_cast<uint32_t>(u));
  // Values above 32 bits are rejected; FADE0006 is stored as the negative int32 with the same
  // bits.
  return end != s && *end == '\0' && u <= 0xFFFFFFFFul;
}

}  // namespace

int main(int argc, char** argv) {
  vx::Peer_Script script;
  std::string dir = vx::Ipc_Default_Dir();
  std::string window = vx::Ipc_Window_Fsuipc;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // True when n more arguments follow the option.
    auto need = [&](int n) { return i + n < argc; };
    double v[5];
    // An option whose values are missing or invalid fails its condition, falls through to the
    // final else, prints the usage and exits with 2.
    if (a == "--dir" && need(1)) {
      dir = argv[++i];
    } else if (a == "--fs98main") {
      window = vx::Ipc_Window_Fs;
    } else if (a == "--fsuipc-version" && need(1) && Hex(argv[i + 1], script.Fsuipc_Version)) {
      ++i;
    } else if (a == "--fs-version" && need(1) && Hex(argv[i + 1], script.Fs_Version)) {
      ++i;
    } else if (a == "--delay" && need(1) && Number(argv[i + 1], v[0]) && v[0] >= 0 && v[0] < 60000) {
      script.Delay_Ms = static_cast<uint32_t>(v[0]);
      ++i;
    } else if (a == "--line" && need(5) && Number(argv[i + 1], v[0]) && Number(argv[i + 2], v[1]) &&
               Number(argv[i + 3], v[2]) && Number(argv[i + 4], v[3]) && Number(argv[i + 5], v[4]) && v[4] >= 1 &&
               v[4] <= 100000) {
      const int steps = static_cast<int>(v[4]);
      for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        script.Track.emplace_back(v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t);
      }
      i += 5;
    } else if (a == "--track" && need(1)) {
      std::ifstream in(argv[++i]);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream ls(line);
        // The classic locale makes '.' the decimal point whatever the environment says; lines that
        // do not start with two numbers are skipped.
        ls.imbue(std::locale::classic());
        double lat = 0, lon = 0;
        if (ls >> lat >> lon) script.Track.emplace_back(lat, lon);
      }
    } else {
      Usage();
      return 2;
    }
  }
  vx::Fsuipc_Peer peer;
  peer.Set_Script(script);
  vx::Peer_Server server(peer, dir, window);
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on %s: %s\n", server.Socket_Path().c_str(), std::strerror(errno));
    return 1;
  }
  // The handlers are installed only after Start, so a signal that arrives earlier ends the program
  // before the socket is removed.
  std::signal(SIGINT, [](int) { stop_requested = 1; });
  std::signal(SIGTERM, [](int) { stop_requested = 1; });
  std::printf("listening on %s (%zu track positions); Ctrl+C ends\n", server.Socket_Path().c_str(),
              script.Track.size());
  std::fflush(stdout);
  while (!stop_requested) pause();
  // Stop joins the server thread, closes held connections and removes the socket file.
  server.Stop();
  return 0;
}
