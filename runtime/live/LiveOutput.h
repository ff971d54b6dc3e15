// The way to the sound card: an RtAudio output stream (JACK, ALSA or PulseAudio behind one
// interface) fed from a FrameRing. The render thread calls write(), which waits while the ring
// holds the allowed latency; the device callback only copies frames out of the ring, fills what
// is missing with silence and counts it as an underrun. The callback runs no script, allocates
// nothing and takes no lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "live/FrameRing.h"

class RtAudio;

namespace plexa::live {

class LiveOutput {
 public:
  struct Settings {
    std::string device;       // empty: the default output; else part of a device's name
    unsigned buffer = 256;    // frames per device callback
    unsigned rate = 48000;    // the device's sample rate
    unsigned latency = 4;     // buffers the render thread may work ahead
  };

  struct Load {
    double mean = 0;   // render time per buffer over the buffer's duration, on average
    double peak = 0;   // and at its largest
  };

  // The rate of the device open() would take for that name (empty: the default output).
  struct DeviceRate {
    unsigned rate = 0;
    std::string name;
    std::string api;
  };
  static bool deviceRate(const std::string& device, DeviceRate* out);

  LiveOutput();
  ~LiveOutput();
  LiveOutput(const LiveOutput&) = delete;
  LiveOutput& operator=(const LiveOutput&) = delete;

  // Opens the stream (not yet started); on failure a clear message in *error.
  bool open(const Settings& settings, std::string* error);
  // Render thread: hands frames over, waiting for room; starts the stream once the ring first
  // holds the latency. Answers false once a stop was asked for (the frames are dropped).
  bool write(const float* interleaved, size_t frames);
  // Lets the ring play out (unless stopped), then stops and closes the stream.
  void finish();

  // Set from a signal handler: the next write answers false.
  static void requestStop();
  static bool stopRequested();

  uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  uint64_t framesWritten() const { return written_; }
  Load load() const;
  // The closing line of a play: frames, device, underruns and the render's load per buffer.
  std::string summary() const;
  const std::string& deviceName() const { return deviceName_; }
  const std::string& apiName() const { return apiName_; }
  unsigned buffer() const { return settings_.buffer; }

  // Every audio output device of every compiled interface, one a line; and the MIDI inputs.
  // *anyOutput tells whether there was at least one audio output.
  static std::string listDevices(bool* anyOutput);

 private:
  static int callback(void* out, void* in, unsigned frames, double time, unsigned status, void* self);
  void start();
  void reportUnderruns();

  Settings settings_;
  std::unique_ptr<RtAudio> audio_;
  std::unique_ptr<FrameRing> ring_;
  std::string deviceName_;
  std::string apiName_;
  bool started_ = false;
  std::atomic<bool> playing_{false};   // the callback counts missing frames only while true
  std::atomic<uint64_t> underruns_{0};
  uint64_t reported_ = 0;
  uint64_t written_ = 0;
  std::chrono::steady_clock::time_point lastReport_{};
  std::chrono::steady_clock::time_point lastWriteEnd_{};
  bool haveWriteEnd_ = false;
  double loadSum_ = 0;
  double loadPeak_ = 0;
  uint64_t loadCount_ = 0;
};

}  // namespace plexa::live
