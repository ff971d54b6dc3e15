// A JACK client for the live tests: two input ports ("in_1", "in_2") that record everything
// they receive, from activation until SIGTERM or SIGINT, then write it as raw interleaved
// float32 stereo, and says on stderr how many server xruns happened meanwhile. Usage: jack_capture CLIENT_NAME OUT.raw MAX_SECONDS
// The server is the one JACK_DEFAULT_SERVER names, so tests running at once cannot collide.
#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> gDone{false};
jack_port_t* gPorts[2] = {nullptr, nullptr};
std::vector<float> gFrames;         // interleaved, allocated before activation
std::atomic<size_t> gCount{0};      // frames recorded
std::atomic<bool> gHeard{false};    // a frame other than silence has arrived
std::atomic<int> gXruns{0};         // the server's xruns since then

int process(jack_nframes_t frames, void*) {
  const auto* l = static_cast<const float*>(jack_port_get_buffer(gPorts[0], frames));
  const auto* r = static_cast<const float*>(jack_port_get_buffer(gPorts[1], frames));
  size_t at = gCount.load(std::memory_order_relaxed);
  for (jack_nframes_t k = 0; k < frames && 2 * at + 1 < gFrames.size(); ++k, ++at) {
    gFrames[2 * at] = l[k];
    gFrames[2 * at + 1] = r[k];
    if (l[k] != 0.0f || r[k] != 0.0f) gHeard.store(true, std::memory_order_relaxed);
  }
  gCount.store(at, std::memory_order_release);
  return 0;
}

// A cycle the server could not finish in time drops or repeats audio of every client: what
// was captured then says nothing about the clients.
int xrun(void*) {
  if (gHeard.load(std::memory_order_relaxed)) gXruns.fetch_add(1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: jack_capture CLIENT_NAME OUT.raw MAX_SECONDS\n");
    return 2;
  }
  jack_status_t status;
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "jack_capture: cannot connect to the JACK server (status 0x%x)\n", unsigned(status));
    return 1;
  }
  const double seconds = std::atof(argv[3]);
  gFrames.assign(size_t(seconds * jack_get_sample_rate(client)) * 2, 0.0f);
  gPorts[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  gPorts[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (gPorts[0] == nullptr || gPorts[1] == nullptr) {
    std::fprintf(stderr, "jack_capture: cannot register the ports\n");
    return 1;
  }
  jack_set_process_callback(client, process, nullptr);
  jack_set_xrun_callback(client, xrun, nullptr);
  std::signal(SIGTERM, [](int) { gDone.store(true); });
  std::signal(SIGINT, [](int) { gDone.store(true); });
  if (jack_activate(client) != 0) {
    std::fprintf(stderr, "jack_capture: cannot activate the client\n");
    return 1;
  }
  while (!gDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  jack_deactivate(client);
  jack_client_close(client);
  FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "jack_capture: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(stderr, "jack_capture: %d server xruns while sound arrived\n", gXruns.load());
  const size_t n = gCount.load();
  const bool ok = std::fwrite(gFrames.data(), sizeof(float), 2 * n, f) == 2 * n;
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
