#include "live/LiveOutput.h"

#include <RtAudio.h>
#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "live/MutedStderr.h"

namespace plexa::live {

namespace {

std::atomic<bool> gStop{false};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Interfaces without a server or card answer errors while probing: they only mean "no device
// there", which the caller reports as a whole.
void quiet(RtAudioError::Type, const std::string&) {}

// The ALSA library writes its own complaints about absent cards straight to stderr while the
// interfaces are probed; plexa's message about what it found says it once, clearly.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() { snd_lib_error_set_handler(&quietAlsa); }

}  // namespace

LiveOutput::LiveOutput() = default;

LiveOutput::~LiveOutput() {
  if (audio_ != nullptr) {
    try {
      if (audio_->isStreamRunning()) audio_->abortStream();
      if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const RtAudioError&) {
    }
  }
}

void LiveOutput::requestStop() { gStop.store(true); }
bool LiveOutput::stopRequested() { return gStop.load(); }

namespace {

// The device a play takes on one interface: the output whose name contains `wanted` (any case),
// or without a name the interface's default output, else its first with 2 channels; -1 if none.
int chooseDevice(RtAudio& audio, const std::string& wanted) {
  const unsigned count = audio.getDeviceCount();
  for (unsigned d = 0; d < count; ++d) {
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(d);
    if (!info.probed || info.outputChannels < 2) continue;
    if (wanted.empty() ? info.isDefaultOutput : lower(info.name).find(wanted) != std::string::npos) return int(d);
  }
  if (wanted.empty()) {
    for (unsigned d = 0; d < count; ++d) {
      const RtAudio::DeviceInfo info = audio.getDeviceInfo(d);
      if (info.probed && info.outputChannels >= 2) return int(d);
    }
  }
  return -1;
}

std::string hz(unsigned rate) { return std::to_string(rate) + " Hz"; }

// "44100 Hz or 48000 Hz", "44100, 48000 or 96000 Hz": the rates a device offers.
std::string rateList(const std::vector<unsigned>& rates) {
  std::string text;
  for (size_t k = 0; k < rates.size(); ++k) {
    if (k > 0) text += k + 1 == rates.size() ? " or " : ", ";
    text += std::to_string(rates[k]);
  }
  return text + " Hz";
}

}  // namespace

bool LiveOutput::deviceRate(const std::string& device, DeviceRate* out) {
  silenceAlsa();
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  const std::string wanted = lower(device);
  for (RtAudio::Api api : apis) {
    try {
      RtAudio audio(api);
      audio.showWarnings(false);
      const int chosen = chooseDevice(audio, wanted);
      if (chosen < 0) continue;
      const RtAudio::DeviceInfo info = audio.getDeviceInfo(unsigned(chosen));
      unsigned rate = info.preferredSampleRate;
      if (rate == 0 && !info.sampleRates.empty()) rate = info.sampleRates.back();
      if (rate == 0) continue;
      out->rate = rate;
      out->name = info.name;
      out->api = RtAudio::getApiDisplayName(api);
      return true;
    } catch (const RtAudioError&) {
    }
  }
  return false;
}

bool LiveOutput::open(const Settings& settings, std::string* error) {
  settings_ = settings;
  silenceAlsa();
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  std::string looked;
  // Why the first device found could not play, said when no other interface could either: a
  // device that is there but at another rate is a different fault from no device at all.
  std::string refused;
  const std::string wanted = lower(settings.device);
  for (RtAudio::Api api : apis) {
    if (!looked.empty()) looked += ", ";
    looked += RtAudio::getApiDisplayName(api);
    try {
      auto audio = std::make_unique<RtAudio>(api);
      audio->showWarnings(false);
      const int chosen = chooseDevice(*audio, wanted);
      if (chosen < 0) continue;
      const RtAudio::DeviceInfo info = audio->getDeviceInfo(unsigned(chosen));
      const std::vector<unsigned>& rates = info.sampleRates;
      if (!rates.empty() && std::find(rates.begin(), rates.end(), settings.rate) == rates.end()) {
        // JACK runs at its server's one rate and does not resample: say both rates and the ways
        // out, rather than trying the next interface and reporting no device at all.
        if (refused.empty()) {
          const unsigned best = info.preferredSampleRate != 0 ? info.preferredSampleRate : rates.back();
          refused = "the device " + info.name + " (" + RtAudio::getApiDisplayName(api) + ") plays at " +
                    rateList(rates) + ", the patch at " + hz(settings.rate) +
                    ": play it at the device's rate with --mixrate device (the modules then run at " + hz(best) +
                    "), or set plexa.mixrate(" + std::to_string(best) + ") in the patch";
        }
        if (!wanted.empty()) break;
        continue;
      }
      RtAudio::StreamParameters out;
      out.deviceId = unsigned(chosen);
      out.nChannels = 2;
      RtAudio::StreamOptions options;
      options.streamName = "plexa";
      // Left to itself, PulseAudio gives the stream a buffer of its own far larger than the
      // ring and asks for it to be filled at once: the callback then runs ahead of the render,
      // finds the ring empty again and again and sends silence (hundreds of underruns a second
      // at the default latency, each one a gap). Holding the server's buffer to the ring's
      // lead keeps the callback at the pace of the device.
      if (api == RtAudio::LINUX_PULSE) options.numberOfBuffers = settings.latency;
      unsigned frames = settings.buffer;
      audio->openStream(&out, nullptr, RTAUDIO_FLOAT32, settings.rate, &frames, &LiveOutput::callback, this,
                        &options, &quiet);
      if (frames != settings.buffer) {
        // The device chose its own buffer size (JACK's is the server's): the ring follows it.
        settings_.buffer = frames;
      }
      deviceName_ = audio->getDeviceInfo(out.deviceId).name;
      apiName_ = RtAudio::getApiDisplayName(api);
      audio_ = std::move(audio);
      ring_ = std::make_unique<FrameRing>(size_t(settings_.buffer) * (settings_.latency + 1));
      return true;
    } catch (const RtAudioError& e) {
      if (!wanted.empty()) {
        *error = "cannot open the audio device matching '" + settings.device + "' (" + RtAudio::getApiDisplayName(api) +
                 "): " + e.getMessage();
        return false;
      }
      if (refused.empty())
        refused = "cannot open the audio output (" + RtAudio::getApiDisplayName(api) + "): " + e.getMessage();
    }
  }
  if (!refused.empty())
    *error = refused;
  else if (wanted.empty())
    *error = "no audio output device with 2 channels found (looked in: " + (looked.empty() ? "no interface" : looked) +
             "); 'plexa devices' lists what there is";
  else
    *error = "no audio output device named like '" + settings.device + "' (looked in: " + looked +
             "); 'plexa devices' lists what there is";
  return false;
}

int LiveOutput::callback(void* out, void*, unsigned frames, double, unsigned, void* user) {
  auto* self = static_cast<LiveOutput*>(user);
  auto* samples = static_cast<float*>(out);
  const size_t got = self->ring_->pop(samples, frames);
  if (got < frames) {
    std::memset(samples + got * FrameRing::kChannels, 0, (frames - got) * FrameRing::kChannels * sizeof(float));
    if (self->playing_.load(std::memory_order_relaxed)) self->underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

void LiveOutput::start() {
  started_ = true;
  playing_.store(true);
  try {
    audio_->startStream();
  } catch (const RtAudioError& e) {
    std::fprintf(stderr, "plexa: cannot start the audio stream: %s\n", e.getMessage().c_str());
    requestStop();
  }
}

void LiveOutput::reportUnderruns() {
  const uint64_t now = underruns();
  if (now == reported_) return;
  const auto t = std::chrono::steady_clock::now();
  if (reported_ != 0 && t - lastReport_ < std::chrono::seconds(1)) return;
  std::fprintf(stderr, "plexa: underrun: the render fell behind the device (%llu so far)\n",
               static_cast<unsigned long long>(now));
  reported_ = now;
  lastReport_ = t;
}

bool LiveOutput::write(const float* interleaved, size_t frames) {
  using clock = std::chrono::steady_clock;
  const auto begin = clock::now();
  if (haveWriteEnd_ && frames > 0) {
    // What the render thread spent since handing over the last chunk, against what it covers.
    const double spent = std::chrono::duration<double>(begin - lastWriteEnd_).count();
    const double load = spent / (double(frames) / double(settings_.rate));
    loadSum_ += load;
    loadPeak_ = std::max(loadPeak_, load);
    ++loadCount_;
  }
  const size_t limit = size_t(settings_.buffer) * settings_.latency;
  const auto wait = std::chrono::microseconds(std::max<int64_t>(200, int64_t(settings_.buffer) * 250000 / settings_.rate));
  while (frames > 0) {
    if (stopRequested()) return false;
    const size_t queued = ring_->available();
    if (queued >= limit) {
      if (!started_) start();
      reportUnderruns();
      std::this_thread::sleep_for(wait);
      continue;
    }
    const size_t n = ring_->push(interleaved, std::min(frames, limit - queued));
    interleaved += n * FrameRing::kChannels;
    frames -= n;
    written_ += n;
  }
  reportUnderruns();
  lastWriteEnd_ = clock::now();
  haveWriteEnd_ = true;
  return true;
}

void LiveOutput::finish() {
  if (audio_ == nullptr) return;
  if (!stopRequested()) {
    if (!started_ && ring_->available() > 0) start();
    // Nothing more comes: the last buffer may be short of frames without any fault.
    playing_.store(false);
    // The tail plays out; then one more buffer, so the device has taken the last frames.
    while (!stopRequested() && ring_->available() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(settings_.buffer) * 2000000 / settings_.rate));
  }
  playing_.store(false);
  try {
    if (audio_->isStreamRunning()) audio_->stopStream();
    if (audio_->isStreamOpen()) audio_->closeStream();
  } catch (const RtAudioError& e) {
    std::fprintf(stderr, "plexa: closing the audio stream: %s\n", e.getMessage().c_str());
  }
  audio_.reset();
  reportUnderruns();
}

LiveOutput::Load LiveOutput::load() const {
  Load l;
  if (loadCount_ > 0) l.mean = loadSum_ / double(loadCount_);
  l.peak = loadPeak_;
  return l;
}

std::string LiveOutput::summary() const {
  const Load l = load();
  const double rate = double(settings_.rate);
  char line[1024];
  std::snprintf(line, sizeof line,
                "plexa: played %llu frames (%.3f s at %g Hz) on %s (%s, %u-frame buffers)%s; %llu underrun%s; "
                "render load per buffer: mean %.1f%%, peak %.1f%%\n",
                static_cast<unsigned long long>(written_), double(written_) / rate, rate, deviceName_.c_str(),
                apiName_.c_str(), settings_.buffer, stopRequested() ? ", stopped" : "",
                static_cast<unsigned long long>(underruns()), underruns() == 1 ? "" : "s", 100 * l.mean, 100 * l.peak);
  return line;
}

std::string LiveOutput::listDevices(bool* anyOutput) {
  silenceAlsa();
  std::string text = "Audio outputs (plexa play --device NAME takes any part of a name):\n";
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  bool any = false;
  for (RtAudio::Api api : apis) {
    try {
      RtAudio audio(api);
      audio.showWarnings(false);
      const unsigned count = audio.getDeviceCount();
      for (unsigned d = 0; d < count; ++d) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(d);
        if (!info.probed || info.outputChannels == 0) continue;
        any = true;
        char line[512];
        std::snprintf(line, sizeof line, "  %-10s %s (%u channels, %u Hz preferred)%s\n",
                      RtAudio::getApiDisplayName(api).c_str(), info.name.c_str(), info.outputChannels,
                      info.preferredSampleRate, info.isDefaultOutput ? " [default]" : "");
        text += line;
      }
    } catch (const RtAudioError&) {
    }
  }
  if (!any) text += "  none\n";
  *anyOutput = any;
  text += "MIDI inputs:\n";
  bool anyMidi = false;
  std::vector<RtMidi::Api> midiApis;
  RtMidi::getCompiledApi(midiApis);
  for (RtMidi::Api api : midiApis) {
    try {
      // Muted throughout: without a JACK server, RtMidi's JACK input says so again each time
      // its ports are counted, not only when it is made.
      MutedStderr muted;
      RtMidiIn in(api, "plexa");
      const unsigned ports = in.getPortCount();
      for (unsigned p = 0; p < ports; ++p) {
        text += "  " + RtMidi::getApiDisplayName(api) + "  " + in.getPortName(p) + "\n";
        anyMidi = true;
      }
    } catch (const RtMidiError&) {
    }
  }
  if (!anyMidi) text += "  none\n";
  return text;
}

}  // namespace plexa::live
