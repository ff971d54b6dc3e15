/*
 * Opens a MIDI input port and passes its messages from RtMidi's thread to the render thread.
 * open() tries the compiled interfaces in turn and registers arrived(), which filters and queues;
 * take() empties the queue. Each index is written by one side: arrived() stores head_ after
 * filling the slot, take() stores tail_ after copying it out.
 */
#include "live/MidiInput.h"

#include <RtMidi.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "live/MutedStderr.h"

namespace plexa::live {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void quiet(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

MidiInput::MidiInput() = default;

// Members are destroyed in reverse order, so queue_ would go before in_. The port is closed here,
// while the queue that arrived() writes to still exists.
MidiInput::~MidiInput() {
  if (in_ != nullptr) {
    try {
      in_->closePort();
    } catch (const RtMidiError&) {
    }
  }
}

bool MidiInput::open(const std::string& name, std::string* error) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  const std::string wanted = lower(name);
  for (RtMidi::Api api : apis) {
    try {
      std::unique_ptr<RtMidiIn> in;
      {
        MutedStderr muted;  // RtMidi tells a missing interface on stderr before it throws
        in = std::make_unique<RtMidiIn>(api, "plexa");
      }
      in->setErrorCallback(&quiet, nullptr);
      const unsigned ports = in->getPortCount();
      for (unsigned p = 0; p < ports; ++p) {
        const std::string port = in->getPortName(p);
        if (!wanted.empty() && lower(port).find(wanted) == std::string::npos) continue;
        in->setCallback(&MidiInput::arrived, this);
        in->ignoreTypes(true, true, true);  // system exclusive, timing and active sensing
        in->openPort(p, "plexa in");
        portName_ = port;
        in_ = std::move(in);
        return true;
      }
    } catch (const RtMidiError&) {
    }
  }
  *error = wanted.empty() ? "no MIDI input found (looked in the ALSA sequencer and JACK)"
                          : "no MIDI input named like '" + name + "' (looked in the ALSA sequencer and JACK)";
  return false;
}

void MidiInput::arrived(double, std::vector<unsigned char>* bytes, void* user) {
  auto* self = static_cast<MidiInput*>(user);
  // Only messages with a status from 80 to ef pass. Data bytes a message lacks become 0, so c0 05
  // is queued as c0, 5, 0.
  if (bytes == nullptr || bytes->empty() || ((*bytes)[0] & 0x80) == 0 || (*bytes)[0] >= 0xf0) return;
  const Message m{(*bytes)[0], bytes->size() > 1 ? (*bytes)[1] : uint8_t(0), bytes->size() > 2 ? (*bytes)[2] : uint8_t(0)};
  const size_t head = self->head_.load(std::memory_order_relaxed);
  // With 1024 messages waiting, the new one is dropped and counted; overwriting the oldest slot
  // could clash with take() copying it.
  if (head - self->tail_.load(std::memory_order_acquire) >= kSize) {
    self->dropped_.fetch_add(1);
    return;
  }
  self->queue_[head % kSize] = m;
  self->head_.store(head + 1, std::memory_order_release);
}

bool MidiInput::take(Message* m) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == head_.load(std::memory_order_acquire)) return false;
  *m = queue_[tail % kSize];
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

}  // namespace plexa::live
